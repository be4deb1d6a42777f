/*
 * Builds GDI fonts from a few values, describes them, and measures text and dialog controls.
 * CreateAppFont and MakeLogFont share one routine that fills the record; the first hands the
 * caller a font to delete, the second keeps only the record. FitFontHeight creates trial fonts
 * through CreateAppFont and deletes them itself. The functions that fetch a window's device
 * context release it before they return. DescribeFontStyle answers in a static buffer, so its text
 * has to be copied before the next call.
 */
#include "controls/fonts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/controls_internal.h"
#include "platform/user/dialog.h"

namespace {

char g_fontStyle[32];

const char* const kWeightNames[9] = {"Thin",     "Extralight", "Light",     "",     "Medium",
                                     "Semibold", "Bold",       "Extrabold", "Black"};

void FillLogFont(LOGFONTA* lf, int32_t height, uint8_t pitchAndFamily, int32_t weight, int symbol) {
    std::memset(lf, 0, sizeof(*lf));
    lf->lfHeight = height;
    lf->lfPitchAndFamily = pitchAndFamily;
    lf->lfWeight = weight;
    if (symbol) {
        lf->lfCharSet = SYMBOL_CHARSET;
        std::snprintf(lf->lfFaceName, sizeof(lf->lfFaceName), "%s", "Symbol");
    }
}

}  // namespace

HFONT CreateAppFont(int32_t height, uint8_t pitchAndFamily, int32_t weight, int symbol) {
    LOGFONTA lf;
    FillLogFont(&lf, height, pitchAndFamily, weight, symbol);
    return CreateFontIndirectA(&lf);
}

LOGFONTA* MakeLogFont(LOGFONTA* out, HWND window, const char* face, int32_t height, uint8_t pitchAndFamily,
                      int32_t weight, int symbol) {
    (void)window;
    if (!out) return out;
    FillLogFont(out, height, pitchAndFamily, weight, symbol);
    if (face) std::snprintf(out->lfFaceName, sizeof(out->lfFaceName), "%s", face);
    HFONT font = CreateFontIndirectA(out);
    if (font) DeleteObject(font);
    return out;
}

int GetControlRectInDialog(HWND dialog, int controlId, RECT* out) {
    if (!out) return 0;
    *out = RECT{0, 0, 0, 0};
    HWND control = GetDlgItem(dialog, controlId);
    RECT window, client, r;
    if (!control || !GetWindowRect(dialog, &window) || !GetClientRect(dialog, &client) || !GetWindowRect(control, &r))
        return 0;
    // The side borders are taken as equal, and the bottom border as wide as a side. A 206 x 232
    // window with a 200 x 200 client area gives side 3 and top 32 - 3 = 29.
    int side = ((window.right - window.left) - (client.right - client.left)) / 2;
    int top = ((window.bottom - window.top) - (client.bottom - client.top)) - side;
    int dx = window.left + side;
    int dy = window.top + top;
    *out = RECT{r.left - dx, r.top - dy, r.right - dx, r.bottom - dy};
    return 1;
}

int32_t GetLineHeight(HWND window) {
    HDC dc = GetDC(window);
    if (!dc) return 0;
    TEXTMETRICA tm{};
    BOOL ok = GetTextMetricsA(dc, &tm);
    ReleaseDC(window, dc);
    return ok ? tm.tmHeight + tm.tmExternalLeading : 0;
}

const char* DescribeFontStyle(const LOGFONTA* font) {
    g_fontStyle[0] = 0;
    if (!font) return g_fontStyle;
    int32_t weight = font->lfWeight;
    const char* name = "";
    if (weight != FW_DONTCARE) {
        // The nearest of 100 .. 900; a weight half-way goes to the lower one.
        int index;
        if (weight <= 100)
            index = 0;
        else if (weight >= 900)
            index = 8;
        else
            index = (weight - 100) / 100 + ((weight - 100) % 100 > 50 ? 1 : 0);
        // 450 gives 350 / 100 = 3 with remainder 50, so it stays at 400 and its empty name; 460
        // leaves 60 and moves up to "Medium".
        name = kWeightNames[index];
    }
    std::snprintf(g_fontStyle, sizeof(g_fontStyle), "%s%s", name, font->lfItalic ? " Italic" : "");
    return g_fontStyle;
}

int32_t ConvertHeightToPoints(HWND window, int32_t height) {
    HDC dc = GetDC(window);
    if (!dc) return 0;
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
    if (dpi <= 0) return 0;
    // Widened to 64 bits so that neither the most negative height nor the product below overflows.
    // A height of -13 at 96 pixels per inch gives (1872 + 96) / 192 = 10 points.
    int64_t magnitude = std::llabs(static_cast<int64_t>(height));
    // Half away from zero on a non-negative quotient.
    return static_cast<int32_t>((2 * magnitude * 72 + dpi) / (2 * int64_t{dpi}));
}

int32_t FitFontHeight(HDC hdc, int32_t width, uint32_t numberOfChars, uint8_t pitchAndFamily, int16_t weight) {
    int32_t height = 20;
    for (int round = 0; round < 3; ++round) {
        HFONT font = CreateAppFont(height, pitchAndFamily, weight, 0);
        if (!font) break;
        HGDIOBJ old = SelectObject(hdc, font);
        TEXTMETRICA tm{};
        BOOL measured = GetTextMetricsA(hdc, &tm);
        // The trial font has to leave the context before it can be deleted.
        if (old) SelectObject(hdc, old);
        DeleteObject(font);
        // Nothing to divide by: keep the height reached so far.
        if (!measured || tm.tmAveCharWidth == 0 || numberOfChars == 0) break;
        // Scales the height by wanted width over measured width: at height 20 with an average of
        // 8, ten characters take 80 pixels, so a width of 100 gives 25. The height from the last
        // round is returned without being measured again.
        int32_t next = RoundToInt32(static_cast<double>(height) * width /
                                    (static_cast<double>(numberOfChars) * tm.tmAveCharWidth));
        if (next == height) break;
        height = next;
    }
    return height;
}
