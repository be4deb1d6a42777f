// Writers of event files ("user/events/<site>.bin" and the "CE" file of a
// custom set) and of the meteor-shower table "ref/showers.bin" for the tests
// and benchmarks. The bytes are laid out at the
// documented offsets with the store writer's byte helpers (never through the
// event module's packed structs), so a wrong offset on either side shows up.
// Every count is written as given, so the same writer makes the damaged
// variants: a negative count or one beyond the records, sub-event counts
// outside 1..9, more than 100 listed bodies, a site name without NUL, a NaN
// time, or a file cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/writers/store_writer.h"

namespace ferrimo::test {

// 17 bytes, four of them in the head at 980 + 17 i.
struct CriteriaFixture {
    uint8_t horizonMode = 0, darknessMode = 0;
    float windowStart = 0, windowEnd = 0;
    uint8_t constellation = 255;
    uint32_t classFilter = 0;
    uint16_t flags = 0;
};

// 1,094 bytes.
struct EventHeadFixture {
    uint8_t reserved[2] = {0, 0};
    uint8_t major = 2, minor = 0;
    char revision = 'f';
    int32_t count = 0;  // written as given
    uint8_t kind = 0, pairEvent = 0;
    uint32_t body1Id = 0, body2Id = 0, body1Type = 0, body2Type = 0;
    std::vector<std::pair<uint32_t, uint32_t>> bodies;  // {type, id}, at most 100 written
    int32_t bodyCount = 0;                              // written as given
    LocationFixture site;                               // its first 132 bytes
    double start = 0, period = 0;
    uint8_t periodUnit = 0;
    CriteriaFixture criteria[4];
    double separationLimit = 0;
    uint32_t separationUnit = 0;
    double magnitudeLimit = 0;
    uint8_t expiryMode = 0;
    int32_t expiryMonth = 0;
    uint32_t options = 0, satellites = 0, families = 0;
};

// 39 bytes, sub-event k at record offset 37 + 39 k.
struct SubEventFixture {
    int32_t kind = -1;
    double time = 0, value1 = 0, value2 = 0, value3 = 0;
    uint16_t rating = 0;
    uint8_t marked = 0;
};

// 388 bytes; slots that subEvents leaves out are written unused (kind -1).
struct EventRecordFixture {
    uint8_t type = 0;
    uint32_t body1Id = 0, body2Id = 0, body1Type = 0, body2Type = 0;
    uint32_t firstNamed = 0;
    double time = 0;
    int32_t subEventCount = 1;  // written as given
    int32_t sortColumn = 0;
    std::vector<SubEventFixture> subEvents;  // at most 9 written
};

std::string EventHeadBytes(const EventHeadFixture& head);
std::string EventRecordBytes(const EventRecordFixture& record);
// The head, then the records in the order given.
std::string EventFileBytes(const EventHeadFixture& head, const std::vector<EventRecordFixture>& records);
// Writes EventFileBytes to path (creating its folders), cut to cutAt bytes
// when that is shorter. False on failure.
bool WriteEventFile(const std::string& path, const EventHeadFixture& head,
                    const std::vector<EventRecordFixture>& records, std::size_t cutAt = std::string::npos);

// 69 bytes of "ref/showers.bin", record i at 4 + 69 i. A name of 25
// characters or more fills its field without NUL.
struct ShowerFixture {
    std::string name;
    int32_t startMonth = 1, startDay = 1, endMonth = 1, endDay = 2;
    double peakLongitude = 0;                    // radians
    double rightAscension = 0, declination = 0;  // radians, J2000
    int32_t rate = 0;
};
std::string ShowerRecordBytes(const ShowerFixture& shower);
// Writes the u32 count (-1: the number of rows; any other value as given, so
// a count beyond the records can be written) and the rows; false on failure.
bool WriteShowerFile(const std::string& path, const std::vector<ShowerFixture>& rows, int64_t count = -1);

}  // namespace ferrimo::test
