// The record files of the benchmarks' temporary catalogs: a vector of fixed
// records written whole, and the per-number values of a minor planet that
// go with its elements.
#pragma once

#include <cstdio>
#include <filesystem>
#include <vector>

#include "catalogs/smallbodies.h"

template <class T>
bool WriteRecords(const std::filesystem::path& file, const std::vector<T>& records) {
    std::filesystem::create_directories(file.parent_path());
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    const bool ok = std::fwrite(records.data(), sizeof(T), records.size(), out) == records.size();
    return std::fclose(out) == 0 && ok;
}

// The "mp_data" values of a minor planet on these elements: q and a from
// them, slope 0.15.
inline MinorPlanetDataRecord MinorPlanetDataOf(const MinorPlanetElementRecord& el, float brightest, float absolute) {
    MinorPlanetDataRecord d{};
    d.brightestMagnitude = brightest;
    d.absoluteMagnitude = absolute;
    d.slope = 0.15f;
    d.perihelionDistance = static_cast<float>(el.semiMajorAxis * (1.0 - el.eccentricity));
    d.semiMajorAxis = static_cast<float>(el.semiMajorAxis);
    return d;
}
