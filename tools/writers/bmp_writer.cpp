/*
 * Builds BMP pictures and RIFF palettes byte by byte in memory and writes them to disk. Pixels
 * come in with the top row first; PackDibBits turns them into padded bottom-up rows, MakeBmp keeps
 * those with the sizes and the colour table, and BmpBytes puts the headers in front. The optional
 * fields of BmpPicture each replace one header value and leave the others as computed, so a header
 * can disagree with the data behind it. Colours are numbers with red in the lowest byte.
 */
#include "tools/writers/bmp_writer.h"

#include <filesystem>
#include <fstream>

namespace ferrimo::test {

namespace {

void Put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// The low word goes first, so the bytes are little-endian on any host: 0x00000046 is written as 46
// 00 00 00.
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Replaces an earlier file of that name. An error in creating the parent folders is not reported
// by itself: the open then fails and the result is false. Closing before the test makes a failed
// last flush count too.
bool WriteWhole(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

uint8_t Red(uint32_t c) { return c & 0xFF; }
uint8_t Green(uint32_t c) { return (c >> 8) & 0xFF; }
uint8_t Blue(uint32_t c) { return (c >> 16) & 0xFF; }

}  // namespace

std::string PackDibBits(int32_t width, int32_t height, uint16_t bitCount, const std::vector<uint32_t>& pixels) {
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes, the last of them padding.
    size_t stride = ((static_cast<size_t>(bitCount) * width + 31) / 32) * 4;
    // The zero fill matters: the 1-bit and 4-bit cases OR into it, and the row padding and the
    // fourth byte of a 32-bit pixel keep it.
    std::string out(stride * height, '\0');
    for (int32_t y = 0; y < height; ++y) {
        // Row 0 of the file is the bottom row of the picture.
        char* row = out.data() + stride * (height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            size_t i = static_cast<size_t>(y) * width + x;
            // A pixel list that is too short reads as 0 from its end on. Up to 8 bits the value is
            // stored as a table index, above that it is split as a colour.
            uint32_t v = i < pixels.size() ? pixels[i] : 0;
            switch (bitCount) {
                // The leftmost pixel takes the highest bit: x = 0 sets 0x80 of byte 0, x = 9 sets
                // 0x40 of byte 1.
                case 1: row[x / 8] = static_cast<char>(row[x / 8] | ((v & 1) << (7 - x % 8))); break;
                case 4: row[x / 2] = static_cast<char>(row[x / 2] | ((v & 0xF) << (x % 2 ? 0 : 4))); break;
                case 8: row[x] = static_cast<char>(v); break;
                case 16: {
                    // Five bits for each channel with the top bit clear: pure red, 0x0000FF,
                    // becomes 31 << 10 = 0x7C00.
                    uint32_t w = ((Red(v) >> 3) << 10) | ((Green(v) >> 3) << 5) | (Blue(v) >> 3);
                    row[2 * x] = static_cast<char>(w & 0xFF);
                    row[2 * x + 1] = static_cast<char>(w >> 8);
                    break;
                }
                case 24:
                    row[3 * x] = static_cast<char>(Blue(v));
                    row[3 * x + 1] = static_cast<char>(Green(v));
                    row[3 * x + 2] = static_cast<char>(Red(v));
                    break;
                case 32:
                    row[4 * x] = static_cast<char>(Blue(v));
                    row[4 * x + 1] = static_cast<char>(Green(v));
                    row[4 * x + 2] = static_cast<char>(Red(v));
                    break;
                default: break;
            }
        }
    }
    return out;
}

BmpPicture MakeBmp(int32_t width, int32_t height, uint16_t bitCount, const std::vector<uint32_t>& colors,
                   const std::vector<uint32_t>& pixels) {
    BmpPicture bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.bitCount = bitCount;
    bmp.colors = colors;
    bmp.bits = PackDibBits(width, height, bitCount, pixels);
    return bmp;
}

std::string BmpBytes(const BmpPicture& bmp) {
    uint32_t headerSize = bmp.headerSize.value_or(40);
    uint32_t tableBytes = static_cast<uint32_t>(bmp.colors.size() * 4);
    // With 4 colours the bits start at 14 + 40 + 16 = 70. The 40 is the header length really
    // written, so it stays even when headerSize claims another.
    uint32_t offset = bmp.bitsOffset.value_or(14 + 40 + tableBytes);
    std::string out;
    Put16(out, bmp.magic.value_or(0x4D42));
    Put32(out, 0);  // the file size, filled in below
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, offset);
    Put32(out, headerSize);
    Put32(out, static_cast<uint32_t>(bmp.width));
    Put32(out, static_cast<uint32_t>(bmp.height));
    Put16(out, bmp.planes);
    Put16(out, bmp.bitCount);
    Put32(out, bmp.compression);
    Put32(out, bmp.imageSize.value_or(static_cast<uint32_t>(bmp.bits.size())));
    Put32(out, static_cast<uint32_t>(bmp.xPixelsPerMeter));
    Put32(out, static_cast<uint32_t>(bmp.yPixelsPerMeter));
    Put32(out, bmp.colorsUsed.value_or(static_cast<uint32_t>(bmp.colors.size())));
    Put32(out, bmp.colorsImportant);
    for (uint32_t c : bmp.colors) {
        out.push_back(static_cast<char>(Blue(c)));
        out.push_back(static_cast<char>(Green(c)));
        out.push_back(static_cast<char>(Red(c)));
        out.push_back('\0');
    }
    // A bits offset beyond the table leaves a gap of zeros; one inside it is
    // only written into the header.
    if (offset > out.size() && offset <= out.size() + (1u << 20)) out.resize(offset, '\0');
    out += bmp.bits;
    uint32_t size = bmp.fileSize.value_or(static_cast<uint32_t>(out.size()));
    // The size can be filled in only now that the gap and the bits are appended; it sits in bytes
    // 2 to 5, right after the magic.
    for (int i = 0; i < 4; ++i) out[2 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    // Cutting comes last, so the size field still tells the uncut length. A negative cutAt, or one
    // at or past the end, cuts nothing.
    if (bmp.cutAt >= 0 && static_cast<size_t>(bmp.cutAt) < out.size()) out.resize(static_cast<size_t>(bmp.cutAt));
    return out;
}

bool WriteBmp(const std::string& path, const BmpPicture& bmp) { return WriteWhole(path, BmpBytes(bmp)); }

std::string RiffPaletteBytes(const std::vector<uint32_t>& colors, std::optional<uint16_t> count) {
    uint32_t entryBytes = static_cast<uint32_t>(colors.size() * 4);
    std::string out = "RIFF";
    // Two colours give 4 + 8 + 4 + 8 = 24 here and 12 in the data chunk; the whole file is 8 bytes
    // longer than this value, 32. A given count changes the count field alone, not these sizes.
    Put32(out, 4 + 8 + 4 + entryBytes);  // "PAL " + chunk header + version and count + entries
    out += "PAL data";
    Put32(out, 4 + entryBytes);
    Put16(out, 0x300);
    Put16(out, count.value_or(static_cast<uint16_t>(colors.size())));
    for (uint32_t c : colors) {
        // Red comes first here, while the colour table of a BMP starts with blue.
        out.push_back(static_cast<char>(Red(c)));
        out.push_back(static_cast<char>(Green(c)));
        out.push_back(static_cast<char>(Blue(c)));
        out.push_back('\0');
    }
    return out;
}

bool WriteRiffPalette(const std::string& path, const std::vector<uint32_t>& colors) {
    return WriteWhole(path, RiffPaletteBytes(colors));
}

}  // namespace ferrimo::test
