/*
 * Lays numbers and text out as little-endian bytes in a std::string and reads numbers back, and
 * builds the site and star records from these pieces. The Put functions all end in PutBytes, which
 * lengthens the string as needed, so a caller may start from an empty string or a full-size one.
 * The Get functions return 0 when the value would run past the end, which looks the same as a
 * stored 0.
 */
#include "tools/writers/record_bytes.h"

#include <cstring>

namespace ferrimo::test {

namespace {

void PutBytes(std::string& bytes, std::size_t offset, const void* data, std::size_t size) {
    // Grows but never shrinks: PutU16 at offset 2 of an empty string gives 4 bytes, the first two
    // 0. A wrong offset therefore makes a record longer instead of failing.
    if (bytes.size() < offset + size) bytes.resize(offset + size, '\0');
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) bytes[offset + i] = static_cast<char>(p[i]);
}

}  // namespace

void PutU8(std::string& bytes, std::size_t offset, uint8_t value) { PutBytes(bytes, offset, &value, 1); }

void PutU16(std::string& bytes, std::size_t offset, uint16_t value) {
    unsigned char b[2] = {static_cast<unsigned char>(value & 0xff), static_cast<unsigned char>(value >> 8)};
    PutBytes(bytes, offset, b, 2);
}

void PutU32(std::string& bytes, std::size_t offset, uint32_t value) {
    unsigned char b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xff);
    PutBytes(bytes, offset, b, 4);
}

void PutF32(std::string& bytes, std::size_t offset, float value) {
    uint32_t bits;
    // Copies the bit pattern, where a cast would convert the value: 1.0f is 0x3F800000 and is
    // stored as 00 00 80 3F.
    std::memcpy(&bits, &value, 4);
    PutU32(bytes, offset, bits);
}

void PutF64(std::string& bytes, std::size_t offset, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    // Low half first, to keep all eight bytes little-endian.
    PutU32(bytes, offset, static_cast<uint32_t>(bits & 0xffffffffu));
    PutU32(bytes, offset + 4, static_cast<uint32_t>(bits >> 32));
}

void PutText(std::string& bytes, std::size_t offset, std::size_t size, const std::string& text) {
    // The whole field is built and written, so the bytes after a short text are cleared even when
    // the record was filled with a pattern before.
    std::string field(size, '\0');
    std::memcpy(field.data(), text.data(), text.size() < size ? text.size() : size);
    PutBytes(bytes, offset, field.data(), size);
}

uint16_t GetU16(const std::string& bytes, std::size_t offset) {
    if (bytes.size() < offset + 2) return 0;
    // Without the unsigned char casts a byte of 0x80 or more could be sign-extended and spoil the
    // other bits.
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                 (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

uint32_t GetU32(const std::string& bytes, std::size_t offset) {
    if (bytes.size() < offset + 4) return 0;
    uint32_t value = 0;
    // From the top byte down: 78 56 34 12 gives 0x12345678.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

int16_t GetI16(const std::string& bytes, std::size_t offset) { return static_cast<int16_t>(GetU16(bytes, offset)); }

double GetF64(const std::string& bytes, std::size_t offset) {
    uint64_t bits = 0;
    if (bytes.size() < offset + 8) return 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(bytes[offset + i]);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

// ---- Site entries ----

std::string LocationEntryBytes(const LocationFixture& e) {
    // Ten doubles (80), three floats (12), seven single bytes, a 33-byte name and three extra
    // bytes: 135, packed without gaps.
    std::string b(135, '\0');
    PutF64(b, 0, e.longitude);
    PutF64(b, 8, e.latitude);
    PutF64(b, 16, e.elevation);
    PutF64(b, 24, e.sinLatitude);
    PutF64(b, 32, e.cosLatitude);
    PutF64(b, 40, e.dip);
    PutF64(b, 48, e.limitingMagnitude);
    PutF64(b, 56, e.rhoSin);
    PutF64(b, 64, e.rhoCos);
    PutF64(b, 72, e.zone);
    PutF32(b, 80, e.startHour);
    PutF32(b, 84, e.endHour);
    PutF32(b, 88, e.shift);
    PutU8(b, 92, e.startWeekday);
    PutU8(b, 93, e.endWeekday);
    PutU8(b, 94, e.startWeek);
    PutU8(b, 95, e.endWeek);
    PutU8(b, 96, e.startMonth);
    PutU8(b, 97, e.endMonth);
    PutU8(b, 98, e.mode);
    PutText(b, 99, 33, e.name);
    PutU8(b, 132, e.extra[0]);
    PutU8(b, 133, e.extra[1]);
    PutU8(b, 134, e.extra[2]);
    return b;
}

// ---- Star records ----

std::string V1StarRecordBytes(const V1StarFixture& s) {
    std::string b(47, '\0');
    PutU32(b, 0, s.pid);
    PutU32(b, 4, static_cast<uint32_t>(s.rightAscension));
    PutU32(b, 8, static_cast<uint32_t>(s.declination));
    PutU16(b, 12, static_cast<uint16_t>(s.magnitude));
    PutText(b, 14, 33, s.name);
    return b;
}

}  // namespace ferrimo::test
