// What a capture holds, told by the receiver library's own portable core
// (host side): the library drains the captured packets from a virtual card
// and counts them as it counts a live broadcast.
#ifndef VXL_CAPTURE_CAPTURE_SUMMARY_H
#define VXL_CAPTURE_CAPTURE_SUMMARY_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture_reader.h"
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

struct Summary {
    uint64_t durationUs = 0;   // offset of the last packet
    size_t packets = 0;        // records in the file
    size_t repeats = 0;        // packets equal to the packet stored before (dropped at the drain)
    size_t markerErrors = 0;   // packets without the marker byte
    int32_t examined = 0;      // TestResult's packet count
    int32_t decoded = 0;       // TestResult's decoded count
    std::vector<ItemSeen> items; // by class, then number
    std::vector<Gap> gaps;     // silences longer than a second (from the start, and between packets)
    size_t tornBytes = 0;
};

// Packets handed to the library per drain: well below what StagingBuffer
// holds, so that no drain drops packets.
constexpr size_t kDrainBatch = 100;

// An item as the configuration file writes it: hex number, comma, class.
std::string ItemName(uint32_t number, int infoClass);
bool ParseItemName(const std::string& text, uint32_t* number, int* infoClass);

// The items that scripts/demo.sh selects.
std::vector<std::pair<uint32_t, int>> DemoSelection();

Summary Summarize(const Capture& capture);
std::string FormatSummary(const Capture& capture, const Summary& summary);

// The records ReceiveInfo makes ready for these packets, with the items
// registered (the card in interrupt operation), drained in batches of
// kDrainBatch.
std::vector<InfoRecord> DeliveredRecords(const Capture& capture,
                                         const std::vector<std::pair<uint32_t, int>>& registered);
// One record as RcvExample --json prints it, without the time and text.
std::string RecordJson(const InfoRecord& record);

// The hex text of a station's packets=PATH: one packet a line, each with
// its offset in seconds as a comment ("# +1.234567").
std::string ToHexText(const Capture& capture);
// Back from hex text: offsets from the comments where present, otherwise
// packets at `packetsPerSecond` after the one before.
bool FromHexText(const std::string& text, double packetsPerSecond, Capture* capture, std::string* error);

} // namespace capture

#endif
