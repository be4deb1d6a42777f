// Fonts and text of the drawing part.
#include "platform/gdi/text.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/fontengine.h"
#include "platform/gdi/raster.h"
#include "platform/kernel/textcopy.h"

using namespace gdi;

// Creates fonts, measures text and draws it on a DC. The calls that take a DC look it up and work
// out the metrics of its font afresh, so a newly selected font counts at once. TextOutA and
// ExtTextOutA share OutputText, which places one run by the DC's alignment; DrawTextA has Layout
// split the text into lines and places each in a rectangle. Both paths log a record built by
// TextRecord, whether or not there is a surface, and paint through PaintRun when ResolveTarget
// finds one.
HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) {
    if (!font) return nullptr;
    // Heights from -16384 to 16384 and widths from 0 to 16384 pass, limits included; a refused
    // font is neither counted nor inserted.
    if (font->lfHeight < -16384 || font->lfHeight > 16384 || font->lfWidth < 0 || font->lfWidth > 16384) return nullptr;
    auto f = std::make_shared<Font>();
    f->lf = *font;
    // The face may come from outside without its NUL: keep it bounded.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    ++Count().fontsCreated;
    return static_cast<HFONT>(Insert(f));
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
    // Starting from zeros gives the face its terminating NUL, and an empty name when face is null.
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // The narrowing to BYTE keeps the low 8 bits of these DWORD arguments, so 0x101 is stored as
    // 1.
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face) {
        // One byte is left free for the NUL, so a longer face name is cut at LF_FACESIZE - 1
        // characters.
        size_t n = strnlen(face, LF_FACESIZE - 1);
        std::memcpy(lf.lfFaceName, face, n);
    }
    return CreateFontIndirectA(&lf);
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA out) {
    Dc* dc = FindDc(hdc);
    if (!dc || !out) return FALSE;
    FontMetrics m = MetricsOf(*dc);
    // The metrics are gathered in a local and copied out at the end, so a failed call leaves the
    // caller's structure untouched.
    TEXTMETRICA tm{};
    tm.tmHeight = m.height;
    tm.tmAscent = m.ascent;
    tm.tmDescent = m.descent;
    tm.tmInternalLeading = m.internalLeading;
    tm.tmExternalLeading = m.externalLeading;
    tm.tmAveCharWidth = m.aveWidth;
    tm.tmMaxCharWidth = m.maxWidth;
    tm.tmWeight = m.weight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = dc->caps.logPixelsX;
    tm.tmDigitizedAspectY = dc->caps.logPixelsY;
    tm.tmFirstChar = 32;
    tm.tmLastChar = 255;
    tm.tmDefaultChar = 31;
    tm.tmBreakChar = 32;
    tm.tmItalic = m.italic ? 255 : 0;
    tm.tmUnderlined = m.underline ? 255 : 0;
    tm.tmStruckOut = m.strikeOut ? 255 : 0;
    // The low bit set means a variable pitch.
    BYTE pf = static_cast<BYTE>(m.pitchAndFamily & 0xF0);
    if (!m.fixed) pf |= TMPF_FIXED_PITCH;
    if (m.trueType) pf |= TMPF_TRUETYPE | TMPF_VECTOR;
    tm.tmPitchAndFamily = pf;
    tm.tmCharSet = m.charSet;
    *out = tm;
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE out) {
    Dc* dc = FindDc(hdc);
    // Null text is accepted with a count of 0; the extent then still has the font's full height.
    if (!dc || !out || count < 0 || (!text && count > 0)) return FALSE;
    FontMetrics m = MetricsOf(*dc);
    out->cx = TextWidth(m, text, count);
    out->cy = m.height;
    return TRUE;
}

BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR text, int count, LPSIZE out) {
    return GetTextExtentPoint32A(hdc, text, count, out);
}

// Gives the running width after each character, how many characters fit, and the size of the whole
// string. With advances of 5, 5, 5 and maxExtent 12, dx is 5, 10, 15, fit is 2 and the width is
// still 15.
BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE out) {
    Dc* dc = FindDc(hdc);
    if (!dc || !out || count < 0 || (!text && count > 0)) return FALSE;
    FontMetrics m = MetricsOf(*dc);
    int x = 0, n = 0;
    bool stopped = false;
    for (int i = 0; i < count; ++i) {
        x += CharAdvance(m, static_cast<unsigned char>(text[i]));
        if (dx) dx[i] = x;
        // A negative maxExtent means no limit. Once a character misses, stopped keeps later ones
        // from being counted, so fit is always the length of a leading part.
        if (!stopped && (maxExtent < 0 || x <= maxExtent))
            ++n;
        else
            stopped = true;
    }
    if (fit) *fit = n;
    out->cx = x;
    out->cy = m.height;
    return TRUE;
}

BOOL WINAPI GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT widths) {
    Dc* dc = FindDc(hdc);
    // Codes end at 255, which keeps the cast to unsigned char lossless. The caller's array needs
    // last - first + 1 entries, as both ends are included.
    if (!dc || !widths || first > last || last > 255) return FALSE;
    FontMetrics m = MetricsOf(*dc);
    for (UINT c = first; c <= last; ++c) widths[c - first] = CharAdvance(m, static_cast<unsigned char>(c));
    return TRUE;
}

int WINAPI GetTextFaceA(HDC hdc, int size, LPSTR out) {
    Dc* dc = FindDc(hdc);
    if (!dc) return 0;
    FontMetrics m = MetricsOf(*dc);
    // Without a buffer the result is the room needed, with the NUL counted.
    if (!out) return static_cast<int>(m.face.size()) + 1;
    if (size <= 0) return 0;
    return static_cast<int>(CopyTextOut(out, size, m.face));
}

namespace {

// Describes one run for the draw log; cell is in device coordinates. Colours are stored already
// resolved, so a reader of the record does not need the DC's state.
DrawRecord TextRecord(Dc& dc, const FontMetrics& m, const std::string& s, const RECT& cell) {
    DrawRecord rec;
    rec.kind = DrawKind::Text;
    rec.text = s;
    rec.rect = cell;
    rec.face = m.face;
    Font* f = FindFont(dc.st.font);
    // This is the height asked for, which may be 0 or negative, while cellHeight is the measured
    // one; replay falls back on the latter when this is 0.
    rec.fontHeight = f ? f->lf.lfHeight : 0;
    rec.cellHeight = m.height;
    rec.weight = m.weight;
    rec.italic = m.italic;
    rec.underline = m.underline;
    rec.charSet = m.charSet;
    rec.textColor = ResolveColor(dc, dc.st.textColor);
    rec.bkColor = ResolveColor(dc, dc.st.bkColor);
    rec.bkMode = dc.st.bkMode;
    return rec;
}

// Draws one run with its cell top-left at device (x, y): the background when
// opaque, then the glyphs.
void PaintRun(Dc& dc, Target* t, const FontMetrics& m, int x, int y, const char* s, int n, const INT* dx,
              const RECT* extraClip) {
    if (!t || !t->bm) return;
    // Clipping is narrowed on a copy, so the caller's target keeps its own clip for the next run.
    Target tt = *t;
    if (extraClip) {
        // extraClip is in device coordinates and the target's clip in surface coordinates, hence
        // the shift by the origin: left 10 with ox 5 becomes 15. The two are then intersected, and
        // an empty result draws nothing.
        RECT c{extraClip->left + tt.ox, extraClip->top + tt.oy, extraClip->right + tt.ox, extraClip->bottom + tt.oy};
        tt.clip.left = std::max(tt.clip.left, c.left);
        tt.clip.top = std::max(tt.clip.top, c.top);
        tt.clip.right = std::min(tt.clip.right, c.right);
        tt.clip.bottom = std::min(tt.clip.bottom, c.bottom);
        if (tt.clip.left >= tt.clip.right || tt.clip.top >= tt.clip.bottom) return;
    }
    // Given spacings replace the font's own advances, so the background spans the run as spaced:
    // 10, 10 and 12 make 32.
    int w = 0;
    if (dx)
        for (int i = 0; i < n; ++i) w += dx[i];
    else
        w = TextWidth(m, s, n);
    // The background goes first, or it would paint over the glyphs.
    if (dc.st.bkMode == OPAQUE) FillDeviceRect(tt, RECT{x, y, x + w, y + m.height}, ResolveColor(dc, dc.st.bkColor));
    DrawGlyphs(tt, m, x, y, s, n, ResolveColor(dc, dc.st.textColor), dx);
}

// Text output with the DC's alignment: returns the cell drawn.
BOOL OutputText(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, int count, const INT* dx) {
    Dc* dc = FindDc(hdc);
    if (!dc || count < 0 || (!text && count > 0)) return FALSE;
    FontMetrics m = MetricsOf(*dc);
    UINT align = dc->st.textAlign;
    // With TA_UPDATECP the x and y arguments are ignored and the run starts at the DC's current
    // position.
    POINT p = (align & TA_UPDATECP) ? dc->st.current : POINT{x, y};
    POINT dev = ToDevice(*dc, p.x, p.y);
    int w = 0;
    if (dx)
        for (int i = 0; i < count; ++i) w += dx[i];
    else
        w = TextWidth(m, text, count);
    int left = dev.x;
    // TA_CENTER holds both horizontal bits, so it serves as the mask too. For a width of 51 at x =
    // 100, centring starts at 75 and right alignment at 49.
    switch (align & TA_CENTER) {
        case TA_CENTER: left = dev.x - w / 2; break;
        case TA_RIGHT: left = dev.x - w; break;
        default: break;
    }
    int top = dev.y;
    // TA_BASELINE includes the TA_BOTTOM bit, so it must be tested first and against the full
    // mask; otherwise baseline text would be placed as bottom text.
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = dev.y - m.ascent;
    else if (align & TA_BOTTOM)
        top = dev.y - m.height;

    Target t;
    bool drawn = ResolveTarget(*dc, t);
    RECT devRect{};
    if (rect) devRect = ToDevice(*dc, *rect);
    // The opaque rectangle is logged as a Fill of its own ahead of the text, so a replay paints
    // the two in the same order as here.
    if (rect && (options & ETO_OPAQUE)) {
        DrawRecord fill;
        fill.kind = DrawKind::Fill;
        fill.rect = devRect;
        fill.color = ResolveColor(*dc, dc->st.bkColor);
        Record(*dc, fill);
        if (drawn) FillDeviceRect(t, devRect, fill.color);
    }
    DrawRecord rec = TextRecord(*dc, m, std::string(text ? text : "", static_cast<size_t>(count)),
                                RECT{left, top, left + w, top + m.height});
    rec.format = options;
    Record(*dc, rec);
    if (drawn) PaintRun(*dc, &t, m, left, top, text, count, dx, (rect && (options & ETO_CLIPPED)) ? &devRect : nullptr);
    // The current position moves to the far end of the run: right for left-aligned text, left for
    // right-aligned text, and not at all for centred text.
    if (align & TA_UPDATECP) {
        if ((align & TA_CENTER) == TA_LEFT)
            dc->st.current.x += w;
        else if ((align & TA_CENTER) == TA_RIGHT)
            dc->st.current.x -= w;
    }
    return TRUE;
}

}  // namespace

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
    return OutputText(hdc, x, y, 0, nullptr, text, count, nullptr);
}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
    // A larger count would turn negative in the cast to int.
    if (count > 0x7FFFFFFF) return FALSE;
    return OutputText(hdc, x, y, options, rect, text, static_cast<int>(count), dx);
}

// ---------------------------------------------------------------------------
// DrawTextA.

namespace {

// One laid-out line with its prefixes removed. The underline index counts in this stripped text,
// so code that cuts the text must shift the index or drop it.
struct Line {
    std::string text;
    int underline = -1;  // index of the character a prefix underlines
};

// Removes the prefix characters: "&x" underlines x, "&&" is one '&'.
Line StripPrefix(const std::string& s, UINT format) {
    Line out;
    if (format & DT_NOPREFIX) {
        out.text = s;
        return out;
    }
    // "Save && E&xit" becomes "Save & Exit" with underline 8, the place of the x. A single '&' at
    // the very end is dropped.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                out.text += '&';
                ++i;
            } else if (i + 1 < s.size()) {
                // The first prefix wins. The marked character is appended in the next round, so
                // the present length is its index. DT_HIDEPREFIX removes the prefix but marks
                // nothing.
                if (out.underline < 0 && !(format & DT_HIDEPREFIX)) out.underline = static_cast<int>(out.text.size());
            }
            continue;
        }
        out.text += s[i];
    }
    return out;
}

// Distance between tab stops in pixels: the second byte of format, or 8, times the average
// character width. 4 characters of width 6 give 24. The result is at least 1 because callers
// divide by it.
int TabStop(const FontMetrics& m, UINT format) {
    int n = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
    if (n <= 0) n = 8;
    return std::max(1, n * m.aveWidth);
}

// Width of a line; tabs advance to the next stop when expanded.
int LineWidth(const FontMetrics& m, const std::string& s, UINT format) {
    if (!(format & DT_EXPANDTABS)) return TextWidth(m, s.data(), static_cast<int>(s.size()));
    int stop = TabStop(m, format);
    int x = 0;
    for (char c : s) {
        // A tab moves to the next stop even when x already lies on one: with stops every 48, both
        // 50 and 48 go to 96.
        if (c == '\t')
            x = (x / stop + 1) * stop;
        else
            x += CharAdvance(m, static_cast<unsigned char>(c));
    }
    return x;
}

// Breaks one paragraph into lines that fit the width at blanks; a word wider
// than the width stands alone on its line.
void WrapParagraph(const FontMetrics& m, const Line& para, int width, UINT format, std::vector<Line>& out) {
    const std::string& s = para.text;
    // An empty paragraph still yields a line, so blank lines keep their height.
    if (s.empty()) {
        out.push_back(para);
        return;
    }
    size_t start = 0;
    while (start < s.size()) {
        size_t end = start;  // end of the longest fitting piece
        size_t pos = start;
        bool any = false;
        while (pos <= s.size()) {
            size_t next = s.find(' ', pos);
            if (next == std::string::npos) next = s.size();
            std::string piece = s.substr(start, next - start);
            // The first word is taken unmeasured, so each round makes progress even if it is too
            // wide. At 10 pixels a character and width 50, "aa bb cc" takes "aa bb" (50 fits
            // exactly), breaks at 80 and leaves "cc" for the next line.
            if (any && end > start && LineWidth(m, piece, format) > width) break;
            end = next;
            any = true;
            if (next >= s.size()) break;
            pos = next + 1;
        }
        Line l;
        l.text = s.substr(start, end - start);
        // The index is made relative to the piece that contains it: 8 in a paragraph is 2 in a
        // line starting at 6. Other lines keep -1.
        if (para.underline >= static_cast<int>(start) && para.underline < static_cast<int>(end))
            l.underline = para.underline - static_cast<int>(start);
        while (!l.text.empty() && l.text.back() == ' ') l.text.pop_back();
        out.push_back(l);
        // The blanks at a break belong to neither line: they are trimmed from the end above and
        // skipped here.
        start = end;
        while (start < s.size() && s[start] == ' ') ++start;
    }
}

std::vector<Line> Layout(const FontMetrics& m, const char* text, int count, int width, UINT format) {
    std::string all(text, static_cast<size_t>(count));
    std::vector<Line> lines;
    // A single line ignores word breaking and keeps CR and LF as characters of the text.
    if (format & DT_SINGLELINE) {
        lines.push_back(StripPrefix(all, format));
        return lines;
    }
    size_t i = 0;
    while (true) {
        size_t nl = all.find_first_of("\r\n", i);
        std::string para = all.substr(i, nl == std::string::npos ? std::string::npos : nl - i);
        Line l = StripPrefix(para, format);
        if (format & DT_WORDBREAK)
            WrapParagraph(m, l, width, format, lines);
        else
            lines.push_back(l);
        if (nl == std::string::npos) break;
        i = nl + 1;
        // CR LF counts as one break, while CR or LF alone counts as one each.
        if (all[nl] == '\r' && i < all.size() && all[i] == '\n') ++i;
        // A break at the very end opens no further line: "a\r\nb\n" gives two lines, while
        // "a\n\nb" gives three with an empty one between. Empty text gives one empty line.
        if (i >= all.size()) break;
    }
    return lines;
}

// Shortens a line with "..." until it fits the width.
void Ellipsize(const FontMetrics& m, Line& l, int width, UINT format) {
    // Text that fits stays as it is. If not even the dots fit, the line ends up as "..." alone.
    if (LineWidth(m, l.text, format) <= width) return;
    std::string s = l.text;
    while (!s.empty() && LineWidth(m, s + "...", format) > width) s.pop_back();
    l.text = s + "...";
    // An index at or past the kept part would now point at a dot, so the underline is dropped.
    if (l.underline >= static_cast<int>(s.size())) l.underline = -1;
}

}  // namespace

// Returns the lines DrawTextA would form for this width, before any shortening with dots; an
// unknown DC or null text gives an empty list.
std::vector<std::string> LayoutTextLines(HDC hdc, const char* text, int count, int width, UINT format) {
    std::vector<std::string> out;
    Dc* dc = FindDc(hdc);
    if (!dc || !text) return out;
    if (count < 0) count = static_cast<int>(std::strlen(text));
    FontMetrics m = MetricsOf(*dc);
    for (const Line& l : Layout(m, text, count, width, format)) out.push_back(l.text);
    return out;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
    Dc* dc = FindDc(hdc);
    if (!dc || !rect || !text) return 0;
    // A negative count means NUL-terminated text.
    if (count < 0) count = static_cast<int>(std::strlen(text));
    FontMetrics m = MetricsOf(*dc);
    int lineHeight = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
    int width = rect->right - rect->left;
    std::vector<Line> lines = Layout(m, text, count, width, format);
    // Lines are shortened before they are measured, so the widest line and the calculated
    // rectangle refer to the shortened text.
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
        for (Line& l : lines) Ellipsize(m, l, width, format);
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, LineWidth(m, l.text, format));
    int total = lineHeight * static_cast<int>(lines.size());

    // Measuring changes just the right and bottom edges and neither draws nor logs. Three lines of
    // 16 from top 5 set bottom to 53 and return 48.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }

    int y = rect->top;
    // Vertical placement applies to single-line text alone. In a rectangle 40 high, a line of 16
    // starts 12 below the top when centred and 24 below when at the bottom.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    RECT clipDev = ToDevice(*dc, *rect);
    Target t;
    bool drawn = ResolveTarget(*dc, t);
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : &clipDev;
    for (const Line& l : lines) {
        int lw = LineWidth(m, l.text, format);
        int x = rect->left;
        // A line wider than the rectangle sticks out on both sides when centred: 120 in 100 starts
        // 10 to the left, and the clip trims it unless DT_NOCLIP is set.
        if (format & DT_CENTER)
            x = rect->left + (width - lw) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - lw;
        POINT dev = ToDevice(*dc, x, y);
        DrawRecord rec = TextRecord(*dc, m, l.text, RECT{dev.x, dev.y, dev.x + lw, dev.y + m.height});
        rec.format = format;
        Record(*dc, rec);
        if (drawn) {
            // The line is painted as tab-free runs, with px following the same stops as LineWidth.
            // With stops every 48 and characters of 6, "ab\tc" puts "ab" at 0 and "c" at 48.
            if (format & DT_EXPANDTABS) {
                int stop = TabStop(m, format);
                int px = 0;
                size_t i = 0;
                while (i < l.text.size()) {
                    size_t tab = l.text.find('\t', i);
                    size_t end = tab == std::string::npos ? l.text.size() : tab;
                    PaintRun(*dc, &t, m, dev.x + px, dev.y, l.text.data() + i, static_cast<int>(end - i), nullptr,
                             clip);
                    px += TextWidth(m, l.text.data() + i, static_cast<int>(end - i));
                    if (tab == std::string::npos) break;
                    px = (px / stop + 1) * stop;
                    i = tab + 1;
                }
            } else {
                PaintRun(*dc, &t, m, dev.x, dev.y, l.text.data(), static_cast<int>(l.text.size()), nullptr, clip);
            }
            // Trimming blanks off a wrapped line can leave the index past its end, so it is
            // checked before the character is read.
            if (l.underline >= 0 && l.underline < static_cast<int>(l.text.size())) {
                int ux = dev.x + TextWidth(m, l.text.data(), l.underline);
                int uw = CharAdvance(m, static_cast<unsigned char>(l.text[static_cast<size_t>(l.underline)]));
                // The underline is one pixel high and lies just under the baseline: cell top 100
                // and ascent 13 give row 114.
                int uy = dev.y + m.ascent + 1;
                // PaintRun narrowed only its own copy of the target, so the rectangle's clip is
                // applied again for the underline.
                Target tt = t;
                if (clip) {
                    RECT c{clip->left + tt.ox, clip->top + tt.oy, clip->right + tt.ox, clip->bottom + tt.oy};
                    tt.clip.left = std::max(tt.clip.left, c.left);
                    tt.clip.top = std::max(tt.clip.top, c.top);
                    tt.clip.right = std::min(tt.clip.right, c.right);
                    tt.clip.bottom = std::min(tt.clip.bottom, c.bottom);
                }
                if (tt.clip.left < tt.clip.right && tt.clip.top < tt.clip.bottom)
                    FillDeviceRect(tt, RECT{ux, uy, ux + std::max(1, uw - m.boldExtra - 1), uy + 1},
                                   ResolveColor(*dc, dc->st.textColor));
            }
        }
        y += lineHeight;
    }
    // For these placements the result is the distance from the rectangle's top to the line's
    // bottom: 12 + 16 = 28 when centred in 40. The start is worked out again because the loop has
    // moved y on.
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM))) {
        int firstY = rect->top;
        if (format & DT_VCENTER)
            firstY = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else
            firstY = rect->bottom - lineHeight;
        return firstY - rect->top + lineHeight;
    }
    return total;
}
