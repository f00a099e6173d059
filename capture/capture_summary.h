// What a capture holds, told by the receiver library's own portable core
// (host side): the library drains the captured packets from a virtual card
// and counts them as it counts a live broadcast. Everything here takes the
// records one at a time, so that a file is summarised as it is read.
#ifndef VXL_CAPTURE_CAPTURE_SUMMARY_H
#define VXL_CAPTURE_CAPTURE_SUMMARY_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "format/capture_reader.h"
#include "include/vxlrcv.h"

namespace capture {

struct ItemSeen {
    uint32_t number = 0;
    int infoClass = 0;
    uint64_t records = 0; // new records (repeats of the record before not counted)
};

struct Gap {
    uint64_t atUs = 0;     // offset of the packet after the gap
    uint64_t lengthUs = 0;
};

// Silences longer than kCaptureGapUs are listed (format/capture_format.h);
// more than kMaxGapsListed are only counted.
constexpr size_t kMaxGapsListed = 20;

struct Summary {
    CaptureHeader header;
    uint64_t durationUs = 0;   // the latest offset
    uint64_t packets = 0;      // packet records in the file
    uint64_t repeats = 0;      // packets equal to the packet stored before (dropped at the drain)
    uint64_t markerErrors = 0; // packets without the marker byte
    int32_t examined = 0;      // TestResult's packet count
    int32_t decoded = 0;       // TestResult's decoded count
    std::vector<ItemSeen> items; // by class, then number
    std::vector<Gap> gaps;     // silences longer than a second (from the start, and between packets), the first ones
    uint64_t gapCount = 0;     // all of them
    uint64_t backwardSteps = 0;    // records whose offset lies before the one before
    uint64_t largestBackUs = 0;
    uint64_t equalStamps = 0;      // records with the offset of the one before
    // Damaged time stamps (StampClassifier: ahead of the stamps on both
    // sides, or more than a day ahead): neither a gap nor part of the
    // duration; the replay plays each one TV line after the packet before.
    // The first: its record number (1 for the first record), the latest
    // offset before it and its own.
    uint64_t damagedStamps = 0;
    uint64_t firstDamagedRecord = 0, firstDamagedFromUs = 0, firstDamagedUs = 0;
    size_t tornBytes = 0;
    std::optional<CaptureClosing> closing;
    uint64_t trailingBytes = 0;    // after the closing record
    bool readFailed = false;
};

// Packets handed to the library per drain: well below what StagingBuffer
// holds, so that no drain drops packets.
constexpr size_t kDrainBatch = 100;

// An item as the configuration file vxlrcv6.ini writes it, the notation
// the tools take and print: the number in hexadecimal, a comma, the class
// (decimal 33, class 2 is "21,2").
std::string ItemName(uint32_t number, int infoClass);
bool ParseItemName(const std::string& text, uint32_t* number, int* infoClass);

// How the library treats an item's records when nothing is registered.
enum class ItemDelivery {
    Always,              // classes 4 and 5: stored and delivered, registered or not
    WhenRegistered,      // delivered only when registered as an item itself
    StoredWhenRegistered // class 3 from 200: never stored unless it or the item it belongs to is registered
};
ItemDelivery DeliveryOf(uint32_t number, int infoClass);

// The warning for a --register item the capture never carries (`typed`: as
// given), naming the item probably meant: "no item 33,2 (hexadecimal) in
// this capture; decimal 33 is 21,2". Empty when the capture carries it.
std::string MissingItemWarning(const std::string& typed, const std::vector<ItemSeen>& carried);

// The items that scripts/demo.sh selects.
std::vector<std::pair<uint32_t, int>> DemoSelection();

class LibraryRun;

// Counts records as they come.
class SummaryBuilder {
public:
    explicit SummaryBuilder(const CaptureHeader& header);
    ~SummaryBuilder();
    SummaryBuilder(const SummaryBuilder&) = delete;
    SummaryBuilder& operator=(const SummaryBuilder&) = delete;
    void Add(const CaptureRecord& record);
    // With what the reader saw after the last record.
    Summary Finish(size_t tornBytes, const std::optional<CaptureClosing>& closing, uint64_t trailingBytes,
                   bool readFailed);

private:
    void Count(const StampVerdict& v);

    Summary s_;
    StampClassifier stamps_;
    uint8_t previous_[kCapturePacketSize] = {}; // the last packet the drain would store
    bool havePrevious_ = false;
    std::unique_ptr<LibraryRun> library_;
    std::map<std::pair<int, uint32_t>, uint64_t> perItem_;
};

Summary Summarize(const Capture& capture);
// Reads the rest of the file.
Summary Summarize(CaptureReader& reader);
std::string FormatSummary(const Summary& summary);
// A header text (code page 936, as the capture holds it) for a UTF-8
// terminal: each GBK character converted, a byte that is none, a control
// character, a quote or a backslash as \xNN.
std::string TextOfCodePage936(const char* text);

// The records ReceiveInfo makes ready for these packets, with the items
// registered (the card in interrupt operation), drained in batches of
// kDrainBatch.
std::vector<InfoRecord> DeliveredRecords(const Capture& capture,
                                         const std::vector<std::pair<uint32_t, int>>& registered);
// The same for the rest of a file, each record handed over as it is made ready.
void DeliverRecords(CaptureReader& reader, const std::vector<std::pair<uint32_t, int>>& registered,
                    const std::function<void(const InfoRecord&)>& take);
// One record as RcvExample --json prints it, without the time and text.
std::string RecordJson(const InfoRecord& record);

// The hex text of a station's packets=PATH: one packet a line, each with
// its offset in seconds as a comment ("# +1.234567").
std::string ToHexText(const Capture& capture);
std::string HexTextHeading();
std::string HexLine(const CaptureRecord& record);
// Back from hex text: offsets from the comments where present, otherwise
// packets at `packetsPerSecond` (above 0) after the one before.
bool FromHexText(const std::string& text, double packetsPerSecond, Capture* capture, std::string* error);

} // namespace capture

#endif
