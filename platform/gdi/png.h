// A small PNG writer for snapshots: 8-bit RGB, no filtering, the image data
// in uncompressed ("stored") deflate blocks, with its own CRC-32 and Adler-32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/wintypes.h"

uint32_t PngCrc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t PngAdler32(const uint8_t* data, size_t size, uint32_t adler = 1);

// Encodes width x height colours (0x00BBGGRR, top row first); false when the
// size is not positive or does not match the pixels.
bool EncodePng(int width, int height, const std::vector<COLORREF>& pixels, std::string* out);
// Writes the PNG to a temporary file beside path and renames it over path;
// false (and path unchanged) when any write or the close fails.
bool WritePngFile(const char* path, int width, int height, const std::vector<COLORREF>& pixels);
