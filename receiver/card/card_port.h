// CardPort: the card controller's register map and its handshakes.
//
// The PC writes command and parameter bytes to DataRegister, watches two bits
// of StatusRegister and reads replies and packet bytes from DataRegister.
// Every wait polls StatusRegister at most kPollLimit times, the count
// starting at 0 for each wait (each byte of a multi-byte reply included).
#ifndef VXL_RECEIVER_CARD_CARD_PORT_H
#define VXL_RECEIVER_CARD_CARD_PORT_H

#include <stdint.h>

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

// The one wait loop of the family: polls StatusRegister until `bit` is seen
// or kPollLimit reads have been made. Returns the number of reads made; a
// result of kPollLimit means time-out, even when the bit came on that read.
int WaitForStatus(uint16_t base, uint8_t bit);

// Writes one command or parameter byte and waits for AcceptBit. A byte never
// taken costs kPollLimit reads; the caller's sequence goes on regardless.
void CommandAndWait(uint16_t base, uint8_t byte);

// One discarded status read, the query byte (no accept wait), the reply
// wait, the reply byte. Returns 0..255, or -1 after a time-out (nothing read).
int32_t QueryCard(uint16_t base, uint8_t query);

// Command 1 and the card's status byte; DataRegister is read even after a
// time-out and its byte used.
uint8_t QueryStatus(uint16_t base);

// Command 2, the accept wait, then 41 bytes each behind its own reply wait;
// every byte is read whether or not its bit came.
void ReadPacket(uint16_t base, uint8_t* packet);

#endif
