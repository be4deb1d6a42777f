/*
 * Searches a sorted file of fixed-size records by reading one probe at a time into the caller's
 * buffer and letting a callback order it against the query, so no table is ever held in memory.
 */
#include "catalogs/name_bisection.h"

#include <cmath>

#include "catalogs/access.h"

namespace {

// Adds 0.5 and cuts (the step and the round limit are never negative).
int64_t RoundStep(double v) { return static_cast<int64_t>(v + 0.5); }

}  // namespace

int32_t BisectNameTable(FILE* file, int32_t count, uint32_t recordSize, const void* query, NameBisectionCompare compare,
                        void* record, NameBisectionProbe* probe) {
    NameBisectionProbe local{-1, 0};
    NameBisectionProbe& where = probe ? *probe : local;
    where = {-1, 0};
    if (!file || count < 1 || recordSize == 0 || !compare || !record) return -1;
    const int64_t n = count;
    const int64_t maxRounds = RoundStep(4.0 * std::log10(static_cast<double>(n))) + 1;
    // With 100 records the step starts at 52 and the first probe is 51; the step then falls
    // through 26, 13, 6.5, 3.25, 1.625 and 0.8125 to 0.40625, which ends the search after seven
    // probes.
    double step = (static_cast<double>(n) + 4.0) * 0.5;
    int64_t i = RoundStep(step) - 1;
    if (i > n - 1) i = n - 1;  // tables of fewer than four records
    for (int64_t rounds = 0;;) {
        where.index = static_cast<int32_t>(i);
        if (!ReadCatalogRecord(file, static_cast<uint32_t>(i), 0, record, recordSize, 0)) {
            where.failed = 1;
            return -1;
        }
        step *= 0.5;
        int c = compare(record, query);
        if (c == 0) return static_cast<int32_t>(i);
        if (c > 0) {
            i -= RoundStep(step);
            if (i < 0) i = 0;
        } else {
            i += RoundStep(step);
            if (i > n - 1) i = n - 1;
        }
        if (++rounds >= maxRounds || step <= 0.5) return -1;
    }
}
