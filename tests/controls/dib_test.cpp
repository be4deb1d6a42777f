// Bitmap files, blits, the application palette and the colour conversions.
#include "controls/dib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/fonts.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/user/winuser_inspect.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/hsv_reference.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/program_data.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::BmpBytes;
using ferrimo::test::BmpPicture;
using ferrimo::test::MakeBmp;
using ferrimo::test::ReadFileBytes;
using ferrimo::test::WriteBmp;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A fresh platform layer and working folder; at the end no GDI object or
// global block of the test's code may be left.
class DibTest : public ::testing::Test {
protected:
    // The counts are taken after ui_ and dir_ have been constructed, so whatever those hold
    // belongs to the baseline and is not reported as a leak.
    void SetUp() override {
        startObjects_ = GdiLiveObjectCount();
        startBlocks_ = LiveGlobalBlocks();
    }
    void TearDown() override { ExpectNothingLeft(); }
    // Tests also call this between stages, so that a leak is reported near the step that caused
    // it. TearDown repeats it for every test of the fixture.
    void ExpectNothingLeft() {
        EXPECT_EQ(GdiLiveObjectCount(), startObjects_);
        EXPECT_EQ(LiveGlobalBlocks(), startBlocks_);
    }

    ferrimo::test::ScriptedUi ui_;
    ferrimo::test::TempWorkDir dir_;
    int startObjects_ = 0;
    int startBlocks_ = 0;
};

// Red rises from 0 to 255 while green falls, and blue moves in steps of 37, kept to one byte. With
// n = 256, entry 2 is (2, 253, 74), and red equals the index, so no two entries are alike. The
// maximum with 1 avoids a division by zero when n is 1.
std::vector<uint32_t> Gradient(int n) {
    std::vector<uint32_t> colors;
    for (int i = 0; i < n; ++i)
        colors.push_back(RGB(i * 255 / std::max(1, n - 1), 255 - i * 255 / std::max(1, n - 1), (i * 37) & 0xFF));
    return colors;
}

// A complete 8-bit 4 x 3 picture with a 256-entry table.
BmpPicture EightBitPicture() {
    // The indices are 0, 20, up to 220. A row of 4 bytes needs no padding, so the file has 14 + 40
    // + 1024 + 12 = 1090 bytes.
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 12; ++i) pixels.push_back(static_cast<uint32_t>(i * 20));
    return MakeBmp(4, 3, 8, Gradient(256), pixels);
}

// A 32-bit DIB section selected into a new memory DC, filled with one colour.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    // The canvas owns its DC and bitmap. It keeps the bitmap that was selected before, because the
    // destructor needs it to release its own.
    Canvas(int w, int h, COLORREF fill) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height makes the section top-down.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(fill);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    ~Canvas() {
        // The order matters: GDI doesn't delete a bitmap that is still selected into a DC, and the
        // leak check of the fixture would then count it.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    std::vector<COLORREF> Pixels() { return BitmapPixels(bitmap); }
};

// A 24-bit DIB section of the given pixels (top row first).
HBITMAP Picture(int w, int h, const std::vector<COLORREF>& pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A positive height stores the rows bottom-up, and PackDibBits brings the pixels into that
    // layout. The caller has to delete the bitmap.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::string packed = ferrimo::test::PackDibBits(w, h, 24, pixels);
    // The packed size includes row padding, as the section does: 3 pixels take 9 bytes, padded to
    // 12.
    std::memcpy(bits, packed.data(), packed.size());
    return bm;
}

TEST(DibHelpers, RoundUpAndColourCounts) {
    // Covers 0, exact multiples and the values beside them; a multiple of 4 must not grow.
    const std::pair<int32_t, int32_t> rounding[] = {{0, 0}, {1, 4}, {3, 4}, {4, 4}, {13, 16}, {16, 16}, {17, 20}};
    for (auto [n, expected] : rounding) EXPECT_EQ(RoundUpToDword(n), expected) << n;

    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    // Up to 8 bits the table has 2 to the power of the depth entries of 4 bytes each. Deeper
    // pictures have none unless the header names a count.
    const std::pair<WORD, uint32_t> depths[] = {{1, 2}, {4, 16}, {8, 256}, {16, 0}, {24, 0}, {32, 0}};
    for (auto [bits, entries] : depths) {
        info.biBitCount = bits;
        EXPECT_EQ(GetDibColorCount(&info), entries) << bits;
        EXPECT_EQ(GetDibColorTableSize(&info), entries * 4) << bits;
    }
    info.biBitCount = 24;
    info.biClrUsed = 5;  // a used count is taken whatever the depth
    EXPECT_EQ(GetDibColorCount(&info), 5u);
    EXPECT_EQ(GetDibColorTableSize(&info), 20u);

    // A core header has no field for a used count, so the depth decides. Its entries are 3-byte
    // RGBTRIPLEs: 16 * 3 = 48.
    BITMAPCOREHEADER core{};
    core.bcSize = sizeof(core);
    core.bcBitCount = 4;
    EXPECT_EQ(GetDibColorCount(&core), 16u);
    EXPECT_EQ(GetDibColorTableSize(&core), 48u);
    EXPECT_EQ(GetDibColorCount(nullptr), 0u);
    EXPECT_EQ(GetDibColorTableSize(nullptr), 0u);
}

TEST_F(DibTest, PaletteFromInfoAndCoreTables) {
    // Info header with three RGBQUAD entries.
    HGLOBAL mem = GlobalAlloc(GHND, 40 + 3 * 4);
    auto* p = static_cast<uint8_t*>(GlobalLock(mem));
    BITMAPINFOHEADER info{};
    info.biSize = 40;
    info.biBitCount = 8;
    // The used count of 3 overrides the 256 entries of the depth, and the 52 bytes allocated hold
    // exactly these three.
    info.biClrUsed = 3;
    std::memcpy(p, &info, sizeof(info));
    const RGBQUAD quads[3] = {{1, 2, 3, 9}, {4, 5, 6, 9}, {7, 8, 9, 9}};
    std::memcpy(p + 40, quads, sizeof(quads));
    // CreateDibPalette takes the handle, so the block is unlocked first. It is locked again for
    // each later change, because a pointer into movable memory is good only while the lock is
    // held.
    GlobalUnlock(mem);
    HPALETTE pal = CreateDibPalette(mem);
    ASSERT_NE(pal, nullptr);
    PALETTEENTRY e[3];
    ASSERT_EQ(GetPaletteEntries(pal, 0, 3, e), 3u);
    // An RGBQUAD stores blue, green, red, so {1, 2, 3, 9} has red 3. Its reserved byte, here 9,
    // must not end up in peFlags.
    EXPECT_EQ(e[0].peRed, 3);
    EXPECT_EQ(e[0].peGreen, 2);
    EXPECT_EQ(e[0].peBlue, 1);
    EXPECT_EQ(e[0].peFlags, 0);
    EXPECT_EQ(e[2].peRed, 9);
    // Asked for no entries, GetPaletteEntries returns the size of the palette.
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3u);
    DeleteObject(pal);

    // A 24-bit header has no table: no palette.
    p = static_cast<uint8_t*>(GlobalLock(mem));
    info.biBitCount = 24;
    info.biClrUsed = 0;
    std::memcpy(p, &info, sizeof(info));
    GlobalUnlock(mem);
    EXPECT_EQ(CreateDibPalette(mem), nullptr);
    // A table that claims more than the memory holds is refused.
    p = static_cast<uint8_t*>(GlobalLock(mem));
    info.biBitCount = 8;
    // 200 entries would need 40 + 800 = 840 bytes, but the block was allocated with 52.
    info.biClrUsed = 200;
    std::memcpy(p, &info, sizeof(info));
    GlobalUnlock(mem);
    EXPECT_EQ(CreateDibPalette(mem), nullptr);
    GlobalFree(mem);

    // Core header with RGBTRIPLE entries (1 bit: two entries).
    mem = GlobalAlloc(GHND, 12 + 2 * 3);
    p = static_cast<uint8_t*>(GlobalLock(mem));
    // The fields are size 12, width 2, height 2, one plane and 1 bit per pixel. With two triples
    // the block is 12 + 6 = 18 bytes.
    BITMAPCOREHEADER core{12, 2, 2, 1, 1};
    std::memcpy(p, &core, sizeof(core));
    const RGBTRIPLE triples[2] = {{10, 20, 30}, {40, 50, 60}};
    std::memcpy(p + 12, triples, sizeof(triples));
    GlobalUnlock(mem);
    pal = CreateDibPalette(mem);
    ASSERT_NE(pal, nullptr);
    ASSERT_EQ(GetPaletteEntries(pal, 0, 2, e), 2u);
    // Triples are stored blue first too, so the last byte, 60, is red.
    EXPECT_EQ(e[1].peRed, 60);
    EXPECT_EQ(e[1].peBlue, 40);
    DeleteObject(pal);
    GlobalFree(mem);
    EXPECT_EQ(CreateDibPalette(nullptr), nullptr);
    ExpectNothingLeft();
}

TEST_F(DibTest, EightBitFileWithZeroCountsGetsTheFullTableAndComputedSize) {
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 130; ++i) pixels.push_back(static_cast<uint32_t>(i));
    BmpPicture bmp = MakeBmp(13, 10, 8, Gradient(256), pixels);
    // A count of 0 in the header means the full table of the depth, and a zero image size is
    // allowed for uncompressed pictures. The loader has to fill in both, because the header it
    // hands out is checked for 256 and 160.
    bmp.colorsUsed = 0;
    bmp.imageSize = 0;
    ASSERT_EQ(bmp.bits.size(), 160u);  // 16 bytes per row
    ASSERT_TRUE(WriteBmp("pic.bmp", bmp));

    PictureBlock block{};
    HBITMAP bm = LoadBitmapFile(nullptr, "pic.bmp", &block);
    ASSERT_NE(bm, nullptr);
    ASSERT_NE(block.header, nullptr);
    ASSERT_NE(block.bits, nullptr);
    // The bits belong to the bitmap's section and go away with it, so FreeLoadedDib must not free
    // them separately.
    EXPECT_EQ(block.bitsOwned, 0u);
    auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block.header));
    EXPECT_EQ(header->biClrUsed, 256u);
    EXPECT_EQ(header->biSizeImage, 160u);
    GlobalUnlock(block.header);
    // The bits are kept as they are in the file, bottom-up and with the 3 padding bytes of each
    // row.
    EXPECT_EQ(std::memcmp(block.bits, bmp.bits.data(), 160), 0);
    ASSERT_NE(block.palette, nullptr);
    EXPECT_EQ(GetPaletteEntries(block.palette, 0, 0, nullptr), 256u);
    EXPECT_EQ(GetBitmapWidth(bm), 13);
    EXPECT_EQ(GetBitmapHeight(bm), 10);
    // The picture shows as written: pixel (x, y) is colour y * 13 + x.
    std::vector<uint32_t> table = Gradient(256);
    std::vector<COLORREF> shown = BitmapPixels(bm);
    ASSERT_EQ(shown.size(), 130u);
    for (int i = 0; i < 130; ++i) EXPECT_EQ(shown[i], table[i]) << i;

    // Both arguments are addresses, so the caller's handle and the fields of the block are cleared
    // along with the objects they name.
    FreeLoadedDib(&bm, &block);
    EXPECT_EQ(bm, nullptr);
    EXPECT_EQ(block.header, nullptr);
    EXPECT_EQ(block.bits, nullptr);
    EXPECT_EQ(block.palette, nullptr);
    ExpectNothingLeft();

    // A 24-bit picture has no colour table and so no palette.
    ASSERT_TRUE(WriteBmp("true.bmp", MakeBmp(3, 2, 24, {}, {kRed, kGreen, kBlue, kWhite, kBlack, kRed})));
    bm = LoadBitmapFile(nullptr, "true.bmp", &block);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(block.palette, nullptr);
    EXPECT_EQ(BitmapPixels(bm), (std::vector<COLORREF>{kRed, kGreen, kBlue, kWhite, kBlack, kRed}));
    FreeLoadedDib(&bm, &block);
    ExpectNothingLeft();
}

// Each case starts from a picture that loads and applies the change its name describes. A refusal
// must leave the block cleared and no object or memory behind, whichever stage of loading it
// happens in.
TEST_F(DibTest, RefusalsLeaveNothingBehind) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*change)(BmpPicture&);
    };
    const Case cases[] = {
        {"not BM", [](BmpPicture& s) { s.magic = 0x4142; }},
        {"core header size 12", [](BmpPicture& s) { s.headerSize = 12; }},
        {"header size 108", [](BmpPicture& s) { s.headerSize = 108; }},
        {"2 bits per pixel", [](BmpPicture& s) { s.bitCount = 2; }},
        {"0 bits per pixel", [](BmpPicture& s) { s.bitCount = 0; }},
        {"width 0", [](BmpPicture& s) { s.width = 0; }},
        {"negative width", [](BmpPicture& s) { s.width = -4; }},
        {"height 0", [](BmpPicture& s) { s.height = 0; }},
        {"top-down (negative height)", [](BmpPicture& s) { s.height = -3; }},
        {"width above 16384", [](BmpPicture& s) { s.width = 16385; }},
        {"height above 16384", [](BmpPicture& s) { s.height = 16385; }},
        {"257 colours at 8 bits", [](BmpPicture& s) { s.colorsUsed = 257; }},
        {"17 colours at 4 bits",
         [](BmpPicture& s) {
             s.bitCount = 4;
             // A depth of 4 bits can address 16 entries at most.
             s.colorsUsed = 17;
         }},
        {"colour table longer than the file",
         [](BmpPicture& s) {
             s.colors.resize(16);
             // The table claims 1024 bytes, but the whole file has only 14 + 40 + 64 + 8 = 126.
             s.colorsUsed = 256;
             s.bits.resize(8);
         }},
        {"huge colour table at 24 bits",
         [](BmpPicture& s) {
             s.bitCount = 24;
             s.colors.clear();
             // Times 4 bytes this is exactly 2 to the power of 32, which wraps to 0 in 32-bit
             // arithmetic and would then look like an empty table.
             s.colorsUsed = 0x40000000u;
         }},
        {"bits offset past the end", [](BmpPicture& s) { s.bitsOffset = 0x7FFFFF00u; }},
        {"bits offset leaving a short read",
         [](BmpPicture& s) {
             s.bitsOffset = 14 + 40 + 1024 + 4;  // a gap of 4 bytes before the 12 bytes of bits
             // The file ends at byte 1090 although the 12 bytes of bits start at 1082, so only 8
             // of them can be read. The offset itself is within the file, so the short read has to
             // be noticed.
             s.cutAt = 14 + 40 + 1024 + 4 + 8;
         }},
        {"RLE compression", [](BmpPicture& s) { s.compression = BI_RLE8; }},
        // A header alone that claims 8192 x 8192 x 32 bits (256 MiB): refused
        // before the section is made (fuzz regression bmp-claims-256mib).
        {"header claiming a huge picture",
         [](BmpPicture& s) {
             s.width = 8192;
             s.height = 8192;
             s.bitCount = 32;
             s.colors.clear();
             s.bits.clear();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpPicture bmp = EightBitPicture();
        c.change(bmp);
        ASSERT_TRUE(WriteBmp("bad.bmp", bmp));
        PictureBlock block{};
        // Set to a value the loader doesn't use, so the check for 0 proves that a refusal writes
        // the field.
        block.bitsOwned = 7;
        EXPECT_EQ(LoadBitmapFile(nullptr, "bad.bmp", &block), nullptr);
        EXPECT_EQ(block.header, nullptr);
        EXPECT_EQ(block.bits, nullptr);
        EXPECT_EQ(block.palette, nullptr);
        EXPECT_EQ(block.bitsOwned, 0u);
        ExpectNothingLeft();
    }
    PictureBlock block{};
    EXPECT_EQ(LoadBitmapFile(nullptr, "missing.bmp", &block), nullptr);
    EXPECT_EQ(LoadBitmapFile(nullptr, nullptr, &block), nullptr);
    // Without a block there is nowhere to return the header and palette, so the load is refused.
    EXPECT_EQ(LoadBitmapFile(nullptr, "bad.bmp", nullptr), nullptr);
    ExpectNothingLeft();
}

TEST_F(DibTest, FileCutAtAnyByteIsRefused) {
    BmpPicture bmp = EightBitPicture();
    const size_t size = BmpBytes(bmp).size();
    // Runs through the lengths 0 to 1089, so the end of the file falls once at each byte of the
    // headers, the colour table and the bits.
    for (size_t cut = 0; cut < size; ++cut) {
        bmp.cutAt = static_cast<int64_t>(cut);
        ASSERT_TRUE(WriteBmp("cut.bmp", bmp));
        PictureBlock block{};
        ASSERT_EQ(LoadBitmapFile(nullptr, "cut.bmp", &block), nullptr) << cut;
        EXPECT_EQ(block.header, nullptr) << cut;
    }
    ExpectNothingLeft();
    // A cut of -1 writes the file whole. This load shows that the refusals above came from the cut
    // and not from the picture.
    bmp.cutAt = -1;
    ASSERT_TRUE(WriteBmp("whole.bmp", bmp));
    PictureBlock block{};
    HBITMAP bm = LoadBitmapFile(nullptr, "whole.bmp", &block);
    EXPECT_NE(bm, nullptr);
    FreeLoadedDib(&bm, &block);
    ExpectNothingLeft();
}

TEST_F(DibTest, ImageSizeBeyondTheSectionReadsOnlyTheSection) {
    BmpPicture bmp = EightBitPicture();
    bmp.imageSize = 1u << 20;  // far more than the 12 bytes of the section
    // With more bytes behind the picture, a read sized by the header would find data to write past
    // the 12 bytes of the section.
    bmp.bits += std::string(64, '\x55');
    ASSERT_TRUE(WriteBmp("big.bmp", bmp));
    PictureBlock block{};
    HBITMAP bm = LoadBitmapFile(nullptr, "big.bmp", &block);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(std::memcmp(block.bits, bmp.bits.data(), 12), 0);
    FreeLoadedDib(&bm, &block);
    ExpectNothingLeft();
}

TEST_F(DibTest, RoundTripOfEveryDepth) {
    const uint16_t depths[] = {1, 4, 8, 16, 24, 32};
    for (uint16_t depth : depths) {
        SCOPED_TRACE(depth);
        // With a width of 7 most depths need row padding; at 24 bits, 21 bytes become 24.
        const int w = 7, h = 5;
        // At 8 bits the table has 100 entries instead of 256, so the used count has to survive the
        // round trip. At 1 and 4 bits it is full, with 2 and 16.
        std::vector<uint32_t> colors = depth <= 8 ? Gradient(depth == 8 ? 100 : 1 << depth) : std::vector<uint32_t>{};
        std::vector<uint32_t> pixels;
        for (int i = 0; i < w * h; ++i)
            pixels.push_back(depth <= 8 ? static_cast<uint32_t>(i % colors.size()) : RGB(i * 7, 255 - i * 5, i * 3));
        BmpPicture bmp = MakeBmp(w, h, depth, colors, pixels);
        // These two fields don't affect the pixels. They are set so that comparing the files also
        // shows whether the save keeps them.
        bmp.xPixelsPerMeter = 3780;
        bmp.colorsImportant = depth <= 8 ? 2 : 0;
        std::string original = BmpBytes(bmp);
        ASSERT_TRUE(WriteBmp("in.bmp", bmp));

        PictureBlock block{};
        HBITMAP bm = LoadBitmapFile(nullptr, "in.bmp", &block);
        ASSERT_NE(bm, nullptr);
        EXPECT_EQ(block.palette != nullptr, depth <= 8);
        ASSERT_EQ(SaveBitmapFile(&block, "out.bmp"), 1);
        EXPECT_EQ(ReadFileBytes("out.bmp"), original);
        // Saving over an existing file replaces it whole.
        ASSERT_TRUE(ferrimo::test::WriteFileBytes("in.bmp", std::string(5000, 'x')));
        // The old file of 5000 bytes is longer than any picture saved here, so a leftover tail
        // would fail the comparison.
        ASSERT_EQ(SaveBitmapFile(&block, "in.bmp"), 1);
        EXPECT_EQ(ReadFileBytes("in.bmp"), original);
        FreeLoadedDib(&bm, &block);
        ExpectNothingLeft();
    }
    // The save uses this name for its temporary file, which must be gone after success.
    EXPECT_FALSE(std::filesystem::exists("out.bmp~save"));
}

TEST_F(DibTest, TableOfMoreThan256ColoursEnlargesTheHeaderMemory) {
    // A 24-bit picture may carry a table (an optimal palette) of any length.
    BmpPicture bmp = MakeBmp(3, 2, 24, Gradient(300), {kRed, kGreen, kBlue, kWhite, kBlack, kRed});
    ASSERT_TRUE(WriteBmp("many.bmp", bmp));
    PictureBlock block{};
    HBITMAP bm = LoadBitmapFile(nullptr, "many.bmp", &block);
    ASSERT_NE(bm, nullptr);
    // The table is kept behind the header in the same block: 1240 bytes, where 256 entries would
    // take only 1064.
    EXPECT_EQ(GlobalSize(block.header), 40u + 300 * 4);
    ASSERT_NE(block.palette, nullptr);
    EXPECT_EQ(GetPaletteEntries(block.palette, 0, 0, nullptr), 300u);
    EXPECT_EQ(BitmapPixels(bm), (std::vector<COLORREF>{kRed, kGreen, kBlue, kWhite, kBlack, kRed}));
    ASSERT_EQ(SaveBitmapFile(&block, "again.bmp"), 1);
    EXPECT_EQ(ReadFileBytes("again.bmp"), BmpBytes(bmp));
    FreeLoadedDib(&bm, &block);
}

TEST_F(DibTest, SaveRefusals) {
    ASSERT_TRUE(WriteBmp("in.bmp", EightBitPicture()));
    PictureBlock block{};
    HBITMAP bm = LoadBitmapFile(nullptr, "in.bmp", &block);
    ASSERT_NE(bm, nullptr);

    // A target that cannot be replaced (a folder) keeps what is there and leaves no temporary file.
    std::filesystem::create_directory("folder.bmp");
    EXPECT_EQ(SaveBitmapFile(&block, "folder.bmp"), 0);
    EXPECT_TRUE(std::filesystem::is_directory("folder.bmp"));
    EXPECT_FALSE(std::filesystem::exists("folder.bmp~save"));
    EXPECT_EQ(SaveBitmapFile(&block, "no/such/folder/x.bmp"), 0);

    // Only 40-byte info headers are saved.
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block.header));
    // Changed in place, because the save takes its header from the block. The size is set back to
    // 40 before the next save.
    header->biSize = 12;
    GlobalUnlock(block.header);
    EXPECT_EQ(SaveBitmapFile(&block, "core.bmp"), 0);
    EXPECT_FALSE(std::filesystem::exists("core.bmp"));

    // RLE pictures keep their stored image size.
    header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block.header));
    header->biSize = 40;
    header->biCompression = BI_RLE8;
    // The section holds 12 bytes, but the length of compressed data can't be worked out from width
    // and height, so the save must write the 6 bytes named here.
    header->biSizeImage = 6;
    GlobalUnlock(block.header);
    ASSERT_EQ(SaveBitmapFile(&block, "rle.bmp"), 1);
    std::string rle = ReadFileBytes("rle.bmp");
    EXPECT_EQ(rle.size(), 14u + 40 + 1024 + 6);
    uint32_t fileSize, offset;
    // In a BMP file the total size is at byte 2 and the offset of the bits at byte 10. They are
    // copied out because those positions are not aligned.
    std::memcpy(&fileSize, rle.data() + 2, 4);
    std::memcpy(&offset, rle.data() + 10, 4);
    EXPECT_EQ(fileSize, rle.size());
    EXPECT_EQ(offset, 14u + 40 + 1024);

    PictureBlock empty{};
    EXPECT_EQ(SaveBitmapFile(&empty, "empty.bmp"), 0);
    EXPECT_EQ(SaveBitmapFile(nullptr, "empty.bmp"), 0);
    FreeLoadedDib(&bm, &block);
    ExpectNothingLeft();
}

// The save goes through the store layer: a failing write, close or rename
// leaves the file that was there (or none) byte for byte.
TEST_F(DibTest, AFailedSaveLeavesTheOldFile) {
    // Loads the picture anew for each run and returns 0 if that fails, so a failed load counts as
    // a failed save. The picture is freed whatever the save returns, which keeps the leak check of
    // the fixture valid.
    auto save = [] {
        PictureBlock block{};
        HBITMAP bm = LoadBitmapFile(nullptr, "in.bmp", &block);
        if (!bm) return 0;
        const int result = SaveBitmapFile(&block, "out.bmp");
        FreeLoadedDib(&bm, &block);
        return result;
    };
    auto picture = [] { WriteBmp("in.bmp", EightBitPicture()); };
    auto withOld = [] {
        WriteBmp("in.bmp", EightBitPicture());
        // The old content has a length and bytes unlike the new picture's, so a partly replaced
        // file can't pass for either of them.
        ferrimo::test::WriteFileBytes("out.bmp", std::string(5000, 'x'));
    };
    auto state = [] { return ferrimo::test::WholeFileState("out.bmp"); };
    ferrimo::test::RunFaultTable({
        {"new file", picture, save, state, true},
        {"over an old file", withOld, save, state, true},
    });
}

TEST_F(DibTest, FreeLoadedDibFreesOwnedBitsAndToleratesEmptyBlocks) {
    PictureBlock block{};
    block.bits = std::malloc(64);
    // A block marked as owning its bits must have got them from malloc, since FreeLoadedDib
    // releases them itself. There is no bitmap here, so that part has to be skipped.
    block.bitsOwned = 1;
    HBITMAP none = nullptr;
    FreeLoadedDib(&none, &block);  // ASan reports the block if it is not freed
    EXPECT_EQ(block.bits, nullptr);
    FreeLoadedDib(nullptr, nullptr);
    EXPECT_EQ(GetBitmapWidth(nullptr), 0);
    EXPECT_EQ(GetBitmapHeight(nullptr), 0);
}

TEST_F(DibTest, DrawDibMirrorsPixelByPixel) {
    // 3 x 2 picture: a b c / d e f.
    const COLORREF a = RGB(10, 0, 0), b = RGB(20, 0, 0), c = RGB(30, 0, 0);
    const COLORREF d = RGB(0, 40, 0), e = RGB(0, 50, 0), f = RGB(0, 60, 0);
    HBITMAP pic = Picture(3, 2, {a, b, c, d, e, f});
    struct Case {
        int flipV, flipH;
        std::vector<COLORREF> expected;
    };
    const Case cases[] = {
        {0, 0, {a, b, c, d, e, f}},
        {0, 1, {c, b, a, f, e, d}},
        {1, 0, {d, e, f, a, b, c}},
        {1, 1, {f, e, d, c, b, a}},
    };
    RECT source{0, 0, 3, 2};
    RECT destination{0, 0, 3, 2};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "flip " << k.flipV << k.flipH);
        // A new canvas for each case, so pixels from an earlier flip can't satisfy the check.
        Canvas canvas(3, 2, kWhite);
        EXPECT_TRUE(DrawDib(canvas.dc, &destination, pic, &source, nullptr, k.flipV, k.flipH));
        EXPECT_EQ(canvas.Pixels(), k.expected);
    }
    // Stretched to twice the size, at an offset, with the block's palette.
    Canvas canvas(8, 4, kWhite);
    PictureBlock block{};
    LOGPALETTE lp{0x300, 1, {{1, 2, 3, 0}}};
    block.palette = CreatePalette(&lp);
    // The target is 6 x 4 for a 3 x 2 source, so each pixel becomes a 2 x 2 block, and columns 0
    // and 1 stay white.
    RECT wide{2, 0, 8, 4};
    EXPECT_TRUE(DrawDib(canvas.dc, &wide, pic, &source, &block, 0, 0));
    std::vector<COLORREF> px = canvas.Pixels();
    EXPECT_EQ(px[0], kWhite);
    EXPECT_EQ(px[2], a);
    EXPECT_EQ(px[3], a);
    EXPECT_EQ(px[7], c);
    // Row 3, column 4 comes from source column (4 - 2) / 2 = 1 and source row 3 / 2 = 1, which is
    // e.
    EXPECT_EQ(px[3 * 8 + 4], e);
    // The palettes were put back: the block's palette is no longer held by the DC.
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
    // The deletion succeeds because no DC holds the palette any more. The canvas is still alive
    // here, so DrawDib itself must have put the old one back.
    EXPECT_TRUE(DeleteObject(block.palette));
    // StretchDibToDc is the same copy without mirroring.
    Canvas plain(3, 2, kWhite);
    EXPECT_TRUE(StretchDibToDc(plain.dc, pic, nullptr, &destination, &source));
    EXPECT_EQ(plain.Pixels(), (std::vector<COLORREF>{a, b, c, d, e, f}));
    DeleteObject(pic);
}

TEST_F(DibTest, DrawTransparentBitmapShowsTheTargetUnderTheKey) {
    // COLORREF 0x0000FF is red.
    const COLORREF key = 0x0000FF;
    // p3 and p4 are white and black, the two values a mask is made of, and must still come through
    // as ordinary colours.
    const COLORREF p1 = RGB(0, 0, 200), p2 = RGB(12, 34, 56), p3 = kWhite, p4 = kBlack;
    HBITMAP pic = Picture(4, 2, {key, p1, key, p2, p3, key, p4, key});
    Canvas canvas(6, 4, kGreen);
    // Blits between monochrome and colour bitmaps use the text and background colours of the DC.
    // Unusual values are set here so that a missing restore shows.
    SetTextColor(canvas.dc, RGB(1, 2, 3));
    SetBkColor(canvas.dc, RGB(4, 5, 6));
    DrawTransparentBitmap(canvas.dc, 1, 1, 4, 2, pic, 0, 0, key, nullptr);
    std::vector<COLORREF> px = canvas.Pixels();
    // Drawn at (1, 1), source column n lands in column n + 1, so p1 and p2 from columns 1 and 3
    // appear in 2 and 4.
    const std::vector<COLORREF> row1 = {kGreen, kGreen, p1, kGreen, p2, kGreen};
    const std::vector<COLORREF> row2 = {kGreen, p3, kGreen, p4, kGreen, kGreen};
    // The pixels are stored row by row, 6 to a row. Rows 0 and 3 lie outside the picture and must
    // stay green.
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(px[x], kGreen) << x;
        EXPECT_EQ(px[6 + x], row1[x]) << x;
        EXPECT_EQ(px[12 + x], row2[x]) << x;
        EXPECT_EQ(px[18 + x], kGreen) << x;
    }
    EXPECT_EQ(GetTextColor(canvas.dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkColor(canvas.dc), RGB(4, 5, 6));

    // A part of the picture from a source offset.
    Canvas part(2, 1, kBlue);
    DrawTransparentBitmap(part.dc, 0, 0, 2, 1, pic, 1, 1, key, nullptr);
    // From (1, 1) the source holds the key and then p4, so the first pixel keeps the blue of the
    // target.
    EXPECT_EQ(part.Pixels(), (std::vector<COLORREF>{kBlue, p4}));

    // On a palette display the palette stays selected in the target.
    SetPaletteDisplayForTest(true);
    LOGPALETTE lp{0x300, 1, {{1, 2, 3, 0}}};
    HPALETTE pal = CreatePalette(&lp);
    {
        // The inner block ends the life of the canvas, and with it the DC that holds the palette,
        // before the palette is deleted below.
        Canvas withPalette(4, 2, kGreen);
        DrawTransparentBitmap(withPalette.dc, 0, 0, 4, 2, pic, 0, 0, key, pal);
        EXPECT_EQ(GetCurrentObject(withPalette.dc, OBJ_PAL), pal);
        EXPECT_EQ(withPalette.Pixels()[1], p1);
        EXPECT_EQ(withPalette.Pixels()[0], kGreen);
    }
    // The setting is not tied to this canvas, so it is switched back before the test ends.
    SetPaletteDisplayForTest(false);
    DeleteObject(pal);
    DeleteObject(pic);
}

TEST_F(DibTest, PlainStretchedAndResizedCopies) {
    HBITMAP pic = Picture(2, 2, {kRed, kGreen, kBlue, kWhite});
    Canvas canvas(5, 4, kBlack);
    EXPECT_TRUE(DrawBitmap(canvas.dc, pic, nullptr, 1, 1, SRCCOPY));
    std::vector<COLORREF> px = canvas.Pixels();
    EXPECT_EQ(px[0], kBlack);
    // Drawn at (1, 1) on a canvas 5 pixels wide, the first pixel has index 1 * 5 + 1.
    EXPECT_EQ(px[5 + 1], kRed);
    EXPECT_EQ(px[5 + 2], kGreen);
    EXPECT_EQ(px[10 + 1], kBlue);
    EXPECT_EQ(px[10 + 2], kWhite);
    EXPECT_EQ(px[10 + 3], kBlack);
    // The raster operation is applied.
    EXPECT_TRUE(DrawBitmap(canvas.dc, pic, nullptr, 1, 1, NOTSRCCOPY));
    // Inverting red (255, 0, 0) gives (0, 255, 255).
    EXPECT_EQ(canvas.Pixels()[5 + 1], RGB(0, 255, 255));
    EXPECT_FALSE(DrawBitmap(canvas.dc, nullptr, nullptr, 0, 0, SRCCOPY));

    // Natural size, then stretched to 4 x 4.
    Canvas logical(4, 4, kBlack);
    // A width and height of 0 mean the bitmap's own size, so column 2 stays black.
    EXPECT_TRUE(StretchBitmapLogical(logical.dc, pic, nullptr, 0, 0, 0, 0));
    px = logical.Pixels();
    EXPECT_EQ(px[1], kGreen);
    EXPECT_EQ(px[2], kBlack);
    EXPECT_TRUE(StretchBitmapLogical(logical.dc, pic, nullptr, 0, 0, 4, 4));
    px = logical.Pixels();
    EXPECT_EQ(px[3], kGreen);
    EXPECT_EQ(px[15], kWhite);

    // The copy is a new bitmap that the caller deletes; the source stays usable. The four corners
    // checked below show that 2 x 2 was stretched to 4 x 6 and not just placed in a corner.
    HBITMAP copy = CopyBitmapViaDisplay(pic, 4, 6);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetBitmapWidth(copy), 4);
    EXPECT_EQ(GetBitmapHeight(copy), 6);
    px = BitmapPixels(copy);
    EXPECT_EQ(px[0], kRed);
    EXPECT_EQ(px[3], kGreen);
    EXPECT_EQ(px[5 * 4], kBlue);
    EXPECT_EQ(px[5 * 4 + 3], kWhite);
    DeleteObject(copy);
    EXPECT_EQ(CopyBitmapViaDisplay(nullptr, 4, 4), nullptr);
    DeleteObject(pic);
}

TEST_F(DibTest, AppPaletteFile) {
    EXPECT_EQ(LoadAppPalette(), nullptr);  // no "bin/nv.pal"
    std::vector<uint32_t> colors = ferrimo::test::AppPaletteColors();
    ASSERT_EQ(colors.size(), 256u);
    // 255 entries: one short of the 1,048 bytes needed.
    ASSERT_TRUE(ferrimo::test::WriteRiffPalette("bin/nv.pal", std::vector<uint32_t>(colors.begin(), colors.end() - 1)));
    // 24 + 255 * 4 = 1044 bytes. A short file gives no palette at all instead of a partial one.
    EXPECT_EQ(LoadAppPalette(), nullptr);

    ASSERT_TRUE(ferrimo::test::WriteAppPaletteFile("."));
    EXPECT_EQ(ReadFileBytes("bin/nv.pal").size(), 24u + 1024);
    HPALETTE pal = LoadAppPalette();
    ASSERT_NE(pal, nullptr);
    PALETTEENTRY entries[256];
    ASSERT_EQ(GetPaletteEntries(pal, 0, 256, entries), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue), colors[i]) << i;
        EXPECT_EQ(entries[i].peFlags, 0) << i;
    }
    DeleteObject(pal);

    // The header's version and count are not read.
    std::string bytes = ferrimo::test::RiffPaletteBytes(colors, 3);
    // Byte 20 belongs to the version word of a RIFF palette, with the count after it and the
    // entries from byte 24. The loader still takes 256 entries from there.
    bytes[20] = 0x7F;
    ASSERT_TRUE(ferrimo::test::WriteFileBytes("bin/nv.pal", bytes));
    pal = LoadAppPalette();
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 256u);
    DeleteObject(pal);
    ExpectNothingLeft();
}

TEST(HsvConversion, WorkedExamples) {
    double h, s, v;
    ConvertRgbToHsv(RGB(255, 0, 0), &h, &s, &v);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(s, 1.0);
    EXPECT_EQ(v, 1.0);
    ConvertRgbToHsv(RGB(90, 90, 90), &h, &s, &v);
    // A grey has no hue, and -1 marks that, so callers must not take it for an angle.
    EXPECT_EQ(h, -1.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_NEAR(v, 90 / 255.0, 1e-12);
    ConvertRgbToHsv(RGB(0, 0, 255), &h, &s, &v);
    EXPECT_EQ(h, 240.0);
    ConvertRgbToHsv(RGB(0, 0, 0), &h, &s, &v);
    EXPECT_EQ(h, -1.0);
    // For black the maximum is 0, so the saturation has to be set without dividing by it.
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(v, 0.0);

    // Starts with a value that is not the expected result, so an output left unwritten would show.
    COLORREF c = 1;
    ConvertHsvToRgb(120.0, 1.0, 1.0, &c);
    EXPECT_EQ(c, 0x0000FF00u);
    COLORREF at0, other;
    ConvertHsvToRgb(0.0, 0.8, 0.6, &at0);
    // Hues repeat every 360 degrees in both directions: 360 and -360 equal 0, while -120 and 960
    // equal 240.
    ConvertHsvToRgb(360.0, 0.8, 0.6, &other);
    EXPECT_EQ(other, at0);
    ConvertHsvToRgb(-360.0, 0.8, 0.6, &other);
    EXPECT_EQ(other, at0);
    COLORREF at240;
    ConvertHsvToRgb(240.0, 0.8, 0.6, &at240);
    ConvertHsvToRgb(-120.0, 0.8, 0.6, &other);
    EXPECT_EQ(other, at240);
    ConvertHsvToRgb(240.0 + 720.0, 0.8, 0.6, &other);
    EXPECT_EQ(other, at240);
    // Just below 360 stays in the last sector (or wraps to red), never undefined.
    ConvertHsvToRgb(std::nextafter(360.0, 0.0), 1.0, 1.0, &other);
    EXPECT_EQ(other, 0x000000FFu);
    ConvertHsvToRgb(77.0, 0.0, 0.5, &other);  // no saturation: a grey
    // 0.5 * 255 = 127.5 is rounded to 128 instead of being cut to 127, and the hue of 77 has no
    // effect.
    EXPECT_EQ(other, RGB(128, 128, 128));
    ConvertHsvToRgb(std::nan(""), 1.0, 1.0, &other);
    // A hue that is not a number gives the same red as hue 0, so it never reaches the choice of
    // sector unchecked.
    EXPECT_EQ(other, 0x000000FFu);
}

TEST(HsvConversion, AgreesWithTheIndependentReference) {
    for (const auto& ref : ferrimo::test::HsvReferenceTable()) {
        SCOPED_TRACE(testing::Message() << int(ref.red) << "," << int(ref.green) << "," << int(ref.blue));
        double h, s, v;
        ConvertRgbToHsv(RGB(ref.red, ref.green, ref.blue), &h, &s, &v);
        EXPECT_NEAR(h, ref.hue, 1e-9);
        EXPECT_NEAR(s, ref.saturation, 1e-9);
        EXPECT_NEAR(v, ref.value, 1e-9);
        // RGB leaves the top byte 0, so this start value can't equal an expected colour.
        COLORREF back = 0xFFFFFFFF;
        ConvertHsvToRgb(ref.hue, ref.saturation, ref.value, &back);
        // The way back must match exactly, because rounding to whole channel values absorbs the
        // small errors allowed above.
        EXPECT_EQ(back, RGB(ref.red, ref.green, ref.blue));
    }
}

TEST_F(DibTest, DeviceContextConveniences) {
    EXPECT_EQ(IsPaletteDisplay(), 0);
    SetPaletteDisplayForTest(true);
    EXPECT_EQ(IsPaletteDisplay(), 1);
    SetPaletteDisplayForTest(false);

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ systemFont = GetCurrentObject(dc, OBJ_FONT);
    // Creates the font, selects it and returns the one it replaced. The caller keeps that handle,
    // because RestoreDcObject needs it to select the old font and delete the new one, as the count
    // falling from 1 to 0 shows.
    HFONT previous = LoadFontIntoDc(dc, -16, FF_SWISS, FW_BOLD, 0);
    EXPECT_EQ(previous, systemFont);
    LOGFONTA lf{};
    GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof(lf), &lf);
    // A negative height asks for the height of the characters, not of the cell.
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(GdiLiveObjects().fonts, 1);
    RestoreDcObject(dc, previous);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), systemFont);
    EXPECT_EQ(GdiLiveObjects().fonts, 0);

    HPEN pen = CreateGeometricPen(PS_DASH, 3, kBlue);
    ASSERT_NE(pen, nullptr);
    EXTLOGPEN ext{};
    ASSERT_GT(GetObjectA(pen, sizeof(ext), &ext), 0);
    // The caller passes just the dash style; the function adds the geometric type and the square
    // end caps.
    EXPECT_EQ(ext.elpPenStyle, static_cast<DWORD>(PS_DASH | PS_GEOMETRIC | PS_ENDCAP_SQUARE));
    EXPECT_EQ(ext.elpWidth, 3u);
    EXPECT_EQ(ext.elpColor, kBlue);
    DeleteObject(pen);
    // A width the platform refuses for a geometric pen gives a cosmetic one of width 1.
    pen = CreateGeometricPen(PS_SOLID, 5000, kRed);
    ASSERT_NE(pen, nullptr);
    // Read as a LOGPEN because the fallback is a simple pen, while the geometric pen above is
    // described by an EXTLOGPEN.
    LOGPEN lp{};
    ASSERT_GT(GetObjectA(pen, sizeof(lp), &lp), 0);
    EXPECT_EQ(lp.lopnWidth.x, 1);
    EXPECT_EQ(lp.lopnColor, kRed);
    DeleteObject(pen);
    DeleteDC(dc);
    ExpectNothingLeft();
}

}  // namespace
