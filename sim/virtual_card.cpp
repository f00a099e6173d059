#include "sim/virtual_card.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {
constexpr uint8_t kFloating = 0xFF;     // what an unclaimed ISA port reads
constexpr uint8_t kUnusedRegister = 0x00;
constexpr uint8_t kUpperKindCode = 4;
constexpr uint8_t kStatusMoreData = 0x00;

// Command bytes the controller understands.
constexpr uint8_t kClose = 0;
constexpr uint8_t kStatusQuery = 1;
constexpr uint8_t kReadPacket = 2;
constexpr uint8_t kProgramDecoder = 9;
constexpr uint8_t kInterruptOperation = 17;
constexpr uint8_t kInterruptRequest = 18;
constexpr uint8_t kTunerTypeQuery = 252;
constexpr uint8_t kFeatureQuery = 253;
constexpr uint8_t kVersionQuery = 254;
constexpr int kDecoderParameters = 6;
constexpr size_t kFirstFifoRing = 64; // packets; the ring doubles from here up to the capacity
} // namespace

VirtualCard::VirtualCard(CardConfig config) : config_(config) { Reset(); }

void VirtualCard::Reset()
{
    log_.clear();
    acceptCountdown_ = 0;
    replyCountdown_ = 0;
    ClearReplies();
    pending_ = Pending::None;
    parameterIndex_ = 0;
    parameters_ = {};
    decoder_ = {};
    decoderProgrammings_ = 0;
    interruptOperation_ = false;
    interruptRequests_ = false;
    control_ = 0;
    closings_ = 0;
    fifoHead_ = 0;
    fifoCount_ = 0;
    lost_ = 0;
    packetsRead_ = 0;
    now_ = 0;
    Settle();
}

// StatusRegister as a read would show it, and the fast paths that hold
// until the next change. A status read changes nothing once no countdown
// runs (a reply's only while it has bytes).
void VirtualCard::Settle()
{
    const bool replies = replyEnd_ != replyNext_;
    uint8_t status = acceptCountdown_ == 0 ? kStatusAccept : 0;
    bool settled = acceptCountdown_ <= 0;
    if (replies) {
        if (replyCountdown_ == 0)
            status |= kStatusReplyReady;
        settled = settled && replyCountdown_ <= 0;
    }
    status_ = status;
    const uint16_t base = config_.base;
    dataPort_ = base;
    if (!config_.present || logging_) {
        fastStatusPort_ = base;
        fastDataLast_ = kNoReply;
        dataWrites_ = false;
        return;
    }
    dataWrites_ = true;
    fastStatusPort_ = settled && base <= 0xFFFF - kStatus ? uint16_t(base + kStatus) : base;
    fastDataLast_ = (status & kStatusReplyReady) && config_.replyDelay == 0 ? uint16_t(replyEnd_ - 1) : kNoReply;
}

void VirtualCard::ClearReplies()
{
    replyNext_ = kFirstReply;
    replyEnd_ = kFirstReply;
}

bool VirtualCard::Owns(uint16_t port, uint16_t* offset) const
{
    if (!config_.present || port < config_.base || port >= config_.base + kWindowSize)
        return false;
    *offset = uint16_t(port - config_.base);
    return *offset < 4 || *offset >= kUpperKind;
}

// Out of line, as are the reads' slow paths, so that the fast accesses
// need no registers saved.
[[gnu::noinline]] void VirtualCard::Record(Access dir, uint16_t port, uint8_t value)
{
    log_.push_back({dir, port, value});
}

inline void VirtualCard::Write(uint16_t port, uint8_t value, VirtualCard& card)
{
    if (port == card.dataPort_ && card.dataWrites_)
        return DataWritten(port, value, card);
    WriteSlow(port, value, card);
}

[[gnu::noinline]] void VirtualCard::DataWritten(uint16_t, uint8_t value, VirtualCard& card)
{
    card.WriteData(value);
    card.Settle();
}

[[gnu::noinline]] void VirtualCard::WriteSlow(uint16_t port, uint8_t value, VirtualCard& card) { card.OutSlow(port, value); }

[[gnu::noinline]] void VirtualCard::OutSlow(uint16_t port, uint8_t value)
{
    if (logging_)
        Record(Access::Out, port, value);
    uint16_t offset;
    if (!Owns(port, &offset))
        return;
    switch (offset) {
    case kData:
        WriteData(value);
        Settle();
        break;
    case kTuner:
        if (tunerListener_)
            tunerListener_(value);
        break;
    case kControl:
        control_ = value;
        break;
    default:
        break; // StatusRegister and the upper window ignore writes
    }
}

// The two reads of every handshake come first: a ready reply byte, and a
// status read that changes nothing. Only the reply's last byte changes
// what Settle() set up: the status loses ReplyReadyBit and nothing else
// (no countdown ran). Every other read goes the general way.
inline uint8_t VirtualCard::Read(uint16_t port, VirtualCard& card)
{
    if (port == card.dataPort_) {
        const uint16_t next = card.replyNext_;
        if (next < card.fastDataLast_) {
            card.replyNext_ = uint16_t(next + 1);
            return card.replies_[next];
        }
        if (next == card.fastDataLast_) {
            card.replyNext_ = uint16_t(next + 1);
            card.status_ &= uint8_t(~kStatusReplyReady);
            card.fastDataLast_ = kNoReply;
            return card.replies_[next];
        }
    } else if (port == card.fastStatusPort_) {
        return card.status_;
    }
    return ReadSlow(port, card);
}

[[gnu::noinline]] uint8_t VirtualCard::ReadSlow(uint16_t port, VirtualCard& card) { return card.InSlow(port); }

// The port entries: the virtual ones, and the direct ones the host's seam calls.
void VirtualCard::Out(uint16_t port, uint8_t value) { Write(port, value, *this); }

uint8_t VirtualCard::In(uint16_t port) { return Read(port, *this); }

uint8_t VirtualCard::DirectIn(uint16_t port, PortHandler* card) { return Read(port, static_cast<VirtualCard&>(*card)); }

void VirtualCard::DirectOut(uint16_t port, uint8_t value, PortHandler* card)
{
    Write(port, value, static_cast<VirtualCard&>(*card));
}

[[gnu::noinline]] uint8_t VirtualCard::InSlow(uint16_t port)
{
    uint16_t offset;
    const uint8_t value = Owns(port, &offset) ? InOwned(offset) : kFloating;
    if (logging_)
        Record(Access::In, port, value);
    return value;
}

uint8_t VirtualCard::InOwned(uint16_t offset)
{
    uint8_t value;
    switch (offset) {
    case kData:
        value = ReadData();
        Settle();
        break;
    case kStatus:
        value = ReadStatus();
        Settle();
        break;
    case kUpperKind:
        value = config_.kind == kUpperKindCode ? kUpperKindCode : kUnusedRegister;
        break;
    default:
        value = kUnusedRegister;
        break;
    }
    return value;
}

void VirtualCard::WriteData(uint8_t byte)
{
    acceptCountdown_ = config_.acceptDelay;
    if (pending_ != Pending::None)
        Parameter(byte);
    else
        Command(byte);
}

void VirtualCard::Command(uint8_t byte)
{
    // DataRegister holds only the newest reply: a new command discards
    // whatever the PC left unread.
    ClearReplies();
    switch (byte) {
    case kClose:
        ++closings_;
        break;
    case kStatusQuery:
        Reply(fifoCount_ == 0 ? config_.endStatus : kStatusMoreData);
        break;
    case kReadPacket: {
        // The replies are empty: the packet goes in as one block.
        static_assert(sizeof(Packet) <= kReplyCapacity, "a packet fits the reply ring");
        StartReplyCountdown();
        if (fifoCount_ != 0) {
            std::memcpy(replies_.data() + kFirstReply, fifo_[fifoHead_].data(), sizeof(Packet));
            fifoHead_ = fifoHead_ + 1 == fifoSlots_ ? 0 : fifoHead_ + 1;
            --fifoCount_;
            ++packetsRead_;
        } else {
            std::memset(replies_.data() + kFirstReply, 0, sizeof(Packet));
        }
        replyEnd_ = kFirstReply + sizeof(Packet);
        break;
    }
    case kProgramDecoder:
        pending_ = Pending::Decoder;
        parameterIndex_ = 0;
        break;
    case kInterruptOperation:
        pending_ = Pending::InterruptOperation;
        parameterIndex_ = 0;
        break;
    case kInterruptRequest:
        pending_ = Pending::InterruptRequest;
        parameterIndex_ = 0;
        break;
    case kTunerTypeQuery:
        ReplyToQuery(config_.tunerType);
        break;
    case kFeatureQuery:
        ReplyToQuery(config_.features);
        break;
    case kVersionQuery:
        ReplyToQuery(config_.version);
        break;
    default:
        break; // unknown commands are taken and ignored
    }
}

void VirtualCard::Parameter(uint8_t byte)
{
    parameters_[parameterIndex_++] = byte;
    switch (pending_) {
    case Pending::Decoder:
        if (parameterIndex_ < kDecoderParameters)
            return;
        decoder_.programmed = true;
        decoder_.parameters = parameters_;
        ++decoderProgrammings_;
        break;
    case Pending::InterruptOperation:
        interruptOperation_ = byte != 0;
        break;
    case Pending::InterruptRequest:
        interruptRequests_ = byte != 0;
        break;
    case Pending::None:
        break;
    }
    pending_ = Pending::None;
    parameterIndex_ = 0;
}

void VirtualCard::StartReplyCountdown() { replyCountdown_ = config_.replyDelay; }

void VirtualCard::Reply(uint8_t byte)
{
    const size_t count = ReplyCount();
    if (count == kReplyCapacity)
        return;
    if (count == 0)
        StartReplyCountdown();
    if (replyEnd_ == replies_.size()) {
        std::memmove(replies_.data() + kFirstReply, replies_.data() + replyNext_, count);
        replyNext_ = kFirstReply;
        replyEnd_ = uint16_t(kFirstReply + count);
    }
    replies_[replyEnd_++] = byte;
}

void VirtualCard::ReplyToQuery(int answer)
{
    if (answer != kNever)
        Reply(uint8_t(answer));
}

uint8_t VirtualCard::ReadStatus()
{
    uint8_t status = 0;
    if (acceptCountdown_ == 0)
        status |= kStatusAccept;
    else if (acceptCountdown_ > 0)
        --acceptCountdown_;
    if (ReplyCount() != 0) {
        if (replyCountdown_ == 0)
            status |= kStatusReplyReady;
        else if (replyCountdown_ > 0)
            --replyCountdown_;
    }
    return status;
}

uint8_t VirtualCard::ReadData()
{
    if (ReplyCount() == 0)
        return config_.kind == kUpperKindCode ? kUnusedRegister : config_.kind;
    const uint8_t byte = replies_[replyNext_++];
    if (ReplyCount() != 0)
        StartReplyCountdown();
    return byte;
}

void VirtualCard::InjectReply(uint8_t byte)
{
    Reply(byte);
    Settle();
}

void VirtualCard::QueuePacket(const Packet& packet)
{
    if (fifoCount_ >= config_.fifoCapacity) {
        ++lost_;
        return;
    }
    if (fifoCount_ == fifoSlots_)
        GrowFifo();
    size_t tail = fifoHead_ + fifoCount_;
    if (tail >= fifoSlots_)
        tail -= fifoSlots_;
    fifo_[tail] = packet;
    ++fifoCount_;
}

// Full ring below the capacity: a larger one, oldest packet first.
[[gnu::noinline]] void VirtualCard::GrowFifo()
{
    const size_t size = std::min(config_.fifoCapacity, std::max(kFirstFifoRing, 2 * fifoSlots_));
    std::vector<Packet> ring(size);
    for (size_t i = 0; i < fifoCount_; ++i)
        ring[i] = fifo_[(fifoHead_ + i) % fifoSlots_];
    fifo_.swap(ring);
    fifoSlots_ = size;
    fifoHead_ = 0;
}

bool VirtualCard::DecoderPasses(int magazine) const
{
    if (!decoder_.programmed)
        return true;
    if (decoder_.mode() == kDecoderReceive)
        return magazine == decoder_.magazine();
    return false;
}

bool VirtualCard::OfferPacket(const Packet& packet, int magazine)
{
    if (!DecoderPasses(magazine))
        return false;
    QueuePacket(packet);
    return true;
}

std::vector<uint8_t> VirtualCard::DataWrites() const
{
    std::vector<uint8_t> bytes;
    for (const auto& a : log_)
        if (a.dir == Access::Out && a.port == config_.base + kData)
            bytes.push_back(a.value);
    return bytes;
}

size_t VirtualCard::Count(Access dir, uint16_t offset) const
{
    size_t n = 0;
    for (const auto& a : log_)
        if (a.dir == dir && a.port == config_.base + offset)
            ++n;
    return n;
}

void VirtualCard::Advance(uint64_t microseconds)
{
    now_ += microseconds;
    for (auto& listener : clockListeners_)
        listener(now_);
}

} // namespace sim
