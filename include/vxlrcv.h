/*
 * vxlrcv.h: the receiver library VxlRcv.dll, its record layouts and exports.
 *
 * For C and C++ compilers of every age: C89 and later, C++98 and later,
 * MinGW, Microsoft C (cl), clang. Needs nothing beyond <stddef.h>.
 *
 * Applications load VxlRcv.dll (the application build). The setup program
 * loads Tavcon6.dll (the setup build of the same sources; it too names itself
 * VxlRcv.dll in its export table). Define VXLRCV_SETUP_BUILD before including
 * this header to get the setup build's declarations instead.
 *
 * Every export takes 32-bit arguments on the stack, pushed right to left and
 * removed by the export itself (__stdcall, the Windows API convention), and
 * has a plain, undecorated name. Results are 32-bit integers. No export
 * reports errors in any other way: no last-error value, no exceptions, no
 * messages. The library starts no threads and takes no locks: call it from
 * one thread. No call performs more than 2,000,000 port operations, and
 * none touches a port outside the card's two windows.
 */
#ifndef VXLRCV_H
#define VXLRCV_H

/* Version of this header and of the binaries it came with (the version
   resource of every DLL and program of the kit says the same). */
#define VXLRCV_VERSION_MAJOR 1
#define VXLRCV_VERSION_MINOR 2
#define VXLRCV_VERSION_PATCH 0
#define VXLRCV_VERSION_STRING "1.2.0"

#include <stddef.h>

#if defined(_WIN32)
#define VXLAPI __stdcall
#else
#define VXLAPI
#endif

/* Fixed-width integers of our own (<stdint.h> came late to some compilers).
 * int is 32 bits on every 32- and 64-bit Windows and Unix compiler; the
 * checks below refuse a compiler where it is not. */
typedef unsigned char vxl_u8;
typedef unsigned short vxl_u16;
typedef int vxl_i32;
typedef unsigned int vxl_u32;

/* A compile-time check that works in C89: an array of negative size. */
#define VXL_CHECK(name, condition) typedef char vxl_check_##name[(condition) ? 1 : -1]

VXL_CHECK(u8, sizeof(vxl_u8) == 1);
VXL_CHECK(u16, sizeof(vxl_u16) == 2);
VXL_CHECK(i32, sizeof(vxl_i32) == 4);
VXL_CHECK(u32, sizeof(vxl_u32) == 4);

/* ---- constants ----------------------------------------------------------- */

/* Base ports of the card. */
#define VXL_PORT_1E0 480
#define VXL_PORT_2E0 736

/* InitRcv's results (checked in this order), and the card kinds it returns
 * on success (CardSettings.reserved holds the same). */
#define VXL_INIT_NO_CARD 0      /* no card answered in this call */
#define VXL_INIT_BAD_PORT 1     /* configured base port is neither 480 nor 736 */
#define VXL_INIT_BAD_IRQ 2      /* configured interrupt line is none of 5, 7, 10, 11, 12, 15 */
#define VXL_INIT_BAD_MAGAZINE 3 /* configured magazine is above 7 */
#define VXL_INIT_NET_LISTENING 6 /* network build (net/VxlRcv.dll): socket bound, listening for the relay */
#define VXL_CARD_KIND_4 4       /* older card: no interrupts; read it by polling */
#define VXL_INIT_SETUP_INCOMPLETE 5 /* a card answered, but its set-up was cut short: see the guide */
#define VXL_CARD_KIND_4A 74     /* card kind 4A */
#define VXL_CARD_KIND_CA 202    /* card kind CA */

/* InfoRecord.Flags: which optional bytes the packet carried. */
#define VXL_FLAG_AUX 2     /* Aux holds a byte (else -1) */
#define VXL_FLAG_SEGMENT 4 /* Segment holds a byte (else -1) */
#define VXL_FLAG_LENGTH 8  /* ExplicitLength and Segmented come from a length byte */

/* Sizes and capacities. */
#define VXL_PAYLOAD_SIZE 36   /* InfoRecord.Payload */
#define VXL_RECORDS_MAX 99    /* records one ReceiveInfo call can make ready */
#define VXL_SETUP_MESSAGE 2258 /* the notification message number the setup program uses */

/* ---- records ------------------------------------------------------------- */

/* Packed: the layouts have no gaps. A compiler that ignores this pragma is
 * refused by the size checks below. */
#pragma pack(push, 1)

/* Card settings, 34 bytes, packed, little-endian. Only the setup build's
 * TestPcVersion takes one: the setup program owns it and passes its address;
 * the library copies offsets 0 to 17 and writes reserved and kindCode back. */
typedef struct CardSettings {
    vxl_u16 port;        /* card base I/O port, 480 (0x1E0) or 736 (0x2E0) */
    vxl_i32 frameCode;   /* stored and carried; unused */
    vxl_i32 irq;         /* interrupt line 5, 7, 10, 11, 12 or 15 */
    vxl_i32 magazine;    /* teletext magazine 0..7 */
    vxl_i32 region;      /* region number; stored and carried */
    vxl_i32 receiveMode; /* application build only; stored and carried */
    vxl_i32 inputSignal; /* application build only; stored and carried */
    vxl_i32 reserved;    /* after a detection (what InitRcv returns): the card kind, or
                            VXL_INIT_SETUP_INCOMPLETE when the card answered but its set-up
                            was cut short */
    vxl_i32 kindCode;    /* written by TestPcVersion: the card's version reply when it works
                            with interrupts, else the card kind; the setup program shows it
                            in hexadecimal as the version number (so it may differ from the
                            kind that InitRcv returns) */
} CardSettings;

/* One decoded record, 57 bytes, packed, little-endian, as DataAcquisition
 * copies it out. An information item is the pair (Number, Class). */
typedef struct InfoRecord {
    vxl_u8 Flags;           /* VXL_FLAG_* bits; bit value 1 is never set */
    vxl_u8 Class;           /* number of hexadecimal digits of Number, 0..7 */
    vxl_u8 ClassHighBit;    /* spare bit of the class field, 0 or 1 */
    vxl_u8 Segmented;       /* 1: the record is one part of a larger whole; 0 without a length byte */
    vxl_u32 Number;         /* item number; 0 for class 0 */
    vxl_i32 Aux;            /* aux byte 0..255, -1 when absent (not covered by the packet's check value) */
    vxl_i32 Segment;        /* segment byte 0..255, -1 when absent */
    vxl_i32 ExplicitLength; /* 0..63, -1 without a length byte */
    vxl_u8 PayloadLength;   /* payload bytes in Payload, 0..36 */
    vxl_u8 Payload[VXL_PAYLOAD_SIZE]; /* payload, then a zero byte when shorter than 36 */
} InfoRecord;

#pragma pack(pop)

VXL_CHECK(CardSettings_size, sizeof(CardSettings) == 34);
VXL_CHECK(CardSettings_port, offsetof(CardSettings, port) == 0);
VXL_CHECK(CardSettings_frameCode, offsetof(CardSettings, frameCode) == 2);
VXL_CHECK(CardSettings_irq, offsetof(CardSettings, irq) == 6);
VXL_CHECK(CardSettings_magazine, offsetof(CardSettings, magazine) == 10);
VXL_CHECK(CardSettings_region, offsetof(CardSettings, region) == 14);
VXL_CHECK(CardSettings_receiveMode, offsetof(CardSettings, receiveMode) == 18);
VXL_CHECK(CardSettings_inputSignal, offsetof(CardSettings, inputSignal) == 22);
VXL_CHECK(CardSettings_reserved, offsetof(CardSettings, reserved) == 26);
VXL_CHECK(CardSettings_kindCode, offsetof(CardSettings, kindCode) == 30);

VXL_CHECK(InfoRecord_size, sizeof(InfoRecord) == 57);
VXL_CHECK(InfoRecord_Flags, offsetof(InfoRecord, Flags) == 0);
VXL_CHECK(InfoRecord_Class, offsetof(InfoRecord, Class) == 1);
VXL_CHECK(InfoRecord_ClassHighBit, offsetof(InfoRecord, ClassHighBit) == 2);
VXL_CHECK(InfoRecord_Segmented, offsetof(InfoRecord, Segmented) == 3);
VXL_CHECK(InfoRecord_Number, offsetof(InfoRecord, Number) == 4);
VXL_CHECK(InfoRecord_Aux, offsetof(InfoRecord, Aux) == 8);
VXL_CHECK(InfoRecord_Segment, offsetof(InfoRecord, Segment) == 12);
VXL_CHECK(InfoRecord_ExplicitLength, offsetof(InfoRecord, ExplicitLength) == 16);
VXL_CHECK(InfoRecord_PayloadLength, offsetof(InfoRecord, PayloadLength) == 20);
VXL_CHECK(InfoRecord_Payload, offsetof(InfoRecord, Payload) == 21);

/* ---- exports ------------------------------------------------------------- */

/* Function-pointer types for binding at run time: LoadLibraryA("VxlRcv.dll"),
 * then cast GetProcAddress(module, "InitRcv") to VxlInitRcvProc, and so on;
 * in C++ cast through void (*)(void), (VxlInitRcvProc)(void (*)(void))
 * GetProcAddress(...), or -Wcast-function-type warns about the FARPROC.
 * The window argument is an HWND, the message a window message number. */
typedef vxl_i32(VXLAPI *VxlInitRcvProc)(void *window, vxl_u32 message);
typedef vxl_i32(VXLAPI *VxlReceiveInfoProc)(void);
typedef vxl_i32(VXLAPI *VxlDataAcquisitionProc)(vxl_i32 index, InfoRecord *record);
typedef vxl_i32(VXLAPI *VxlCtrlIntrProc)(vxl_i32 enable);
typedef void(VXLAPI *VxlTestResultProc)(vxl_i32 *packetCount, vxl_i32 *decodedCount);
typedef vxl_i32(VXLAPI *VxlRegisterInfoProc)(vxl_i32 number, vxl_i32 infoClass);
typedef vxl_i32(VXLAPI *VxlCancelInfoProc)(vxl_i32 number, vxl_i32 infoClass);
typedef vxl_i32(VXLAPI *VxlRetrieveCardProc)(void);
typedef vxl_i32(VXLAPI *VxlTestPcVersionProc)(void);
typedef void(VXLAPI *VxlRegisterWindowProc)(void *window, vxl_u32 message);
typedef vxl_i32(VXLAPI *VxlTunerProc)(void);
typedef void(VXLAPI *VxlCheckProc)(vxl_i32 value);
/* The setup build's (Tavcon6.dll) different argument lists. */
typedef vxl_i32(VXLAPI *VxlSetupTestPcVersionProc)(CardSettings *settings);
typedef void(VXLAPI *VxlSetupRegisterWindowProc)(void *window, vxl_u32 message, vxl_i32 irq);
typedef vxl_i32(VXLAPI *VxlSetupTunerProc)(vxl_i32 tunerPort, vxl_i32 channel);
typedef void(VXLAPI *VxlRestoreIRQxProc)(void);
/* The network build's (net/VxlRcv.dll) one export of its own, ordinal 17:
 * bind it at run time with GetProcAddress(module, "NetResult"); the card
 * builds have none. It copies the first `count` of its counts (indexes
 * below) into `counters` and returns how many it copied. */
typedef vxl_i32(VXLAPI *VxlNetResultProc)(vxl_i32 *counters, vxl_i32 count);
#define VXL_NET_ACCEPTED 0     /* datagrams taken in */
#define VXL_NET_MISSING 1      /* datagrams lost on the way: the sum of the sequence gaps */
#define VXL_NET_GAPS 2         /* sequence gaps */
#define VXL_NET_OUT_OF_ORDER 3 /* dropped: repeated or out of order, or of an earlier relay run */
#define VXL_NET_WRONG_SENDER 4 /* refused: not from the configured relay address */
#define VXL_NET_KEY_FAILED 5   /* refused: keyed check missing or wrong */
#define VXL_NET_MALFORMED 6    /* refused: not a relay datagram */
#define VXL_NET_RESTARTS 7     /* relay restarts followed */
#define VXL_NET_PACKETS 8      /* packets in the datagrams taken in */
#define VXL_NET_COUNTERS 9

#ifdef __cplusplus
extern "C" {
#endif

#ifndef VXLRCV_SETUP_BUILD
/* @16 InitRcv: reads vxlrcv6.ini from the Windows directory, registers the
 * window and message with the driver, detects and sets up the card, tunes
 * the configured channel and registers the configured information items.
 * Every step runs even when an earlier one fails, but a bad port is never
 * touched and a bad interrupt line is not handed to the driver. Result:
 * VXL_INIT_BAD_PORT, VXL_INIT_BAD_IRQ or VXL_INIT_BAD_MAGAZINE for a bad
 * configuration (checked in this order, after all the steps), otherwise the
 * card kind (VXL_CARD_KIND_*), VXL_INIT_SETUP_INCOMPLETE (5) when a card
 * answered but a query or a command of its set-up or tuning went unanswered
 * through all the waits the library gives it, VXL_INIT_NO_CARD (0) when no
 * card answered in this call (also on NT-family Windows, which refuse port
 * access). A program that polls needs no window: InitRcv(NULL, 0), then
 * CtrlIntr(0). The network build (net/VxlRcv.dll) returns
 * VXL_INIT_NET_LISTENING (6) when it listens for the relay on the LAN
 * (docs/lan.md). */
vxl_i32 VXLAPI InitRcv(void *window, vxl_u32 message);
/* @2 TestPcVersion: detects the card at the configured port and programs its
 * decoder; called by InitRcv. 1 card found (its set-up cut short too: the
 * detection value InitRcv returns tells), 0 none. */
vxl_i32 VXLAPI TestPcVersion(void);
/* @6 RegisterWindow: registers window and message with the driver for the
 * configured interrupt line; called by InitRcv. Without the driver it does
 * nothing. */
void VXLAPI RegisterWindow(void *window, vxl_u32 message);
/* @13 Tuner: tunes the configured channel; called by InitRcv. 1, or 0 for a
 * channel outside 1..105. */
vxl_i32 VXLAPI Tuner(void);
#else
/* Setup build: every setting is an argument. TestPcVersion copies the
 * settings, detects the card, writes settings->kindCode and
 * settings->reserved (the card kind, or VXL_INIT_SETUP_INCOMPLETE); 1 found,
 * 0 none (and for a null pointer, without touching a port). */
vxl_i32 VXLAPI TestPcVersion(CardSettings *settings);
void VXLAPI RegisterWindow(void *window, vxl_u32 message, vxl_i32 irq);
/* tunerPort is the base port + 1. */
vxl_i32 VXLAPI Tuner(vxl_i32 tunerPort, vxl_i32 channel);
/* @16 RestoreIRQx: asks the driver to restore the previously registered
 * interrupt line; nothing without the driver. */
void VXLAPI RestoreIRQx(void);
#endif

/* @10 ReceiveInfo: drains the card (at most 200 packets a call; the rest
 * waits on the card) and selects the records to hand out. Result: the
 * number of records ready for DataAcquisition, 0..99; 0 when nothing
 * arrived or the card does not answer. */
vxl_i32 VXLAPI ReceiveInfo(void);
/* @7 DataAcquisition: copies ready record index (0 .. ReceiveInfo's result
 * - 1) into the caller's 57-byte buffer. 1 copied; 0 no such record or a
 * null buffer, buffer untouched. Records stay valid until the next
 * ReceiveInfo. */
vxl_i32 VXLAPI DataAcquisition(vxl_i32 index, InfoRecord *record);
/* @9 CtrlIntr: nonzero switches the card's interrupt requests on and re-arms
 * the driver (without the driver it does nothing at all); 0 switches them
 * off. No result that callers use. */
vxl_i32 VXLAPI CtrlIntr(vxl_i32 enable);
/* @11 TestResult: packets examined and packets decoded since load. The
 * difference counts damaged copies thrown away, not records lost: each
 * packet is broadcast several times, and one good copy brings the record.
 * A null pointer is skipped. */
void VXLAPI TestResult(vxl_i32 *packetCount, vxl_i32 *decodedCount);
/* @3 RegisterInfo, @4 CancelInfo: register or cancel an information item
 * (number, class) and its sub-items. Always 1; a full table (16 items, 256
 * pairs) or a cancel of what was never registered is silent. */
vxl_i32 VXLAPI RegisterInfo(vxl_i32 number, vxl_i32 infoClass);
vxl_i32 VXLAPI CancelInfo(vxl_i32 number, vxl_i32 infoClass);
/* @8 RetrieveCard: idles the card's decoder and switches its interrupt
 * requests off. Returns 0. */
vxl_i32 VXLAPI RetrieveCard(void);
/* @12 Check: does nothing. */
void VXLAPI Check(vxl_i32 value);

#ifdef __cplusplus
}
#endif

#endif
