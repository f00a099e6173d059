// The virtual receiver card: a device model of the card's controller as the
// library sees it through its ports.
//
// Main window (base + 0..3): DataRegister, TunerPort, StatusRegister,
// ControlRegister. Upper window (base + 8..11). Every other port reads 0xFF,
// as does every port of an absent card (an empty ISA slot).
//
// All state lives in this one object; Reset() restores power-on state. Time
// is a virtual clock advanced by the caller; nothing here sleeps. Every port
// access, the card's own and others, is logged in order for tests to read
// (SetLogging(false) for long runs: the log grows without bound).
//
// The controller's packet FIFO and DataRegister's reply bytes are fixed
// buffers: reading a packet allocates nothing (the FIFO's ring grows to its
// capacity once, as packets first fill it). The two reads of a handshake
// that change nothing but the reply position, the common case, take a fast
// path set up by every access that changes the card's state; Config()
// (non-const) turns it off until the next access that settles the state,
// so a change made through the reference it returns takes effect at once.
#ifndef VXL_SIM_VIRTUAL_CARD_H
#define VXL_SIM_VIRTUAL_CARD_H

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/port_handler.h"

namespace sim {

using Packet = std::array<uint8_t, 41>;
// A packet's first byte as the virtual side sends it: the station, the
// encoder (sim/broadcast/encoder.h) and scripts/make-capture.py. The receiver
// knows it on its own (kPacketMarker, receiver/packets/packets.h);
// tests/packets/coding_test.cpp checks the two against each other.
constexpr uint8_t kMarker = 0xDF;

// Ports relative to the base, named as the controller's registers.
constexpr uint16_t kData = 0;
constexpr uint16_t kTuner = 1;
constexpr uint16_t kStatus = 2;
constexpr uint16_t kControl = 3;
constexpr uint16_t kUpperKind = 8;
constexpr uint16_t kWindowSize = 12;

// Status bits the card shows.
constexpr uint8_t kStatusAccept = 0x80;
constexpr uint8_t kStatusReplyReady = 0x20;

// Status replies to command 1 that end a drain.
constexpr uint8_t kEndWithClose = 0x01; // the closing command 0 follows
constexpr uint8_t kEndQuiet = 0x02;     // no closing command
constexpr uint8_t kEndQuiet4 = 0x04;

// Decoder modes of command 9.
constexpr uint8_t kDecoderReceive = 4;
constexpr uint8_t kDecoderIdle = 20;

constexpr int kNever = -1;

// Reply bytes DataRegister holds at most.
constexpr size_t kReplyCapacity = 256;

enum class Access : uint8_t { In, Out };

struct PortAccess {
    Access dir;
    uint16_t port;
    uint8_t value;
    bool operator==(const PortAccess&) const = default;
};

struct CardConfig {
    bool present = true;
    uint16_t base = 736;
    uint8_t kind = 202;            // 4 (upper window), 74 or 202 (main window); anything else is no card
    int version = 0;               // reply to 254; kNever = no answer
    int features = 0;              // reply to 253; kNever = no answer
    int tunerType = 1;             // reply to 252 (0 three-wire, 1 two-wire, other); kNever = no answer
    int acceptDelay = 0;           // status reads showing AcceptBit clear after a write; kNever = never set
    int replyDelay = 0;            // status reads showing ReplyReadyBit clear per reply byte; kNever = never set
    uint8_t endStatus = kEndWithClose; // reply to command 1 when no packet waits
    size_t fifoCapacity = 1024;    // packets the controller holds; newer ones are lost when full
    int irq = 10;
};

struct DecoderState {
    bool programmed = false;                // false: power-on, every magazine passes
    std::array<uint8_t, 6> parameters = {}; // as received after command 9
    uint8_t mode() const { return parameters[1]; }
    uint8_t magazine() const { return parameters[5]; }
};

class VirtualCard final : public PortHandler {
public:
    explicit VirtualCard(CardConfig config = {});

    // Power-on state with the same configuration; the log is cleared too.
    void Reset();
    CardConfig& Config()
    {
        StopFastPaths();
        return config_;
    }
    const CardConfig& Config() const { return config_; }

    void Out(uint16_t port, uint8_t value) override;
    uint8_t In(uint16_t port) override;
    Entries DirectEntries() const override { return {DirectIn, DirectOut}; }

    // --- the access log ---
    const std::vector<PortAccess>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // Bytes written to DataRegister, in order.
    std::vector<uint8_t> DataWrites() const;
    // Accesses to one port (relative to the base) in one direction.
    size_t Count(Access dir, uint16_t offset) const;
    void SetLogging(bool on)
    {
        logging_ = on;
        Settle();
    }

    // --- packets ---
    // Queues a packet as the decoder's output, unconditionally.
    void QueuePacket(const Packet& packet);
    // Offers a packet of a magazine to the decoder; it is queued only if the
    // decoder passes that magazine. Returns whether it was queued.
    bool OfferPacket(const Packet& packet, int magazine);
    size_t PendingPackets() const { return fifoCount_; }
    size_t LostPackets() const { return lost_; }
    size_t PacketsRead() const { return packetsRead_; }
    bool DecoderPasses(int magazine) const;

    // Puts a reply byte in DataRegister as if left over from an earlier
    // exchange (up to kReplyCapacity bytes wait; further ones are lost).
    void InjectReply(uint8_t byte);
    size_t PendingReplyBytes() const { return size_t(replyEnd_ - replyNext_); }

    // --- controller state ---
    const DecoderState& Decoder() const { return decoder_; }
    int DecoderProgrammings() const { return decoderProgrammings_; }
    bool InterruptOperation() const { return interruptOperation_; }
    bool InterruptRequests() const { return interruptRequests_; }
    // The card drives its interrupt line while interrupt operation and
    // interrupt requests are on and packets wait.
    bool IrqAsserted() const { return interruptOperation_ && interruptRequests_ && fifoCount_ != 0; }
    uint8_t ControlValue() const { return control_; }
    int ClosingCommands() const { return closings_; }

    // --- the tuner's bus lines ---
    // Called with every byte written to TunerPort.
    void SetTunerListener(std::function<void(uint8_t)> listener) { tunerListener_ = std::move(listener); }

    // --- the virtual clock, in microseconds ---
    uint64_t Now() const { return now_; }
    void Advance(uint64_t microseconds);
    // Called after every clock step with the new time (stations feed packets from here).
    void AddClockListener(std::function<void(uint64_t now)> listener) { clockListeners_.push_back(std::move(listener)); }

private:
    // The port entries, with the card last as the seam passes it (the fast
    // paths then pass the arguments on untouched).
    static uint8_t DirectIn(uint16_t port, PortHandler* card);
    static void DirectOut(uint16_t port, uint8_t value, PortHandler* card);
    static uint8_t Read(uint16_t port, VirtualCard& card);
    static void Write(uint16_t port, uint8_t value, VirtualCard& card);
    static uint8_t ReadSlow(uint16_t port, VirtualCard& card);
    static void WriteSlow(uint16_t port, uint8_t value, VirtualCard& card);
    static void DataWritten(uint16_t port, uint8_t value, VirtualCard& card);

    enum class Pending : uint8_t { None, Decoder, InterruptOperation, InterruptRequest };

    bool Owns(uint16_t port, uint16_t* offset) const;
    void Record(Access dir, uint16_t port, uint8_t value);
    uint8_t InSlow(uint16_t port);
    void OutSlow(uint16_t port, uint8_t value);
    void GrowFifo();
    size_t ReplyCount() const { return size_t(replyEnd_ - replyNext_); }
    uint8_t InOwned(uint16_t offset);
    void WriteData(uint8_t byte);
    void Command(uint8_t byte);
    void Parameter(uint8_t byte);
    void Reply(uint8_t byte);
    void ReplyToQuery(int answer);
    uint8_t ReadStatus();
    uint8_t ReadData();
    void StartReplyCountdown();
    void ClearReplies();
    void Settle();
    void StopFastPaths()
    {
        fastStatusPort_ = dataPort_;
        fastDataLast_ = kNoReply;
        dataWrites_ = false;
    }

    CardConfig config_;
    std::vector<PortAccess> log_;
    bool logging_ = true;

    // handshake
    int acceptCountdown_ = 0; // status reads left before AcceptBit shows; kNever for never
    int replyCountdown_ = 0;  // same for the reply byte at the head of the replies
    // DataRegister's reply bytes, replies_[replyNext_, replyEnd_): twice the
    // capacity, moved back to kFirstReply when an append reaches the end.
    // replies_[0] stays unused, so that kNoReply is no byte's place.
    static constexpr uint16_t kNoReply = 0;
    static constexpr uint16_t kFirstReply = 1;
    std::array<uint8_t, kFirstReply + 2 * kReplyCapacity> replies_ = {};
    uint16_t replyNext_ = kFirstReply;
    uint16_t replyEnd_ = kFirstReply;
    // StatusRegister as a read would show it. Settle() recomputes it and
    // the fast paths, all off while the card is absent or logging:
    // - a read of dataPort_ while replyNext_ <= fastDataLast_ takes a ready
    //   reply byte (fastDataLast_: the last byte's place, or kNoReply);
    // - a read of fastStatusPort_ changes nothing and returns status_
    //   (fastStatusPort_ == dataPort_: none, that port goes elsewhere);
    // - a write to dataPort_ while dataWrites_ is a byte for the controller.
    uint8_t status_ = 0;
    bool dataWrites_ = false;
    uint16_t dataPort_ = 0;
    uint16_t fastStatusPort_ = 0;
    uint16_t fastDataLast_ = kNoReply;

    // command decoding
    Pending pending_ = Pending::None;
    int parameterIndex_ = 0;
    std::array<uint8_t, 6> parameters_ = {};

    // controller
    DecoderState decoder_;
    int decoderProgrammings_ = 0;
    bool interruptOperation_ = false;
    bool interruptRequests_ = false;
    uint8_t control_ = 0;
    int closings_ = 0;

    // The controller's packet FIFO, a ring grown towards fifoCapacity as
    // packets first fill it, never shrunk.
    std::vector<Packet> fifo_;
    size_t fifoSlots_ = 0; // fifo_.size()
    size_t fifoHead_ = 0;
    size_t fifoCount_ = 0;
    size_t lost_ = 0;
    size_t packetsRead_ = 0;

    std::function<void(uint8_t)> tunerListener_;
    uint64_t now_ = 0;
    std::vector<std::function<void(uint64_t)>> clockListeners_;
};

} // namespace sim

#endif
