// The program's resources as C++ data: the icon, the bitmaps of the controls
// (built as packed 16-colour DIBs from the pixel rows below), the cursors and
// the month menu of the date picker, registered with the platform layer
// together with the string table.
#include "resources/program.h"

#include <cstring>
#include <vector>

#include "platform/kernel/resources.h"
#include "platform/win.h"
#include "resources/dialogs.h"
#include "resources/stringtable.h"

namespace {

// The 16 standard colours, as RGBQUAD bytes (blue, green, red, 0).
const BYTE kPalette16[16][4] = {
    {0x00, 0x00, 0x00, 0}, {0x00, 0x00, 0x80, 0}, {0x00, 0x80, 0x00, 0}, {0x00, 0x80, 0x80, 0},
    {0x80, 0x00, 0x00, 0}, {0x80, 0x00, 0x80, 0}, {0x80, 0x80, 0x00, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0x80, 0x80, 0x80, 0}, {0x00, 0x00, 0xFF, 0}, {0x00, 0xFF, 0x00, 0}, {0x00, 0xFF, 0xFF, 0},
    {0xFF, 0x00, 0x00, 0}, {0xFF, 0x00, 0xFF, 0}, {0xFF, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0xFF, 0},
};

// Builds a packed 4-bit DIB from rows written top to bottom, one hex digit
// (palette index) per pixel.
std::vector<BYTE> Dib16(const char* const* rows, int height) {
    int width = static_cast<int>(std::strlen(rows[0]));
    int stride = ((width * 4 + 31) / 32) * 4;
    std::vector<BYTE> dib(40 + 64 + static_cast<std::size_t>(stride) * height, 0);
    auto put32 = [&](std::size_t at, uint32_t v) { std::memcpy(dib.data() + at, &v, 4); };
    auto put16 = [&](std::size_t at, uint16_t v) { std::memcpy(dib.data() + at, &v, 2); };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    put16(12, 1);
    put16(14, 4);
    put32(20, static_cast<uint32_t>(stride * height));
    put32(32, 16);
    std::memcpy(dib.data() + 40, kPalette16, 64);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib.data() + 104 + static_cast<std::size_t>(stride) * (height - 1 - y);  // bottom-up
        for (int x = 0; x < width; ++x) {
            char c = rows[y][x];
            int v = c <= '9' ? c - '0' : c - 'A' + 10;
            if (x % 2 == 0)
                row[x / 2] = static_cast<BYTE>(v << 4);
            else
                row[x / 2] = static_cast<BYTE>(row[x / 2] | v);
        }
    }
    return dib;
}

// Check mark of the Table control on pure green (index A), the key colour.
const char* const kCheckRows[15] = {
    "AAAAAAAAAA", "AAAAAAAAAA", "AAAAAAAAAA", "AAAAAAAAA0", "AAAAAAAA00", "AAAAAAA000", "0AAAAA000A", "00AAA000AA",
    "000A000AAA", "A00000AAAA", "AA000AAAAA", "AAA0AAAAAA", "AAAAAAAAAA", "AAAAAAAAAA", "AAAAAAAAAA",
};

// The HyperText prefix: a small dark arrow on white, drawn with AND.
const char* const kPrefixRows[12] = {
    "FFFFFFFFFFFF", "FFF0FFFFFFFF", "FFF00FFFFFFF", "FFF000FFFFFF", "FFF0000FFFFF", "FFF00000FFFF",
    "FFF00000FFFF", "FFF0000FFFFF", "FFF000FFFFFF", "FFF00FFFFFFF", "FFF0FFFFFFFF", "FFFFFFFFFFFF",
};

// The places tree's pictures: two 16-pixel globes on white (the key colour).
const char* const kGlobeRows[16] = {
    "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "FFFFF444444FFFFFFFFFF444444FFFFF", "FFF44ACCCCC44FFFFFF44CCCCCC44FFF",
    "FF44AAACCCCC44FFFF44CCCCCCCC44FF", "FF4AAAAACCCCC4FFFF4CCCCCCCCCC4FF", "F4AAAAAAACCCCC4FF4AACCCCCCCCCA4F",
    "F4CAAAAACCCCCC4FF4ACCCCCCCCCCC4F", "F4CCAAACCCACCC4FF4CCCACCCCCCCC4F", "F4CCCACCCAAACC4FF4CCAAACCCCCCC4F",
    "F4CCCCCCAAAAAC4FF4CAAAAACCCCCC4F", "F4CACCCCAAAAAC4FF4CAAAAACCCCCC4F", "FF4AACCCAAAAA4FFFF4AAAAACCCCC4FF",
    "FF44CCCCCAAA44FFFF44AAACCCCC44FF", "FFF44CCCCCA44FFFFFF44ACCCCC44FFF", "FFFFF444444FFFFFFFFFF444444FFFFF",
    "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
};

const std::vector<BYTE>& CheckDib() {
    static const std::vector<BYTE> dib = Dib16(kCheckRows, 15);
    return dib;
}
const std::vector<BYTE>& PrefixDib() {
    static const std::vector<BYTE> dib = Dib16(kPrefixRows, 12);
    return dib;
}
const std::vector<BYTE>& GlobeDib() {
    static const std::vector<BYTE> dib = Dib16(kGlobeRows, 16);
    return dib;
}

const IconResource kIcons[] = {{kProgramIconId, nullptr, 32, 32}};

const CursorResource kCursors[] = {
    {0, "PRESSCUR", 6, 0},
    {0, "PRESSDOWNCUR", 6, 0},
    {0, "COMETCUR", 8, 8},
};

const MenuResourceItem kMonths[] = {
    {MF_STRING, 901, "January", nullptr, 0},   {MF_STRING, 902, "February", nullptr, 0},
    {MF_STRING, 903, "March", nullptr, 0},     {MF_STRING, 904, "April", nullptr, 0},
    {MF_STRING, 905, "May", nullptr, 0},       {MF_STRING, 906, "June", nullptr, 0},
    {MF_STRING, 907, "July", nullptr, 0},      {MF_STRING, 908, "August", nullptr, 0},
    {MF_STRING, 909, "September", nullptr, 0}, {MF_STRING, 910, "October", nullptr, 0},
    {MF_STRING, 911, "November", nullptr, 0},  {MF_STRING, 912, "December", nullptr, 0},
};
const MenuResourceItem kMonthPopup[] = {{MF_STRING, 0, "Month", kMonths, std::size(kMonths)}};
const MenuResource kMenus[] = {{0, "CDMONTHPOPUP", kMonthPopup, std::size(kMonthPopup)}};

}  // namespace

HINSTANCE ProgramInstance() {
    static const BitmapResource bitmaps[] = {
        {kCheckBitmapId, nullptr, CheckDib().data(), CheckDib().size()},
        {kHyperTextBitmapId, nullptr, PrefixDib().data(), PrefixDib().size()},
        {kGlobeBitmapId, nullptr, GlobeDib().data(), GlobeDib().size()},
    };
    static const ModuleResources module = {
        "ferrimo.exe", FindStringResource, bitmaps,           std::size(bitmaps),
        kIcons,        std::size(kIcons),  kCursors,          std::size(kCursors),
        kMenus,        std::size(kMenus),  FindProgramDialog,
    };
    return RegisterModuleResources(&module);
}
