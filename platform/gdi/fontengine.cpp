// The built-in font engine: metrics and a scaled bitmap font.
#include "platform/gdi/fontengine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace gdi {

namespace {

// The design font: glyphs on a grid of nine rows, seven above the baseline
// and two below, drawn for a character height of 11 pixels. Rows are
// separated by '/', '#' is ink; a glyph's width is the length of its rows.
struct GlyphSource {
    unsigned char ch;
    const char* rows;
};

const GlyphSource kGlyphs[] = {
    {' ', "../../../../../../.."},
    {'!', "#/#/#/#/#/./#"},
    {'"', "#.#/#.#/.../.../.../.../..."},
    {'#', ".#.#./.#.#./#####/.#.#./#####/.#.#./.#.#."},
    {'$', "..#../.####/#.#../.###./..#.#/####./..#.."},
    {'%', "##.../##..#/...#./..#../.#.../#..##/...##"},
    {'&', ".##../#..#./#.#../.#.../#.#.#/#..#./.##.#"},
    {'\'', "#/#/./././././"},
    {'(', "..#/.#./#../#../#../.#./..#"},
    {')', "#../.#./..#/..#/..#/.#./#.."},
    {'*', "...../..#../#.#.#/.###./#.#.#/..#../....."},
    {'+', "...../..#../..#../#####/..#../..#../....."},
    {',', "../../../../../.#/.#/#./.."},
    {'-', "..../..../..../####/..../..../...."},
    {'.', "././././././#"},
    {'/', "...../....#/...#./..#../.#.../#..../....."},
    {'0', ".###./#...#/#..##/#.#.#/##..#/#...#/.###."},
    {'1', ".#./##./.#./.#./.#./.#./###"},
    {'2', ".###./#...#/....#/...#./..#../.#.../#####"},
    {'3', "#####/...#./..#../...#./....#/#...#/.###."},
    {'4', "...#./..##./.#.#./#..#./#####/...#./...#."},
    {'5', "#####/#..../####./....#/....#/#...#/.###."},
    {'6', "..##./.#.../#..../####./#...#/#...#/.###."},
    {'7', "#####/....#/...#./..#../.#.../.#.../.#..."},
    {'8', ".###./#...#/#...#/.###./#...#/#...#/.###."},
    {'9', ".###./#...#/#...#/.####/....#/...#./.##.."},
    {':', "./././#/././#"},
    {';', "../../../.#/../../.#/#./.."},
    {'<', "...#/..#./.#../#.../.#../..#./...#"},
    {'=', "..../..../####/..../####/..../...."},
    {'>', "#.../.#../..#./...#/..#./.#../#..."},
    {'?', ".###./#...#/....#/...#./..#../...../..#.."},
    {'@', ".###./#...#/....#/.##.#/#.#.#/#.#.#/.###."},
    {'A', ".###./#...#/#...#/#####/#...#/#...#/#...#"},
    {'B', "####./#...#/#...#/####./#...#/#...#/####."},
    {'C', ".###./#...#/#..../#..../#..../#...#/.###."},
    {'D', "###../#..#./#...#/#...#/#...#/#..#./###.."},
    {'E', "#####/#..../#..../####./#..../#..../#####"},
    {'F', "#####/#..../#..../####./#..../#..../#...."},
    {'G', ".###./#...#/#..../#.###/#...#/#...#/.####"},
    {'H', "#...#/#...#/#...#/#####/#...#/#...#/#...#"},
    {'I', "###/.#./.#./.#./.#./.#./###"},
    {'J', "...#/...#/...#/...#/...#/#..#/.##."},
    {'K', "#...#/#..#./#.#../##.../#.#../#..#./#...#"},
    {'L', "#.../#.../#.../#.../#.../#.../####"},
    {'M', "#...#/##.##/#.#.#/#.#.#/#...#/#...#/#...#"},
    {'N', "#...#/#...#/##..#/#.#.#/#..##/#...#/#...#"},
    {'O', ".###./#...#/#...#/#...#/#...#/#...#/.###."},
    {'P', "####./#...#/#...#/####./#..../#..../#...."},
    {'Q', ".###./#...#/#...#/#...#/#.#.#/#..#./.##.#"},
    {'R', "####./#...#/#...#/####./#.#../#..#./#...#"},
    {'S', ".####/#..../#..../.###./....#/....#/####."},
    {'T', "#####/..#../..#../..#../..#../..#../..#.."},
    {'U', "#...#/#...#/#...#/#...#/#...#/#...#/.###."},
    {'V', "#...#/#...#/#...#/#...#/#...#/.#.#./..#.."},
    {'W', "#...#/#...#/#...#/#.#.#/#.#.#/#.#.#/.#.#."},
    {'X', "#...#/#...#/.#.#./..#../.#.#./#...#/#...#"},
    {'Y', "#...#/#...#/.#.#./..#../..#../..#../..#.."},
    {'Z', "#####/....#/...#./..#../.#.../#..../#####"},
    {'[', "###/#../#../#../#../#../###"},
    {'\\', "...../#..../.#.../..#../...#./....#/....."},
    {']', "###/..#/..#/..#/..#/..#/###"},
    {'^', "..#../.#.#./#...#/...../...../...../....."},
    {'_', "...../...../...../...../...../...../...../#####/....."},
    {'`', "#./.#/../../../../.."},
    {'a', "...../...../.###./....#/.####/#...#/.####"},
    {'b', "#..../#..../#.##./##..#/#...#/#...#/####."},
    {'c', "..../..../.###/#.../#.../#.../.###"},
    {'d', "....#/....#/.##.#/#..##/#...#/#...#/.####"},
    {'e', "...../...../.###./#...#/#####/#..../.###."},
    {'f', "..##/.#../###./.#../.#../.#../.#.."},
    {'g', "...../...../.####/#...#/#...#/#...#/.####/....#/.###."},
    {'h', "#..../#..../#.##./##..#/#...#/#...#/#...#"},
    {'i', "#/./#/#/#/#/#"},
    {'j', "..#/.../..#/..#/..#/..#/..#/#.#/.#."},
    {'k', "#.../#.../#..#/#.#./##../#.#./#..#"},
    {'l', "#./#./#./#./#./#./.#"},
    {'m', "...../...../##.#./#.#.#/#.#.#/#.#.#/#.#.#"},
    {'n', "...../...../#.##./##..#/#...#/#...#/#...#"},
    {'o', "...../...../.###./#...#/#...#/#...#/.###."},
    {'p', "...../...../####./#...#/#...#/#...#/####./#..../#...."},
    {'q', "...../...../.####/#...#/#...#/#...#/.####/....#/....#"},
    {'r', "..../..../#.##/##../#.../#.../#..."},
    {'s', "..../..../.###/#.../.##./...#/###."},
    {'t', ".#../.#../###./.#../.#../.#../..##"},
    {'u', "...../...../#...#/#...#/#...#/#..##/.##.#"},
    {'v', "...../...../#...#/#...#/#...#/.#.#./..#.."},
    {'w', "...../...../#...#/#...#/#.#.#/#.#.#/.#.#."},
    {'x', "...../...../#...#/.#.#./..#../.#.#./#...#"},
    {'y', "...../...../#...#/#...#/#...#/#...#/.####/....#/.###."},
    {'z', "...../...../#####/...#./..#../.#.../#####"},
    {'{', "..#/.#./.#./#../.#./.#./..#"},
    {'|', "#/#/#/#/#/#/#/#/#"},
    {'}', "#../.#./.#./..#/.#./.#./#.."},
    {'~', "...../...../.#.../#.#.#/...#./...../....."},
    {0xB0, ".#./#.#/.#./.../.../.../..."},                            // degree
    {0xB1, "..#../..#../#####/..#../..#../...../#####"},              // plus-minus
    {0xB5, "...../...../#...#/#...#/#...#/##.##/#.#.#/#..../#...."},  // micro
    {0xB7, "./././#/./././"},                                         // middle dot
    {0xD7, "...../#...#/.#.#./..#../.#.#./#...#/....."},              // multiplication
};

// The glyph of characters the design font lacks: a hollow box.
const char* kMissing = "####/#..#/#..#/#..#/#..#/#..#/####";

struct Glyph {
    int width = 0;          // design columns
    uint16_t rows[9] = {};  // bit c set = ink in column c
    bool present = false;
    // The order in which the columns take the pixels left over when the glyph
    // is drawn wider than its columns at the font's stroke: first the columns
    // that carry no upright stroke (gaps, and the ends of bars; `free` of
    // them), so that every stroke stays as wide as the font's.
    uint8_t widenOrder[16] = {};
    int free = 0;
};

struct GlyphTable {
    Glyph g[256];
    Glyph missing;
    GlyphTable() {
        for (const GlyphSource& s : kGlyphs) g[s.ch] = Parse(s.rows);
        missing = Parse(kMissing);
    }
    static Glyph Parse(const char* rows) {
        Glyph out;
        out.present = true;
        int r = 0, c = 0, w = 0;
        for (const char* p = rows; *p && r < 9; ++p) {
            if (*p == '/') {
                w = std::max(w, c);
                ++r;
                c = 0;
                continue;
            }
            if (*p == '#' && c < 16) out.rows[r] |= static_cast<uint16_t>(1u << c);
            ++c;
        }
        out.width = std::max(w, c);
        SetWidenOrder(out);
        return out;
    }
    // A column's part in the upright strokes: the rows where it is ink with
    // no ink beside it but ink above or below (a diagonal's steps are not
    // upright). Columns with fewer go first; of equals, the one nearer the
    // middle, then the right one.
    static void SetWidenOrder(Glyph& g) {
        const int n = std::min(g.width, 16);
        int upright[16] = {};
        for (int c = 0; c < n; ++c)
            for (int r = 0; r < 9; ++r) {
                auto ink = [&](int row, int column) {
                    return row >= 0 && row < 9 && column >= 0 && column < n && ((g.rows[row] >> column) & 1);
                };
                if (ink(r, c) && !ink(r, c - 1) && !ink(r, c + 1) && (ink(r - 1, c) || ink(r + 1, c))) ++upright[c];
            }
        for (int i = 0; i < n; ++i) g.widenOrder[i] = static_cast<uint8_t>(i);
        std::stable_sort(g.widenOrder, g.widenOrder + n, [&](uint8_t a, uint8_t b) {
            if (upright[a] != upright[b]) return upright[a] < upright[b];
            const int da = std::abs(2 * a - (n - 1)), db = std::abs(2 * b - (n - 1));
            return da != db ? da < db : a > b;
        });
        g.free = static_cast<int>(std::count(upright, upright + n, 0));
    }
    const Glyph& of(unsigned char ch) const { return g[ch].present ? g[ch] : missing; }
};

const GlyphTable& Glyphs() {
    static const GlyphTable table;
    return table;
}

// A face's metrics as fractions of its character height (em): the cell
// height, the part of it below the baseline, and the average advance of the
// letters A-Z and a-z (the width dialog base units are taken from). The
// values follow the real faces at 96 dpi closely enough that a dialog laid
// out in one face's base units fits where it was designed to; the glyphs are
// the same design font for every face, scaled to the face's widths.
// Fixed-pitch faces advance by the average for every character.
struct FaceEntry {
    const char* face;
    BYTE charSet;
    BYTE pitchAndFamily;
    bool trueType;
    double heightRatio;
    double descentRatio;
    double averageRatio;
};

const FaceEntry kFaces[] = {
    {"MS Sans Serif", ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, false, 1.18, 0.18, 0.53},
    {"Tahoma", ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, true, 1.207, 0.207, 0.55},
    {"Arial", ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, true, 1.15, 0.212, 0.52},
    {"Times New Roman", ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN, true, 1.15, 0.216, 0.47},
    {"Courier New", ANSI_CHARSET, FIXED_PITCH | FF_MODERN, true, 1.133, 0.3, 0.6},
    {"Symbol", SYMBOL_CHARSET, VARIABLE_PITCH | FF_DECORATIVE, true, 1.22, 0.22, 0.5},
    {"System", ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, false, 1.23, 0.23, 0.55},
    {"Courier", ANSI_CHARSET, FIXED_PITCH | FF_MODERN, false, 1.133, 0.23, 0.6},
    {"Fixedsys", ANSI_CHARSET, FIXED_PITCH | FF_MODERN, false, 1.15, 0.23, 0.6},
    {"Terminal", OEM_CHARSET, FIXED_PITCH | FF_MODERN, false, 1.15, 0.23, 0.6},
};

// A face the table lacks keeps the design font's proportions.
constexpr double kDesignHeightRatio = 13.0 / 11.0;
constexpr double kDesignDescentRatio = 2.0 / 11.0;
constexpr double kFixedAverageRatio = 0.6;

// The design font's average letter advance (glyph and one column of
// spacing) as a fraction of its character height.
double DesignAverageRatio() {
    static const double ratio = [] {
        int columns = 0;
        for (unsigned char c = 'A'; c <= 'Z'; ++c) columns += Glyphs().of(c).width + 1;
        for (unsigned char c = 'a'; c <= 'z'; ++c) columns += Glyphs().of(c).width + 1;
        return columns / (52.0 * 11.0);
    }();
    return ratio;
}

bool SameFace(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

const FaceEntry* FindFace(const char* name) {
    for (const FaceEntry& f : kFaces)
        if (SameFace(f.face, name)) return &f;
    return nullptr;
}

long RoundHalfAway(double v) { return std::lround(v); }

// Advance of a design glyph at the font's size, before bold.
int DesignAdvance(const FontMetrics& m, int designWidth) {
    if (m.fixed) return std::max(1, static_cast<int>(RoundHalfAway(m.em * kFixedAverageRatio * m.widthScale)));
    return std::max(1, static_cast<int>(RoundHalfAway((designWidth + 1) * m.em / 11.0 * m.widthScale)));
}

// Emboldens one pixel row of a glyph in place: each stroke grows to the
// right by up to `extra` pixels, but a gap between two strokes keeps at least
// one background pixel, so that "m" or "w" does not close into a block.
void Embolden(char* row, int width, int extra) {
    if (extra <= 0) return;
    for (int p = 0; p < width;) {
        if (row[p] || p == 0 || !row[p - 1]) {
            ++p;
            continue;
        }
        int end = p;  // the background run after a stroke: [p, end)
        while (end < width && !row[end]) ++end;
        int fill = std::min(extra, end < width ? end - p - 1 : end - p);
        for (int k = 0; k < fill; ++k) row[p + k] = 1;
        p = end;
    }
}

// The design column each of a glyph's gw pixel columns shows. Drawn at least
// as wide as designed, every column takes the font's stroke width (a design
// column at the font's size, `stroke` pixels), and the pixels over go to the
// columns that carry no upright stroke (or, in a glyph without such, to the
// columns with the fewest): a stroke is as wide in "1" or "I" as in "n",
// rather than doubled where the scaling happens to fall. Narrower than
// designed, each pixel column takes the design column under its centre.
void MapColumns(const Glyph& g, int gw, int stroke, std::vector<int>* columnOf) {
    columnOf->assign(static_cast<size_t>(gw), 0);
    const int w = std::max(1, g.width);
    if (gw < w || w > 16) {
        for (int px = 0; px < gw; ++px)
            (*columnOf)[static_cast<size_t>(px)] = static_cast<int>((static_cast<int64_t>(2 * px + 1) * w) / (2 * gw));
        return;
    }
    stroke = std::clamp(stroke, 1, gw / w);
    int pixels[16];
    for (int c = 0; c < w; ++c) pixels[c] = stroke;
    int left = gw - stroke * w;
    // What is over goes round the columns that may take it, a pixel each.
    const int takers = g.free > 0 ? std::min(g.free, w) : w;
    for (int k = 0; left > 0; k = (k + 1) % takers, --left) ++pixels[g.widenOrder[k]];
    int px = 0;
    for (int c = 0; c < w; ++c)
        for (int k = 0; k < pixels[c] && px < gw; ++k) (*columnOf)[static_cast<size_t>(px++)] = c;
    while (px < gw) (*columnOf)[static_cast<size_t>(px++)] = w - 1;
}

}  // namespace

FontMetrics MetricsFor(const LOGFONTA& lf, int logPixelsY) {
    FontMetrics m;
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    const FaceEntry* fe = face[0] ? FindFace(face) : nullptr;
    if (!face[0]) {
        int family = lf.lfPitchAndFamily & 0xF0;
        if (lf.lfCharSet == SYMBOL_CHARSET)
            fe = FindFace("Symbol");
        else if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN)
            fe = FindFace("Courier New");
        else if (family == FF_ROMAN)
            fe = FindFace("Times New Roman");
        else
            fe = FindFace("Arial");
    }
    double heightRatio = kDesignHeightRatio, descentRatio = kDesignDescentRatio;
    if (fe) {
        m.face = fe->face;
        m.charSet = lf.lfCharSet == DEFAULT_CHARSET ? fe->charSet : lf.lfCharSet;
        m.pitchAndFamily = fe->pitchAndFamily;
        m.trueType = fe->trueType;
        m.fixed = (fe->pitchAndFamily & 0x03) == FIXED_PITCH;
        heightRatio = fe->heightRatio;
        descentRatio = fe->descentRatio;
        m.widthScale = fe->averageRatio / (m.fixed ? kFixedAverageRatio : DesignAverageRatio());
    } else {
        m.face = face;
        m.charSet = lf.lfCharSet;
        m.pitchAndFamily = lf.lfPitchAndFamily ? lf.lfPitchAndFamily : (VARIABLE_PITCH | FF_SWISS);
        m.fixed = (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH;
    }
    if (lf.lfCharSet == SYMBOL_CHARSET) m.charSet = SYMBOL_CHARSET;

    // Height: negative = character height, positive = cell height, 0 = 8 points.
    long h = lf.lfHeight;
    if (h < -16384) h = -16384;
    if (h > 16384) h = 16384;
    if (h == 0) h = -RoundHalfAway(8.0 * (logPixelsY > 0 ? logPixelsY : 96) / 72.0);
    if (h < 0) {
        m.em = static_cast<int>(-h);
        m.height = std::max(m.em, static_cast<int>(RoundHalfAway(m.em * heightRatio)));
    } else {
        m.height = static_cast<int>(h);
        m.em = std::clamp(static_cast<int>(RoundHalfAway(h / heightRatio)), 1, m.height);
    }
    m.internalLeading = m.height - m.em;
    m.descent = static_cast<int>(RoundHalfAway(m.em * descentRatio));
    if (m.descent >= m.height) m.descent = m.height > 1 ? 1 : 0;
    m.ascent = m.height - m.descent;
    m.externalLeading = 0;
    m.weight = lf.lfWeight == 0 ? FW_NORMAL : static_cast<int>(lf.lfWeight);
    m.boldExtra = m.weight >= FW_SEMIBOLD ? std::max(1, m.em / 12) : 0;
    m.italic = lf.lfItalic != 0;
    m.underline = lf.lfUnderline != 0;
    m.strikeOut = lf.lfStrikeOut != 0;
    if (lf.lfWidth > 0) {
        // A width asks for that average character width.
        int base = DesignAdvance(m, Glyphs().of('x').width);
        if (base > 0) m.widthScale *= static_cast<double>(lf.lfWidth) / base;
    }
    m.aveWidth = CharAdvance(m, 'x');
    int maxW = 0;
    for (int c = 32; c < 256; ++c) maxW = std::max(maxW, CharAdvance(m, static_cast<unsigned char>(c)));
    m.maxWidth = maxW;
    return m;
}

FontMetrics MetricsOf(const Dc& dc) {
    Font* f = FindFont(dc.st.font);
    LOGFONTA lf{};
    if (f) lf = f->lf;
    return MetricsFor(lf, dc.caps.logPixelsY);
}

int CharAdvance(const FontMetrics& m, unsigned char c) {
    if (c < 32) return 0;
    return DesignAdvance(m, Glyphs().of(c).width) + m.boldExtra;
}

int TextWidth(const FontMetrics& m, const char* text, int count) {
    int w = 0;
    for (int i = 0; i < count; ++i) w += CharAdvance(m, static_cast<unsigned char>(text[i]));
    return w;
}

void DrawGlyphs(Target& t, const FontMetrics& m, int x, int y, const char* text, int count, COLORREF color,
                const INT* dx) {
    if (!t.bm) return;
    const double s = m.em / 11.0;
    const int capPx = std::max(1, static_cast<int>(RoundHalfAway(7 * s)));
    const int descPx = std::max(1, static_cast<int>(RoundHalfAway(2 * s)));
    const int baseline = y + m.ascent;
    const int top = baseline - capPx;
    const int spacing = std::max(1, static_cast<int>(RoundHalfAway(s * m.widthScale)));
    auto plot = [&](int px, int py) {
        int sx = px + t.ox, sy = py + t.oy;
        if (t.ok(sx, sy)) t.bm->set(sx, sy, color);
    };
    std::vector<char> ink;
    std::vector<int> columnOf;  // the design column of each pixel column
    int pen = x;
    for (int i = 0; i < count; ++i) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        int adv = CharAdvance(m, ch);
        if (ch >= 32 && ch != ' ') {
            const Glyph& g = Glyphs().of(ch);
            int plain = adv - m.boldExtra;
            int gw, gx;
            if (m.fixed) {
                gw = std::max(1, static_cast<int>(RoundHalfAway(g.width * s * m.widthScale)));
                if (gw > plain - 1) gw = std::max(1, plain - 1);
                gx = pen + (plain - gw) / 2;
            } else {
                gw = std::max(1, plain - spacing);
                gx = pen;
            }
            ink.resize(static_cast<size_t>(gw + m.boldExtra));
            MapColumns(g, gw, spacing, &columnOf);
            for (int py = top; py < baseline + descPx; ++py) {
                // Each pixel row takes the design row a little below its
                // centre, so that where a row repeats (a size between the
                // design's) a stem row does rather than the top one.
                const int rowsPx = capPx + descPx;
                int r = std::min(8, static_cast<int>((static_cast<int64_t>(py - top) * 9 + 5) / rowsPx));
                if (!g.rows[r]) continue;
                int slant = m.italic ? (baseline - py) / 4 : 0;
                for (int px = 0; px < gw; ++px)
                    ink[static_cast<size_t>(px)] = (g.rows[r] >> columnOf[static_cast<size_t>(px)]) & 1;
                std::fill(ink.begin() + gw, ink.begin() + gw + m.boldExtra, 0);
                Embolden(ink.data(), gw + m.boldExtra, m.boldExtra);
                for (int px = 0; px < gw + m.boldExtra; ++px)
                    if (ink[static_cast<size_t>(px)]) plot(gx + px + slant, py);
            }
        }
        pen += dx ? dx[i] : adv;
    }
    int thick = std::max(1, static_cast<int>(RoundHalfAway(m.em / 16.0)));
    if (m.underline) {
        int uy = baseline + std::max(1, descPx / 2);
        for (int k = 0; k < thick; ++k)
            for (int px = x; px < pen; ++px) plot(px, uy + k);
    }
    if (m.strikeOut) {
        int sy = baseline - std::max(1, static_cast<int>(RoundHalfAway(5 * s)) / 2) - 1;
        for (int k = 0; k < thick; ++k)
            for (int px = x; px < pen; ++px) plot(px, sy + k);
    }
}

}  // namespace gdi

const std::vector<FontFaceInfo>& BuiltInFontFaces() {
    static const std::vector<FontFaceInfo> faces = [] {
        std::vector<FontFaceInfo> out;
        for (const gdi::FaceEntry& f : gdi::kFaces) out.push_back({f.face, f.charSet, f.pitchAndFamily, f.trueType});
        return out;
    }();
    return faces;
}
