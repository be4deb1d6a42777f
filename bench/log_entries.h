// The 10,000 observations of the log benchmarks: 1,000 galaxies of the demo
// galaxy table (every tenth record, reloaded so that each is filed in its
// constellation), from three observers at two real sites, a quarter of them
// described.
#pragma once

#include <cstdint>
#include <cstring>

#include "astro/constants.h"
#include "astro/location.h"
#include "logbook/logstore.h"

inline constexpr int kLogBenchEntries = 10000;
inline constexpr int kLogBenchObjects = 1000;
// Every tenth record of the galaxy table (10,338 galaxies).
inline constexpr uint32_t kLogBenchGalaxyStep = 10;

struct LogBenchSites {
    LocationRecord home{}, field{};
    LogBenchSites() {
        char home_name[] = "Home", field_name[] = "Field";
        InitLocation(&home, 8.5 * kDegToRad, 47.4 * kDegToRad, 400.0, 6.0, 1.0, home_name);
        InitLocation(&field, 9.1 * kDegToRad, 46.2 * kDegToRad, 1500.0, 6.8, 1.0, field_name);
    }
};

// Observation i of the log.
inline LogEntryRecord LogBenchEntry(const LogBenchSites& sites, int i) {
    LogEntryRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.versionMajor = 2;
    rec.revision = 'f';
    rec.objectType = 6;  // galaxy
    rec.objectId = static_cast<uint32_t>(1 + (i % kLogBenchObjects) * kLogBenchGalaxyStep);
    rec.classFlags = kClassGalaxy;
    rec.julianDay = 2451984.75 + (i / kLogBenchObjects) * 1.5 + (i % 7) * 0.01;
    static const char* const observers[] = {"Ann", "Bob", "Cleo"};
    rec.site = i % 2 ? sites.field : sites.home;
    std::strcpy(rec.observer.name, observers[i % 3]);
    std::strcpy(rec.instrument.name, "Dob");
    std::strcpy(rec.text, "seen");
    return rec;
}

// The description of observation i, or null.
inline const char* LogBenchDescription(int i) { return i % 4 ? nullptr : "A description."; }
