/*
 * Turns fixtures into the byte images of event files and shower tables, and writes these to disk.
 * Each record starts as a zero-filled string of its full length and its fields are then put at
 * absolute offsets, so bytes without a field stay 0. The write functions join the head or count
 * and the records in memory and hand the finished image to WriteFileBytes in one call. The counts
 * in an event file are the caller's and are not checked against the lists beside them.
 */
#include "tools/writers/event_files.h"

#include "tools/writers/testdir.h"

namespace ferrimo::test {

namespace {

constexpr std::size_t kHeadSize = 1094;
// 37 bytes of fixed fields and nine sub-event slots of 39: 37 + 351 = 388.
constexpr std::size_t kRecordSize = 388;
// The site entry without its last three bytes: the name field ends at 99 + 33 = 132, and 831 + 132
// = 963 is where start follows.
constexpr std::size_t kSiteSize = 132;

void PutI32(std::string& bytes, std::size_t offset, int32_t value) {
    PutU32(bytes, offset, static_cast<uint32_t>(value));
}

void PutCriteria(std::string& bytes, std::size_t offset, const CriteriaFixture& c) {
    PutU8(bytes, offset + 0, c.horizonMode);
    PutU8(bytes, offset + 1, c.darknessMode);
    PutF32(bytes, offset + 2, c.windowStart);
    PutF32(bytes, offset + 6, c.windowEnd);
    PutU8(bytes, offset + 10, c.constellation);
    PutU32(bytes, offset + 11, c.classFilter);
    PutU16(bytes, offset + 15, c.flags);
}

void PutSubEvent(std::string& bytes, std::size_t offset, const SubEventFixture& s) {
    PutI32(bytes, offset + 0, s.kind);
    PutF64(bytes, offset + 4, s.time);
    PutF64(bytes, offset + 12, s.value1);
    PutF64(bytes, offset + 20, s.value2);
    PutF64(bytes, offset + 28, s.value3);
    PutU16(bytes, offset + 36, s.rating);
    PutU8(bytes, offset + 38, s.marked);
}

}  // namespace

std::string EventHeadBytes(const EventHeadFixture& h) {
    std::string bytes(kHeadSize, '\0');
    PutU8(bytes, 0, h.reserved[0]);
    PutU8(bytes, 1, h.reserved[1]);
    PutU8(bytes, 2, h.major);
    PutU8(bytes, 3, h.minor);
    PutU8(bytes, 4, static_cast<uint8_t>(h.revision));
    PutI32(bytes, 5, h.count);
    PutU8(bytes, 9, h.kind);
    PutU8(bytes, 10, h.pairEvent);
    PutU32(bytes, 11, h.body1Id);
    PutU32(bytes, 15, h.body2Id);
    PutU32(bytes, 19, h.body1Type);
    PutU32(bytes, 23, h.body2Type);
    // Entry 99 ends at 27 + 800 = 827, where bodyCount begins, so one more entry would run into
    // it.
    for (std::size_t i = 0; i < h.bodies.size() && i < 100; ++i) {
        PutU32(bytes, 27 + 8 * i, h.bodies[i].first);
        PutU32(bytes, 27 + 8 * i + 4, h.bodies[i].second);
    }
    PutI32(bytes, 827, h.bodyCount);
    // Replaces 132 bytes by 132, which keeps the string's length and so the offsets after it.
    bytes.replace(831, kSiteSize, LocationEntryBytes(h.site).substr(0, kSiteSize));
    PutF64(bytes, 963, h.start);
    PutF64(bytes, 971, h.period);
    PutU8(bytes, 979, h.periodUnit);
    for (std::size_t i = 0; i < 4; ++i) PutCriteria(bytes, 980 + 17 * i, h.criteria[i]);
    PutF64(bytes, 1048, h.separationLimit);
    PutU32(bytes, 1056, h.separationUnit);
    PutF64(bytes, 1060, h.magnitudeLimit);
    PutU8(bytes, 1073, h.expiryMode);
    PutI32(bytes, 1078, h.expiryMonth);
    PutU32(bytes, 1082, h.options);
    PutU32(bytes, 1086, h.satellites);
    PutU32(bytes, 1090, h.families);
    return bytes;
}

std::string EventRecordBytes(const EventRecordFixture& r) {
    std::string bytes(kRecordSize, '\0');
    PutU8(bytes, 0, r.type);
    PutU32(bytes, 1, r.body1Id);
    PutU32(bytes, 5, r.body2Id);
    PutU32(bytes, 9, r.body1Type);
    PutU32(bytes, 13, r.body2Type);
    PutU32(bytes, 17, r.firstNamed);
    PutF64(bytes, 21, r.time);
    PutI32(bytes, 29, r.subEventCount);
    PutI32(bytes, 33, r.sortColumn);
    // Walks all nine slots, since a slot left out must hold kind -1 (FF FF FF FF) and not the
    // zeros the string starts with.
    for (std::size_t k = 0; k < 9; ++k)
        PutSubEvent(bytes, 37 + 39 * k, k < r.subEvents.size() ? r.subEvents[k] : SubEventFixture{});
    return bytes;
}

std::string EventFileBytes(const EventHeadFixture& head, const std::vector<EventRecordFixture>& records) {
    std::string bytes = EventHeadBytes(head);
    for (const EventRecordFixture& r : records) bytes += EventRecordBytes(r);
    return bytes;
}

bool WriteEventFile(const std::string& path, const EventHeadFixture& head,
                    const std::vector<EventRecordFixture>& records, std::size_t cutAt) {
    std::string bytes = EventFileBytes(head, records);
    // The default npos is beyond any size and leaves the file whole; 1100 keeps the head and 6
    // bytes of the first record.
    if (cutAt < bytes.size()) bytes.resize(cutAt);
    return WriteFileBytes(path, bytes);
}

std::string ShowerRecordBytes(const ShowerFixture& s) {
    std::string bytes(69, '\0');
    PutText(bytes, 0, 25, s.name);
    PutI32(bytes, 25, s.startMonth);
    PutI32(bytes, 29, s.startDay);
    PutI32(bytes, 33, s.endMonth);
    PutI32(bytes, 37, s.endDay);
    PutF64(bytes, 41, s.peakLongitude);
    PutF64(bytes, 49, s.rightAscension);
    PutF64(bytes, 57, s.declination);
    PutI32(bytes, 65, s.rate);
    return bytes;
}

bool WriteShowerFile(const std::string& path, const std::vector<ShowerFixture>& rows, int64_t count) {
    std::string bytes(4, '\0');
    // count is 64 bits wide so that a negative value can ask for the number of rows while the
    // whole u32 range, 4294967295 included, can still be written.
    PutU32(bytes, 0, static_cast<uint32_t>(count < 0 ? static_cast<int64_t>(rows.size()) : count));
    for (const ShowerFixture& row : rows) bytes += ShowerRecordBytes(row);
    return WriteFileBytes(path, bytes);
}

}  // namespace ferrimo::test
