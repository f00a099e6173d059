// The pieces both broadcasts build their records from: little-endian
// fields, a record with its explicit length, GBK text cut into parts.
#ifndef VXL_SIM_CAROUSEL_RECORD_BUILD_H
#define VXL_SIM_CAROUSEL_RECORD_BUILD_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/broadcast/encoder.h"
#include "sim/broadcast/transmitter.h"

namespace sim::carousel {

// A 32-bit field, least significant byte first.
void PutU32(std::vector<uint8_t>& out, uint32_t v);
void PutBytes(std::vector<uint8_t>& out, const void* data, size_t n);

// A record of (number, class) whose explicit length is its payload's.
RecordSpec Record(uint8_t infoClass, uint32_t number, std::vector<uint8_t> payload);

// GBK text cut into parts of at most `room` bytes, never inside a
// two-byte character (lead bytes are 0x81 and above).
std::vector<std::vector<uint8_t>> SplitGbk(const std::string& text, size_t room);

// A text in parts, Segment = part number from 0, Segmented set in every part
// but, with markLast, the last: a notice (classes 4 and 5) marks its last
// part so that a receiver knows when it is complete; the long message of
// item (6, 2) keeps the mark in every part (the library withholds it).
void SegmentedText(std::vector<RecordSpec>& out, uint8_t infoClass, uint32_t number, const std::string& text,
                   bool markLast);

// A broadcast's records on the line: each record's copies from the
// transmitter, handed out one packet at a time, and the counts of what went
// out.
class RecordLine {
public:
    explicit RecordLine(TransmitterOptions options) : transmitter_(std::move(options)) {}

    // True when the last record's copies are all out: the next packet needs a record.
    bool Empty() const { return nextCopy_ == copies_.size(); }
    // The record's copies, from the next packet on.
    void Send(const RecordSpec& r)
    {
        copies_.clear();
        transmitter_.TransmitInto(EncodeRecord(r), copies_);
        nextCopy_ = 0;
        Count(r);
    }
    // A record counted as sent, its `copies` packets with it, without them.
    void Skip(const RecordSpec& r, int copies)
    {
        packetsSent_ += uint64_t(copies);
        Count(r);
    }
    Packet NextPacket()
    {
        ++packetsSent_;
        return copies_[nextCopy_++];
    }

    uint64_t PacketsSent() const { return packetsSent_; }
    uint64_t RecordsSent() const { return recordsSent_; }
    // Records sent per item (class, number).
    const std::map<std::pair<unsigned, uint32_t>, uint64_t>& RecordsPerItem() const { return perItem_; }

private:
    void Count(const RecordSpec& r)
    {
        ++recordsSent_;
        ++perItem_[{r.infoClass, r.number}];
    }

    Transmitter transmitter_;
    std::vector<Packet> copies_;
    size_t nextCopy_ = 0;
    uint64_t packetsSent_ = 0;
    uint64_t recordsSent_ = 0;
    std::map<std::pair<unsigned, uint32_t>, uint64_t> perItem_;
};

} // namespace sim::carousel

#endif
