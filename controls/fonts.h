// Fonts for the controls and the setup dialogs: creating a font from a few
// values, describing its weight and slant in words, converting its height to
// points, fitting a height to a width, and measuring lines and control
// rectangles in dialogs.
#pragma once

#include <cstdint>

#include "platform/win.h"

// A font from a zeroed LOGFONT with this height, pitch and family and weight;
// with the symbol flag the character set is SYMBOL_CHARSET and the face
// "Symbol". The caller deletes the font.
HFONT CreateAppFont(int32_t height, uint8_t pitchAndFamily, int32_t weight, int symbol);
// Fills out as CreateAppFont would build it; a given face (cut to 31
// characters) replaces "Symbol" and any default. The font is created once and
// deleted at once: the record is the result. The window is not used.
LOGFONTA* MakeLogFont(LOGFONTA* out, HWND window, const char* face, int32_t height, uint8_t pitchAndFamily,
                      int32_t weight, int symbol);
// The control's rectangle in the dialog's client coordinates (side border =
// half the difference of window and client widths, top part = difference of
// heights - side border). 1, or 0 (and an empty rectangle) when the dialog has
// no such control.
int GetControlRectInDialog(HWND dialog, int controlId, RECT* out);
// Font height plus external leading of the window's device context.
int32_t GetLineHeight(HWND window);
// The weight's name ("Thin" ... "Black", empty for 400 and 0; other weights
// take the nearest of the nine, ties to the lower), then " Italic" for an
// italic font. One shared buffer that the next call overwrites.
const char* DescribeFontStyle(const LOGFONTA* font);
// |height| x 72 / the vertical pixels per inch of the window's device
// context, rounded half away from zero.
int32_t ConvertHeightToPoints(HWND window, int32_t height);
// A font height at which numberOfChars average characters fill width pixels:
// from 20, up to three rounds of measuring, stopping when the height stays.
int32_t FitFontHeight(HDC hdc, int32_t width, uint32_t numberOfChars, uint8_t pitchAndFamily, int16_t weight);
