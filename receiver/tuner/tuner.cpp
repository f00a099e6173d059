// Tuner programming: Tuner, the tuner-type query, the three-wire word and
// the two-wire message.
#include "receiver/tuner/tuner.h"

#include "receiver/config/config_state.h"
#include "receiver/port/card_port.h"
#include "receiver/tuner/band_plan.h"
#include "receiver/tuner/channel_table.h"

namespace {

// Message byte positions in TunerRoom.TwoWireMessage.
constexpr int kMsgAddress = 0;
constexpr int kMsgDividerHigh = 1;
constexpr int kMsgDividerLow = 2;
constexpr int kMsgControl = 3;
constexpr int kMsgBand = 4;

// Send orders: the synthesizer takes the divider before the control and band
// bytes when tuning upward, after them otherwise.
constexpr int kUpwardOrder[kTwoWireMessageSize] = {kMsgAddress, kMsgDividerHigh, kMsgDividerLow, kMsgControl,
                                                   kMsgBand};
constexpr int kDownwardOrder[kTwoWireMessageSize] = {kMsgAddress, kMsgControl, kMsgBand, kMsgDividerHigh,
                                                     kMsgDividerLow};

uint8_t TwoWireBand(double pictureMHz)
{
    for (const TwoWireBandRow& row : kTwoWireBands)
        if (pictureMHz < row.upToPictureMHz || (row.inclusive && pictureMHz == row.upToPictureMHz))
            return row.band;
    return kTwoWireOtherBand;
}

// Each bit is three writes: data set with the clock low, clock high, clock low.
void SendTwoWireByte(uint16_t tunerPort, uint8_t byte)
{
    for (int bit = 7; bit >= 0; --bit) {
        uint8_t data = (byte >> bit) & 1 ? kTunerData : 0;
        TunerOut(tunerPort, data);
        TunerOut(tunerPort, uint8_t(data | kTunerClock));
        TunerOut(tunerPort, data);
    }
    // Acknowledge clock with the data line low; the tuner's answer is not read.
    TunerOut(tunerPort, kTunerClock);
    TunerOut(tunerPort, 0);
}

int32_t TuneChannel(uint16_t base, uint16_t tunerPort, int32_t channel)
{
    if (channel <= 0 || channel > kLastChannel)
        return 0;
    uint32_t bandCode = ThreeWireBandCode(channel);
    double f = ChannelTable.oscillatorMHz[channel];
    // Without a reply the three-wire bus is used, which may not be the
    // card's: a start-up that has found a card says its set-up is cut short.
    if (QueryTunerType(base) < 0 &&
        (ConfigRoom.Settings.reserved == VXL_CARD_KIND_4A || ConfigRoom.Settings.reserved == VXL_CARD_KIND_CA))
        SetDetectionResult(VXL_INIT_SETUP_INCOMPLETE);
    if (TunerRoom.TunerType == kThreeWireTuner)
        ProgramThreeWire(tunerPort, bandCode, f);
    else if (TunerRoom.TunerType == kTwoWireTuner)
        ProgramTwoWire(tunerPort, f);
    return 1;
}

} // namespace

uint32_t ThreeWireBandCode(int32_t channel)
{
    for (const BandCodeRow& row : kThreeWireBands)
        if (channel < row.belowChannel)
            return row.code;
    return kThreeWireOtherBand;
}

int32_t QueryTunerType(uint16_t base)
{
    TunerRoom.TunerType = kThreeWireTuner;
    int32_t reply = QueryCard(base, kQueryTunerType);
    if (reply == kTwoWireTuner)
        TunerRoom.TunerType = kTwoWireTuner;
    return reply;
}

void ProgramThreeWire(uint16_t tunerPort, uint32_t bandCode, double oscillatorMHz)
{
    // N = f / 50 kHz, truncated; table values give N = 20 × f exactly (at most 18025).
    uint32_t divider = uint32_t(oscillatorMHz * 1000000.0 / kThreeWireStepHz);
    uint32_t word = (bandCode << kThreeWireBandShift) + divider;
    TunerOut(tunerPort, 0);
    TunerOut(tunerPort, kTunerEnable);
    for (int bit = kThreeWireBits - 1; bit >= 0; --bit) {
        uint8_t data = (word >> bit) & 1 ? kTunerData : 0;
        TunerOut(tunerPort, uint8_t(kTunerEnable | data));
        TunerOut(tunerPort, uint8_t(kTunerEnable | data | kTunerClock));
    }
    TunerOut(tunerPort, 0);
}

void ProgramTwoWire(uint16_t tunerPort, double oscillatorMHz)
{
    // From the table's 38.0 MHz intermediate frequency to the tuner's 38.9 MHz.
    double f2 = oscillatorMHz - kTableIntermediateMHz + kTwoWireIntermediateMHz;
    double picture = f2 - kTwoWireIntermediateMHz;
    if (picture < kTwoWireLowestPictureMHz || picture > kTwoWireHighestPictureMHz)
        return;
    bool upward = f2 > TunerRoom.LastTwoWireFrequency;
    TunerRoom.LastTwoWireFrequency = f2;
    // N = f2 × 16 + 0.1, truncated (62.5 kHz steps); for table values N = 16 × picture + 622.
    uint32_t divider = uint32_t(f2 * kTwoWireStepsPerMHz + kTwoWireRounding);
    uint8_t* message = TunerRoom.TwoWireMessage;
    message[kMsgDividerHigh] = uint8_t(divider >> 8);
    message[kMsgDividerLow] = uint8_t(divider);
    message[kMsgBand] = TwoWireBand(picture);

    // Start: data falls while the clock is high.
    TunerOut(tunerPort, kTunerData);
    TunerOut(tunerPort, kTunerData | kTunerClock);
    TunerOut(tunerPort, kTunerClock);
    TunerOut(tunerPort, 0);
    const int* order = upward ? kUpwardOrder : kDownwardOrder;
    for (int i = 0; i < kTwoWireMessageSize; ++i)
        SendTwoWireByte(tunerPort, message[order[i]]);
    // Stop: data rises while the clock is high; the port is left at data high.
    TunerOut(tunerPort, 0);
    TunerOut(tunerPort, kTunerClock);
    TunerOut(tunerPort, kTunerData | kTunerClock);
    TunerOut(tunerPort, kTunerData);
}

#ifndef VXLRCV_SETUP_BUILD
extern "C" int32_t VXLAPI Tuner(void)
{
    PortCall call;
    uint16_t base = ConfigRoom.Settings.port;
    return TuneChannel(base, uint16_t(base + kTunerPort), ConfigRoom.TvChannel);
}
#else
// The tuner-type query goes to the base port the last TestPcVersion took
// from its caller; the tuner's own port is the caller's.
extern "C" int32_t VXLAPI Tuner(int32_t tunerPort, int32_t channel)
{
    PortCall call;
    return TuneChannel(ConfigRoom.Settings.port, uint16_t(tunerPort), channel);
}
#endif
