// Bitmap files and palettes: a fuzzed ".bmp" loaded with LoadBitmapFile,
// drawn plain, mirrored, stretched and transparent, saved and loaded again;
// the same bytes as header memory for the DIB helpers; and a fuzzed
// "bin/nv.pal" for the application palette.
// Input: the ".bmp" file, then the palette file (parts).
#include <cstring>

#include "controls/apppalette.h"
#include "controls/dib.h"
#include "platform/win.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/program_data.h"

using namespace ferrimo::fuzz;

namespace {

// A 32 x 24 true-colour canvas selected into a memory context.
struct Canvas {
    // The context is created before the constructor body runs, which lets the body select the new
    // bitmap into it straight away.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    Canvas() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 32;
        info.bmiHeader.biHeight = 24;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // SelectObject returns the bitmap that the context held before; it is kept so that the
        // destructor can put it back.
        old = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        // GDI can't delete a bitmap while it is selected into a context, so the old one goes back
        // first. Only then are the context and the bitmap freed.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

void DrawLoaded(HBITMAP bitmap, PictureBlock* block) {
    Canvas canvas;
    int32_t width = GetBitmapWidth(bitmap), height = GetBitmapHeight(bitmap);
    RECT whole{0, 0, width, height};
    RECT target{0, 0, 32, 24};
    // The + 1 keeps the rectangle from being empty for tiny pictures: 5 x 3 gives {1, 0, 3, 2},
    // and 1 x 1 gives {0, 0, 1, 1}.
    RECT part{width / 4, height / 4, width / 2 + 1, height / 2 + 1};
    DrawDib(canvas.dc, &target, bitmap, &whole, block, 0, 0);
    DrawDib(canvas.dc, &target, bitmap, &part, block, 1, 1);
    DrawBitmap(canvas.dc, bitmap, block->palette, 3, 2, SRCCOPY);
    StretchBitmapLogical(canvas.dc, bitmap, block->palette, 1, 1, 7, 5);
    DrawTransparentBitmap(canvas.dc, 2, 3, width, height, bitmap, 0, 0, RGB(255, 0, 0), block->palette);
    HBITMAP copy = CopyBitmapViaDisplay(bitmap, 5, 3);
    if (copy) DeleteObject(copy);
}

// Calls itself once at most: the outer call has `again` set and reloads what it saved, and the
// inner call passes 0 and so saves nothing.
void LoadDrawSave(const char* path, int again) {
    PictureBlock block{};
    HBITMAP bitmap = LoadBitmapFile(nullptr, path, &block);
    if (bitmap) {
        DrawLoaded(bitmap, &block);
        if (again && SaveBitmapFile(&block, "saved.bmp")) LoadDrawSave("saved.bmp", 0);
    }
    // Reached after a failed load too, with a null bitmap and whatever the loader left in the
    // block.
    FreeLoadedDib(&bitmap, &block);
}

// The bytes after the file header as header memory of their own size.
void DibHelpers(std::string_view file) {
    if (file.size() <= 14) return;
    std::string_view header = file.substr(14);
    // The two helpers get a bare pointer with no length, so a short header is padded with zeros to
    // the 40 bytes of a BITMAPINFOHEADER.
    uint8_t fixed[40] = {};
    std::memcpy(fixed, header.data(), std::min(header.size(), sizeof fixed));
    GetDibColorCount(fixed);
    GetDibColorTableSize(fixed);
    // Unlike the padded copy above, this block is requested at the exact length of the input, so
    // CreateDibPalette meets cut-off headers as they are.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, header.size());
    if (!memory) return;
    if (void* p = GlobalLock(memory)) {
        std::memcpy(p, header.data(), header.size());
        GlobalUnlock(memory);
    }
    if (HPALETTE palette = CreateDibPalette(memory)) DeleteObject(palette);
    GlobalFree(memory);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string_view> parts = PutInputParts({"in.bmp", "bin/nv.pal"}, data, size, {}, kEveryPart);
    LoadDrawSave("in.bmp", 1);
    DibHelpers(parts[0]);
    if (CreateAppPalette()) {
        // The canvas lives only inside this block, so its context, with the palette selected, is
        // gone before DeleteAppPalette runs.
        Canvas canvas;
        SelectPalette(canvas.dc, RealizeAppPalette(canvas.dc), FALSE);
    }
    DeleteAppPalette();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    std::string palette = PackWritten({"bin/nv.pal"}, [] { WriteAppPaletteFile("."); });
    std::vector<FuzzSeed> seeds;
    std::vector<uint32_t> colors;
    for (int i = 0; i < 16; ++i) colors.push_back(RGB(i * 16, 255 - i * 16, i * 5));
    const uint16_t depths[] = {1, 4, 8, 16, 24, 32};
    for (uint16_t depth : depths) {
        std::vector<uint32_t> pixels;
        // Up to 8 bits a pixel is a table index, kept below 16 even at depth 8 because the table
        // has 16 entries; at depth 1 the indexes alternate 0 and 1. Deeper pictures take the
        // colours themselves.
        for (int i = 0; i < 5 * 3; ++i)
            pixels.push_back(depth <= 8 ? static_cast<uint32_t>(i % (1 << std::min<int>(depth, 4))) : colors[i % 16]);
        std::vector<uint32_t> table(colors.begin(), colors.begin() + (depth == 1 ? 2 : depth <= 8 ? 16 : 0));
        BmpPicture bmp = MakeBmp(5, 3, depth, table, pixels);
        seeds.push_back({"depth" + std::to_string(depth), JoinParts({BmpBytes(bmp), palette})});
    }
    std::vector<uint32_t> full;
    for (int i = 0; i < 256; ++i) full.push_back(RGB(i, 255 - i, i / 2));
    BmpPicture zeroCounts = MakeBmp(4, 2, 8, full, {0, 1, 2, 3, 200, 201, 202, 255});
    // In a BMP header a zero colour count means the full table for the depth, here 256 entries, so
    // pixel 255 still names a colour.
    zeroCounts.colorsUsed = 0;
    zeroCounts.imageSize = 0;
    seeds.push_back({"zero-counts", JoinParts({BmpBytes(zeroCounts), palette})});
    return seeds;
}
