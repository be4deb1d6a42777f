// Image lists: a bitmap resource cut into pictures of equal width, with the
// pixels of a mask colour transparent. The pictures are kept as colours; a
// draw builds a picture bitmap and, for a masked list, a black-and-white mask
// and blits both (the mask with SRCAND, the picture with SRCPAINT), so the
// background shows through the transparent pixels.
#include <map>
#include <memory>
#include <vector>

#include "platform/comctl/imagelist.h"

#include "platform/comctl/commonctl_inspect.h"
#include "platform/comctl/commonctl_internal.h"
#include "platform/kernel/layerinit.h"
#include "platform/user/window_internal.h"

namespace {

// Keeps loaded lists in one table that owns them and gives callers a number wrapped as a handle,
// which each entry point looks up again. Loading decodes the whole strip once into colours, with a
// transparency flag for each pixel at the same index. Drawing cuts one picture out of the strip,
// builds temporary bitmaps, blits them and frees them, so no GDI object outlives a call. After
// loading, only the background colour of a list can change.
struct ImageList {
    int width = 0;
    int height = 0;
    // Whole pictures only: a strip 50 pixels wide cut at 16 gives 3, and its last 2 columns are
    // not used.
    int count = 0;
    bool masked = false;
    // CLR_NONE means no fill, so a masked list shows what lies behind it. With another value
    // ImageList_Draw paints the transparent pixels in that colour, unless ILD_TRANSPARENT is
    // given.
    COLORREF background = CLR_NONE;
    int stride = 0;                    // pixels per row of the whole strip
    std::vector<COLORREF> pixels;      // 0x00BBGGRR, top row first
    std::vector<unsigned char> clear;  // 1 = transparent
};

std::map<uint32_t, std::unique_ptr<ImageList>> g_lists;
// ResetImageLists leaves this counter alone, so a handle kept from before a reset finds nothing
// instead of a newer list.
uint32_t g_nextList = 1;  // handles are never reused

// The pointer is borrowed from the table and dies with ImageList_Destroy or a reset; an unknown
// handle gives null.
ImageList* Find(HIMAGELIST h) {
    auto it = g_lists.find(IdFromHandle(h));
    return it == g_lists.end() ? nullptr : it->second.get();
}

// The pixels of a bitmap as 0x00BBGGRR, top row first.
bool ReadPixels(HBITMAP bitmap, int* width, int* height, std::vector<COLORREF>* out) {
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = bm.bmHeight;  // bottom-up: turned over below
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> bits(static_cast<std::size_t>(bm.bmWidth) * static_cast<std::size_t>(bm.bmHeight));
    HDC hdc = CreateCompatibleDC(nullptr);
    if (!hdc) return false;
    int lines = GetDIBits(hdc, bitmap, 0, static_cast<UINT>(bm.bmHeight), bits.data(), &info, DIB_RGB_COLORS);
    DeleteDC(hdc);
    // A partial read counts as failure; the outputs have not been touched by then.
    if (lines != bm.bmHeight) return false;
    out->resize(bits.size());
    std::size_t w = static_cast<std::size_t>(bm.bmWidth), h = static_cast<std::size_t>(bm.bmHeight);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            // Row 0 of the result is the last row of the buffer: with h = 4, y = 0 reads row 3.
            // The value 0x00FF8000 has red 255, green 128 and blue 0, and becomes 0x000080FF as a
            // COLORREF.
            DWORD v = bits[(h - 1 - y) * w + x];  // 0x00RRGGBB in memory order B, G, R
            (*out)[y * w + x] = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        }
    }
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    return true;
}

// A 32-bit bitmap of the given colours (w x h, top row first).
HBITMAP MakeBitmap(int w, int h, const std::vector<COLORREF>& colours) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // The negative height makes the bitmap top-down, so the colours go in row by row without the
    // turn ReadPixels needs.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        return nullptr;
    }
    DWORD* out = static_cast<DWORD*>(bits);
    // Rows of 32-bit pixels carry no padding, so one running index covers the picture. The caller
    // must pass no more than w * h colours, or the loop writes past the bitmap.
    for (std::size_t i = 0; i < colours.size(); ++i)
        out[i] = (static_cast<DWORD>(GetRValue(colours[i])) << 16) | (static_cast<DWORD>(GetGValue(colours[i])) << 8) |
                 GetBValue(colours[i]);
    return bitmap;
}

// Blits a bitmap onto the target with a raster operation.
void Blit(HDC target, int x, int y, int w, int h, HBITMAP bitmap, DWORD rop) {
    HDC source = CreateCompatibleDC(target);
    if (!source) return;
    HGDIOBJ old = SelectObject(source, bitmap);
    BitBlt(target, x, y, w, h, source, 0, 0, rop);
    // The bitmap must be out of the context before ImageList_Draw deletes it, which it does right
    // after this returns.
    SelectObject(source, old);
    DeleteDC(source);
}

}  // namespace

void ResetImageLists() { g_lists.clear(); }

HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE instance, LPCSTR name, int width, int /*grow*/, COLORREF maskColor,
                                       UINT type, UINT flags) {
    EnsurePlatformInitialised();
    if (type != IMAGE_BITMAP || (flags & LR_LOADFROMFILE) || !name || width <= 0) return nullptr;
    HBITMAP bitmap = LoadBitmapA(instance, name);
    if (!bitmap) return nullptr;
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;
    bool ok = ReadPixels(bitmap, &w, &h, &pixels);
    // Freed before the checks, so the failing return below needs no cleanup of its own.
    DeleteObject(bitmap);
    if (!ok || w < width) return nullptr;
    auto list = std::make_unique<ImageList>();
    list->width = width;
    list->height = h;
    list->count = w / width;
    list->stride = w;
    list->pixels = std::move(pixels);
    list->clear.assign(list->pixels.size(), 0);
    if (maskColor != CLR_NONE) {
        // CLR_DEFAULT takes the top left pixel of the strip as the key. Otherwise the top byte is
        // cleared, because stored pixels have it zero and would not compare equal.
        COLORREF key = maskColor == CLR_DEFAULT ? list->pixels.front() : (maskColor & 0x00FFFFFFu);
        list->masked = true;
        for (std::size_t i = 0; i < list->pixels.size(); ++i)
            if (list->pixels[i] == key) list->clear[i] = 1;
    }
    uint32_t id = g_nextList++;
    g_lists.emplace(id, std::move(list));
    return HandleFromId<HIMAGELIST>(id);
}

HIMAGELIST WINAPI ImageList_LoadBitmap(HINSTANCE instance, LPCSTR name, int width, int grow, COLORREF maskColor) {
    return ImageList_LoadImageA(instance, name, width, grow, maskColor, IMAGE_BITMAP, 0);
}

int WINAPI ImageList_GetImageCount(HIMAGELIST h) {
    ImageList* list = Find(h);
    return list ? list->count : 0;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST h, int* width, int* height) {
    ImageList* list = Find(h);
    // On failure the outputs stay as they were; a caller that needs a defined size sets them
    // first.
    if (!list || !width || !height) return FALSE;
    *width = list->width;
    *height = list->height;
    return TRUE;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST h) {
    ImageList* list = Find(h);
    return list ? list->background : CLR_NONE;
}

COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST h, COLORREF color) {
    ImageList* list = Find(h);
    if (!list) return CLR_NONE;
    COLORREF old = list->background;
    list->background = color;
    return old;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST h, int index, HDC hdc, int x, int y, UINT style) {
    ImageList* list = Find(h);
    if (!list || !hdc || index < 0 || index >= list->count) return FALSE;
    int w = list->width, hgt = list->height;
    std::vector<COLORREF> picture(static_cast<std::size_t>(w) * static_cast<std::size_t>(hgt));
    std::vector<COLORREF> mask(picture.size());
    for (int row = 0; row < hgt; ++row) {
        for (int col = 0; col < w; ++col) {
            // A strip row holds the pictures side by side: with stride 48, w 16, index 2, row 1
            // and col 3 this is 48 + 35 = 83, and the pixel lands at 16 + 3 = 19 in the picture.
            std::size_t from = static_cast<std::size_t>(row) * static_cast<std::size_t>(list->stride) +
                               static_cast<std::size_t>(index * w + col);
            std::size_t to = static_cast<std::size_t>(row) * static_cast<std::size_t>(w) +
                             static_cast<std::size_t>(col);
            bool clear = list->clear[from] != 0;
            mask[to] = clear ? RGB(255, 255, 255) : RGB(0, 0, 0);
            // The black under transparent pixels matters: SRCPAINT ORs the picture in, and OR with
            // 0 leaves the background as it is.
            picture[to] = clear ? RGB(0, 0, 0) : list->pixels[from];
        }
    }
    if (style & ILD_MASK) {
        HBITMAP m = MakeBitmap(w, hgt, mask);
        if (!m) return FALSE;
        Blit(hdc, x, y, w, hgt, m, SRCCOPY);
        DeleteObject(m);
        return TRUE;
    }
    // A list with a background colour, drawn without ILD_TRANSPARENT, fills
    // its transparent pixels with that colour.
    bool transparent = list->masked && ((style & ILD_TRANSPARENT) || list->background == CLR_NONE);
    if (!transparent) {
        if (list->masked) {
            COLORREF fill = list->background & 0x00FFFFFFu;
            for (std::size_t i = 0; i < picture.size(); ++i)
                if (mask[i] == RGB(255, 255, 255)) picture[i] = fill;
        }
        HBITMAP p = MakeBitmap(w, hgt, picture);
        if (!p) return FALSE;
        Blit(hdc, x, y, w, hgt, p, SRCCOPY);
        DeleteObject(p);
        return TRUE;
    }
    HBITMAP m = MakeBitmap(w, hgt, mask);
    HBITMAP p = MakeBitmap(w, hgt, picture);
    if (m && p) {
        // The order counts. SRCAND blackens the opaque pixels and keeps the rest, then SRCPAINT
        // adds the colours onto that black; the other way round the mask would wipe the picture
        // just drawn.
        Blit(hdc, x, y, w, hgt, m, SRCAND);
        Blit(hdc, x, y, w, hgt, p, SRCPAINT);
    }
    if (m) DeleteObject(m);
    if (p) DeleteObject(p);
    return m && p ? TRUE : FALSE;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST h) { return g_lists.erase(IdFromHandle(h)) ? TRUE : FALSE; }

ImageListInfo InspectImageList(HIMAGELIST h) {
    ImageListInfo out;
    if (ImageList* list = Find(h)) out = ImageListInfo{list->count, list->width, list->height, list->masked};
    return out;
}

std::vector<COLORREF> ImageListPicturePixels(HIMAGELIST h, int index) {
    std::vector<COLORREF> out;
    ImageList* list = Find(h);
    if (!list || index < 0 || index >= list->count) return out;
    for (int row = 0; row < list->height; ++row)
        for (int col = 0; col < list->width; ++col) {
            std::size_t from = static_cast<std::size_t>(row) * static_cast<std::size_t>(list->stride) +
                               static_cast<std::size_t>(index * list->width + col);
            // CLR_NONE cannot be mistaken for a colour here, since stored pixels have a zero top
            // byte.
            out.push_back(list->clear[from] ? CLR_NONE : list->pixels[from]);
        }
    return out;
}

int LiveImageLists() { return static_cast<int>(g_lists.size()); }
