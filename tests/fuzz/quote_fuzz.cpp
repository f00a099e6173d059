// libFuzzer target: the payload readers of the kit's include/vxlquote.h, on
// every record a card could deliver: any item, flags, segment and payload.
// UBSan and ASan watch the arithmetic; the invariants of what a reader
// takes are checked, and the percentage against 64-bit arithmetic.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "include/vxlquote.h"

#include "fuzz_checks.h"

namespace {

// The percentage by 64-bit arithmetic, half away from zero.
void CheckPercent(vxl_i32 change, vxl_i32 base)
{
    vxl_i32 got = 0;
    const bool ok = VxqPercentHundredths(change, base, &got) != 0;
    if (base <= 0) {
        Check(!ok);
        return;
    }
    const int64_t magnitude = change < 0 ? -int64_t(change) : int64_t(change);
    if (magnitude / base > 20000) {
        Check(!ok);
        return;
    }
    Check(ok);
    int64_t q = magnitude * 10000 / base;
    const int64_t r = magnitude * 10000 % base;
    if (2 * r >= base)
        ++q;
    Check(got == (change < 0 ? -q : q));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    InfoRecord r;
    std::memset(&r, 0, sizeof r);
    // The item from the first byte (the layouts' items and their neighbours),
    // the segment, the segmented bit, then the payload.
    static const struct {
        vxl_u32 number;
        vxl_u8 infoClass;
    } kItems[] = {{2, 1}, {3, 1}, {18, 2}, {19, 2}, {33, 2}, {49, 2}, {34, 2}, {50, 2}, {529, 3}, {785, 3},
                  {530, 3}, {786, 3}, {0x10001, 5}, {0x1001, 4}, {4, 2}, {0x10002, 5}};
    const auto& item = kItems[data[0] % (sizeof kItems / sizeof kItems[0])];
    r.Number = item.number;
    r.Class = item.infoClass;
    r.Segment = data[1] == 0xFF ? -1 : data[1];
    r.Segmented = data[2] & 1;
    r.Flags = VXL_FLAG_SEGMENT | VXL_FLAG_LENGTH;
    const size_t n = size - 3 < VXL_PAYLOAD_SIZE ? size - 3 : VXL_PAYLOAD_SIZE;
    std::memcpy(r.Payload, data + 3, n);
    r.PayloadLength = vxl_u8(n);
    r.ExplicitLength = int(n);

    VxqQuotation q;
    if (VxqReadQuotation(&r, &q)) {
        Check(Digits(q.code) && VxqCodeMarket(q.code) == VxqQuotationMarket(&r));
        Check(q.previousClose > 0);
        Check(q.halted ? (q.last == 0 && q.high == 0 && q.low == 0) : (0 < q.low && q.low <= q.last && q.last <= q.high));
        Check(std::strlen(q.name) > 0 && VxqIsGbkText(reinterpret_cast<const vxl_u8*>(q.name), int(std::strlen(q.name))));
        CheckPercent(q.last - q.previousClose, q.previousClose);
    }
    VxqIndex x;
    if (VxqReadIndex(&r, &x)) {
        Check(x.value > 0 && x.previousClose > 0);
        const int64_t d = int64_t(x.value) - x.previousClose;
        Check((d < 0 ? -d : d) <= x.previousClose / 5);
        CheckPercent(x.value - x.previousClose, x.previousClose);
    }
    VxqMinute m;
    const vxl_i32 close = vxl_i32(VxqU32(r.Payload + 8) & 0x7FFFFFFF); // any previous close
    if (VxqReadMinute(&r, close, &m)) {
        Check(m.minute >= 0 && m.minute < VXQ_TRADING_MINUTES && m.value > 0);
        Check(r.Segment < 0 || r.Segment == m.minute);
    }
    VxqDay d;
    if (VxqReadDay(&r, &d))
        Check(Digits(d.code) && d.open >= 0);
    VxqBook b;
    if (VxqReadBook(&r, &b))
        Check(Digits(b.code) && b.bid >= 0 && b.ask >= 0 && (b.bid == 0 || b.ask == 0 || b.bid <= b.ask));
    VxqClock t;
    if (VxqReadClock(&r, &t))
        Check(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour < 24 && t.minute < 60 &&
              t.second < 60);
    int length = 0;
    if (VxqReadText(&r, r.Segmented, &length))
        Check(length >= 0 && length <= int(n));
    // The arithmetic on its own, on the input's words.
    if (size >= 11)
        CheckPercent(vxl_i32(VxqU32(data + 3)), vxl_i32(VxqU32(data + 7)));
    return 0;
}
