// The bisection that every sorted fixed-record name table shares (the
// nebula, globule, dark-cloud, quasar and planetary-nebula designation
// tables): a halving step over N records with a bounded number of rounds.
#pragma once

#include <cstdint>
#include <cstdio>

// Compares a stored record with the query: negative when the stored record
// sorts below the query, 0 when it matches, positive when it sorts above.
typedef int (*NameBisectionCompare)(const void* stored, const void* query);

// Where the bisection stopped: the index of the last record read (-1 when
// none was read) and 1 when a seek or read failed.
struct NameBisectionProbe {
    int32_t index;
    int failed;
};

// Searches the `count` records of `recordSize` bytes from the start of file,
// sorted by `compare`:
//   step = (N + 4) * 0.5, first probe round(step) - 1, where round adds 0.5
//   and cuts; each round reads the probe, halves the step and compares: a
//   stored record above the query moves the probe down by round(step) (not
//   below 0), one below it moves up (not past N - 1). At most
//   round(4 * log10 N) + 1 rounds, and none once the step is 0.5 or less.
// Returns the index of the matching record, whose bytes are left in `record`
// (recordSize bytes, the caller's), or -1 when no record matches, for a null
// argument, count below 1 or a failed seek or read. `probe` (optional)
// receives where the search stopped.
int32_t BisectNameTable(FILE* file, int32_t count, uint32_t recordSize, const void* query, NameBisectionCompare compare,
                        void* record, NameBisectionProbe* probe = nullptr);
