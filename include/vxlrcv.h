// VxlRcv receiver library: record layouts and exported functions.
//
// Applications load VxlRcv.dll (the application build); the setup program
// loads Tavcon6.dll (the setup build, same sources). Both name themselves
// VxlRcv.dll in their export table. Define VXLRCV_SETUP_BUILD before
// including this header to get the setup build's argument lists.
//
// Every export takes 32-bit arguments on the stack and removes them itself
// (stdcall); results are 32-bit integers.
#ifndef VXLRCV_H
#define VXLRCV_H

/* Version of this header and of the binaries it came with (the version
   resource of VxlRcv.dll, Tavcon6.dll and Tavcon.exe says the same). */
#define VXLRCV_VERSION_MAJOR 1
#define VXLRCV_VERSION_MINOR 1
#define VXLRCV_VERSION_PATCH 0
#define VXLRCV_VERSION_STRING "1.1.0"

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define VXLAPI __stdcall
#else
#define VXLAPI
#endif

#pragma pack(push, 1)

// Card settings record, 34 bytes. The setup program owns one and passes its
// address to the setup build's TestPcVersion.
struct CardSettings {
    uint16_t port;        // card base I/O port, 480 (0x1E0) or 736 (0x2E0)
    int32_t frameCode;    // stored and carried; unused
    int32_t irq;          // interrupt line 5, 7, 10, 11, 12 or 15
    int32_t magazine;     // teletext magazine 0..7
    int32_t region;       // region number; stored and carried
    int32_t receiveMode;  // application build only; stored and carried
    int32_t inputSignal;  // application build only; stored and carried
    int32_t reserved;     // card kind after a successful detection (what InitRcv returns)
    int32_t kindCode;     // card kind code, shown by the setup program as version number
};

// One decoded record, 57 bytes, as DataAcquisition hands it out.
struct InfoRecord {
    uint8_t Flags;          // decoded flag nibble, bit value 1 clear
    uint8_t Class;          // number of hex digits of Number, 0..7
    uint8_t ClassHighBit;   // bit 3 of the class nibble
    uint8_t Segmented;      // bit 7 of the length byte; 0 without one
    uint32_t Number;        // record number; 0 for class 0
    int32_t Aux;            // aux byte 0..255, -1 when absent
    int32_t Segment;        // segment byte 0..255, -1 when absent
    int32_t ExplicitLength; // 0..63, -1 without a length byte
    uint8_t PayloadLength;  // payload bytes in Payload
    uint8_t Payload[36];    // payload, then a zero byte when shorter than 36
};

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(CardSettings) == 34, "CardSettings is 34 bytes");
static_assert(offsetof(CardSettings, port) == 0, "port");
static_assert(offsetof(CardSettings, frameCode) == 2, "frame code");
static_assert(offsetof(CardSettings, irq) == 6, "irq");
static_assert(offsetof(CardSettings, magazine) == 10, "magazine");
static_assert(offsetof(CardSettings, region) == 14, "region");
static_assert(offsetof(CardSettings, receiveMode) == 18, "receive mode");
static_assert(offsetof(CardSettings, inputSignal) == 22, "input signal");
static_assert(offsetof(CardSettings, reserved) == 26, "reserved");
static_assert(offsetof(CardSettings, kindCode) == 30, "kind code");

static_assert(sizeof(InfoRecord) == 57, "InfoRecord is 57 bytes");
static_assert(offsetof(InfoRecord, Flags) == 0, "Flags");
static_assert(offsetof(InfoRecord, Class) == 1, "Class");
static_assert(offsetof(InfoRecord, ClassHighBit) == 2, "ClassHighBit");
static_assert(offsetof(InfoRecord, Segmented) == 3, "Segmented");
static_assert(offsetof(InfoRecord, Number) == 4, "Number");
static_assert(offsetof(InfoRecord, Aux) == 8, "Aux");
static_assert(offsetof(InfoRecord, Segment) == 12, "Segment");
static_assert(offsetof(InfoRecord, ExplicitLength) == 16, "ExplicitLength");
static_assert(offsetof(InfoRecord, PayloadLength) == 20, "PayloadLength");
static_assert(offsetof(InfoRecord, Payload) == 21, "Payload");
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Result codes of InitRcv besides the card kind (4, 74 or 202) and 0.
#define VXL_INIT_BAD_PORT 1
#define VXL_INIT_BAD_IRQ 2
#define VXL_INIT_BAD_MAGAZINE 3

#ifndef VXLRCV_SETUP_BUILD
// @2: detects the card at the configured port; 1 found, 0 none.
int32_t VXLAPI TestPcVersion(void);
// @6: registers the window and message with the driver for the configured line.
void VXLAPI RegisterWindow(void* window, uint32_t message);
// @13: tunes the configured channel; 1, or 0 for no such channel.
int32_t VXLAPI Tuner(void);
// @16: reads vxlrcv6.ini and starts reception. 1 bad port, 2 bad interrupt
// line, 3 bad magazine, otherwise the card kind (0 when no card answered).
int32_t VXLAPI InitRcv(void* window, uint32_t message);
#else
int32_t VXLAPI TestPcVersion(struct CardSettings* settings);
void VXLAPI RegisterWindow(void* window, uint32_t message, int32_t irq);
int32_t VXLAPI Tuner(int32_t tunerPort, int32_t channel);
// @16: asks the driver to restore the previously registered interrupt line.
void VXLAPI RestoreIRQx(void);
#endif

// @3, @4: register or cancel an information item and its sub-items; always 1.
int32_t VXLAPI RegisterInfo(int32_t number, int32_t infoClass);
int32_t VXLAPI CancelInfo(int32_t number, int32_t infoClass);
// @7: copies ready record index; 1 copied, 0 no such record.
int32_t VXLAPI DataAcquisition(int32_t index, struct InfoRecord* record);
// @8: idles the card's decoder; returns 0.
int32_t VXLAPI RetrieveCard(void);
// @9: nonzero switches interrupt reporting on, 0 off.
int32_t VXLAPI CtrlIntr(int32_t enable);
// @10: drains the card; number of records ready for DataAcquisition.
int32_t VXLAPI ReceiveInfo(void);
// @11: packets examined and packets decoded since load.
void VXLAPI TestResult(int32_t* packetCount, int32_t* decodedCount);
// @12: does nothing.
void VXLAPI Check(int32_t value);

#ifdef __cplusplus
}
#endif

#endif
