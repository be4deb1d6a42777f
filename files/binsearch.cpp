// Bisection searches (see binsearch.h). Each level halves [low, high]; the
// middle is (low + high) / 2 rounded toward zero, computed in 64 bits so that
// no range of 32-bit indices overflows. Recursion depth is about log2 of the
// range (at most 33 levels).
#include "files/binsearch.h"

namespace {

int64_t Middle(int64_t low, int64_t high) { return (low + high) / 2; }

// Finds the index whose compare result is 0 into *found; false when none.
// probe(i) is the compare function applied to index i.
template <typename Probe>
bool Bisect(int64_t low, int64_t high, Probe& probe, int64_t* found) {
    if (low > high) return false;
    int64_t mid = Middle(low, high);
    int result = probe(static_cast<int32_t>(mid));
    if (result == 0) {
        *found = mid;
        return true;
    }
    if (result > 0) return Bisect(mid + 1, high, probe, found);
    return Bisect(low, mid - 1, probe, found);
}

}  // namespace

const void* BinarySearchArray(const void* source, int32_t low, int32_t high, const void* key,
                              ArraySearchCompare compare) {
    if (!compare) return nullptr;
    const void* element = nullptr;
    auto probe = [&](int32_t i) { return compare(key, source, i, &element); };
    int64_t found;
    return Bisect(low, high, probe, &found) ? element : nullptr;
}

int32_t BinarySearchArrayIndex(const void* source, int32_t low, int32_t high, const void* key,
                               ArrayIndexCompare compare) {
    if (!compare) return -1;
    auto probe = [&](int32_t i) { return compare(key, source, i); };
    int64_t found;
    return Bisect(low, high, probe, &found) ? static_cast<int32_t>(found) : -1;
}

void* BinarySearchFile(FILE* file, int32_t low, int32_t high, const void* key, uint32_t* index,
                       FileSearchCompare compare) {
    if (!compare) return nullptr;
    void* record = nullptr;
    auto probe = [&](int32_t i) { return compare(key, file, i, &record); };
    int64_t found;
    if (!Bisect(low, high, probe, &found)) return nullptr;
    if (index) *index = static_cast<uint32_t>(found);
    return record;
}

int32_t BinarySearchFileIndex(FILE* file, int32_t low, int32_t high, const void* key, FileIndexCompare compare) {
    if (!compare) return -1;
    auto probe = [&](int32_t i) { return compare(key, file, i); };
    int64_t found;
    return Bisect(low, high, probe, &found) ? static_cast<int32_t>(found) : -1;
}
