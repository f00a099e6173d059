// The card's tuner as it sees its bus lines on TunerPort (base + 1): a
// decoder of the three-wire word and of the two-wire (I2C-like) message,
// and the synthesizer setting they leave behind.
//
// Lines (bit values of the byte written): 0x10 enable of the three-wire bus,
// 0x08 data, 0x04 clock. Three-wire: enable rises, a bit is taken on every
// rising clock edge while enable is high, enable falls: a word of exactly 19
// bits (band code in bits 18..15, divider in 14..0, 50 kHz steps on a
// 38.0 MHz intermediate frequency) sets the synthesizer. Two-wire (enable
// low): start = data falls while the clock is high, stop = data rises while
// the clock is high, bits taken on rising clock edges, most significant
// first, a ninth (acknowledge) clock after every byte. A message of address
// 0xC0 and four bytes, the divider (high byte first, bit 7 clear) and the
// control byte 0x8E with the band byte in either order, sets the
// synthesizer (62.5 kHz steps on 38.9 MHz).
//
// Only the fitted tuner kind is tuned by its bus; the other kind's transfers
// are still decoded and counted.
#ifndef VXL_SIM_TUNER_BUS_H
#define VXL_SIM_TUNER_BUS_H

#include <cstdint>
#include <vector>

namespace sim {

enum class TunerKind : uint8_t { ThreeWire, TwoWire };

constexpr uint8_t kLineEnable = 0x10;
constexpr uint8_t kLineData = 0x08;
constexpr uint8_t kLineClock = 0x04;

constexpr uint8_t kTwoWireAddressByte = 0xC0;
constexpr uint8_t kTwoWireControlByte = 0x8E;

// What one transfer set, in the tuner's own terms.
struct SynthesizerSetting {
    TunerKind kind = TunerKind::ThreeWire;
    uint32_t divider = 0;
    uint32_t band = 0;          // three-wire band code, or the two-wire band byte
    double oscillatorMHz = 0.0; // divider × step
    double pictureMHz = 0.0;    // oscillator − the tuner's intermediate frequency
};

class TunerBus {
public:
    explicit TunerBus(TunerKind fitted = TunerKind::TwoWire) : fitted_(fitted) {}

    // Back to power-on: lines low, not tuned, counters cleared.
    void Reset();
    TunerKind Fitted() const { return fitted_; }
    void SetFitted(TunerKind kind) { fitted_ = kind; }

    // One write to TunerPort.
    void Write(uint8_t lines);

    // The synthesizer: set by the last valid transfer for the fitted kind.
    bool Tuned() const { return tuned_; }
    const SynthesizerSetting& Setting() const { return setting_; }
    // Whether the tuner receives a picture carrier (MHz): within half a
    // two-wire step of the tuned one.
    bool Receives(double pictureMHz) const;

    // --- what the bus carried ---
    int ThreeWireWords() const { return threeWireWords_; }       // complete 19-bit words
    int TwoWireMessages() const { return twoWireMessages_; }     // valid messages
    int RejectedTransfers() const { return rejected_; }          // wrong length, address or control byte
    int IgnoredTransfers() const { return ignored_; }            // valid, but for the kind not fitted
    uint32_t LastWord() const { return lastWord_; }
    int LastWordBits() const { return lastWordBits_; }
    // Bytes of the last two-wire message (start to stop), valid or not, and
    // whether each byte had its acknowledge clock.
    const std::vector<uint8_t>& LastMessage() const { return lastMessage_; }
    bool LastMessageAcknowledged() const { return lastAcknowledged_; }

private:
    void ThreeWireEdge(uint8_t before, uint8_t after);
    void TwoWireEdge(uint8_t before, uint8_t after);
    void EndThreeWire();
    void EndTwoWire();
    void Apply(const SynthesizerSetting& setting);

    TunerKind fitted_;
    uint8_t lines_ = 0;
    bool tuned_ = false;
    SynthesizerSetting setting_;

    // three-wire shift register
    bool shifting_ = false;
    uint32_t word_ = 0;
    int bits_ = 0;

    // two-wire message
    bool inMessage_ = false;
    std::vector<uint8_t> bytes_;
    uint8_t byte_ = 0;
    int bitCount_ = 0; // 0..8 data bits, 8 means the acknowledge clock is next
    bool acknowledged_ = true;

    int threeWireWords_ = 0;
    int twoWireMessages_ = 0;
    int rejected_ = 0;
    int ignored_ = 0;
    uint32_t lastWord_ = 0;
    int lastWordBits_ = 0;
    std::vector<uint8_t> lastMessage_;
    bool lastAcknowledged_ = false;
};

} // namespace sim

#endif
