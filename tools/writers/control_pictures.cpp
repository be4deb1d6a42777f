/*
 * Draws small pictures of observing instruments and a four-frame clock in memory and writes them
 * as BMP files. Each drawing function starts a Canvas filled with a key colour, puts lines, boxes
 * and circles on it and returns the finished pixels. WriteControlPictures saves each instrument
 * twice, as 24-bit on one key colour and as 8-bit with a colour table on another, and the clock
 * frames as 24-bit only.
 */
#include "tools/writers/control_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/writers/bmp_writer.h"

namespace ferrimo::test {

namespace {

// Red is in the lowest byte, as the BMP writer expects, so 0x0000FF is pure red and 0x1842CE has
// red CE, green 42 and blue 18.
constexpr uint32_t kRedKey = 0x0000FF;
constexpr uint32_t kPaletteKey = 0x1842CE;
constexpr uint32_t kGreenKey = 0x00FF00;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kWhite = 0xFFFFFF;

// The pixels are stored row by row from the top, so y grows downward. Later strokes cover earlier
// ones.
struct Canvas {
    ControlPicture picture;
    Canvas(int w, int h, uint32_t background) {
        picture.width = w;
        picture.height = h;
        picture.pixels.assign(static_cast<std::size_t>(w * h), background);
    }
    // Points outside the picture are dropped, so shapes may reach over the edge without a check of
    // their own.
    void Put(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < picture.width && y < picture.height)
            picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = c;
    }
    // Bresenham's line in whole numbers, both ends included. Both tests use the same e2, taken
    // before err changes, so one round can step in x and y together: from (0,0) to (2,1) it draws
    // (0,0), (1,1) and (2,1).
    void Line(int x0, int y0, int x1, int y1, uint32_t c) {
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
        for (;;) {
            Put(x0, y0, c);
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    void Box(int x0, int y0, int x1, int y1, uint32_t c) {
        Line(x0, y0, x1, y0, c);
        Line(x1, y0, x1, y1, c);
        Line(x1, y1, x0, y1, c);
        Line(x0, y1, x0, y0, c);
    }
    void Circle(int cx, int cy, int r, uint32_t c, bool filled = false) {
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) {
                int d = x * x + y * y;
                // The outline is the band between radius r - 1 and r: for r = 5 a point needs 16 <
                // d <= 25, so (4,1) with 17 is drawn and (4,0) with 16 is not.
                if (filled ? d <= r * r : (d <= r * r && d > (r - 1) * (r - 1))) Put(cx + x, cy + y, c);
            }
    }
};

ControlPicture Binoculars(uint32_t key) {
    Canvas c(48, 32, key);
    c.Box(4, 6, 18, 26, kBlack);
    c.Box(29, 6, 43, 26, kBlack);
    c.Line(18, 12, 29, 12, kBlack);
    c.Line(18, 18, 29, 18, kBlack);
    c.Circle(11, 26, 5, kGrey);
    c.Circle(36, 26, 5, kGrey);
    return c.picture;
}

ControlPicture Eyepiece(uint32_t key, bool wide) {
    Canvas c(32, 32, key);
    // The housing spans x = 5 to 27 when wide and 9 to 23 otherwise; the barrel is the same in
    // both.
    int half = wide ? 11 : 7;
    c.Box(16 - half, 4, 16 + half, 12, kBlack);  // the eye lens housing
    c.Box(16 - 5, 12, 16 + 5, 28, kBlack);       // the barrel
    c.Line(16 - 5, 20, 16 + 5, 20, kGrey);
    c.Line(16 - half + 2, 8, 16 + half - 2, 8, kGrey);
    return c.picture;
}

ControlPicture Scope(uint32_t key) {
    Canvas c(64, 32, key);
    c.Line(4, 22, 52, 6, kBlack);  // the tube, drawn slanted
    c.Line(8, 30, 56, 14, kBlack);
    c.Line(4, 22, 8, 30, kBlack);
    c.Line(52, 6, 56, 14, kBlack);
    c.Line(30, 22, 24, 31, kGrey);  // the mount's legs
    c.Line(30, 22, 38, 31, kGrey);
    return c.picture;
}

ControlPicture Finder(uint32_t key) {
    Canvas c(48, 24, key);
    c.Box(4, 8, 40, 16, kBlack);
    c.Box(40, 6, 45, 18, kBlack);
    c.Line(14, 16, 14, 22, kGrey);
    c.Line(30, 16, 30, 22, kGrey);
    c.Line(10, 22, 34, 22, kGrey);
    return c.picture;
}

// The 24-bit colours mapped to a small colour table for the 8-bit variants.
BmpPicture EightBit(const ControlPicture& p) {
    // The order fixes the stored indices, grey being 2. The key must stay first, because a colour
    // that is not in the table falls back to index 0 and so becomes background.
    std::vector<uint32_t> table = {kPaletteKey, kBlack, kGrey, kWhite};
    std::vector<uint32_t> indices;
    indices.reserve(p.pixels.size());
    for (uint32_t colour : p.pixels) {
        auto at = std::find(table.begin(), table.end(), colour);
        indices.push_back(at == table.end() ? 0u : static_cast<uint32_t>(at - table.begin()));
    }
    return MakeBmp(p.width, p.height, 8, table, indices);
}

}  // namespace

// Each name must also have a branch in SetupPicture, and it becomes part of the file names in
// WriteControlPictures.
const std::vector<std::string>& ControlPictureNames() {
    static const std::vector<std::string> names = {"binocs", "eyep1", "eyep2", "scope", "finder"};
    return names;
}

ControlPicture SetupPicture(const std::string& name, uint32_t key) {
    if (name == "binocs") return Binoculars(key);
    if (name == "eyep1") return Eyepiece(key, false);
    if (name == "eyep2") return Eyepiece(key, true);
    if (name == "scope") return Scope(key);
    if (name == "finder") return Finder(key);
    // An unknown name is no error here: the caller gets a default-constructed picture.
    return ControlPicture{};
}

ControlPicture ClockFrame(int frame) {
    Canvas c(32, 32, kGreenKey);
    // The filled disc goes first, as it would cover the rim and the hand if drawn after them.
    c.Circle(16, 16, 14, kWhite, true);
    c.Circle(16, 16, 14, kBlack);
    static const int dx[4] = {0, 1, 0, -1};
    static const int dy[4] = {-1, 0, 1, 0};
    // Wraps any frame number into 0 to 3, negative ones too: -1 % 4 is -1, plus 4 is 3, the hand
    // pointing left. Frame 0 points up and the following ones turn clockwise.
    int f = ((frame % 4) + 4) % 4;
    c.Line(16, 16, 16 + dx[f] * 10, 16 + dy[f] * 10, kBlack);
    c.Circle(16, 16, 1, kBlack, true);
    return c.picture;
}

// Stops at the first file that cannot be written and leaves the earlier ones in place. The bin
// folder need not exist, since WriteBmp creates it.
bool WriteControlPictures(const std::string& folder) {
    for (const std::string& name : ControlPictureNames()) {
        ControlPicture p = SetupPicture(name, kRedKey);
        if (!WriteBmp(folder + "/bin/" + name + ".bmp", MakeBmp(p.width, p.height, 24, {}, p.pixels))) return false;
        // Drawn again rather than converted, so that the background is the key colour that
        // EightBit has in its table.
        ControlPicture d = SetupPicture(name, kPaletteKey);
        if (!WriteBmp(folder + "/bin/" + name + "d.bmp", EightBit(d))) return false;
    }
    for (int i = 0; i < 4; ++i) {
        ControlPicture p = ClockFrame(i);
        if (!WriteBmp(folder + "/bin/clock_" + std::to_string(i) + ".bmp",
                      MakeBmp(p.width, p.height, 24, {}, p.pixels)))
            return false;
    }
    return true;
}

}  // namespace ferrimo::test
