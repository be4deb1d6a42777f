// Tests of the PNG snapshots: the file is checked with an independent reader
// (signature, chunk CRCs, header, zlib stored blocks, Adler-32, pixels).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/gdi/png.h"
#include "platform/user/winuser.h"
#include "tools/writers/testdir.h"

namespace {

uint32_t BE32(const std::string& s, size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8) | static_cast<uint8_t>(s[at + 3]);
}

// Bit-by-bit CRC-32, independent of the writer's table.
uint32_t SlowCrc(const std::string& data) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

struct DecodedPng {
    bool ok = false;
    std::string error;
    uint32_t width = 0, height = 0;
    std::vector<COLORREF> pixels;
};

// Reads back a PNG made of stored deflate blocks, checking every CRC.
DecodedPng ReadStoredPng(const std::string& f) {
    DecodedPng out;
    if (f.size() < 8 || f.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) {
        out.error = "signature";
        return out;
    }
    std::string idat;
    bool sawEnd = false;
    size_t pos = 8;
    while (pos + 12 <= f.size()) {
        uint32_t len = BE32(f, pos);
        std::string type = f.substr(pos + 4, 4);
        if (pos + 12 + len > f.size()) { out.error = "chunk length"; return out; }
        std::string body = f.substr(pos + 4, 4 + len);
        if (SlowCrc(body) != BE32(f, pos + 8 + len)) { out.error = "crc of " + type; return out; }
        std::string data = f.substr(pos + 8, len);
        if (type == "IHDR") {
            out.width = BE32(data, 0);
            out.height = BE32(data, 4);
            if (data[8] != 8 || data[9] != 2) { out.error = "format"; return out; }
        } else if (type == "IDAT") {
            idat += data;
        } else if (type == "IEND") {
            sawEnd = true;
        }
        pos += 12 + len;
    }
    if (!sawEnd || pos != f.size()) { out.error = "end"; return out; }
    if (idat.size() < 6 || ((static_cast<uint8_t>(idat[0]) << 8) | static_cast<uint8_t>(idat[1])) % 31 != 0) {
        out.error = "zlib header";
        return out;
    }
    std::string raw;
    size_t z = 2;
    for (;;) {
        if (z + 5 > idat.size()) { out.error = "block"; return out; }
        uint8_t hdr = static_cast<uint8_t>(idat[z]);
        if ((hdr >> 1) != 0) { out.error = "not stored"; return out; }
        uint16_t n = static_cast<uint16_t>(static_cast<uint8_t>(idat[z + 1]) | (static_cast<uint8_t>(idat[z + 2]) << 8));
        uint16_t nn = static_cast<uint16_t>(static_cast<uint8_t>(idat[z + 3]) | (static_cast<uint8_t>(idat[z + 4]) << 8));
        if (static_cast<uint16_t>(~n) != nn) { out.error = "nlen"; return out; }
        raw += idat.substr(z + 5, n);
        z += 5 + n;
        if (hdr & 1) break;
    }
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) { a = (a + c) % 65521; b = (b + a) % 65521; }
    if (z + 4 != idat.size() || BE32(idat, z) != ((b << 16) | a)) { out.error = "adler"; return out; }
    size_t row = out.width * 3 + 1;
    if (raw.size() != row * out.height) { out.error = "size"; return out; }
    for (uint32_t y = 0; y < out.height; ++y) {
        if (raw[y * row] != 0) { out.error = "filter"; return out; }
        for (uint32_t x = 0; x < out.width; ++x) {
            const char* p = raw.data() + y * row + 1 + x * 3;
            out.pixels.push_back(RGB(static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]), static_cast<uint8_t>(p[2])));
        }
    }
    out.ok = true;
    return out;
}

class Png : public ::testing::Test {
protected:
    void SetUp() override { ResetGdiForTest(); }
    void TearDown() override { ResetGdiForTest(); }
};

TEST_F(Png, SnapshotOfABitmapIsAValidImage) {
    ferrimo::test::TempWorkDir dir;
    // A picture big enough for several stored blocks: a framed rectangle and a line of text.
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, 300, 90);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all{0, 0, 300, 90};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
    RECT frame{10, 10, 290, 80};
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FrameRect(dc, &frame, black);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TextOutA(dc, 20, 30, "Observing site: Mount Rainier", 29);
    SelectObject(dc, oldFont);
    SelectObject(dc, old);
    DeleteDC(dc);

    ASSERT_EQ(SaveBitmapPng(bm, "snap.png"), 1);
    std::string file = ferrimo::test::ReadFileBytes(dir.path() / "snap.png");
    DecodedPng png = ReadStoredPng(file);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 300u);
    EXPECT_EQ(png.height, 90u);
    EXPECT_EQ(png.pixels, BitmapPixels(bm));
    EXPECT_EQ(png.pixels[10 * 300 + 10], RGB(0, 0, 0));
    EXPECT_EQ(png.pixels[0], RGB(255, 255, 255));
    DeleteObject(bm);

    EXPECT_EQ(SaveBitmapPng(nullptr, "none.png"), 0);
    EXPECT_EQ(SaveBitmapPng(bm, "no/such/folder/x.png"), 0);
}

TEST_F(Png, EncoderRefusesMismatchedSizes) {
    std::string out;
    EXPECT_FALSE(EncodePng(2, 2, std::vector<COLORREF>(3), &out));
    EXPECT_FALSE(EncodePng(0, 1, {}, &out));
    ASSERT_TRUE(EncodePng(1, 1, {RGB(1, 2, 3)}, &out));
    DecodedPng png = ReadStoredPng(out);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.pixels[0], RGB(1, 2, 3));
    // The checksums agree with their usual check values.
    const char* check = "123456789";
    EXPECT_EQ(PngCrc32(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
    EXPECT_EQ(PngAdler32(reinterpret_cast<const uint8_t*>(check), 9), 0x091E01DEu);
}

}  // namespace
