#include "sim/virtual_card.h"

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
} // namespace

VirtualCard::VirtualCard(CardConfig config) : config_(config) { Reset(); }

void VirtualCard::Reset()
{
    log_.clear();
    acceptCountdown_ = 0;
    replyCountdown_ = 0;
    replies_.clear();
    pending_ = Pending::None;
    parameterIndex_ = 0;
    parameters_ = {};
    decoder_ = {};
    decoderProgrammings_ = 0;
    interruptOperation_ = false;
    interruptRequests_ = false;
    control_ = 0;
    closings_ = 0;
    fifo_.clear();
    lost_ = 0;
    packetsRead_ = 0;
    now_ = 0;
}

bool VirtualCard::Owns(uint16_t port, uint16_t* offset) const
{
    if (!config_.present || port < config_.base || port >= config_.base + kWindowSize)
        return false;
    *offset = uint16_t(port - config_.base);
    return *offset < 4 || *offset >= kUpperKind;
}

void VirtualCard::Record(Access dir, uint16_t port, uint8_t value)
{
    if (logging_)
        log_.push_back({dir, port, value});
}

void VirtualCard::Out(uint16_t port, uint8_t value)
{
    Record(Access::Out, port, value);
    uint16_t offset;
    if (!Owns(port, &offset))
        return;
    switch (offset) {
    case kData:
        WriteData(value);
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

uint8_t VirtualCard::In(uint16_t port)
{
    uint16_t offset;
    uint8_t value = kFloating;
    if (Owns(port, &offset)) {
        switch (offset) {
        case kData:
            value = ReadData();
            break;
        case kStatus:
            value = ReadStatus();
            break;
        case kUpperKind:
            value = config_.kind == kUpperKindCode ? kUpperKindCode : kUnusedRegister;
            break;
        default:
            value = kUnusedRegister;
            break;
        }
    }
    Record(Access::In, port, value);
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
    replies_.clear();
    switch (byte) {
    case kClose:
        ++closings_;
        break;
    case kStatusQuery:
        Reply(fifo_.empty() ? config_.endStatus : kStatusMoreData);
        break;
    case kReadPacket: {
        Packet packet = {};
        if (!fifo_.empty()) {
            packet = fifo_.front();
            fifo_.pop_front();
            ++packetsRead_;
        }
        for (uint8_t b : packet)
            Reply(b);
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
    if (replies_.empty())
        StartReplyCountdown();
    replies_.push_back(byte);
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
    if (!replies_.empty()) {
        if (replyCountdown_ == 0)
            status |= kStatusReplyReady;
        else if (replyCountdown_ > 0)
            --replyCountdown_;
    }
    return status;
}

uint8_t VirtualCard::ReadData()
{
    if (replies_.empty())
        return config_.kind == kUpperKindCode ? kUnusedRegister : config_.kind;
    uint8_t byte = replies_.front();
    replies_.pop_front();
    if (!replies_.empty())
        StartReplyCountdown();
    return byte;
}

void VirtualCard::InjectReply(uint8_t byte) { Reply(byte); }

void VirtualCard::QueuePacket(const Packet& packet)
{
    if (fifo_.size() >= config_.fifoCapacity) {
        ++lost_;
        return;
    }
    fifo_.push_back(packet);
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
