// The live test's picture check: a screenshot of the X server (the XWD
// format of xwd) against a snapshot of the headless mode (our PNG).
//
//   live_compare <shot.xwd> <x> <y> <snapshot.png> [<left> <top> <width> <height>]
//       the snapshot's region (all of it by default) must equal, pixel for
//       pixel, the screenshot's region at (x + left, y + top): x, y are where
//       the window's top-left corner is on the screen. Exit 0 when equal, 1
//       when not (the first differing pixel is printed), 2 for bad input.
//   live_compare --png <shot.xwd> <out.png>
//       writes the screenshot as a PNG, to look at after a failure.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/png.h"
#include "tests/fixtures/png_reader.h"

namespace {

struct Screenshot {
    std::string error;
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
};

bool ReadFile(const char* path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

uint32_t Be32(const std::string& s, std::size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8) | static_cast<uint8_t>(s[at + 3]);
}

int Shift(uint32_t mask) {
    int n = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// The XWD file of xwd: a header of big-endian 32-bit fields, the window
// name, the colour entries, then the pixels of a true-colour Z pixmap (24 or
// 32 bits a pixel, in the header's byte order).
Screenshot ReadXwd(const std::string& f) {
    Screenshot shot;
    constexpr std::size_t kFields = 25;
    if (f.size() < kFields * 4) {
        shot.error = "shorter than the XWD header";
        return shot;
    }
    uint32_t h[kFields];
    for (std::size_t i = 0; i < kFields; ++i) h[i] = Be32(f, i * 4);
    const uint32_t headerSize = h[0], version = h[1], format = h[2], width = h[4], height = h[5], byteOrder = h[7],
                   bitsPerPixel = h[11], bytesPerLine = h[12], visualClass = h[13], redMask = h[14], greenMask = h[15],
                   blueMask = h[16], colours = h[19];
    constexpr uint32_t kZPixmap = 2, kTrueColor = 4, kDirectColor = 5;
    if (version != 7 || format != kZPixmap || (visualClass != kTrueColor && visualClass != kDirectColor)) {
        shot.error = "not a true-colour Z pixmap of XWD version 7";
        return shot;
    }
    if (bitsPerPixel != 24 && bitsPerPixel != 32) {
        shot.error = "not 24 or 32 bits a pixel";
        return shot;
    }
    if (headerSize < kFields * 4 || width == 0 || height == 0 || width > 16384 || height > 16384 ||
        bytesPerLine < width * (bitsPerPixel / 8) || colours > 65536) {
        shot.error = "a header with impossible sizes";
        return shot;
    }
    const uint64_t start = static_cast<uint64_t>(headerSize) + static_cast<uint64_t>(colours) * 12;
    if (start + static_cast<uint64_t>(bytesPerLine) * height > f.size()) {
        shot.error = "the pixels are cut short";
        return shot;
    }
    const int bytes = static_cast<int>(bitsPerPixel / 8);
    const int rs = Shift(redMask), gs = Shift(greenMask), bs = Shift(blueMask);
    shot.width = static_cast<int>(width);
    shot.height = static_cast<int>(height);
    shot.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(start) + static_cast<std::size_t>(y) * bytesPerLine;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t v = 0;
            for (int k = 0; k < bytes; ++k) {
                uint32_t b = static_cast<uint8_t>(f[row + x * bytes + k]);
                v |= byteOrder == 0 ? b << (8 * k) : b << (8 * (bytes - 1 - k));
            }
            shot.pixels.push_back(RGB((v & redMask) >> rs, (v & greenMask) >> gs, (v & blueMask) >> bs));
        }
    }
    return shot;
}

int Number(const char* text, bool* ok) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < -100000 || v > 100000) *ok = false;
    return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
    std::string bytes;
    if (argc == 4 && std::string(argv[1]) == "--png") {
        if (!ReadFile(argv[2], &bytes)) return std::fprintf(stderr, "cannot read %s\n", argv[2]), 2;
        Screenshot shot = ReadXwd(bytes);
        if (!shot.error.empty()) return std::fprintf(stderr, "%s: %s\n", argv[2], shot.error.c_str()), 2;
        return WritePngFile(argv[3], shot.width, shot.height, shot.pixels) ? 0 : 2;
    }
    if (argc != 5 && argc != 9) {
        std::fprintf(stderr,
                     "usage: live_compare <shot.xwd> <x> <y> <snapshot.png> [<left> <top> <width> <height>]\n"
                     "       live_compare --png <shot.xwd> <out.png>\n");
        return 2;
    }
    if (!ReadFile(argv[1], &bytes)) return std::fprintf(stderr, "cannot read %s\n", argv[1]), 2;
    Screenshot shot = ReadXwd(bytes);
    if (!shot.error.empty()) return std::fprintf(stderr, "%s: %s\n", argv[1], shot.error.c_str()), 2;
    std::string png;
    if (!ReadFile(argv[4], &png)) return std::fprintf(stderr, "cannot read %s\n", argv[4]), 2;
    ferrimo::test::DecodedPng snap = ferrimo::test::ReadStoredPng(png);
    if (!snap.ok) return std::fprintf(stderr, "%s: %s\n", argv[4], snap.error.c_str()), 2;
    bool ok = true;
    const int x = Number(argv[2], &ok), y = Number(argv[3], &ok);
    int left = 0, top = 0, width = static_cast<int>(snap.width), height = static_cast<int>(snap.height);
    if (argc == 9) {
        left = Number(argv[5], &ok);
        top = Number(argv[6], &ok);
        width = Number(argv[7], &ok);
        height = Number(argv[8], &ok);
    }
    if (!ok || left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > static_cast<int>(snap.width) ||
        top + height > static_cast<int>(snap.height))
        return std::fprintf(stderr, "the region is not inside the snapshot\n"), 2;
    if (x + left < 0 || y + top < 0 || x + left + width > shot.width || y + top + height > shot.height)
        return std::fprintf(stderr, "the region is not inside the screenshot\n"), 1;
    long differing = 0;
    for (int r = top; r < top + height; ++r)
        for (int c = left; c < left + width; ++c) {
            COLORREF want = snap.pixels[static_cast<std::size_t>(r) * snap.width + c];
            COLORREF got = shot.pixels[static_cast<std::size_t>(y + r) * shot.width + (x + c)];
            if (want == got) continue;
            if (differing++ == 0)
                std::fprintf(stderr, "first difference at (%d,%d) of the window: screen %06lx, snapshot %06lx\n", c, r,
                             static_cast<unsigned long>(got), static_cast<unsigned long>(want));
        }
    if (differing) {
        std::fprintf(stderr, "%ld of %d pixels differ\n", differing, width * height);
        return 1;
    }
    return 0;
}
