// A stand-in of the card's controller for the programs run on the 486
// model, which cannot link the virtual card (sim/ is ordinary C++ on the
// C++ library): the virtual card in its default configuration, as far as
// the library's set-up and drain reach it. Its own names for what it models.
//
// Registers at the base: data (commands and parameters in, replies and
// packet bytes out; with no reply waiting it reads the card's kind), tuner
// lines and control (written, nothing to model), status, and the upper
// window (reads 0: not a card of that kind). A byte written is taken at
// once (accept bit); a reply's bytes are ready at once (reply bit) until the
// last is read, and a new command drops an unread reply.
// Commands: 1 replies 0 while packets wait, else 1 (end of data, the
// closing command follows); 2 replies the oldest packet's 41 bytes; 0
// closes; the queries of version, features and tuner type reply 0, 0 and 1
// (a two-wire tuner); 9 takes six parameters, 17 and 18 one each.
//
// Counted: operations outside the drain (anything but commands 0, 1, 2 and
// the reads of status and data), and operations outside the model (another
// port, an unknown command, a packet asked for after the end of data).
#ifndef VXL_TESTS_CPU486_STAND_IN_CARD_H
#define VXL_TESTS_CPU486_STAND_IN_CARD_H

#include <stddef.h>
#include <stdint.h>

#include "platform/port_handler.h"

class StandInCard final : public PortHandler {
public:
    static constexpr uint16_t kBase = 0x2E0;
    static constexpr uint16_t kData = kBase, kTunerLines = kBase + 1, kStatus = kBase + 2, kControl = kBase + 3;
    static constexpr uint16_t kUpperWindow = kBase + 8, kWindowEnd = kBase + 12;
    static constexpr uint8_t kTaken = 0x80, kReplyWaits = 0x20;
    static constexpr uint8_t kClose = 0, kAskStatus = 1, kSendPacket = 2, kDecoder = 9;
    static constexpr uint8_t kInterruptOperation = 17, kInterruptRequests = 18;
    static constexpr uint8_t kAskTuner = 252, kAskFeatures = 253, kAskVersion = 254;
    static constexpr uint8_t kMorePackets = 0x00, kEndThenClose = 0x01;
    static constexpr uint8_t kKind = 202;
    static constexpr int kPacket = 41;

    // A fresh card whose FIFO is fed from `stream`, the counts at zero.
    void Start(const uint8_t* stream)
    {
        fifo_ = stream;
        queued_ = 0;
        replyNext_ = replyEnd_ = 0;
        parameters_ = 0;
        ResetCounts();
    }
    void ResetCounts() { outsideDrain_ = outsideModel_ = 0; }
    // The next `n` packets of the stream join the FIFO.
    void Queue(size_t n) { queued_ += n; }
    size_t Pending() const { return queued_; }
    uint32_t OutsideDrain() const { return outsideDrain_; }
    uint32_t OutsideModel() const { return outsideModel_; }

    void Out(uint16_t port, uint8_t value) override
    {
        if (port == kData)
            return Write(value);
        if (port == kTunerLines || port == kControl) {
            ++outsideDrain_;
            return;
        }
        ++outsideModel_;
    }

    uint8_t In(uint16_t port) override
    {
        if (port == kStatus)
            return kTaken | (replyNext_ != replyEnd_ ? kReplyWaits : 0);
        if (port == kData)
            return replyNext_ != replyEnd_ ? reply_[replyNext_++] : kKind;
        const uint16_t offset = uint16_t(port - kBase);
        if (port >= kBase && (offset < 4 || (port >= kUpperWindow && port < kWindowEnd))) {
            ++outsideDrain_;
            return 0;
        }
        ++outsideModel_;
        return 0xFF;
    }

private:
    void Write(uint8_t value)
    {
        if (parameters_ > 0) {
            --parameters_;
            ++outsideDrain_;
            return;
        }
        replyNext_ = replyEnd_ = 0;
        switch (value) {
        case kClose:
            return;
        case kAskStatus:
            reply_[replyEnd_++] = queued_ != 0 ? kMorePackets : kEndThenClose;
            return;
        case kSendPacket:
            if (queued_ == 0) {
                ++outsideModel_;
                return;
            }
            __builtin_memcpy(reply_, fifo_, kPacket);
            replyEnd_ = kPacket;
            fifo_ += kPacket;
            --queued_;
            return;
        case kDecoder:
            parameters_ = 6;
            break;
        case kInterruptOperation:
        case kInterruptRequests:
            parameters_ = 1;
            break;
        case kAskTuner:
            reply_[replyEnd_++] = 1;
            break;
        case kAskFeatures:
        case kAskVersion:
            reply_[replyEnd_++] = 0;
            break;
        default:
            ++outsideModel_;
            return;
        }
        ++outsideDrain_;
    }

    const uint8_t* fifo_ = nullptr; // the oldest packet waiting
    size_t queued_ = 0;
    uint8_t reply_[kPacket] = {};
    int replyNext_ = 0;
    int replyEnd_ = 0;
    int parameters_ = 0; // parameter bytes still to come
    uint32_t outsideDrain_ = 0;
    uint32_t outsideModel_ = 0;
};

#endif
