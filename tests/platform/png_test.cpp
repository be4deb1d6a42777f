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
#include "tests/fixtures/png_reader.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::DecodedPng;
using ferrimo::test::ReadStoredPng;

// Each test starts and ends with fresh GDI state, so objects left behind by a test that stops at a
// failed ASSERT do not reach the next one.
class Png : public ::testing::Test {
protected:
    void SetUp() override { ResetGdiForTest(); }
    void TearDown() override { ResetGdiForTest(); }
};

TEST_F(Png, SnapshotOfABitmapIsAValidImage) {
    ferrimo::test::TempWorkDir dir;
    // A picture big enough for several stored blocks: a framed rectangle and a line of text.
    HDC screen = GetDC(nullptr);
    // The bitmap takes its format from the screen DC. A new memory DC holds a monochrome bitmap,
    // and one made compatible with that would lose the colours.
    HBITMAP bm = CreateCompatibleBitmap(screen, 300, 90);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all{0, 0, 300, 90};
    // A system colour index plus one may stand in for a brush handle; the one is added so that
    // index 0 does not look like a null handle.
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
    RECT frame{10, 10, 290, 80};
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FrameRect(dc, &frame, black);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TextOutA(dc, 20, 30, "Observing site: Mount Rainier", 29);
    SelectObject(dc, oldFont);
    // The bitmap is taken out of the DC before it is read back and deleted below.
    SelectObject(dc, old);
    DeleteDC(dc);

    ASSERT_EQ(SaveBitmapPng(bm, "snap.png"), 1);
    std::string file = ferrimo::test::ReadFileBytes(dir.path() / "snap.png");
    DecodedPng png = ReadStoredPng(file);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 300u);
    EXPECT_EQ(png.height, 90u);
    EXPECT_EQ(png.pixels, BitmapPixels(bm));
    // Pixels are stored row by row from the top: 10 * 300 + 10 = 3010 is x 10, y 10, the frame's
    // corner.
    EXPECT_EQ(png.pixels[10 * 300 + 10], RGB(0, 0, 0));
    EXPECT_EQ(png.pixels[0], RGB(255, 255, 255));
    DeleteObject(bm);

    EXPECT_EQ(SaveBitmapPng(nullptr, "none.png"), 0);
    EXPECT_EQ(SaveBitmapPng(bm, "no/such/folder/x.png"), 0);
}

TEST_F(Png, EncoderRefusesMismatchedSizes) {
    std::string out;
    // 2 x 2 needs four pixels and gets three.
    EXPECT_FALSE(EncodePng(2, 2, std::vector<COLORREF>(3), &out));
    // A zero width is refused although the empty list matches 0 * 1 pixels.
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
