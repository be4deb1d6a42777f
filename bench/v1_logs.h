// The 1.x log of the import and scan benchmarks: n entries of catalog objects
// spread over the twelve classes, four chains a class, written into the 1.x
// folder "v1" with the class indexes; each entry's site chosen by the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/writers/v1_writer.h"

namespace ferrimo::bench {

constexpr int kV1LogClasses = 12;
constexpr int kV1LogChainsPerClass = 4;

// Writes entries i = 0 .. n - 1 (ids of each class from firstId, object ids
// from firstObject), entry i at site(i).
inline bool WriteV1Log(int n, uint32_t firstId, int32_t firstObject,
                       const std::function<ferrimo::test::LocationFixture(int)>& site) {
    using namespace ferrimo::test;
    std::vector<V1LogClassFixture> classes(kV1LogClasses);
    std::vector<std::vector<int>> entries(kV1LogClasses * kV1LogChainsPerClass);
    for (int i = 0; i < n; ++i) entries[i % entries.size()].push_back(i);
    for (std::size_t chain = 0; chain < entries.size(); ++chain) {
        const int c = static_cast<int>(chain % kV1LogClasses);
        if (entries[chain].empty()) continue;
        // Distinct ids within a class: the chain's number in the high digits.
        const uint32_t base = static_cast<uint32_t>(chain / kV1LogClasses) * 1000000u;
        auto idOf = [&](std::size_t k) {
            return base + firstId + static_cast<uint32_t>(entries[chain][k] / entries.size());
        };
        classes[c].chains.push_back({0, idOf(0)});
        classes[c].count += static_cast<uint32_t>(entries[chain].size());
        for (std::size_t k = 0; k < entries[chain].size(); ++k) {
            const uint32_t local = static_cast<uint32_t>(entries[chain][k] / entries.size());
            V1LogEntryFixture e;
            e.nextId = k + 1 < entries[chain].size() ? idOf(k + 1) : 0xFFFFFFFFu;
            e.julianDay = 2451545.0 + static_cast<double>(firstId + local) * 0.01;
            e.site = site(entries[chain][k]);
            e.object.type = (chain % 2) ? 5 : 6;
            e.object.id = firstObject + static_cast<int32_t>(chain * 100000 + firstId + local);
            e.observer = "Ann";
            e.instrument = "Dob";
            e.conditions = "clear";
            e.description = "seen";
            if (!WriteV1LogEntry("v1", c, idOf(k), e)) return false;
        }
    }
    return WriteV1LogClassIndexes("v1", classes);
}

}  // namespace ferrimo::bench
