// CardPort: the card controller's register map, its handshakes, and the
// guarded port layer every port access of the library goes through.
//
// The PC writes command and parameter bytes to DataRegister, watches two bits
// of StatusRegister and reads replies and packet bytes from DataRegister.
// Every wait polls StatusRegister at most kPollLimit times, the count
// starting at 0 for each wait (each byte of a multi-byte reply included).
#ifndef VXL_RECEIVER_PORT_CARD_PORT_H
#define VXL_RECEIVER_PORT_CARD_PORT_H

#include <stdint.h>

#include "platform/port_io.h"
#include "receiver/core/calls.h"
#include "receiver/port/card_resources.h"

// Registers, relative to the base port.
constexpr uint16_t kDataRegister = 0;    // write: commands and parameters; read: replies, packet bytes
constexpr uint16_t kTunerPort = 1;       // write: the tuner's bus lines
constexpr uint16_t kStatusRegister = 2;  // read: handshake bits
constexpr uint16_t kControlRegister = 3; // write: 0xC0 before each decoder programming
constexpr uint16_t kUpperWindow = 8;     // the upper register window starts here

// StatusRegister bits; the library tests no others.
constexpr uint8_t kAcceptBit = 0x80;     // the last byte written has been taken
constexpr uint8_t kReplyReadyBit = 0x20; // a reply or packet byte waits in DataRegister

constexpr uint8_t kControlDecoderSetup = 0xC0;

constexpr int kPollLimit = 30000;

// One of the card's interrupt lines (kCardIrqLines).
bool IsCardIrq(int32_t irq);

// No export performs more port operations than this in one call (about two
// seconds of ISA bus time); a sound card never comes near it. The fuzz
// target builds with a smaller one, to reach it quickly.
#ifndef VXL_CALL_PORT_BUDGET
#define VXL_CALL_PORT_BUDGET 2000000
#endif
constexpr int32_t kCallPortBudget = VXL_CALL_PORT_BUDGET;

// Command bytes written to DataRegister.
constexpr uint8_t kCmdClose = 0;              // closes a decoder set-up or a drain
constexpr uint8_t kCmdStatus = 1;             // status query (plain write, reply wait)
constexpr uint8_t kCmdReadPacket = 2;         // packet read (plain write, accept wait, 41 bytes)
constexpr uint8_t kCmdDecoder = 9;            // decoder programming, six parameter bytes
constexpr uint8_t kCmdInterruptOperation = 17;
constexpr uint8_t kCmdInterruptRequest = 18;
constexpr uint8_t kQueryTunerType = 252;
constexpr uint8_t kQueryFeatures = 253;
constexpr uint8_t kQueryVersion = 254;
constexpr uint8_t kSwitchOn = 255;            // parameter of 17 and 18
constexpr uint8_t kSwitchOff = 0;

// --- the guarded port layer ---
// Port I/O happens only at the registers of a card at one of the two base
// ports. Any other base, a spent call budget or ports that have faulted
// behave as an empty ISA slot: reads give 0xFF and writes go nowhere.
constexpr uint8_t kEmptySlot = 0xFF;

bool IsCardBase(uint16_t base);
uint8_t CardIn(uint16_t base, uint16_t reg);
void CardOut(uint16_t base, uint16_t reg, uint8_t value);
// The tuner's bus lines: written only at base+1 of one of the two bases.
void TunerOut(uint16_t tunerPort, uint8_t value);
// True once the current call has used up kCallPortBudget.
bool PortBudgetSpent();

// The guarded port layer's state, kept by this room alone.
struct PortState {
    int32_t PortOperations = 0; // port operations of the current export call
    int32_t PortCallDepth = 0;  // exports running (InitRcv runs others inside)
    int32_t AcceptTimeouts = 0; // handshake waits of the current call timed out in a row
    int32_t CardAnswered = 0;   // 1 once the card has answered in the current call
    int32_t PortsFaulted = 0;   // port instructions that faulted (a count): an empty slot from then on
};

extern PortState PortRoom;

// Every export that reaches the card holds one of these for the whole call:
// the outermost starts the call's port budget afresh and, in the Windows
// build, catches a faulting port instruction (the ports then stay an empty
// slot for the life of the process). Nested exports (InitRcv's steps) share
// the outer call's budget.
//
// The caller's memory is never touched while one is held: an exception
// raised in the scope can only come from the library itself. When a handler
// further out takes such an exception and unwinds the stack past the call
// (__except, try..except), the destructor does not run; the frame's handler
// closes the call instead, exactly as the destructor would, so that the
// next call starts afresh.
class PortCall {
public:
    PortCall();
    ~PortCall();
    PortCall(const PortCall&) = delete;
    PortCall& operator=(const PortCall&) = delete;

private:
    PortFaultFrame frame_;
};

// The one wait loop of the family: polls StatusRegister until `bit` is seen
// or kPollLimit reads have been made. Returns the number of reads made; a
// result of kPollLimit means time-out, even when the bit came on that read.
int WaitForStatus(uint16_t base, uint8_t bit);

// Writes one command or parameter byte and waits for AcceptBit. Outside an
// export call: one wait; a byte never taken costs kPollLimit reads and the
// caller's sequence goes on regardless. Within one export call it depends
// on whether the card has answered in the call yet (a wait of the call has
// seen its bit, or the set-up has read the card's kind):
// - It has: a wait that times out is the card stalling. The byte is waited
//   for again, up to kStallWaits waits in all, before the next byte is
//   written: a stall of up to kStallWaits * kPollLimit reads loses nothing,
//   where writing on would drop the next byte and shift the parameters of
//   the rest of the sequence. A card that has not taken the byte by then
//   has stopped; the call's later bytes are written but not waited for.
// - It has not (no card, a dead one, or one that stalls from the call's
//   first byte on): one wait per byte, and after kTimeoutsBeforeSkip waits
//   in a row have timed out the call's later bytes are written but not
//   waited for, so that a card that takes nothing costs two waits a call.
constexpr int kTimeoutsBeforeSkip = 2;
constexpr int kStallWaits = 8;
void CommandAndWait(uint16_t base, uint8_t byte);

// One discarded status read, the query byte (no accept wait), the reply
// wait, the reply byte. Returns 0..255, or -1 after a time-out or when the
// reply could not be read (the call's budget spent, the ports faulting):
// nothing read is no reply. Within an export call the reply wait follows
// CommandAndWait's rules, with one difference: a card that had answered and
// leaves the query unanswered through all its waits may lack that query,
// so it is not taken as stopped. It counts as not having answered from
// then on, and the query as one time-out of the kTimeoutsBeforeSkip in a
// row that end the call's waits.
int32_t QueryCard(uint16_t base, uint8_t query);

// The card has shown its kind: within an export call it counts as having
// answered, as after a handshake it answered.
void CountCardAnswered();

// True once the current export call's waits have ended (a card that had
// answered stopped taking bytes, or one that had not let two waits in a
// row time out): its later bytes are written but not waited for.
bool CallWaitsEnded();

// The card's status byte: bits that end a drain.
constexpr uint8_t kStatusEndWithClose = 0x01;    // end of data, the closing command follows
constexpr uint8_t kStatusEndQuiet = 0x02 | 0x04; // end of data without it
constexpr uint8_t kStatusEndBits = kStatusEndWithClose | kStatusEndQuiet;

// The drain's one call per packet: the status query (command 1, the reply
// wait, the status byte; after a time-out the data register is not read),
// then, when the status has none of kStatusEndBits, the packet read into
// `packet` (command 2, the accept wait, then 41 bytes each behind its own
// reply wait, up to the first wait that times out; the bytes not yet read
// are left as they were). Returns kPacketRead, or what ends the drain: the
// status (-1 after its time-out, else the status byte with an end bit) or
// kPacketCutShort after a packet read that timed out part-way.
constexpr int32_t kPacketRead = 0;
constexpr int32_t kPacketCutShort = -2;
VXL_REGCALL int32_t QueryAndReadPacket(uint16_t base, uint8_t* packet);

#endif
