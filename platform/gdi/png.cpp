// The PNG writer of snapshots.
#include "platform/gdi/png.h"

#include <cstdio>
#include <string>

namespace {

// Holds the CRC-32 remainder of each byte value, built on the first call with the bit-reversed
// polynomial, so shifts go right. Entry 128 shifts down to 1 in seven steps, and the eighth gives
// 0xEDB88320.
const uint32_t* CrcTable() {
    static uint32_t table[256];
    static bool init = false;
    if (!init) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        init = true;
    }
    return table;
}

// PNG fields and the zlib checksum want the high byte first: 258 is appended as 0, 0, 1, 2.
void PutBE32(std::string& s, uint32_t v) {
    s += static_cast<char>((v >> 24) & 0xFF);
    s += static_cast<char>((v >> 16) & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

// The length counts the data alone, while the CRC covers type and data, which is why the two are
// joined in body first. The type must have four characters.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBE32(out, static_cast<uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    PutBE32(out, PngCrc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

}  // namespace

// The inversions at both ends cancel between calls, so passing an earlier result as crc continues
// the sum over further data.
uint32_t PngCrc32(const uint8_t* data, size_t size, uint32_t crc) {
    const uint32_t* t = CrcTable();
    uint32_t c = crc ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = t[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The low half is the byte sum, the high half the sum of those sums. Starting from 1, the single
// byte 0x61 gives a = b = 98, so 0x00620062.
uint32_t PngAdler32(const uint8_t* data, size_t size, uint32_t adler) {
    uint32_t a = adler & 0xFFFF, b = (adler >> 16) & 0xFFFF;
    // The sums cannot overflow within 5552 bytes, so the modulo waits.
    while (size > 0) {
        size_t n = size < 5552 ? size : 5552;
        size -= n;
        for (size_t i = 0; i < n; ++i) {
            a += *data++;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

bool EncodePng(int width, int height, const std::vector<COLORREF>& pixels, std::string* out) {
    if (!out || width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
    // Raw scan lines: filter byte 0, then red, green, blue.
    const size_t rowBytes = static_cast<size_t>(width) * 3 + 1;
    // The zero fill already supplies each row's filter byte; the loops write from offset 1.
    std::string raw(rowBytes * static_cast<size_t>(height), '\0');
    for (int y = 0; y < height; ++y) {
        char* row = raw.data() + rowBytes * static_cast<size_t>(y);
        const COLORREF* src = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            row[1 + 3 * x] = static_cast<char>(GetRValue(src[x]));
            row[2 + 3 * x] = static_cast<char>(GetGValue(src[x]));
            row[3 + 3 * x] = static_cast<char>(GetBValue(src[x]));
        }
    }
    // zlib stream: header, stored blocks of at most 65535 bytes, Adler-32.
    std::string z;
    // 0x78 means deflate with a 32K window. The second byte makes 0x7801 a multiple of 31, as zlib
    // requires.
    z += static_cast<char>(0x78);
    z += static_cast<char>(0x01);
    size_t pos = 0;
    do {
        // A 100 x 300 image has 300 rows of 301 bytes, 90300 in all, and gives blocks of 65535 and
        // 24765 bytes.
        size_t n = raw.size() - pos;
        if (n > 65535) n = 65535;
        bool last = pos + n == raw.size();
        // Bit 0 marks the last block, and the zero type bits mean stored.
        z += static_cast<char>(last ? 1 : 0);
        // Length, then its complement, both low byte first, unlike the PNG fields.
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>((n >> 8) & 0xFF);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    // Summed over the raw scan lines, not over the block headers.
    PutBE32(z, PngAdler32(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    PutBE32(ihdr, static_cast<uint32_t>(width));
    PutBE32(ihdr, static_cast<uint32_t>(height));
    ihdr += static_cast<char>(8);  // bit depth
    ihdr += static_cast<char>(2);  // colour type: RGB
    ihdr += static_cast<char>(0);  // compression
    ihdr += static_cast<char>(0);  // filter
    ihdr += static_cast<char>(0);  // interlace
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", std::string());
    *out = std::move(png);
    return true;
}

bool WritePngFile(const char* path, int width, int height, const std::vector<COLORREF>& pixels) {
    if (!path || !*path) return false;
    std::string data;
    if (!EncodePng(width, height, pixels, &data)) return false;
    // Written beside the target and renamed at the end, so a failed write does not leave half an
    // image under the final name.
    std::string tmp = std::string(path) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Buffered data may fail to reach the disk as late as the close, so its result counts too.
    if (std::fclose(f) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), path) != 0) ok = false;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}
