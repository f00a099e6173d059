// Names and values of the configuration file vxlrcv6.ini, shared by the
// library's reader and the setup program's reader and writer. The literals
// are UTF-8 here and become GBK bytes through -fexec-charset=GBK, so every
// source that includes this header must be compiled with that flag.
#ifndef VXL_RECEIVER_CONFIG_CONFIG_KEYS_H
#define VXL_RECEIVER_CONFIG_CONFIG_KEYS_H

#include <stdint.h>

// The bare file name as the library spells it in its first read and in all
// later ones, and as the setup program always spells it. The platform's file
// names are case-blind, so these name one file in the Windows directory.
#define VXL_CONFIG_FILE_FIRST "vxlrcv6.ini"
#define VXL_CONFIG_FILE_LATER "Vxlrcv6.ini"

#define VXL_SECTION_CARD "Vexlor图文接收卡 VXL_CARD"
#define VXL_SECTION_REGISTER "信息类登记 REGISTER_INFO"

// Card section keys in the form the readers look them up.
#define VXL_KEY_PORT "口地址PORT"
#define VXL_KEY_IRQ "中断号IRQX"
#define VXL_KEY_CHANNEL "频道号TVCHANNEL"
#define VXL_KEY_MAGAZINE "杂志号MAGAZINE"
#define VXL_KEY_REGION "地区号REGION"
#define VXL_KEY_FRAME_CODE "帧  码FCODE" // two ASCII spaces
#define VXL_KEY_US_RATE "美元US$"
#define VXL_KEY_HK_RATE "港币HK$"
#define VXL_KEY_RECEIVE_MODE "接收方式RecvMode"
#define VXL_KEY_INPUT_SIGNAL "输入信号Signal"

// The same card keys as the setup program writes them (the readers' lookup
// is case-blind, so both spellings name one entry).
#define VXL_KEY_PORT_WRITTEN "口地址Port"
#define VXL_KEY_IRQ_WRITTEN "中断号IRQx"
#define VXL_KEY_CHANNEL_WRITTEN "频道号TVChannel"
#define VXL_KEY_MAGAZINE_WRITTEN "杂志号Magazine"
#define VXL_KEY_REGION_WRITTEN "地区号Region"

constexpr int kRegisterEntryCount = 13;
constexpr int kRegisterValueSize = 6; // buffer of each entry: at most 5 characters seen
constexpr int kRateSize = 8;          // buffer of each exchange rate: at most 7 characters

// One REGISTER_INFO entry: key "信息类<n>", the only value that selects it,
// and the information item it stands for (number in decimal).
struct RegisterEntry {
    const char* key;
    const char* selectingValue;
    int32_t number;
    int32_t infoClass;
};

// Indexed by key number - 1. The numbers are written in hexadecimal in the
// file ("12,2" is item 18) and never parsed: selection is a whole-string match.
constexpr RegisterEntry kRegisterEntries[kRegisterEntryCount] = {
    {"信息类1", "2,1", 2, 1},    {"信息类2", "3,1", 3, 1},   {"信息类3", "12,2", 18, 2},
    {"信息类4", "13,2", 19, 2},  {"信息类5", "0,2", 0, 2},   {"信息类6", "1,2", 1, 2},
    {"信息类7", "2,2", 2, 2},    {"信息类8", "3,2", 3, 2},   {"信息类9", "4,2", 4, 2},
    {"信息类10", "5,2", 5, 2},   {"信息类11", "6,2", 6, 2},  {"信息类12", "7,2", 7, 2},
    {"信息类13", "22,2", 34, 2},
};

// Whether an entry's value as read selects the key's item (keyNumber 1 to
// 13): a whole-string match, byte for byte, with the key's selecting value
// ("12,2" for key 3; "18,2" and "12,2 " do not). The library's start-up and
// the setup program both judge an entry so.
inline bool IsSelectingValue(int keyNumber, const char* value)
{
    const char* want = kRegisterEntries[keyNumber - 1].selectingValue;
    while (*value != '\0' && *value == *want) {
        ++value;
        ++want;
    }
    return *value == *want;
}

// Both readers read the entries in this order of key numbers, and the
// library registers the selected items in this order too.
constexpr int kRegisterReadOrder[kRegisterEntryCount] = {1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

#endif
