#include "sim/tuner_bus.h"

#include <cmath>

namespace sim {

namespace {
constexpr int kWordBits = 19;
constexpr uint32_t kDividerMask = 0x7FFF;
constexpr int kBandShift = 15;
constexpr double kThreeWireStepMHz = 0.05;
constexpr double kThreeWireIfMHz = 38.0;
constexpr double kTwoWireStepMHz = 0.0625;
constexpr double kTwoWireIfMHz = 38.9;
constexpr double kCaptureMHz = 0.03125; // half a two-wire step
constexpr size_t kMessageBytes = 5;
constexpr uint8_t kControlFlag = 0x80; // first byte after the address: divider (clear) or control (set)

bool High(uint8_t lines, uint8_t line) { return (lines & line) != 0; }
} // namespace

void TunerBus::Reset()
{
    TunerKind fitted = fitted_;
    *this = TunerBus(fitted);
}

bool TunerBus::Receives(double pictureMHz) const
{
    return tuned_ && std::fabs(setting_.pictureMHz - pictureMHz) < kCaptureMHz;
}

void TunerBus::Write(uint8_t lines)
{
    uint8_t before = lines_;
    lines_ = lines;
    ThreeWireEdge(before, lines);
    TwoWireEdge(before, lines);
}

void TunerBus::ThreeWireEdge(uint8_t before, uint8_t after)
{
    bool enableBefore = High(before, kLineEnable), enableAfter = High(after, kLineEnable);
    if (!enableBefore && enableAfter) {
        shifting_ = true;
        word_ = 0;
        bits_ = 0;
        return;
    }
    if (!shifting_)
        return;
    if (enableBefore && !enableAfter) {
        EndThreeWire();
        return;
    }
    if (!High(before, kLineClock) && High(after, kLineClock)) {
        word_ = (word_ << 1) | (High(after, kLineData) ? 1u : 0u);
        ++bits_;
    }
}

void TunerBus::EndThreeWire()
{
    shifting_ = false;
    lastWord_ = word_;
    lastWordBits_ = bits_;
    if (bits_ != kWordBits) {
        ++rejected_;
        return;
    }
    ++threeWireWords_;
    SynthesizerSetting s;
    s.kind = TunerKind::ThreeWire;
    s.divider = word_ & kDividerMask;
    s.band = word_ >> kBandShift;
    s.oscillatorMHz = s.divider * kThreeWireStepMHz;
    s.pictureMHz = s.oscillatorMHz - kThreeWireIfMHz;
    Apply(s);
}

void TunerBus::TwoWireEdge(uint8_t before, uint8_t after)
{
    // The enable line belongs to the three-wire bus; its traffic is no message.
    if (High(before, kLineEnable) || High(after, kLineEnable)) {
        inMessage_ = false;
        return;
    }
    bool clockBefore = High(before, kLineClock), clockAfter = High(after, kLineClock);
    bool dataBefore = High(before, kLineData), dataAfter = High(after, kLineData);
    if (clockBefore && clockAfter && dataBefore != dataAfter) {
        if (dataBefore) { // start (or repeated start)
            inMessage_ = true;
            bytes_.clear();
            byte_ = 0;
            bitCount_ = 0;
            acknowledged_ = true;
        } else if (inMessage_) {
            EndTwoWire();
        }
        return;
    }
    if (!inMessage_ || clockBefore || !clockAfter)
        return;
    // Rising clock edge: a data bit, or the acknowledge clock after eight.
    if (bitCount_ < 8) {
        byte_ = uint8_t((byte_ << 1) | (dataAfter ? 1 : 0));
        ++bitCount_;
    } else {
        // The tuner pulls data low itself; the PC must leave it released low here.
        if (dataAfter)
            acknowledged_ = false;
        bytes_.push_back(byte_);
        byte_ = 0;
        bitCount_ = 0;
    }
}

void TunerBus::EndTwoWire()
{
    inMessage_ = false;
    lastMessage_ = bytes_;
    lastAcknowledged_ = acknowledged_;
    // The clock that rises for the stop condition is taken as a first bit;
    // anything more is a byte cut short.
    const auto& m = bytes_;
    bool valid = acknowledged_ && bitCount_ <= 1 && m.size() == kMessageBytes && m[0] == kTwoWireAddressByte;
    SynthesizerSetting s;
    s.kind = TunerKind::TwoWire;
    if (valid) {
        if (m[1] & kControlFlag) { // control and band first, then the divider
            valid = m[1] == kTwoWireControlByte && !(m[3] & kControlFlag);
            s.band = m[2];
            s.divider = uint32_t(m[3]) << 8 | m[4];
        } else {
            valid = m[3] == kTwoWireControlByte;
            s.divider = uint32_t(m[1]) << 8 | m[2];
            s.band = m[4];
        }
    }
    if (!valid) {
        ++rejected_;
        return;
    }
    ++twoWireMessages_;
    s.oscillatorMHz = s.divider * kTwoWireStepMHz;
    s.pictureMHz = s.oscillatorMHz - kTwoWireIfMHz;
    Apply(s);
}

void TunerBus::Apply(const SynthesizerSetting& setting)
{
    if (setting.kind != fitted_) {
        ++ignored_;
        return;
    }
    tuned_ = true;
    setting_ = setting;
}

} // namespace sim
