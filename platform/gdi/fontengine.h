// The built-in font engine: machine-independent metrics by face and size
// (each known face with its own cell height and average width, close to the
// real face at 96 dpi; a width per character; bold wider) and glyphs drawn
// from a small bitmap font, scaled to the face and size asked for.
#pragma once

#include <string>

#include "platform/gdi/gdiobjects.h"

namespace gdi {

struct FontMetrics {
    std::string face;  // the face used
    int em = 11;       // character height (the LOGFONT's negative height)
    int height = 13;   // cell height (tmHeight)
    int ascent = 11;
    int descent = 2;
    int internalLeading = 2;
    int externalLeading = 0;
    int aveWidth = 6;
    int maxWidth = 6;
    int weight = FW_NORMAL;
    int boldExtra = 0;  // pixels added to each advance by a bold weight
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool fixed = false;
    bool trueType = true;
    BYTE charSet = ANSI_CHARSET;
    BYTE pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    double widthScale = 1.0;
};

// Metrics of a font on a device of logPixelsY (for a height of 0).
FontMetrics MetricsFor(const LOGFONTA& lf, int logPixelsY);
// Metrics of the font selected in a DC.
FontMetrics MetricsOf(const Dc& dc);
// Advance width of one character, and of a run of characters.
int CharAdvance(const FontMetrics& m, unsigned char c);
int TextWidth(const FontMetrics& m, const char* text, int count);
// Draws a run of characters with the cell's top-left at device (x, y); dx
// gives the advances when not null. Underline and strike-out are included.
void DrawGlyphs(Target& t, const FontMetrics& m, int x, int y, const char* text, int count, COLORREF color,
                const INT* dx);

}  // namespace gdi
