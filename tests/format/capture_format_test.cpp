// The capture file's layout, byte by byte, and the reader's answers to bad
// and cut files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "format/capture_reader.h"

namespace {

using capture::Capture;

// Port 736, line 10, magazine 1, region 3, channel 40, kind code 0x21,
// interrupt operation; a start time whose eight bytes all differ, so that
// their order shows.
CaptureHeader SampleHeader()
{
    CaptureHeader h;
    h.minor = 0;
    h.headerSize = 64;
    h.port = 736;
    h.irq = 10;
    h.magazine = 1;
    h.region = 3;
    h.channel = 40;
    h.cardKind = 0x21;
    h.flags = kCaptureInterruptOperation;
    h.startUs = 0x0102030405060708ull;
    return h;
}

const uint8_t kSampleHeaderBytes[64] = {
    'V', 'X', 'L', 'C', 'A', 'P', 0x1A, 0x00, // magic
    0x01, 0x00,                               // version 1
    0x40, 0x00,                               // header size 64
    0x31, 0x00,                               // record size 49
    0xE0, 0x02,                               // port 0x2E0
    0x0A, 0, 0, 0,                            // irq 10
    0x01, 0, 0, 0,                            // magazine 1
    0x03, 0, 0, 0,                            // region 3
    0x28, 0, 0, 0,                            // channel 40
    0x21, 0, 0, 0,                            // kind code 0x21
    0x02, 0, 0, 0,                            // flags: interrupt operation
    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // start, little-endian
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // reserved
};

std::string Bytes(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// Three records: offsets 0, 1 s + 5 µs, 2^40 µs; packet bytes 0xDF then i + k.
std::string SampleFile()
{
    std::string file = Bytes(kSampleHeaderBytes, sizeof kSampleHeaderBytes);
    const uint64_t offsets[3] = {0, 1000005, 1ull << 40};
    for (int k = 0; k < 3; ++k) {
        for (int b = 0; b < 8; ++b)
            file += char(uint8_t(offsets[k] >> (8 * b)));
        file += char(0xDF);
        for (int i = 1; i < 41; ++i)
            file += char(uint8_t(i + k));
    }
    return file;
}

TEST(CaptureFormat, HeaderBytesAsLaidOut)
{
    uint8_t out[kCaptureHeaderSize10];
    EncodeCaptureHeader(SampleHeader(), out, sizeof out);
    EXPECT_EQ(Bytes(out, sizeof out), Bytes(kSampleHeaderBytes, sizeof kSampleHeaderBytes));
}

TEST(CaptureFormat, RecordBytesAsLaidOut)
{
    CaptureRecord r;
    r.offsetUs = 1000005; // 0x0F4245
    for (int i = 0; i < 41; ++i)
        r.packet[i] = uint8_t(0xA0 + i);
    uint8_t out[kCaptureRecordSize];
    EncodeCaptureRecord(r, out);
    const uint8_t offset[8] = {0x45, 0x42, 0x0F, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(out, 8), Bytes(offset, 8));
    EXPECT_EQ(out[8], 0xA0);
    EXPECT_EQ(out[48], 0xA0 + 40);
}

TEST(CaptureReader, ReadsHeaderAndRecords)
{
    Capture c;
    std::string error;
    ASSERT_TRUE(capture::ParseCapture(SampleFile(), &c, &error)) << error;
    EXPECT_EQ(c.header.port, 736);
    EXPECT_EQ(c.header.irq, 10);
    EXPECT_EQ(c.header.magazine, 1);
    EXPECT_EQ(c.header.region, 3);
    EXPECT_EQ(c.header.channel, 40);
    EXPECT_EQ(c.header.cardKind, 0x21);
    EXPECT_EQ(c.header.flags, kCaptureInterruptOperation);
    EXPECT_EQ(c.header.startUs, 0x0102030405060708ull);
    ASSERT_EQ(c.records.size(), 3u);
    EXPECT_EQ(c.records[1].offsetUs, 1000005u);
    EXPECT_EQ(c.records[2].offsetUs, 1ull << 40);
    EXPECT_EQ(c.records[2].packet[0], 0xDF);
    EXPECT_EQ(c.records[2].packet[40], 42);
    EXPECT_EQ(c.tornBytes, 0u);
    EXPECT_EQ(capture::EncodeCapture(c), SampleFile());
}

// Cut after every byte: short of a header it is an error naming the
// truncation; from the header on, exactly the whole records before the cut.
TEST(CaptureReader, SurvivesEveryTruncation)
{
    const std::string file = SampleFile();
    for (size_t length = 0; length <= file.size(); ++length) {
        Capture c;
        std::string error;
        const bool ok = capture::ParseCapture(file.substr(0, length), &c, &error);
        if (length < 64) {
            ASSERT_FALSE(ok) << length;
            EXPECT_EQ(error, "truncated header: " + std::to_string(length) + " of 64 bytes") << length;
            continue;
        }
        ASSERT_TRUE(ok) << length << ": " << error;
        const size_t whole = (length - 64) / 49;
        ASSERT_EQ(c.records.size(), whole) << length;
        EXPECT_EQ(c.tornBytes, (length - 64) % 49) << length;
        for (size_t k = 0; k < whole; ++k)
            EXPECT_EQ(c.records[k].packet[1], 1 + k) << length;
    }
}

// Version 1.1: the 1.0 header with the minor in its reserved bytes, header
// size 256 and the extension after byte 64 (offsets from the format's table).
CaptureHeader SampleHeader11()
{
    CaptureHeader h = SampleHeader();
    h.minor = 1;
    h.headerSize = 256;
    h.timeZoneMinutes = 480;   // UTC+8
    h.clock = kClockPerformanceCounter;
    h.resolutionNs = 838;      // the PC's 1.193182 MHz counter
    std::strcpy(h.program, "VxlCap 1.1");
    std::strcpy(h.system, "Windows 4.10.2222 A");
    std::strcpy(h.station, "CH40 \x80\xfe");
    std::memset(h.place, 'P', 64); // a field filled to its end has no NUL
    return h;
}

std::string SampleHeader11Bytes()
{
    std::string b = Bytes(kSampleHeaderBytes, sizeof kSampleHeaderBytes);
    b[10] = 0x00;
    b[11] = 0x01;            // header size 256
    b[48] = 0x01;            // minor 1
    b[50] = char(0xE0);
    b[51] = 0x01;            // +480 minutes
    b[52] = 0x46;
    b[53] = 0x03;            // 838 ns
    b[56] = 0x01;            // performance counter
    b.resize(256, '\0');
    b.replace(64, 10, "VxlCap 1.1");
    b.replace(96, 19, "Windows 4.10.2222 A");
    b.replace(128, 7, "CH40 \x80\xfe");
    b.replace(192, 64, std::string(64, 'P'));
    return b;
}

TEST(CaptureFormat, Version11HeaderAsLaidOut)
{
    uint8_t out[kCaptureHeaderSize];
    EncodeCaptureHeader(SampleHeader11(), out);
    EXPECT_EQ(Bytes(out, sizeof out), SampleHeader11Bytes());

    CaptureHeader h;
    ASSERT_EQ(DecodeCaptureHeader(out, sizeof out, &h), CaptureError::None);
    EXPECT_EQ(h.minor, 1);
    EXPECT_EQ(h.timeZoneMinutes, 480);
    EXPECT_EQ(h.clock, kClockPerformanceCounter);
    EXPECT_EQ(h.resolutionNs, 838u);
    EXPECT_STREQ(h.program, "VxlCap 1.1");
    EXPECT_STREQ(h.system, "Windows 4.10.2222 A");
    EXPECT_STREQ(h.station, "CH40 \x80\xfe");
    EXPECT_EQ(std::string(h.place), std::string(64, 'P'));
    EXPECT_EQ(h.startUs, 0x0102030405060708ull);

    // A west-of-Greenwich zone as a signed field.
    CaptureHeader west = SampleHeader11();
    west.timeZoneMinutes = -300;
    EncodeCaptureHeader(west, out);
    EXPECT_EQ(uint8_t(out[50]), 0xD4);
    EXPECT_EQ(uint8_t(out[51]), 0xFE);
}

// Closing record: offset all ones, kind 1, then packets, cut short, FIFO
// losses and the end, eight bytes each.
TEST(CaptureFormat, ClosingRecordAsLaidOut)
{
    CaptureClosing c;
    c.packets = 0x0102;
    c.cutShort = 3;
    c.fifoLost = kCountUnknown;
    c.endUs = 60000000; // 0x03938700
    uint8_t out[kCaptureRecordSize];
    EncodeCaptureClosing(c, out);
    std::string want(8, char(0xFF));
    want += '\x01';
    want += std::string("\x02\x01\0\0\0\0\0\0", 8);
    want += std::string("\x03\0\0\0\0\0\0\0", 8);
    want += std::string(8, char(0xFF));
    want += std::string("\x00\x87\x93\x03\0\0\0\0", 8);
    want += std::string(8, '\0');
    EXPECT_EQ(Bytes(out, sizeof out), want);
}

// One packet record's bytes: offset `us`, marker, then n.
std::string RecordBytes(uint64_t us, uint8_t n)
{
    std::string r;
    for (int b = 0; b < 8; ++b)
        r += char(uint8_t(us >> (8 * b)));
    r += char(0xDF);
    r += std::string(40, char(n));
    return r;
}

std::string Closing(uint64_t packets)
{
    CaptureClosing c;
    c.packets = packets;
    c.endUs = 2000000;
    uint8_t out[kCaptureRecordSize];
    EncodeCaptureClosing(c, out);
    return Bytes(out, sizeof out);
}

// Hostile and unusual files: (what, bytes, error or "", packets, torn bytes,
// closed, bytes after the closing record, unknown control records).
TEST(CaptureReader, HostileFiles)
{
    const std::string v10 = Bytes(kSampleHeaderBytes, sizeof kSampleHeaderBytes);
    const std::string v11 = SampleHeader11Bytes();
    const std::string two = RecordBytes(0, 1) + RecordBytes(1000, 2);
    auto with = [](std::string b, size_t at, std::string bytes) { return b.replace(at, bytes.size(), bytes); };
    // A later minor with a longer header: bytes 256..299 unknown to this reader.
    std::string v12 = with(with(v11, 48, std::string("\x02", 1)), 10, std::string("\x2C\x01", 2)) +
                      std::string(44, char(0x5A));
    // Header size 2000 (0x07D0): more than any buffer of fixed size a tool
    // might read it into; whole, and cut at 1500.
    std::string v2000 = with(with(v11, 48, std::string("\x02", 1)), 10, std::string("\xD0\x07", 2)) +
                        std::string(2000 - 256, char(0x5A));
    std::string otherControl = RecordBytes(0, 1);
    otherControl.replace(0, 8, std::string(8, char(0xFF)));
    otherControl[8] = 7;
    struct Case {
        const char* what;
        std::string bytes;
        std::string error;
        uint64_t packets;
        size_t torn;
        bool closed;
        uint64_t trailing;
        uint64_t otherControl;
    } cases[] = {
        {"empty", "", "truncated header: 0 of 64 bytes", 0, 0, false, 0, 0},
        {"cut in the fixed header", v10.substr(0, 40), "truncated header: 40 of 64 bytes", 0, 0, false, 0, 0},
        {"cut in the magic", v10.substr(0, 5), "truncated header: 5 of 64 bytes", 0, 0, false, 0, 0},
        {"hex text", "DF 02 49 15\n", "not a capture file (wrong magic)", 0, 0, false, 0, 0},
        {"pcap file", std::string("\xd4\xc3\xb2\xa1\x02\0\x04\0", 8) + std::string(100, '\0'),
         "not a capture file (wrong magic)", 0, 0, false, 0, 0},
        {"version 2", with(v10, 8, std::string("\x02", 1)),
         "capture format version 2 is not supported (this reader knows 1)", 0, 0, false, 0, 0},
        {"version 0", with(v11, 8, std::string("\0", 1)),
         "capture format version 0 is not supported (this reader knows 1)", 0, 0, false, 0, 0},
        {"version 2, header cut after the version", with(v10, 8, std::string("\x02", 1)).substr(0, 10),
         "capture format version 2 is not supported (this reader knows 1)", 0, 0, false, 0, 0},
        {"1.0 with header size 48", with(v10, 10, std::string("\x30", 1)),
         "bad header: header size 48, record size 49 (version 1.0 has 64 and 49)", 0, 0, false, 0, 0},
        {"1.0 with header size 256", with(v10, 10, std::string("\0\x01", 2)) + std::string(192, '\0'),
         "bad header: header size 256, record size 49 (version 1.0 has 64 and 49)", 0, 0, false, 0, 0},
        {"record size 41", with(v10, 12, std::string("\x29", 1)),
         "bad header: header size 64, record size 41 (version 1.0 has 64 and 49)", 0, 0, false, 0, 0},
        {"1.1 with header size 64", with(v11, 10, std::string("\x40\0", 2)),
         "bad header: header size 64, record size 49 (version 1.1 has at least 256 and 49)", 0, 0, false, 0, 0},
        {"1.1 header torn", v11.substr(0, 100), "truncated header: 100 of 256 bytes", 0, 0, false, 0, 0},
        {"header size 65535, file shorter", with(v11, 10, std::string("\xff\xff", 2)) + two,
         "truncated header: 354 of 65535 bytes", 0, 0, false, 0, 0},
        {"header size 2000, cut at 1500", v2000.substr(0, 1500), "truncated header: 1500 of 2000 bytes", 0, 0, false,
         0, 0},
        {"header size 2000, cut at 1024", v2000.substr(0, 1024), "truncated header: 1024 of 2000 bytes", 0, 0, false,
         0, 0},
        {"header size 2000, one byte short", v2000.substr(0, 1999), "truncated header: 1999 of 2000 bytes", 0, 0,
         false, 0, 0},
        {"header size 2000, whole, two records", v2000 + two + Closing(2), "", 2, 0, true, 0, 0},
        {"1.0, two records", v10 + two, "", 2, 0, false, 0, 0},
        {"1.0, two records and a torn one", v10 + two + RecordBytes(5, 3).substr(0, 30), "", 2, 30, false, 0, 0},
        {"1.1 header only", v11, "", 0, 0, false, 0, 0},
        {"1.1 closed", v11 + two + Closing(2), "", 2, 0, true, 0, 0},
        {"1.1 closed, bytes after", v11 + two + Closing(2) + RecordBytes(9, 9) + "xyz", "", 2, 0, true, 52, 0},
        {"1.2, longer header skipped", v12 + two + Closing(2), "", 2, 0, true, 0, 0},
        {"unknown control record", v11 + RecordBytes(0, 1) + otherControl + RecordBytes(1000, 2), "", 2, 0, false, 0,
         1},
    };
    for (const Case& k : cases) {
        capture::CaptureReader reader;
        std::string error;
        const bool ok = reader.Open(std::make_unique<capture::MemorySource>(k.bytes), &error);
        if (!k.error.empty()) {
            EXPECT_FALSE(ok) << k.what;
            EXPECT_EQ(error, k.error) << k.what;
            continue;
        }
        ASSERT_TRUE(ok) << k.what << ": " << error;
        CaptureRecord r;
        std::vector<int> numbers;
        while (reader.Next(&r))
            numbers.push_back(r.packet[1]);
        EXPECT_EQ(numbers.size(), k.packets) << k.what;
        for (size_t i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], int(i + 1)) << k.what;
        EXPECT_EQ(reader.TornBytes(), k.torn) << k.what;
        EXPECT_EQ(reader.Closing().has_value(), k.closed) << k.what;
        EXPECT_EQ(reader.TrailingBytes(), k.trailing) << k.what;
        EXPECT_EQ(reader.OtherControlRecords(), k.otherControl) << k.what;
    }
}

// A capture generated as it is read: the header of 1.1, then `count`
// records numbered by their index, nothing held.
class GeneratedCapture : public capture::ByteSource {
public:
    explicit GeneratedCapture(uint64_t count) : count_(count)
    {
        EncodeCaptureHeader(CaptureHeader{}, header_);
    }
    size_t Read(uint8_t* to, size_t size) override
    {
        size_t n = 0;
        const uint64_t total = kCaptureHeaderSize + count_ * kCaptureRecordSize;
        while (n < size && at_ < total) {
            if (at_ < uint64_t(kCaptureHeaderSize)) {
                to[n++] = header_[at_++];
                continue;
            }
            const uint64_t k = (at_ - kCaptureHeaderSize) / kCaptureRecordSize;
            const size_t from = size_t((at_ - kCaptureHeaderSize) % kCaptureRecordSize);
            uint8_t record[kCaptureRecordSize];
            PutLe(record, k * 3333, 8);
            record[8] = 0xDF;
            for (int i = 9; i < kCaptureRecordSize; ++i)
                record[i] = uint8_t(k >> (8 * ((i - 9) % 4)));
            const size_t take = std::min(size - n, size_t(kCaptureRecordSize) - from);
            std::memcpy(to + n, record + from, take);
            n += take;
            at_ += take;
        }
        return n;
    }
    bool Seek(uint32_t at) override
    {
        at_ = at;
        return true;
    }
    bool Failed() const override { return false; }

private:
    uint64_t count_;
    uint64_t at_ = 0;
    uint8_t header_[kCaptureHeaderSize];
};

// 6,000,000 records, 294 MB: past the 256 MiB at which a whole-file read
// gave up in a 32-bit process. Every record arrives, in order, through a
// buffer of 25 KB; a rewind plays the file again from its first record.
TEST(CaptureReader, StreamsAFileLargerThan256MiB)
{
    constexpr uint64_t kCount = 6000000;
    static_assert(kCaptureHeaderSize + kCount * kCaptureRecordSize > (uint64_t(1) << 28));
    capture::CaptureReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(std::make_unique<GeneratedCapture>(kCount), &error)) << error;
    EXPECT_LE(reader.BufferBytes(), 32768u);
    CaptureRecord r;
    uint64_t k = 0;
    bool inOrder = true;
    while (reader.Next(&r)) {
        inOrder = inOrder && r.offsetUs == k * 3333 && r.packet[1] == uint8_t(k);
        ++k;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(k, kCount);
    EXPECT_EQ(reader.TornBytes(), 0u);
    ASSERT_TRUE(reader.Rewind());
    ASSERT_TRUE(reader.Next(&r));
    EXPECT_EQ(r.offsetUs, 0u);
    ASSERT_TRUE(reader.Next(&r));
    EXPECT_EQ(r.offsetUs, 3333u);
}

TEST(CaptureReader, RejectsWrongMagicVersionAndLayout)
{
    struct Case {
        size_t offset;
        uint8_t value;
        const char* error;
    } cases[] = {
        {0, 'X', "not a capture file (wrong magic)"},
        {6, 0x00, "not a capture file (wrong magic)"},
        {7, 0x01, "not a capture file (wrong magic)"},
        {8, 0x02, "capture format version 2 is not supported (this reader knows 1)"},
        {9, 0x01, "capture format version 257 is not supported (this reader knows 1)"},
        {10, 0x30, "bad header: header size 48, record size 49 (version 1.0 has 64 and 49)"},
        {12, 0x29, "bad header: header size 64, record size 41 (version 1.0 has 64 and 49)"},
    };
    for (const Case& k : cases) {
        std::string file = SampleFile();
        file[k.offset] = char(k.value);
        Capture c;
        std::string error;
        EXPECT_FALSE(capture::ParseCapture(file, &c, &error)) << k.offset;
        EXPECT_EQ(error, k.error) << k.offset;
    }
    // A text file, and a file shorter than the magic that is not its start.
    Capture c;
    std::string error;
    EXPECT_FALSE(capture::ParseCapture("DF 02 49 15 ...\n", &c, &error));
    EXPECT_EQ(error, "not a capture file (wrong magic)");
    EXPECT_FALSE(capture::ParseCapture("PK", &c, &error));
    EXPECT_EQ(error, "not a capture file (wrong magic)");
}

// The time stamps' verdicts, each worked out by hand from the rule: more
// than 1 s after the latest stamp and the next one back within 1 s of that
// latest is damage; staying on the new time is a gap; more than a day after
// the latest is damage whatever follows. (stamps in ms, kinds; the latest
// stamp at the end in ms)
TEST(StampClassifier, TellsGapsFromDamagedStamps)
{
    using K = StampKind;
    constexpr uint64_t kDayMs = 86400000;
    struct Case {
        const char* what;
        std::vector<uint64_t> ms;
        std::vector<K> kinds;
        uint64_t latestMs;
    } cases[] = {
        {"rising", {0, 40, 80}, {K::Rising, K::Rising, K::Rising}, 80},
        {"a lunch break stays a gap", {0, 40, 5400040, 5400080}, {K::Rising, K::Rising, K::Gap, K::Rising}, 5400080},
        {"a stamp that jumps and comes back", {0, 40, 5400040, 80}, {K::Rising, K::Rising, K::Damaged, K::Rising}, 80},
        {"it comes back just within a second", {0, 40, 5000, 1040}, {K::Rising, K::Rising, K::Damaged, K::Rising},
         1040},
        {"it comes back a second and a millisecond on", {0, 40, 5000, 1041}, {K::Rising, K::Rising, K::Gap, K::Back},
         5000},
        {"it comes back before the latest", {0, 40, 5000, 10}, {K::Rising, K::Rising, K::Damaged, K::Back}, 40},
        {"a gap of exactly 1 s is none", {0, 1000, 2001}, {K::Rising, K::Rising, K::Gap}, 2001},
        {"exactly 1 s, then back", {0, 1000, 500}, {K::Rising, K::Rising, K::Back}, 1000},
        {"the last record far ahead: a gap, nothing came back", {0, 40, 9000}, {K::Rising, K::Rising, K::Gap}, 9000},
        {"the first record far ahead, the next after it: a lead-in gap", {3000, 3040}, {K::Gap, K::Rising}, 3040},
        {"the first record far ahead, the next back", {3000, 40}, {K::Damaged, K::Rising}, 40},
        {"a day exactly, the stamps stay there: a gap", {10, kDayMs + 10, kDayMs + 50}, {K::Rising, K::Gap, K::Rising},
         kDayMs + 50},
        {"a day and a millisecond: damage, and so the stamps after it", {10, kDayMs + 11, kDayMs + 50},
         {K::Rising, K::Damaged, K::Damaged}, 10},
        {"two in a row: a gap and a step back", {0, 40, 9000, 7000, 80}, {K::Rising, K::Rising, K::Gap, K::Back, K::Back},
         9000},
        {"equal and back", {0, 40, 40, 20}, {K::Rising, K::Rising, K::Equal, K::Back}, 40},
        // After a step back the jump is measured from the latest stamp (100 s), not from
        // the one before (50 s): 50 s + a day + 20 s is 86,370 s after the latest, a gap.
        {"a jump measured from the latest stamp", {0, 100000, 50000, 50000 + kDayMs + 20000, 50000 + kDayMs + 20040},
         {K::Rising, K::Gap, K::Back, K::Gap, K::Rising}, 50000 + kDayMs + 20040},
        // The held stamp is weighed against the latest before it (100 s), not
        // the one before (50 s): 100.5 s is back within a second of it.
        {"coming back measured from the latest stamp", {0, 100000, 50000, 200000, 100500},
         {K::Rising, K::Gap, K::Back, K::Damaged, K::Rising}, 100500},
    };
    for (const Case& c : cases) {
        StampClassifier stamps;
        std::vector<K> kinds;
        std::vector<uint64_t> records;
        StampVerdict told[2];
        for (uint64_t ms : c.ms)
            for (int i = 0, n = stamps.Take(ms * 1000, told); i < n; ++i) {
                kinds.push_back(told[i].kind);
                records.push_back(told[i].record);
            }
        if (stamps.Finish(told)) {
            kinds.push_back(told[0].kind);
            records.push_back(told[0].record);
        }
        EXPECT_EQ(kinds, c.kinds) << c.what;
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i], i + 1) << c.what << ": verdicts in record order";
        EXPECT_EQ(stamps.LatestUs(), c.latestMs * 1000) << c.what;
    }
}

// One flipped bit of one stamp in 20 s of 300 packets a second (record
// 3,001 at 10 s = 0x989680 us): damage whichever clear bit from 20 (1.05 s
// ahead) up was set, a step back for the two set bits (20, 23) that the
// range holds; the verdict names the latest stamp before it and its own.
TEST(StampClassifier, ADamagedStampWhateverBitFlipped)
{
    for (int bit = 20; bit < 64; ++bit) {
        StampClassifier stamps;
        std::vector<StampVerdict> verdicts;
        StampVerdict told[2];
        const uint64_t flipped = 10000000ull ^ (uint64_t(1) << bit);
        for (uint64_t i = 0; i < 6000; ++i) {
            const uint64_t us = i == 3000 ? flipped : i * 10000 / 3;
            for (int k = 0, n = stamps.Take(us, told); k < n; ++k)
                if (told[k].kind != StampKind::Rising)
                    verdicts.push_back(told[k]);
        }
        if (stamps.Finish(told))
            verdicts.push_back(told[0]);
        const bool set = bit == 20 || bit == 23;
        ASSERT_EQ(verdicts.size(), 1u) << "bit " << bit;
        EXPECT_EQ(verdicts[0].kind, set ? StampKind::Back : StampKind::Damaged) << "bit " << bit;
        EXPECT_EQ(verdicts[0].record, 3001u) << "bit " << bit;
        EXPECT_EQ(verdicts[0].latestUs, 9996666u) << "bit " << bit;
        EXPECT_EQ(verdicts[0].stampUs, flipped) << "bit " << bit;
        EXPECT_EQ(stamps.LatestUs(), 19996666u) << "bit " << bit;
    }
}

TEST(CaptureReader, MissingFileIsAnError)
{
    std::string error;
    capture::CaptureReader reader;
    EXPECT_FALSE(reader.OpenFile("/nonexistent/x.vxc", &error));
    EXPECT_EQ(error, "cannot read /nonexistent/x.vxc");
}

} // namespace
