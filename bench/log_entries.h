// The 10,000-entry log of the log benchmarks: entry i is galaxy
// 1 + i mod 1,000 on one of ten nights, by one of three observers from one of
// two sites, a quarter of them described.
#pragma once

#include <cstring>

#include "stores/logstore.h"

inline constexpr int kLogBenchEntries = 10000;
inline constexpr int kLogBenchObjects = 1000;

inline LogEntryRecord LogBenchEntry(int i) {
    LogEntryRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.versionMajor = 2;
    rec.revision = 'f';
    rec.objectType = 6;
    rec.objectId = static_cast<uint32_t>(1 + i % kLogBenchObjects);
    rec.classFlags = 256;
    rec.julianDay = 2451984.75 + (i / kLogBenchObjects) * 1.5 + (i % 7) * 0.01;
    static const char* const observers[] = {"Ann", "Bob", "Cleo"};
    static const char* const sites[] = {"Home", "Field"};
    std::strcpy(rec.observer.name, observers[i % 3]);
    std::strcpy(rec.site.name, sites[i % 2]);
    std::strcpy(rec.instrument.name, "Dob");
    std::strcpy(rec.text, "seen");
    return rec;
}

inline const char* LogBenchDescription(int i) { return i % 4 ? nullptr : "A description."; }
