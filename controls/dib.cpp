/*
 * Moves pictures between bitmap files, GDI bitmaps and device contexts, with helpers for palettes,
 * colour models, fonts and pens. LoadBitmapFile returns a DIB section and fills a PictureBlock
 * with its movable header memory, a pointer to its bits and a palette made by CreateDibPalette;
 * SaveBitmapFile writes a file from such a block, and FreeLoadedDib empties it. The loaded bits
 * belong to the bitmap, so the block's bits pointer is good only while that bitmap exists. The
 * blits draw through memory contexts and take the bitmap out again before deleting them.
 */
#include "controls/dib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/fonts.h"
#include "files/change/storefile.h"
#include "platform/kernel/fileio.h"

namespace {

constexpr WORD kBitmapType = 0x4D42;  // "BM"
constexpr int64_t kMaxPictureSide = 16384;
constexpr DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr DWORD kCoreHeaderSize = sizeof(BITMAPCOREHEADER);
// Room for a full 256-colour table, so LoadBitmapFile has to enlarge the memory only for longer
// tables.
constexpr SIZE_T kDefaultHeaderMemory = kInfoHeaderSize + 256 * sizeof(RGBQUAD);  // 1064
constexpr long kPaletteFileEntriesOffset = 24;
constexpr int kAppPaletteEntries = 256;

// Bytes of one row of a DIB: bits rounded up to a multiple of 32.
uint64_t DibRowBytes(uint64_t bitsPerPixel, uint64_t width) {
    // For 8 bits and a width of 10: 80 + 31 = 111, cut down to 96 bits, which is 12 bytes a row.
    // The 64-bit arithmetic keeps large widths from overflowing.
    return ((bitsPerPixel * width + 31) & ~uint64_t{31}) / 8;
}

bool IsLoadableDepth(WORD bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Size of a file opened for reading, -1 when it cannot be told; the position
// is put back to the start.
int64_t FileSize(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return -1;
    return size;
}

// Releases what a failed load put into the block.
void ReleaseBlock(PictureBlock* block) {
    // The bits are forgotten, not freed: a load gets them from the DIB section, and they go when
    // LoadBitmapFile deletes that bitmap.
    if (block->header) GlobalFree(block->header);
    block->header = nullptr;
    block->bits = nullptr;
    if (block->palette) DeleteObject(block->palette);
    block->palette = nullptr;
}

// The memory context's blit shared by DrawDib and StretchDibToDc.
BOOL BlitWithPalette(HDC hdc, const RECT* destination, HBITMAP bitmap, const RECT* source, HPALETTE palette,
                     bool flipVertically, bool flipHorizontally) {
    if (!destination || !source) return FALSE;
    HDC memory = CreateCompatibleDC(hdc);
    if (!memory) return FALSE;
    HPALETTE oldTargetPalette = nullptr;
    HPALETTE oldMemoryPalette = nullptr;
    // The palette is selected into both contexts, so that colour indexes mean the same on each
    // side of the blit, and realised in the target before anything is drawn.
    if (palette) {
        oldTargetPalette = SelectPalette(hdc, palette, FALSE);
        RealizePalette(hdc);
        oldMemoryPalette = SelectPalette(memory, palette, FALSE);
    }
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    SetStretchBltMode(hdc, COLORONCOLOR);

    int sx = source->left;
    int sy = source->top;
    int sw = source->right - source->left;
    int sh = source->bottom - source->top;
    // A flip starts at the far edge and runs with a negative extent. For a source from 0 to 100
    // this gives sy = 100 and sh = -100, which no longer equals a destination height of 100, so
    // the picture goes through StretchBlt, which mirrors when the signs differ.
    if (flipVertically) {
        sy = source->bottom;
        sh = -sh;
    }
    if (flipHorizontally) {
        sx = source->right;
        sw = -sw;
    }
    int dw = destination->right - destination->left;
    int dh = destination->bottom - destination->top;
    BOOL result;
    if (sw == dw && sh == dh)
        result = BitBlt(hdc, destination->left, destination->top, dw, dh, memory, sx, sy, SRCCOPY);
    else
        result = StretchBlt(hdc, destination->left, destination->top, dw, dh, memory, sx, sy, sw, sh, SRCCOPY);

    // The bitmap has to leave the memory context before DeleteDC, since GDI lets a bitmap be
    // selected into only one context at a time.
    if (oldBitmap) SelectObject(memory, oldBitmap);
    if (palette) {
        if (oldTargetPalette) SelectPalette(hdc, oldTargetPalette, FALSE);
        if (oldMemoryPalette) SelectPalette(memory, oldMemoryPalette, FALSE);
    }
    DeleteDC(memory);
    return result;
}

// A component of 0 .. 1 as a byte, rounded half away from zero.
BYTE ComponentByte(double c) {
    // Values outside 0 .. 1 are clamped rather than wrapped: 0.5 gives 127.5 and so 128, while 1.2
    // gives 306 and so 255.
    double v = std::round(c * 255.0);
    if (!(v >= 0.0)) return 0;  // also NaN
    if (v > 255.0) return 255;
    return static_cast<BYTE>(v);
}

}  // namespace

// Adds 3 and clears the two low bits: 5 becomes 8, and 8 stays 8. The sum is made unsigned because
// a signed overflow would be undefined.
int32_t RoundUpToDword(int32_t n) { return static_cast<int32_t>((static_cast<uint32_t>(n) + 3u) & ~3u); }

int IsPaletteDisplay() {
    HDC screen = GetDC(nullptr);
    if (!screen) return 0;
    int caps = GetDeviceCaps(screen, RASTERCAPS);
    ReleaseDC(nullptr, screen);
    return (caps & RC_PALETTE) ? 1 : 0;
}

// Tells the two header layouts apart by the size in their first field. In the longer layout a
// non-zero biClrUsed wins at every depth; otherwise the depth decides, and above 8 bits there is
// no table, hence 0. The caller must make sure that the whole header is readable, since only a
// null pointer is checked here. The fields are copied out with memcpy, so the header need not be
// aligned.
uint32_t GetDibColorCount(const void* header) {
    if (!header) return 0;
    DWORD size;
    std::memcpy(&size, header, sizeof(size));
    WORD bits;
    if (size == kCoreHeaderSize) {
        std::memcpy(&bits, static_cast<const uint8_t*>(header) + offsetof(BITMAPCOREHEADER, bcBitCount), sizeof(bits));
    } else {
        DWORD used;
        std::memcpy(&used, static_cast<const uint8_t*>(header) + offsetof(BITMAPINFOHEADER, biClrUsed), sizeof(used));
        if (used != 0) return used;
        std::memcpy(&bits, static_cast<const uint8_t*>(header) + offsetof(BITMAPINFOHEADER, biBitCount), sizeof(bits));
    }
    switch (bits) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

// Table entries take 3 bytes after a core header and 4 after the longer one, so a full 8-bit table
// is 768 or 1024 bytes.
uint32_t GetDibColorTableSize(const void* header) {
    if (!header) return 0;
    DWORD size;
    std::memcpy(&size, header, sizeof(size));
    uint32_t entries = GetDibColorCount(header);
    return entries * (size == kCoreHeaderSize ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD));
}

// Builds a logical palette from the colour table that follows the header in the memory block.
// Returns null when there is no table, as for a plain 24-bit picture, so null need not mean an
// error. The caller owns the palette; the header memory is only locked for the time of the call
// and stays the caller's.
HPALETTE CreateDibPalette(HGLOBAL headerMemory) {
    if (!headerMemory) return nullptr;
    SIZE_T available = GlobalSize(headerMemory);
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(headerMemory));
    if (!p) return nullptr;
    HPALETTE palette = nullptr;
    if (available >= sizeof(DWORD)) {
        DWORD headerSize;
        std::memcpy(&headerSize, p, sizeof(headerSize));
        bool core = headerSize == kCoreHeaderSize;
        uint64_t minimum = core ? kCoreHeaderSize : kInfoHeaderSize;
        // The header fields are read only when the block is large enough to hold them; a shorter
        // block counts as having no colours.
        uint64_t entries = available >= minimum ? GetDibColorCount(p) : 0;
        uint64_t entrySize = core ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD);
        // The table must lie inside the memory (a header that claims more is refused).
        if (entries > 0 && entries <= 0xFFFF && headerSize + entries * entrySize <= available) {
            // LOGPALETTE declares a single entry, so the variable-length description is put
            // together in a byte buffer: the version and count first, then 4 bytes for each
            // colour. The 0xFFFF limit above exists because palNumEntries is a WORD.
            std::vector<uint8_t> description(offsetof(LOGPALETTE, palPalEntry) + entries * sizeof(PALETTEENTRY));
            LOGPALETTE head{};
            head.palVersion = 0x300;
            head.palNumEntries = static_cast<WORD>(entries);
            std::memcpy(description.data(), &head, offsetof(LOGPALETTE, palPalEntry));
            const uint8_t* table = p + headerSize;
            for (uint64_t i = 0; i < entries; ++i) {
                PALETTEENTRY e{};
                if (core) {
                    RGBTRIPLE t;
                    std::memcpy(&t, table + i * sizeof(t), sizeof(t));
                    // The table stores blue first and PALETTEENTRY red first, so the components
                    // are assigned by name instead of copying the entry whole.
                    e = PALETTEENTRY{t.rgbtRed, t.rgbtGreen, t.rgbtBlue, 0};
                } else {
                    RGBQUAD q;
                    std::memcpy(&q, table + i * sizeof(q), sizeof(q));
                    e = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
                }
                std::memcpy(description.data() + offsetof(LOGPALETTE, palPalEntry) + i * sizeof(e), &e, sizeof(e));
            }
            palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(description.data()));
        }
    }
    GlobalUnlock(headerMemory);
    return palette;
}

// Reads the file in the order file header, info header, colour table, bits, and checks each
// claimed size before relying on it. On success the caller owns the bitmap and what the block
// holds, to be released with FreeLoadedDib. The block's old contents are overwritten without being
// freed, so it must be empty on entry.
HBITMAP LoadBitmapFile(HDC hdc, const char* path, PictureBlock* block) {
    if (!block) return nullptr;
    // The bits will belong to the DIB section, so FreeLoadedDib must not pass them to free.
    block->bitsOwned = 0;
    if (!path) return nullptr;
    UniqueFile file(PlatformFopen(path, "rb"));
    if (!file) return nullptr;
    int64_t fileSize = FileSize(file.get());
    if (fileSize < 0) return nullptr;

    BITMAPFILEHEADER fileHeader;
    if (std::fread(&fileHeader, sizeof(fileHeader), 1, file.get()) != 1) return nullptr;
    if (fileHeader.bfType != kBitmapType) return nullptr;

    block->header = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kDefaultHeaderMemory);
    if (!block->header) return nullptr;
    uint8_t* memory = static_cast<uint8_t*>(GlobalLock(block->header));
    // Every failure from here unlocks the header memory and empties the block.
    auto fail = [&]() -> HBITMAP {
        if (memory) GlobalUnlock(block->header);
        ReleaseBlock(block);
        return nullptr;
    };
    if (!memory) return fail();

    BITMAPINFOHEADER info;
    if (std::fread(&info, sizeof(info), 1, file.get()) != 1) return fail();
    if (info.biSize != kInfoHeaderSize) return fail();
    if (!IsLoadableDepth(info.biBitCount)) return fail();
    // The size arithmetic below is for bottom-up pictures of sensible size.
    if (info.biWidth <= 0 || info.biHeight <= 0 || info.biWidth > kMaxPictureSide || info.biHeight > kMaxPictureSide)
        return fail();

    uint64_t colors = info.biClrUsed;
    if (colors == 0) colors = info.biBitCount <= 8 ? (uint64_t{1} << info.biBitCount) : 0;
    // At 8 bits or less the table cannot be longer than the pixel values can address: a 4-bit
    // picture may have 16 colours, and 17 are refused.
    if (info.biBitCount <= 8 && colors > (uint64_t{1} << info.biBitCount)) return fail();
    uint64_t tableBytes = colors * sizeof(RGBQUAD);
    // The subtraction cannot wrap below zero, because both headers have already been read from
    // this file.
    if (tableBytes > static_cast<uint64_t>(fileSize) - sizeof(BITMAPFILEHEADER) - kInfoHeaderSize) return fail();
    // The derived values go into the stored header, so that later readers find the real count: an
    // 8-bit picture with 0 here gets 256.
    if (info.biClrUsed == 0) info.biClrUsed = static_cast<DWORD>(colors);
    uint64_t sectionBytes = DibRowBytes(info.biBitCount, static_cast<uint64_t>(info.biWidth)) *
                            static_cast<uint64_t>(info.biHeight);
    if (info.biSizeImage == 0) info.biSizeImage = static_cast<DWORD>(sectionBytes);
    // The file must hold the picture's bits after the bits offset before
    // anything is made for them: a short header can claim a picture of
    // hundreds of megabytes.
    uint64_t bitsOffset = fileHeader.bfOffBits;
    if (bitsOffset > static_cast<uint64_t>(fileSize) || sectionBytes > static_cast<uint64_t>(fileSize) - bitsOffset)
        return fail();

    if (colors > 256) {
        // The memory is unlocked before it is resized, since GlobalReAlloc may move it. Clearing
        // the pointer tells fail() that there is no lock left to undo. If the resize fails, the
        // old handle is still in the block and is freed there.
        GlobalUnlock(block->header);
        memory = nullptr;
        HGLOBAL grown = GlobalReAlloc(block->header, kInfoHeaderSize + tableBytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
        if (!grown) return fail();
        block->header = grown;
        memory = static_cast<uint8_t*>(GlobalLock(block->header));
        if (!memory) return fail();
    }
    std::memcpy(memory, &info, sizeof(info));
    if (tableBytes > 0 && std::fread(memory + kInfoHeaderSize, static_cast<size_t>(tableBytes), 1, file.get()) != 1)
        return fail();

    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(hdc, reinterpret_cast<const BITMAPINFO*>(memory), DIB_RGB_COLORS, &bits, nullptr,
                                      0);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        return fail();
    }
    block->bits = bits;

    // Never more than the section holds, whatever the image-size field says.
    uint64_t readBytes = std::min<uint64_t>(info.biSizeImage, sectionBytes);
    // The bits are found through the offset in the file header, because a gap may lie between the
    // colour table and the bits. A short read deletes the bitmap first and then empties the block,
    // whose bits pointer would otherwise dangle.
    if (std::fseek(file.get(), static_cast<long>(bitsOffset), SEEK_SET) != 0 ||
        std::fread(bits, 1, static_cast<size_t>(readBytes), file.get()) != readBytes) {
        DeleteObject(bitmap);
        return fail();
    }

    // A null palette does not fail the load. CreateDibPalette takes its own lock on the same
    // memory; locks are counted, so the one held here stays in force until the next line.
    block->palette = CreateDibPalette(block->header);
    GlobalUnlock(block->header);
    return bitmap;
}

// Returns 0 when the block is incomplete, a size does not fit or a write fails; otherwise the
// result of the final replacement. The block stays the caller's, but its header may be updated
// with a newly computed image size. The bits must hold at least biSizeImage bytes.
int SaveBitmapFile(PictureBlock* block, const char* path) {
    if (!block || !block->header || !path) return 0;
    SIZE_T available = GlobalSize(block->header);
    uint8_t* memory = static_cast<uint8_t*>(GlobalLock(block->header));
    if (!memory) return 0;
    // Unlocks the header memory on every return below, the early ones included.
    struct Unlock {
        HGLOBAL h;
        ~Unlock() { GlobalUnlock(h); }
    } unlock{block->header};

    if (available < kInfoHeaderSize || !block->bits) return 0;
    BITMAPINFOHEADER info;
    std::memcpy(&info, memory, sizeof(info));
    if (info.biSize != kInfoHeaderSize) return 0;
    uint64_t headerBytes = kInfoHeaderSize + uint64_t{GetDibColorTableSize(memory)};
    if (headerBytes > available) return 0;
    // The size of uncompressed bits follows from the dimensions, so it is recomputed. Run-length
    // data has no such fixed size, and there the stored biSizeImage has to be right already.
    if (info.biCompression != BI_RLE8 && info.biCompression != BI_RLE4) {
        uint64_t width = info.biWidth < 0 ? 0 : static_cast<uint64_t>(info.biWidth);
        // A negative height marks a top-down picture and only its magnitude counts. It is widened
        // before the sign change, because the lowest 32-bit value has no positive counterpart.
        uint64_t height = info.biHeight < 0 ? -static_cast<int64_t>(info.biHeight) : info.biHeight;
        uint64_t image = DibRowBytes(info.biBitCount, width) * height;
        if (image > 0xFFFFFFFFu) return 0;
        info.biSizeImage = static_cast<DWORD>(image);
        std::memcpy(memory, &info, sizeof(info));
    }
    uint64_t fileBytes = headerBytes + info.biSizeImage + sizeof(BITMAPFILEHEADER);
    if (fileBytes > 0xFFFFFFFFu) return 0;

    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = kBitmapType;
    fileHeader.bfSize = static_cast<DWORD>(fileBytes);
    // The bits follow the 14-byte file header, the info header and the table: 14 + 40 + 1024 =
    // 1078 for 256 colours.
    fileHeader.bfOffBits = static_cast<DWORD>(headerBytes + sizeof(BITMAPFILEHEADER));

    // The new file is written beside the old one and replaces it only when complete.
    std::string temporary = std::string(path) + "~save";
    StoreReplacement replacement;
    FILE* out = StoreBeginReplace(&replacement, path, temporary.c_str());
    if (!out) return 0;
    if (!StoreWriteHere(out, &fileHeader, sizeof(fileHeader)) ||
        !StoreWriteHere(out, memory, static_cast<size_t>(headerBytes)) ||
        !StoreWriteHere(out, block->bits, info.biSizeImage)) {
        StoreAbortReplace(&replacement);
        return 0;
    }
    return StoreCommitReplace(&replacement);
}

// Either argument may be null, and what is released is set to null, so a second call does no harm.
// The bits go to free only when bitsOwned is set, and must then come from malloc; otherwise they
// went with the bitmap.
void FreeLoadedDib(HBITMAP* bitmap, PictureBlock* block) {
    if (block && block->header) {
        GlobalFree(block->header);
        block->header = nullptr;
    }
    if (bitmap && *bitmap) {
        DeleteObject(*bitmap);
        *bitmap = nullptr;
    }
    if (block) {
        if (block->bitsOwned && block->bits) std::free(block->bits);
        block->bits = nullptr;
        if (block->palette) {
            DeleteObject(block->palette);
            block->palette = nullptr;
        }
    }
}

// Gives 0 for a null handle or one that GDI cannot describe, so a caller can treat 0 as no
// picture.
int32_t GetBitmapWidth(HBITMAP bitmap) {
    if (!bitmap) return 0;
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof(bm), &bm)) return 0;
    return bm.bmWidth;
}

int32_t GetBitmapHeight(HBITMAP bitmap) {
    if (!bitmap) return 0;
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof(bm), &bm)) return 0;
    return bm.bmHeight;
}

BOOL DrawDib(HDC hdc, const RECT* destination, HBITMAP bitmap, const RECT* source, const PictureBlock* block,
             int flipVertically, int flipHorizontally) {
    return BlitWithPalette(hdc, destination, bitmap, source, block ? block->palette : nullptr, flipVertically != 0,
                           flipHorizontally != 0);
}

BOOL StretchDibToDc(HDC hdc, HBITMAP bitmap, HPALETTE palette, const RECT* destination, const RECT* source) {
    return BlitWithPalette(hdc, destination, bitmap, source, palette, false, false);
}

namespace {

// The frame of the whole-bitmap blits: the bitmap selected into a memory
// context compatible with the target and the palette (when given) selected
// and realised in the target while blit(memory, bm) draws; then the palette
// and the memory context's bitmap are put back. With strictRestore, a bitmap
// that could not be selected in, or put back, fails the blit.
template <class Blit>
BOOL BlitWholeBitmap(HDC hdc, HBITMAP bitmap, HPALETTE palette, bool strictRestore, Blit blit) {
    // The size is read first and handed to the callback, so an invalid handle fails before any
    // context is made. SelectObject returns null when the bitmap is still selected in another
    // context; only strictRestore turns that into a failure.
    if (!bitmap) return FALSE;
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof(bm), &bm)) return FALSE;
    HDC memory = CreateCompatibleDC(hdc);
    if (!memory) return FALSE;
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HPALETTE oldPalette = nullptr;
    if (palette) {
        oldPalette = SelectPalette(hdc, palette, FALSE);
        RealizePalette(hdc);
    }
    BOOL result = blit(memory, bm);
    if (oldPalette) SelectPalette(hdc, oldPalette, FALSE);
    const bool restored = oldBitmap && SelectObject(memory, oldBitmap);
    if (strictRestore && !restored) result = FALSE;
    DeleteDC(memory);
    return result;
}

}  // namespace

// Draws at the bitmap's own size, taken as logical units of the target. It asks for the strict
// check, so a blit that worked still reports FALSE when the bitmap could not be selected or put
// back.
BOOL DrawBitmap(HDC hdc, HBITMAP bitmap, HPALETTE palette, int32_t x, int32_t y, DWORD rop) {
    return BlitWholeBitmap(hdc, bitmap, palette, true, [&](HDC memory, const BITMAP& bm) {
        return BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, rop);
    });
}

// The requested size counts only when both sides are non-zero: 100 by 0 for a 64 by 32 bitmap
// draws 64 by 32 device units, not a mix of the two.
BOOL StretchBitmapLogical(HDC hdc, HBITMAP bitmap, HPALETTE palette, int32_t x, int32_t y, int32_t width,
                          int32_t height) {
    return BlitWholeBitmap(hdc, bitmap, palette, false, [&](HDC memory, const BITMAP& bm) {
        // The extent in device units, turned into logical units of the target
        // (as the difference of two converted points, so origins cancel).
        POINT extent[2] = {{0, 0}, {width && height ? width : bm.bmWidth, width && height ? height : bm.bmHeight}};
        DPtoLP(hdc, extent, 2);
        return StretchBlt(hdc, x, y, extent[1].x - extent[0].x, extent[1].y - extent[0].y, memory, 0, 0, bm.bmWidth,
                          bm.bmHeight, SRCCOPY);
    });
}

// Draws part of a bitmap and leaves the target visible wherever the picture has the key colour. It
// works with a monochrome mask and two raster operations, AND then OR. If a context or bitmap
// cannot be made, nothing is drawn, and what was made is still released.
void DrawTransparentBitmap(HDC hdc, int32_t x, int32_t y, int32_t width, int32_t height, HBITMAP bitmap,
                           int32_t sourceX, int32_t sourceY, COLORREF key, HPALETTE palette) {
    if (!hdc || !bitmap) return;
    COLORREF oldBackground = GetBkColor(hdc);
    COLORREF oldText = GetTextColor(hdc);
    HWND desktop = GetDesktopWindow();
    HDC desktopDc = GetDC(desktop);
    HDC maskDc = CreateCompatibleDC(desktopDc);
    HDC imageDc = CreateCompatibleDC(desktopDc);
    HDC sourceDc = CreateCompatibleDC(desktopDc);
    HBITMAP image = CreateCompatibleBitmap(hdc, width, height);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);

    if (maskDc && imageDc && sourceDc && image && mask) {
        HPALETTE oldImagePalette = nullptr;
        if (palette && IsPaletteDisplay()) {
            SelectPalette(hdc, palette, FALSE);
            RealizePalette(hdc);
            oldImagePalette = SelectPalette(imageDc, palette, FALSE);
        }
        HGDIOBJ oldImage = SelectObject(imageDc, image);
        HGDIOBJ oldSource = SelectObject(sourceDc, bitmap);
        HGDIOBJ oldMask = SelectObject(maskDc, mask);

        // The picture's part, then the mask: 1 where the picture has the key colour.
        BitBlt(imageDc, 0, 0, width, height, sourceDc, sourceX, sourceY, SRCCOPY);
        // A blit from colour to monochrome sets 1 for source pixels equal to the source context's
        // background colour and 0 for the others, so the key has to be the background here.
        SetBkColor(imageDc, key);
        BitBlt(maskDc, 0, 0, width, height, imageDc, 0, 0, SRCCOPY);
        // Key pixels of the picture become black.
        SetBkColor(imageDc, RGB(0, 0, 0));
        // A blit from monochrome to colour paints 0 bits in the destination's text colour and 1
        // bits in its background colour. With AND, white keeps the opaque pixels and black clears
        // the key ones.
        SetTextColor(imageDc, RGB(255, 255, 255));
        BitBlt(imageDc, 0, 0, width, height, maskDc, 0, 0, SRCAND);
        // The target turns black where the picture is opaque, then takes the picture.
        SetBkColor(hdc, RGB(255, 255, 255));
        SetTextColor(hdc, RGB(0, 0, 0));
        BitBlt(hdc, x, y, width, height, maskDc, 0, 0, SRCAND);
        // Works only after the AND above. At a key pixel the target was kept and is combined with
        // black, so it stays; at an opaque pixel it was cleared to black and takes the picture's
        // colour.
        BitBlt(hdc, x, y, width, height, imageDc, 0, 0, SRCPAINT);

        // The bitmaps leave their contexts before anything is deleted, and the caller's bitmap can
        // then be selected elsewhere again.
        if (oldMask) SelectObject(maskDc, oldMask);
        if (oldSource) SelectObject(sourceDc, oldSource);
        if (oldImage) SelectObject(imageDc, oldImage);
        if (oldImagePalette) SelectPalette(imageDc, oldImagePalette, FALSE);
    }
    if (maskDc) DeleteDC(maskDc);
    if (imageDc) DeleteDC(imageDc);
    if (sourceDc) DeleteDC(sourceDc);
    if (image) DeleteObject(image);
    if (mask) DeleteObject(mask);
    // The mask blit needed its own colours in the target, so the caller's are put back on every
    // path.
    SetBkColor(hdc, oldBackground);
    SetTextColor(hdc, oldText);
    if (desktopDc) ReleaseDC(desktop, desktopDc);
}

// Makes a copy scaled to width by height that keeps the source's planes and bits per pixel. The
// caller owns the result; null means that the source could not be described or that a context or
// the bitmap could not be made.
HBITMAP CopyBitmapViaDisplay(HBITMAP source, int32_t width, int32_t height) {
    if (!source) return nullptr;
    BITMAP bm{};
    if (!GetObjectA(source, sizeof(bm), &bm)) return nullptr;
    // Saved now because bm is reused below to describe the new bitmap, while StretchBlt still
    // needs the old size.
    int sourceWidth = bm.bmWidth;
    int sourceHeight = bm.bmHeight;
    HDC display = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    if (!display) return nullptr;
    HDC sourceDc = CreateCompatibleDC(display);
    HDC targetDc = CreateCompatibleDC(display);
    HBITMAP copy = nullptr;
    if (sourceDc && targetDc) {
        // The new bitmap is described, not filled: no bits are given.
        bm.bmWidth = width;
        bm.bmHeight = height;
        bm.bmWidthBytes = ((width + 15) / 16) * 2;
        bm.bmBits = nullptr;
        copy = CreateBitmapIndirect(&bm);
        if (copy) {
            HGDIOBJ oldSource = SelectObject(sourceDc, source);
            HGDIOBJ oldTarget = SelectObject(targetDc, copy);
            StretchBlt(targetDc, 0, 0, width, height, sourceDc, 0, 0, sourceWidth, sourceHeight, SRCCOPY);
            if (oldSource) SelectObject(sourceDc, oldSource);
            if (oldTarget) SelectObject(targetDc, oldTarget);
        }
    }
    if (sourceDc) DeleteDC(sourceDc);
    if (targetDc) DeleteDC(targetDc);
    DeleteDC(display);
    return copy;
}

HPALETTE LoadAppPalette() {
    std::vector<uint8_t> description(offsetof(LOGPALETTE, palPalEntry) + kAppPaletteEntries * sizeof(PALETTEENTRY));
    LOGPALETTE head{};
    head.palVersion = 0x300;
    head.palNumEntries = kAppPaletteEntries;
    std::memcpy(description.data(), &head, offsetof(LOGPALETTE, palPalEntry));
    UniqueFile file(PlatformFopen("bin/nv.pal", "rb"));
    if (!file) return nullptr;
    size_t entryBytes = kAppPaletteEntries * sizeof(PALETTEENTRY);
    // The entries are read straight into the description, so the file must store them in
    // PALETTEENTRY layout and hold 24 + 1024 = 1048 bytes or more. A shorter file gives null.
    if (std::fseek(file.get(), kPaletteFileEntriesOffset, SEEK_SET) != 0 ||
        std::fread(description.data() + offsetof(LOGPALETTE, palPalEntry), entryBytes, 1, file.get()) != 1)
        return nullptr;
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(description.data()));
}

// Hue comes out in degrees from 0 up to 360, or -1 for greys, which have none; saturation and
// value lie in 0 .. 1. Each result pointer may be null.
void ConvertRgbToHsv(COLORREF color, double* hue, double* saturation, double* value) {
    const double scale = 0.00392156862745098;  // 1/255
    double r = GetRValue(color) * scale;
    double g = GetGValue(color) * scale;
    double b = GetBValue(color) * scale;
    double v = std::max(r, std::max(g, b));
    double m = std::min(r, std::min(g, b));
    double s = v != 0.0 ? (v - m) / v : 0.0;
    double h = -1.0;
    if (s != 0.0) {
        double d = v - m;
        double rc = (v - r) / d;
        double gc = (v - g) / d;
        double bc = (v - b) / d;
        // When two components share the largest value the later one decides.
        if (r == v) h = bc - gc;
        if (g == v) h = 2.0 + rc - bc;
        if (b == v) h = 4.0 + gc - rc;
        // Each unit is one sixth of the circle. RGB(255, 0, 128) has red largest and gives about
        // -0.502, so -30.1 degrees, which the next line turns into 329.9.
        h *= 60.0;
        if (h < 0.0) h += 360.0;
    }
    if (hue) *hue = h;
    if (saturation) *saturation = s;
    if (value) *value = v;
}

void ConvertHsvToRgb(double hue, double saturation, double value, COLORREF* color) {
    if (!color) return;
    double r, g, b;
    // Without saturation the hue is not looked at, so the -1 that ConvertRgbToHsv gives for greys
    // converts back correctly.
    if (saturation == 0.0) {
        r = g = b = value;
    } else {
        // Any hue is taken modulo 360 into [0, 360); a value that is not a
        // number counts as 0.
        double degrees = std::isfinite(hue) ? std::fmod(hue, 360.0) : 0.0;
        if (degrees < 0.0) degrees += 360.0;
        // A tiny negative hue plus 360 can round to exactly 360, which has to wrap to 0.
        if (degrees >= 360.0) degrees = 0.0;
        double h = degrees * 0.016666666666666666;
        // The whole part picks one of six sectors and f is the position inside it. Hue 90 with
        // full saturation and value gives 1.5: sector 1, f = 0.5 and q = 0.5, so the colour is
        // RGB(128, 255, 0).
        int i = static_cast<int>(h);
        double f = h - i;
        if (i >= 6) i = 0;  // rounding at the top of the last sector
        double p = value * (1.0 - saturation);
        double q = value * (1.0 - saturation * f);
        double t = value * (1.0 - saturation * (1.0 - f));
        switch (i) {
            case 0: r = value, g = t, b = p; break;
            case 1: r = q, g = value, b = p; break;
            case 2: r = p, g = value, b = t; break;
            case 3: r = p, g = q, b = value; break;
            case 4: r = t, g = p, b = value; break;
            default: r = value, g = p, b = q; break;
        }
    }
    *color = static_cast<COLORREF>(ComponentByte(r)) | (static_cast<COLORREF>(ComponentByte(g)) << 8) |
             (static_cast<COLORREF>(ComponentByte(b)) << 16);
}

// Returns the font that was selected before, not the new one. Pass that handle to RestoreDcObject
// after drawing, which also deletes the font made here.
HFONT LoadFontIntoDc(HDC hdc, int32_t height, uint8_t pitchAndFamily, int32_t weight, int symbol) {
    HFONT font = CreateAppFont(height, pitchAndFamily, weight, symbol);
    return static_cast<HFONT>(SelectObject(hdc, font));
}

// Deletes whatever is selected at the moment, so it must not be used while a shared object is in
// the context. The order matters: an object has to be deselected before it is deleted.
void RestoreDcObject(HDC hdc, HGDIOBJ previous) {
    HGDIOBJ replaced = SelectObject(hdc, previous);
    if (replaced) DeleteObject(replaced);
}

HPEN CreateGeometricPen(int style, int32_t width, COLORREF color) {
    LOGBRUSH brush{BS_SOLID, color, 0};
    HPEN pen = ExtCreatePen(static_cast<DWORD>(style) | PS_GEOMETRIC | PS_ENDCAP_SQUARE, static_cast<DWORD>(width),
                            &brush, 0, nullptr);
    // When the geometric pen is refused, a pen of the same style and colour but width 1 takes its
    // place, whatever width was asked for. The caller deletes either one.
    if (!pen) pen = CreatePen(style, 1, color);
    return pen;
}
