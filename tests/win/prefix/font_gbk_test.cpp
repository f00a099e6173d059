// The Wine prefix's 宋体, as the setup program's dialogs and the quote board
// ask for it (12 pixels, GB2312 charset), draws every name a station can
// send: GBK characters outside GB2312 too, which the face that gives 宋体
// its metrics lacks and a linked face supplies. Each character is drawn
// alone into a white bitmap and its black pixels counted; a blank one is a
// missing glyph. The metrics stay the face's own: half-width Latin, full-width
// Chinese.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 16;

struct Case {
    const char* text; // GBK bytes, as a station sends them
    const char* what;
    int width; // the advance in pixels, as SimSun lays it out
};

// The literals are GBK (-fexec-charset=GBK): 丂 is 81 40, 〇 is A9 96.
constexpr Case kCases[] = {
    {"中", "D6 D0, in GB2312", 12},
    {"股", "B9 C9, in GB2312", 12},
    {"丂", "81 40, GBK outside GB2312", 12},
    {"〇", "A9 96, GBK outside GB2312", 12},
    {"亐", "81 80, GBK outside GB2312", 12},
    {"A", "41, Latin", 6},
};

int Ink(HDC dc, const DWORD* pixels, const char* text)
{
    RECT all = {0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    GdiFlush();
    TextOutA(dc, 2, 1, text, static_cast<int>(std::strlen(text)));
    GdiFlush();
    int ink = 0;
    for (int i = 0; i < kWidth * kHeight; ++i)
        if ((pixels[i] & 0xFFFFFF) != 0xFFFFFF)
            ++ink;
    return ink;
}

} // namespace

int main()
{
    if (std::strlen("丂") != 2 || static_cast<unsigned char>("丂"[0]) != 0x81) {
        std::printf("FAILED: built without GBK string literals\n");
        return 2;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !bitmap || !bits) {
        std::printf("FAILED: no bitmap to draw into\n");
        return 2;
    }
    SelectObject(dc, bitmap);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);

    int failures = 0;
    // The dialogs' font (DS_SETFONT 9, "宋体") and the board's fixed-pitch one.
    const struct {
        const char* what;
        DWORD pitch;
    } fonts[] = {{"dialog", DEFAULT_PITCH | FF_DONTCARE}, {"board", FIXED_PITCH | FF_MODERN}};
    for (const auto& f : fonts) {
        HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, f.pitch, "宋体");
        HGDIOBJ old = SelectObject(dc, font);
        char face[LF_FACESIZE] = {};
        GetTextFaceA(dc, sizeof face, face);
        TEXTMETRICA metrics = {};
        GetTextMetricsA(dc, &metrics);
        // The face keeps SimSun's metrics: 12 pixels high, half-width Latin.
        const bool metricsOk = metrics.tmHeight == 12 && metrics.tmAveCharWidth == 6;
        std::printf("%s %s font: face", metricsOk ? "ok:" : "FAILED:", f.what);
        for (const char* p = face; *p; ++p)
            std::printf(" %02X", static_cast<unsigned char>(*p));
        std::printf(", height %ld (want 12), average width %ld (want 6)\n", metrics.tmHeight, metrics.tmAveCharWidth);
        failures += metricsOk ? 0 : 1;
        for (const Case& c : kCases) {
            SIZE size = {};
            GetTextExtentPoint32A(dc, c.text, static_cast<int>(std::strlen(c.text)), &size);
            const int ink = Ink(dc, static_cast<const DWORD*>(bits), c.text);
            const bool ok = ink > 0 && size.cx == c.width;
            std::printf("%s %s font, %s: %d pixels of ink, %ld wide (want %d)\n", ok ? "ok:" : "FAILED:", f.what, c.what,
                        ink, size.cx, c.width);
            failures += ok ? 0 : 1;
        }
        SelectObject(dc, old);
        DeleteObject(font);
    }
    DeleteObject(bitmap);
    DeleteDC(dc);
    return failures == 0 ? 0 : 1;
}
