// Card detection and decoder set-up, the parts other modules call. The
// exports TestPcVersion and RetrieveCard are declared in vxlrcv.h.
#ifndef VXL_RECEIVER_CARD_DETECT_H
#define VXL_RECEIVER_CARD_DETECT_H

#include <stdint.h>

#include "receiver/core/state.h"

// CardKind codes the library knows.
constexpr uint8_t kKindUpper = 4;    // answers in the upper register window
constexpr uint8_t kKindMain74 = 74;  // 0x4A, main window
constexpr uint8_t kKindMain202 = 202; // 0xCA, main window

// Feature bit: the card can raise interrupts.
constexpr int32_t kFeatureInterrupts = 2;

// Decoder mode bytes of command 9.
constexpr uint8_t kDecoderReceiving = 4;
constexpr uint8_t kDecoderIdle = 20;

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
