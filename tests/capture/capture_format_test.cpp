// The capture file's layout, byte by byte, and the reader's answers to bad
// and cut files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/capture_reader.h"

namespace {

using capture::Capture;

// Port 736, line 10, magazine 1, region 3, channel 40, kind code 0x21,
// interrupt operation; a start time whose eight bytes all differ, so that
// their order shows.
CaptureHeader SampleHeader()
{
    CaptureHeader h;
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
    uint8_t out[kCaptureHeaderSize];
    EncodeCaptureHeader(SampleHeader(), out);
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
        {10, 0x30, "bad header: header size 48, record size 49 (expected 64 and 49)"},
        {12, 0x29, "bad header: header size 64, record size 41 (expected 64 and 49)"},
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

TEST(CaptureReader, MissingFileIsAnError)
{
    Capture c;
    std::string error;
    EXPECT_FALSE(capture::ReadCaptureFile("/nonexistent/x.vxc", &c, &error));
    EXPECT_EQ(error, "cannot read /nonexistent/x.vxc");
}

} // namespace
