// Card detection and decoder set-up, the parts other modules call. The
// exports TestPcVersion and RetrieveCard are declared in vxlrcv.h.
#ifndef VXL_RECEIVER_CARD_DETECT_H
#define VXL_RECEIVER_CARD_DETECT_H

#include <stdint.h>

#include "platform/win32_api.h"

// CardKind codes the library knows.
constexpr uint8_t kKindUpper = 4;    // answers in the upper register window
constexpr uint8_t kKindMain74 = 74;  // 0x4A, main window
constexpr uint8_t kKindMain202 = 202; // 0xCA, main window

// Feature bit: the card can raise interrupts.
constexpr int32_t kFeatureInterrupts = 2;

// Decoder mode bytes of command 9.
constexpr uint8_t kDecoderReceiving = 4;
constexpr uint8_t kDecoderIdle = 20;

// Decoder programming values that follow command 9.
struct DecoderSettings {
    uint8_t mode;
    uint8_t second;
    uint8_t magazine;
};

// Input record of every driver request (12 bytes).
struct DriverRequestRecord {
    uint32_t window;
    uint32_t message;
    uint32_t irq;
};
static_assert(sizeof(DriverRequestRecord) == 12, "driver request record is 12 bytes");

// The card room's state: what detection found, the decoder's idle values,
// and the driver device with its one request record.
struct CardState {
    HANDLE DriverHandle = nullptr; // set by the entry point at process attach

    // card detection and decoder set-up
    int32_t CardVersion = 0;
    int32_t CardFeatures = 0;
    int32_t InterruptOperation = 0;
    DecoderSettings IdleDecoder = {20, 39, 2};

    // driver requests
    DriverRequestRecord DriverRequest = {};
    DWORD DriverBytesReturned = 0;
};

extern CardState CardRoom;

// The entry point's open of the driver device (INVALID_HANDLE_VALUE when it
// failed).
inline void SetDriverHandle(HANDLE handle) { CardRoom.DriverHandle = handle; }

// Interrupt operation on or off, as detection leaves it; the network build,
// which has no card, says on (receiver/net/).
inline void SetInterruptOperation(int32_t on) { CardRoom.InterruptOperation = on; }

// The kind code read from the card at `base`, or 0 when no card answers.
uint8_t ReadCardKind(uint16_t base);

// Command 254 / 253: CardVersion / CardFeatures are set to 0 first and to the
// reply when one comes. Return the reply, or -1 after a time-out.
int32_t QueryVersion(uint16_t base);
int32_t QueryFeatures(uint16_t base);

// 0xC0 to ControlRegister, then 9, 0, mode, 7, second value, 3, magazine.
void ProgramDecoder(uint16_t base, const DecoderSettings& settings);

// Commands 17 / 18 with 255 (on) or 0 (off).
void SwitchInterruptOperation(uint16_t base, bool on);
void SwitchInterruptRequests(uint16_t base, bool on);

#endif
