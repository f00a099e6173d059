// vxlcap-info's counts on a capture built by hand from the broadcast
// encoder, with every count worked out from the packets' story; the
// records the library delivers for a capture; the hex text both ways.
#include <gtest/gtest.h>

#include <cstring>

#include "capture/capture_summary.h"
#include "sim/broadcast/encoder.h"
#include "sim/carousel/classic_broadcast.h"

namespace {

using capture::Capture;

CaptureRecord At(uint64_t us, const sim::Packet& p)
{
    CaptureRecord r;
    r.offsetUs = us;
    std::memcpy(r.packet, p.data(), p.size());
    return r;
}

sim::RecordSpec Quote(uint32_t number, uint8_t segment, const char* text)
{
    sim::RecordSpec s;
    s.infoClass = 1;
    s.number = number;
    s.segment = segment;
    s.explicitLength = uint8_t(std::strlen(text));
    s.payload.assign(text, text + std::strlen(text));
    return s;
}

// 0 ms   A            (2,1) segment 0: examined, decoded, a new record
// 10 ms  A again      dropped at the drain as a repeat
// 20 ms  no marker    dropped at the drain
// 30 ms  B            (3,1): examined, decoded, a new record
// 2.5 s  B damaged    two check-value bits flipped: examined, not decoded;
//                     the repair fails (H3 = A differs in 5 or more bytes)
// 2.51 s B            examined, decoded, the same record as the last one
Capture Story()
{
    const sim::Packet a = sim::EncodeRecord(Quote(2, 0, "600000 PUFA"));
    const sim::Packet b = sim::EncodeRecord(Quote(3, 7, "000001 PINGAN"));
    sim::Packet noMarker = a;
    noMarker[0] = 0x00;
    sim::Packet damaged = b;
    damaged[39] ^= 0x03;
    Capture c;
    c.records = {At(0, a), At(10000, a), At(20000, noMarker), At(30000, b), At(2500000, damaged), At(2510000, b)};
    return c;
}

TEST(CaptureSummary, CountsAsTheLibraryCounts)
{
    const capture::Summary s = capture::Summarize(Story());
    EXPECT_EQ(s.packets, 6u);
    EXPECT_EQ(s.repeats, 1u);
    EXPECT_EQ(s.markerErrors, 1u);
    EXPECT_EQ(s.examined, 4);
    EXPECT_EQ(s.decoded, 3);
    EXPECT_EQ(s.durationUs, 2510000u);
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_EQ(capture::ItemName(s.items[0].number, s.items[0].infoClass), "2,1");
    EXPECT_EQ(s.items[0].records, 1u);
    EXPECT_EQ(capture::ItemName(s.items[1].number, s.items[1].infoClass), "3,1");
    EXPECT_EQ(s.items[1].records, 1u);
    ASSERT_EQ(s.gaps.size(), 1u);
    EXPECT_EQ(s.gaps[0].atUs, 2500000u);
    EXPECT_EQ(s.gaps[0].lengthUs, 2470000u);
}

TEST(CaptureSummary, GapFromTheStartAndNone)
{
    Capture c = Story();
    for (CaptureRecord& r : c.records)
        r.offsetUs = r.offsetUs % 1000000 + 1500000; // everything within a second, after 1.5 s of silence
    const capture::Summary s = capture::Summarize(c);
    ASSERT_EQ(s.gaps.size(), 1u);
    EXPECT_EQ(s.gaps[0].atUs, 1500000u);
    EXPECT_EQ(s.gaps[0].lengthUs, 1500000u);
    EXPECT_TRUE(capture::Summarize(Capture{}).gaps.empty());
}

// The summary's lines on time stamps and the end of the capture: Story()
// with its offsets rearranged (10 ms, 0, 0, 30 ms, 20 ms, 2.51 s: two steps
// back of 10 ms each, one equal pair).
TEST(CaptureSummary, TellsStepsBackAndHowTheCaptureEnded)
{
    Capture c = Story();
    const uint64_t offsets[] = {10000, 0, 0, 30000, 20000, 2510000};
    for (size_t i = 0; i < c.records.size(); ++i)
        c.records[i].offsetUs = offsets[i];
    capture::Summary s = capture::Summarize(c);
    EXPECT_EQ(s.backwardSteps, 2u);
    EXPECT_EQ(s.largestBackUs, 10000u);
    EXPECT_EQ(s.equalStamps, 1u);
    std::string text = capture::FormatSummary(s);
    EXPECT_NE(text.find("\ntime stamps: 2 steps back (largest 0.010000 s), 1 equal to the one before\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\ngap of 2.480 s before 2.510 s\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nno closing record: the capture was cut off"), std::string::npos) << text;
    EXPECT_EQ(text.find("format version 1.1;"), 0u) << text;

    CaptureClosing closing;
    closing.packets = 7;
    closing.cutShort = 1;
    closing.endUs = 2600000;
    c.closing = closing;
    text = capture::FormatSummary(capture::Summarize(c));
    EXPECT_NE(text.find("\nclosed cleanly at 2.600 s: packets 7, cut short 1, lost in the card's FIFO unknown\n"
                        "warning: the closing record counts 7 packets, the file holds 6\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\ntime stamps: 2 steps back"), std::string::npos);

    // Rising offsets; a 1.0 file says nothing of a closing record.
    c = Story();
    c.header.minor = 0;
    c.header.headerSize = 64;
    text = capture::FormatSummary(capture::Summarize(c));
    EXPECT_NE(text.find("\ntime stamps: rising\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("closing"), std::string::npos) << text;
    EXPECT_EQ(text.find("format version 1.0;"), 0u) << text;
}

// A damaged stamp (more than a day after the latest offset, or ahead of
// the stamps on both sides) is no gap, not in the duration, not the offset
// the next one steps from; the first is told with its record number and
// both offsets. Story() with the offsets 0, 10 ms, 10 ms + a day + 1 us,
// 20 ms, 505,445,836,783 s, 2.51 s.
TEST(CaptureSummary, TellsDamagedTimeStamps)
{
    Capture c = Story();
    const uint64_t offsets[] = {0, 10000, 10000 + 86400000000ull + 1, 20000, 505445836783000000ull, 2510000};
    for (size_t i = 0; i < c.records.size(); ++i)
        c.records[i].offsetUs = offsets[i];
    const capture::Summary s = capture::Summarize(c);
    EXPECT_EQ(s.damagedStamps, 2u);
    EXPECT_EQ(s.firstDamagedRecord, 3u);
    EXPECT_EQ(s.firstDamagedFromUs, 10000u);
    EXPECT_EQ(s.firstDamagedUs, 86400010001u);
    EXPECT_EQ(s.backwardSteps, 0u);
    EXPECT_EQ(s.durationUs, 2510000u);
    ASSERT_EQ(s.gaps.size(), 1u);
    EXPECT_EQ(s.gaps[0].lengthUs, 2490000u);
    const std::string text = capture::FormatSummary(s);
    EXPECT_NE(text.find(", duration 2.510 s\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ndamaged time stamps (ahead of the stamps on both sides, or more than a day ahead): 2, the "
                        "first at record 3: 86400.010001 s after 0.010000 s ("),
              std::string::npos)
        << text;
}

// One bit flipped in one stamp: bit 33 (8,589.9 s ahead) in record 4, the
// next stamp back on the old time: damage, not a silence of 8,589.9 s and a
// step back (the summary said so before). A lunch break, the stamps
// staying on the new time, stays a gap.
TEST(CaptureSummary, AStampThatJumpsAndComesBackIsDamaged)
{
    Capture c = Story();
    const uint64_t offsets[] = {0, 10000, 20000, 30000 | (1ull << 33), 40000, 50000};
    for (size_t i = 0; i < c.records.size(); ++i)
        c.records[i].offsetUs = offsets[i];
    capture::Summary s = capture::Summarize(c);
    EXPECT_EQ(s.damagedStamps, 1u);
    EXPECT_EQ(s.firstDamagedRecord, 4u);
    EXPECT_EQ(s.firstDamagedFromUs, 20000u);
    EXPECT_EQ(s.firstDamagedUs, 8589964592u);
    EXPECT_EQ(s.gapCount, 0u);
    EXPECT_EQ(s.backwardSteps, 0u);
    EXPECT_EQ(s.durationUs, 50000u);
    EXPECT_NE(capture::FormatSummary(s).find("\ngaps longer than 1 s: none\ntime stamps: rising\ndamaged time stamps"),
              std::string::npos)
        << capture::FormatSummary(s);

    const uint64_t lunch[] = {0, 10000, 20000, 5400020000ull, 5400030000ull, 5400040000ull};
    for (size_t i = 0; i < c.records.size(); ++i)
        c.records[i].offsetUs = lunch[i];
    s = capture::Summarize(c);
    EXPECT_EQ(s.damagedStamps, 0u);
    ASSERT_EQ(s.gapCount, 1u);
    EXPECT_EQ(s.gaps[0].atUs, 5400020000ull);
    EXPECT_EQ(s.gaps[0].lengthUs, 5400000000ull);
    EXPECT_EQ(s.durationUs, 5400040000ull);
}

// The summary measures a stamp's lead from the latest stamp before it, not
// from the one before: after 100 s and a step back to 50 s, 50 s + a day +
// 20 s is 86,370 s after the latest, a gap of that length (measured from
// 50 s it would be more than a day: damage); and a silence of exactly 1 s is
// not listed, 1 s and a microsecond is.
TEST(CaptureSummary, MeasuresFromTheLatestStampAndListsGapsLongerThanASecond)
{
    constexpr uint64_t kDay = 86400000000ull;
    Capture c = Story();
    const uint64_t offsets[] = {0, 100000000, 50000000, 50000000 + kDay + 20000000, 50000000 + kDay + 20010000,
                                50000000 + kDay + 20020000};
    for (size_t i = 0; i < c.records.size(); ++i)
        c.records[i].offsetUs = offsets[i];
    capture::Summary s = capture::Summarize(c);
    EXPECT_EQ(s.damagedStamps, 0u);
    ASSERT_EQ(s.gapCount, 2u);
    EXPECT_EQ(s.gaps[1].atUs, 50000000 + kDay + 20000000);
    EXPECT_EQ(s.gaps[1].lengthUs, kDay - 30000000);
    EXPECT_EQ(s.backwardSteps, 1u);

    const uint64_t second[] = {0, 1000000, 2000001, 2010000, 2020000, 2030000};
    for (size_t i = 0; i < c.records.size(); ++i)
        c.records[i].offsetUs = second[i];
    s = capture::Summarize(c);
    ASSERT_EQ(s.gapCount, 1u);
    EXPECT_EQ(s.gaps[0].atUs, 2000001u);
    EXPECT_EQ(s.gaps[0].lengthUs, 1000001u);
}

TEST(CaptureSummary, DeliveredRecordsOfTheRegisteredItems)
{
    // (2,1) registered: its record, and the (3,1) record is not wanted.
    std::vector<InfoRecord> got = capture::DeliveredRecords(Story(), {{2, 1}});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Class, 1u);
    EXPECT_EQ(uint32_t{got[0].Number}, 2u);
    EXPECT_EQ(int32_t{got[0].Segment}, 0);
    EXPECT_EQ(int32_t{got[0].ExplicitLength}, 11);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[0].Payload), got[0].PayloadLength), "600000 PUFA");
    EXPECT_EQ(capture::RecordJson(got[0]),
              "{\"item\":\"2,1\",\"number\":2,\"class\":1,\"flags\":12,\"class_high_bit\":0,\"aux\":-1,"
              "\"segment\":0,\"explicit_length\":11,\"segmented\":0,\"payload_length\":11,"
              "\"payload\":\"3630303030302050554641\"}");
    // Both: B once, since its second copy repeats the record before it.
    got = capture::DeliveredRecords(Story(), {{2, 1}, {3, 1}});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(uint32_t{got[1].Number}, 3u);
    EXPECT_EQ(int32_t{got[1].Segment}, 7);
}

TEST(CaptureHex, BothWays)
{
    const Capture c = Story();
    const std::string text = capture::ToHexText(c);
    EXPECT_NE(text.find("\nDF "), std::string::npos);
    EXPECT_NE(text.find("  # +2.510000\n"), std::string::npos);
    Capture back;
    std::string error;
    ASSERT_TRUE(capture::FromHexText(text, 300, &back, &error)) << error;
    ASSERT_EQ(back.records.size(), c.records.size());
    for (size_t i = 0; i < c.records.size(); ++i) {
        EXPECT_EQ(back.records[i].offsetUs, c.records[i].offsetUs) << i;
        EXPECT_EQ(std::memcmp(back.records[i].packet, c.records[i].packet, 41), 0) << i;
    }
}

TEST(CaptureHex, PlainPacketsAtARateAndErrors)
{
    const std::string line(82, 'A');
    Capture c;
    std::string error;
    ASSERT_TRUE(capture::FromHexText("# three packets\n" + line + "\n" + line + "  # +0.5\n" + line + "\n", 100, &c,
                                     &error))
        << error;
    ASSERT_EQ(c.records.size(), 3u);
    EXPECT_EQ(c.records[0].offsetUs, 0u);
    EXPECT_EQ(c.records[1].offsetUs, 500000u); // its own offset
    EXPECT_EQ(c.records[2].offsetUs, 510000u); // 10 ms after the one before
    EXPECT_EQ(c.records[2].packet[40], 0xAA);

    EXPECT_FALSE(capture::FromHexText(line + "\nDF 02\n", 100, &c, &error));
    EXPECT_EQ(error, "line 2: a packet is 41 bytes");
    EXPECT_FALSE(capture::FromHexText("\n\nDF zz\n", 100, &c, &error));
    EXPECT_EQ(error, "line 3: not hex");
}

// Header texts are code page 936 in the file and UTF-8 on the terminal:
// each GBK character converted (the source's literals compile to GBK, the
// u8 ones stay UTF-8), what is no character shown as \xNN.
TEST(CaptureSummary, HeaderTextsShowAsUtf8)
{
    auto utf8 = [](const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); };
    struct Case {
        std::string gbk;
        std::string shown;
    } cases[] = {
        {"CCTV-2", "CCTV-2"},
        {"测试台", utf8(u8"测试台")},
        {"上海 浦东", utf8(u8"上海 浦东")},
        {std::string("测试台").substr(0, 5), utf8(u8"测试") + "\\xCC"}, // a field cut inside a character
        {"\xFF" "A", "\\xFFA"},                                          // no GBK lead byte
        {"say \"hi\"\\\x01", "say \\x22hi\\x22\\x5C\\x01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capture::TextOfCodePage936(c.gbk.c_str()), c.shown) << c.shown;

    Capture capture;
    std::strcpy(capture.header.station, "测试台");
    std::strcpy(capture.header.place, "上海");
    const std::string text = capture::FormatSummary(capture::Summarize(capture));
    EXPECT_NE(text.find(utf8(u8"\nstation \"测试台\", place \"上海\"; ")), std::string::npos) << text;
}

TEST(CaptureItems, NamesAsTheConfigurationWritesThem)
{
    uint32_t n = 0;
    int c = 0;
    EXPECT_TRUE(capture::ParseItemName("12,2", &n, &c));
    EXPECT_EQ(n, 18u);
    EXPECT_EQ(c, 2);
    EXPECT_TRUE(capture::ParseItemName("10001,5", &n, &c));
    EXPECT_EQ(n, 65537u);
    for (const char* bad : {"", ",", "12", "12,", ",2", "1g,2", "12,8", "12,-1", "-1,2"})
        EXPECT_FALSE(capture::ParseItemName(bad, &n, &c)) << bad;
    EXPECT_EQ(capture::ItemName(0xFF8, 3), "FF8,3");
}

// Two cycles of the classic carousel (every item of the default broadcast's
// first table in 1.4 s), without bit errors, 300 packets a second.
Capture CarouselCapture()
{
    sim::ClassicBroadcast air(1, 0.0);
    Capture c;
    while (air.Cycle() < 2)
        c.records.push_back(At(air.PacketsSent() * 10000 / 3, air.Next()));
    return c;
}

// A --register item the capture never carries, named as the user may have
// meant it: the numbers docs/broadcast.md gives in decimal. (typed, warning)
TEST(CaptureItems, AnItemTheCaptureNeverCarriesIsWarnedOfWithTheOneMeant)
{
    const capture::Summary s = capture::Summarize(CarouselCapture());
    const struct {
        const char* typed;
        const char* warning;
    } cases[] = {
        {"33,2", "no item 33,2 (hexadecimal) in this capture; decimal 33 is 21,2"},
        {"18,2", "no item 18,2 (hexadecimal) in this capture; decimal 18 is 12,2"},
        {"50,2", "no item 50,2 (hexadecimal) in this capture; decimal 50 is 32,2"},
        {"21,2", ""},
        {"12,2", ""},
        {"FF8,3", ""},
        {"10001,5", ""},
        {"2,1", ""},
        {"77,2", "no item 77,2 (hexadecimal) in this capture; decimal 77 is 4D,2, which it does not carry either"},
        {"7,1", "no item 7,1 (hexadecimal) in this capture"},
        {"AB,2", "no item AB,2 (hexadecimal) in this capture"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capture::MissingItemWarning(c.typed, s.items), c.warning) << c.typed;
}

// The summary's items in the ini's notation, each marked by how the library
// treats it unregistered: classes 4 and 5 unmarked (always delivered); class
// 0-2 [r] (only when registered); the link test (FF8,3: class 3 from 200) [s]
// (never stored unless registered); and the legend says so.
TEST(CaptureItems, TheSummaryMarksItemsDeliveredOnlyWhenRegistered)
{
    const std::string text = capture::FormatSummary(capture::Summarize(CarouselCapture()));
    const size_t items = text.find("\nitems (number,class as vxlrcv6.ini writes them, the number in hexadecimal; "
                                   "=records): ");
    ASSERT_NE(items, std::string::npos) << text;
    const std::string line = text.substr(items + 1, text.find('\n', items + 1) - items - 1);
    for (const char* marked : {" 2,1=", " 21,2=", " 12,2=", " 22,2=", " 31,2=", " 32,2=", " 0,2=", " 3,1="}) {
        const size_t at = line.find(marked);
        ASSERT_NE(at, std::string::npos) << marked << " in " << line;
        EXPECT_EQ(line.substr(line.find_first_not_of("0123456789", at + std::strlen(marked)), 3), "[r]") << marked;
    }
    const size_t link = line.find(" FF8,3=");
    ASSERT_NE(link, std::string::npos) << line;
    EXPECT_EQ(line.substr(line.find_first_not_of("0123456789", link + 7), 3), "[s]");
    for (const char* plain : {" 1001,4=", " 10001,5=", " 10002,5="}) {
        const size_t at = line.find(plain);
        ASSERT_NE(at, std::string::npos) << plain << " in " << line;
        const size_t end = line.find_first_not_of("0123456789", at + std::strlen(plain));
        EXPECT_TRUE(end == std::string::npos || line[end] == ' ') << plain << " in " << line;
    }
    EXPECT_NE(text.find("\n  [r] delivered only when registered"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  [s] never stored by the library unless it, or the item it belongs to, is registered\n"),
              std::string::npos)
        << text;
}

} // namespace
