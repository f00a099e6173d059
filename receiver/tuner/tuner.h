// Tuner programming: the tuner-type query and the two bus protocols on
// TunerPort (base port + 1). The export Tuner is declared in vxlrcv.h.
#ifndef VXL_RECEIVER_TUNER_TUNER_H
#define VXL_RECEIVER_TUNER_TUNER_H

#include <stdint.h>

// TunerType values.
constexpr int32_t kThreeWireTuner = 0;
constexpr int32_t kTwoWireTuner = 1;

// Lines on TunerPort; every write sets the whole byte.
constexpr uint8_t kTunerEnable = 0x10; // three-wire bus only
constexpr uint8_t kTunerData = 0x08;
constexpr uint8_t kTunerClock = 0x04;

constexpr int kTwoWireMessageSize = 5;

// The tuner room's state.
struct TunerState {
    int32_t TunerType = kThreeWireTuner;
    double LastTwoWireFrequency = 0.0;
    uint8_t TwoWireMessage[kTwoWireMessageSize] = {0xC0, 0, 0, 0x8E, 0};
};

extern TunerState TunerRoom;

// Card detection's start: the three-wire bus until the card says otherwise.
inline void AssumeThreeWireTuner() { TunerRoom.TunerType = kThreeWireTuner; }

// Band code of the three-wire word for a channel number.
uint32_t ThreeWireBandCode(int32_t channel);

// Command 252 on the base port; sets TunerType (0 unless the reply is 1).
// Returns the reply 0..255, or -1 after a time-out.
int32_t QueryTunerType(uint16_t base);

// Shifts the 19-bit word out on the three-wire bus: 41 port writes.
void ProgramThreeWire(uint16_t tunerPort, uint32_t bandCode, double oscillatorMHz);

// Sends the five-byte message on the two-wire bus (138 port writes), or
// nothing when the picture carrier is outside the tuner's range.
void ProgramTwoWire(uint16_t tunerPort, double oscillatorMHz);

#endif
