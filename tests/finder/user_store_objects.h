// User stars and user deep-sky objects for the finder tests, added through
// their stores ("user/stellar.bin", "user/uds.bin") in the working folder.
#pragma once

#include <cstdint>

#include "catalogs/supplemental.h"
#include "platform/kernel/fileio.h"

namespace ferrimo::test {

// Adds (or replaces by name) a star; the stored record goes to out when
// given. Its identifier, or 0 when the store did not take it.
inline uint32_t AddUserStar(const char* name, double ra, double dec, double magnitude,
                            SupplementalStarRecord* out = nullptr) {
    uint32_t count = 0;
    UniqueFile store(OpenSupplementalStarStore(&count));
    SupplementalStarRecord record{};
    PackSupplementalStar(&record, name, ra, dec, magnitude);
    if (!store || !AddOrReplaceSupplementalStar(store.get(), &record)) return 0;
    if (out) *out = record;
    return record.id;
}

// The same for a deep-sky object (axes in arc minutes, position angle in
// degrees).
inline uint32_t AddUserDeepSky(uint8_t type, const char* name, double ra, double dec, double magnitude,
                               double majorAxis, double minorAxis, double positionAngle,
                               SupplementalDeepSkyRecord* out = nullptr) {
    uint32_t count = 0;
    UniqueFile store(OpenSupplementalDeepSkyStore(&count));
    SupplementalDeepSkyRecord record{};
    PackSupplementalDeepSky(&record, type, name, ra, dec, magnitude, majorAxis, minorAxis, positionAngle);
    if (!store || !AddOrReplaceSupplementalDeepSky(store.get(), &record)) return 0;
    if (out) *out = record;
    return record.id;
}

}  // namespace ferrimo::test
