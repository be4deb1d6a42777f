// The ephemeris folder of the benchmarks: the folder FERRIMO_EPHEMERIS names,
// else the committed files (data/ephemeris of FERRIMO_SOURCE_DIR, or of the
// source tree this file is in).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string BenchEphemerisFolder() {
    if (const char* folder = std::getenv("FERRIMO_EPHEMERIS")) return folder;
    const char* source = std::getenv("FERRIMO_SOURCE_DIR");
    const std::filesystem::path root =
        source ? std::filesystem::path(source) : std::filesystem::path(__FILE__).parent_path().parent_path();
    return (root / "data" / "ephemeris").string() + "/";
}
