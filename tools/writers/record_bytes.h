// The byte layout that the store writers and the 1.x writers share: the
// little-endian helpers that lay a value out at an offset of a byte string,
// and the two records both families of files carry (a site entry, a star
// record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ferrimo::test {

// ---- Byte helpers (little-endian, at an offset of a byte string) ----
void PutU8(std::string& bytes, std::size_t offset, uint8_t value);
void PutU16(std::string& bytes, std::size_t offset, uint16_t value);
void PutU32(std::string& bytes, std::size_t offset, uint32_t value);
void PutF32(std::string& bytes, std::size_t offset, float value);
void PutF64(std::string& bytes, std::size_t offset, double value);
// Copies text into a field of size bytes, at most size bytes (so a text of
// size characters leaves the field without NUL); the rest of the field is 0.
void PutText(std::string& bytes, std::size_t offset, std::size_t size, const std::string& text);
uint16_t GetU16(const std::string& bytes, std::size_t offset);
uint32_t GetU32(const std::string& bytes, std::size_t offset);
int16_t GetI16(const std::string& bytes, std::size_t offset);
double GetF64(const std::string& bytes, std::size_t offset);

// ---- A site entry: 135 bytes ("user/loc.bin", "loc.bak", 1.x "loc.bin") ----
struct LocationFixture {
    double longitude = 0, latitude = 0, elevation = 0;
    double sinLatitude = 0, cosLatitude = 1, dip = 0;
    double limitingMagnitude = 6.5, rhoSin = 0, rhoCos = 1, zone = 0;
    float startHour = 2.0f, endHour = 2.0f, shift = 1.0f;
    uint8_t startWeekday = 0, endWeekday = 0, startWeek = 0, endWeek = 3;
    uint8_t startMonth = 4, endMonth = 10, mode = 0;
    std::string name;  // up to 33 bytes; 33 leaves the field without NUL
    uint8_t extra[3] = {0, 0, 0};
};
std::string LocationEntryBytes(const LocationFixture& entry);

// ---- A star record: 47 bytes (1.x "stellar.bin", "user/stellar.bin") ----
struct V1StarFixture {
    uint32_t pid = 0;
    int32_t rightAscension = 0, declination = 0;  // packed fractions of a circle
    int16_t magnitude = 0;                        // x 100
    std::string name;                             // up to 33 bytes
};
std::string V1StarRecordBytes(const V1StarFixture& star);

}  // namespace ferrimo::test
