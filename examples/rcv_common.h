/* rcv_common.h: what the example programs share, header-only.
 *
 * For C and C++: the configuration file's name, its card section and the
 * keys an application reads to explain InitRcv's result, with the
 * library's defaults for absent keys (docs/configuration.md lists every
 * key). The key names are GBK bytes: compile with -fexec-charset=GBK.
 *
 * For C++ (RcvExample, RcvBoard), in namespace rcv:
 *   - Text and Buffer<N>: text built in a fixed buffer, cut off where it
 *     does not fit; nothing allocated.
 *   - Library and LoadReceiverLibrary: VxlRcv.dll loaded and its exports
 *     bound by name, with the reason in words when it cannot be.
 *   - ConfigView and ReadConfig: the keys above as the library reads them,
 *     and where they came from.
 *   - the exit codes of the examples, and LiteralsAreGbk.
 *
 * Only functions that Windows 95 exports (KERNEL32, USER32) and memcpy;
 * Text's printf-style Format needs MSVCRT.DLL's _vsnprintf and is there
 * only when the program defines RCV_TEXT_FORMAT before including this
 * header (RcvExample does; RcvBoard links no C library beyond memcpy and
 * friends).
 */
#ifndef RCV_COMMON_H
#define RCV_COMMON_H

#include <windows.h>

#include "vxlrcv.h"

/* vxlrcv6.ini, in the Windows directory, and its card section. */
#define RCV_CONFIG_FILE "vxlrcv6.ini"
#define RCV_CARD_SECTION "Vexlor图文接收卡 VXL_CARD"

/* The card section's keys that explain InitRcv's result, and the
 * library's value for each when the key is absent. */
#define RCV_KEY_PORT "口地址PORT"
#define RCV_DEFAULT_PORT 736 /* 2E0 hexadecimal */
#define RCV_KEY_IRQ "中断号IRQX"
#define RCV_DEFAULT_IRQ 10
#define RCV_KEY_MAGAZINE "杂志号MAGAZINE"
#define RCV_DEFAULT_MAGAZINE 1
#define RCV_KEY_CHANNEL "频道号TVCHANNEL"
#define RCV_DEFAULT_CHANNEL 40

#ifdef __cplusplus

#include <string.h>
#ifdef RCV_TEXT_FORMAT
#include <stdarg.h>
#include <stdio.h>
#endif

namespace rcv {

// The examples' exit codes.
enum Exit : int {
    kExitOk = 0,
    kExitUsage = 2,
    kExitNoLibrary = 3,
    kExitNoExport = 4,
    kExitNoWindow = 5,
    kExitBadConfig = 6,
    kExitNoCard = 7,
    kExitNotGbk = 8,
    kExitNoInterrupts = 9, // RcvBoard: a card of kind 4, which the library sets up no interrupts for
};

// --- text in fixed buffers ----------------------------------------------------

// Text built in a buffer of the caller's, always zero-terminated; what does
// not fit is cut off.
class Text {
public:
    Text(char* buffer, int capacity) : data_(buffer), capacity_(capacity) { data_[0] = 0; }

    void Add(const char* bytes, int count)
    {
        if (count > capacity_ - 1 - length_)
            count = capacity_ - 1 - length_;
        if (count <= 0)
            return;
        memcpy(data_ + length_, bytes, count);
        length_ += count;
        data_[length_] = 0;
    }
    void Add(const char* s) { Add(s, lstrlenA(s)); }
    void Add(char c) { Add(&c, 1); }
    void Number(long v)
    {
        char digits[16];
        Add(digits, wsprintfA(digits, "%ld", v));
    }
    // A fixed-point number with `decimals` places (2 or 3), with an explicit
    // sign when `sign`: 4353 with 3 places is "4.353", -17 is "-0.017".
    void Fixed(long v, int decimals, bool sign)
    {
        char digits[24];
        const unsigned long magnitude = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        const unsigned long unit = decimals == 2 ? 100 : 1000;
        const char* prefix = v < 0 ? "-" : (sign && v > 0 ? "+" : "");
        Add(digits, wsprintfA(digits, decimals == 2 ? "%s%lu.%02lu" : "%s%lu.%03lu", prefix, magnitude / unit,
                              magnitude % unit));
    }
    void Unsigned(unsigned long v)
    {
        char digits[16];
        Add(digits, wsprintfA(digits, "%lu", v));
    }
    void TwoDigits(int v)
    {
        Add(static_cast<char>('0' + v / 10 % 10));
        Add(static_cast<char>('0' + v % 10));
    }
    void Cut(int length)
    {
        if (length >= 0 && length < length_) {
            length_ = length;
            data_[length_] = 0;
        }
    }

#ifdef RCV_TEXT_FORMAT
    // printf-style, through MSVCRT.DLL's _vsnprintf (in C++, MinGW's
    // headers send vsnprintf and printf to MinGW's own library). Unlike
    // wsprintfA it formats floating point and has no 1024-byte limit.
    __attribute__((format(printf, 2, 3))) void Format(const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        FormatList(format, args);
        va_end(args);
    }
    void FormatList(const char* format, va_list args)
    {
        const int room = capacity_ - length_;
        const int n = _vsnprintf(data_ + length_, room, format, args);
        // _vsnprintf gives -1, and no terminating zero, when it cut the text off.
        if (n < 0 || n >= room)
            length_ = capacity_ - 1;
        else
            length_ += n;
        data_[length_] = 0;
    }
#endif

    const char* Chars() const { return data_; }
    int Length() const { return length_; }

private:
    char* data_;
    int capacity_;
    int length_ = 0;
};

// Text with a buffer of its own: `Buffer<64> item;`, then `item.text`.
template <int Capacity>
struct Buffer {
    Buffer() = default;
    Buffer(const Buffer&) = delete; // its text points into its own bytes
    char bytes[Capacity];
    Text text{bytes, Capacity};
};

// --- the library's exports, bound by name -------------------------------------

struct Library {
    HMODULE module = nullptr;
    VxlInitRcvProc InitRcv = nullptr;
    VxlCtrlIntrProc CtrlIntr = nullptr;
    VxlReceiveInfoProc ReceiveInfo = nullptr;
    VxlDataAcquisitionProc DataAcquisition = nullptr;
    VxlTestResultProc TestResult = nullptr;
    VxlRegisterInfoProc RegisterInfo = nullptr; // null when not asked for and absent
    VxlRetrieveCardProc RetrieveCard = nullptr;
    // Only in the network build (net/VxlRcv.dll): its datagram counts.
    VxlNetResultProc NetResult = nullptr;
};

// The longest reason LoadReceiverLibrary gives, with its terminating zero
// (wsprintfA's limit).
constexpr int kLoadErrorBytes = 1024;

// Loads the receiver library `name` and binds its exports: kExitOk, or
// kExitNoLibrary / kExitNoExport with the reason, one line without a line
// end, in `error` (kLoadErrorBytes). RegisterInfo is required when
// `needRegisterInfo`, else bound where it is there; NetResult is bound
// where it is there.
inline int LoadReceiverLibrary(const char* name, Library* lib, bool needRegisterInfo, char* error)
{
    error[0] = 0;
    lib->module = LoadLibraryA(name);
    if (!lib->module) {
        wsprintfA(error, "error: cannot load the receiver library %s (Windows error %lu); put VxlRcv.dll next to "
                         "this program or on the PATH",
                  name, GetLastError());
        return kExitNoLibrary;
    }
    const struct Binding {
        const char* name;
        FARPROC* slot;
        bool required;
    } bindings[] = {
        {"InitRcv", reinterpret_cast<FARPROC*>(&lib->InitRcv), true},
        {"CtrlIntr", reinterpret_cast<FARPROC*>(&lib->CtrlIntr), true},
        {"ReceiveInfo", reinterpret_cast<FARPROC*>(&lib->ReceiveInfo), true},
        {"DataAcquisition", reinterpret_cast<FARPROC*>(&lib->DataAcquisition), true},
        {"TestResult", reinterpret_cast<FARPROC*>(&lib->TestResult), true},
        {"RegisterInfo", reinterpret_cast<FARPROC*>(&lib->RegisterInfo), needRegisterInfo},
        {"RetrieveCard", reinterpret_cast<FARPROC*>(&lib->RetrieveCard), true},
        {"NetResult", reinterpret_cast<FARPROC*>(&lib->NetResult), false},
    };
    for (const Binding& b : bindings) {
        *b.slot = GetProcAddress(lib->module, b.name);
        if (!*b.slot && b.required) {
            wsprintfA(error, "error: %s has no export %s (not the application build of the receiver library?)", name,
                      b.name);
            return kExitNoExport;
        }
    }
    return kExitOk;
}

// --- the configuration, read only to explain InitRcv's result -----------------

struct ConfigView {
    char path[MAX_PATH + sizeof RCV_CONFIG_FILE + 1] = "";
    bool exists = false;
    int port = 0, irq = 0, magazine = 0, channel = 0;
};

// The keys as the library reads them: from vxlrcv6.ini in the Windows
// directory, the library's defaults for absent keys.
inline void ReadConfig(ConfigView* c)
{
    char dir[MAX_PATH] = "";
    GetWindowsDirectoryA(dir, sizeof dir);
    Text path(c->path, sizeof c->path);
    path.Add(dir);
    path.Add('\\');
    path.Add(RCV_CONFIG_FILE);
    c->exists = GetFileAttributesA(c->path) != INVALID_FILE_ATTRIBUTES;
    c->port = static_cast<int>(GetPrivateProfileIntA(RCV_CARD_SECTION, RCV_KEY_PORT, RCV_DEFAULT_PORT,
                                                     RCV_CONFIG_FILE) & 0xFFFF);
    c->irq = static_cast<int>(GetPrivateProfileIntA(RCV_CARD_SECTION, RCV_KEY_IRQ, RCV_DEFAULT_IRQ, RCV_CONFIG_FILE));
    c->magazine = static_cast<int>(GetPrivateProfileIntA(RCV_CARD_SECTION, RCV_KEY_MAGAZINE, RCV_DEFAULT_MAGAZINE,
                                                         RCV_CONFIG_FILE) & 0xFF);
    c->channel = static_cast<int>(
        GetPrivateProfileIntA(RCV_CARD_SECTION, RCV_KEY_CHANNEL, RCV_DEFAULT_CHANNEL, RCV_CONFIG_FILE));
}

// Where the settings came from, for a message: the file, or the library's
// defaults when it is absent.
struct ConfigSource : Buffer<sizeof ConfigView::path + 64> {
    explicit ConfigSource(const ConfigView& c)
    {
        if (c.exists) {
            text.Add(c.path);
        } else {
            text.Add("the library's defaults; ");
            text.Add(c.path);
            text.Add(" is absent");
        }
    }
};

// The configuration's key names are GBK bytes; a compiler that stores the
// program's literals in another code page would make every key miss and
// every setting read as its default. "口" in code page 936 is BF DA.
inline bool LiteralsAreGbk()
{
    const char mouth[] = "口";
    return sizeof mouth == 3 && static_cast<unsigned char>(mouth[0]) == 0xBF &&
           static_cast<unsigned char>(mouth[1]) == 0xDA;
}

} // namespace rcv

#endif /* __cplusplus */

#endif /* RCV_COMMON_H */
