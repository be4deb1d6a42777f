/*
 * Checks bisection over arrays and over files through caller-supplied compare callbacks. Each
 * callback gets an index and returns 0 on a match, 1 when the key sorts after that element and -1
 * when it sorts before, which tells the search which half to keep. The in-memory callbacks also
 * log each index to the probe that g_probe points to, so tests can check the order and number of
 * probes as well as the result. A test that wants a log sets g_probe before searching and clears
 * it before its local probe dies.
 */
#include "files/binsearch.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/kernel/fileio.h"
#include "tools/writers/testdir.h"

namespace {

struct Probe {
    std::vector<int64_t> visited;
};

// Arrays of int32 sorted ascending; the key is an int32. The probe log goes
// through a global so the plain-function callbacks can record their calls.
Probe* g_probe = nullptr;

// Hands out the element's address only on a match; on a miss *element is left untouched.
int CompareInt(const void* key, const void* source, int32_t index, const void** element) {
    if (g_probe) g_probe->visited.push_back(index);
    const int32_t* values = static_cast<const int32_t*>(source);
    int32_t k = *static_cast<const int32_t*>(key);
    if (k == values[index]) {
        *element = &values[index];
        return 0;
    }
    return k > values[index] ? 1 : -1;
}

int CompareIntIndex(const void* key, const void* source, int32_t index) {
    const void* unused;
    return CompareInt(key, source, index, &unused);
}

// A virtual array whose element i is i itself: any range of int32 indices.
int CompareVirtual(const void* key, const void*, int32_t index) {
    if (g_probe) g_probe->visited.push_back(index);
    // The key is read as 64 bits so that a test can ask for a value beyond the int32 range; source
    // is ignored, so callers may pass null.
    int64_t k = *static_cast<const int64_t*>(key);
    return k == index ? 0 : (k > index ? 1 : -1);
}

TEST(BinarySearch, ArrayFindsFirstLastAndMisses) {
    const std::vector<int32_t> values = {-7, 1, 3, 5, 9, 11, 20, 21, 40, 1000};
    const int32_t high = static_cast<int32_t>(values.size()) - 1;
    for (int32_t i = 0; i <= high; ++i) {
        int32_t key = values[i];
        const void* found = BinarySearchArray(values.data(), 0, high, &key, CompareInt);
        EXPECT_EQ(found, &values[i]);
        EXPECT_EQ(BinarySearchArrayIndex(values.data(), 0, high, &key, CompareIntIndex), i);
    }
    // The misses fall below the first value (-8), into gaps (0, 4, 22) and above the last (1001).
    for (int32_t key : {-8, 0, 4, 22, 1001}) {
        EXPECT_EQ(BinarySearchArray(values.data(), 0, high, &key, CompareInt), nullptr) << key;
        EXPECT_EQ(BinarySearchArrayIndex(values.data(), 0, high, &key, CompareIntIndex), -1) << key;
    }
}

TEST(BinarySearch, ProbeOrderEmptyAndSingleRanges) {
    const std::vector<int32_t> values = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    Probe probe;
    g_probe = &probe;
    // Traced: index 4 holds 40, so 5..9 remains; index 7 holds 70, so 8..9 remains; index 8 holds
    // 80, which leaves nothing.
    int32_t key = 75;  // upper half after index 4, missing
    BinarySearchArray(values.data(), 0, 9, &key, CompareInt);
    EXPECT_EQ(probe.visited, (std::vector<int64_t>{4, 7, 8}));
    probe.visited.clear();
    key = 5;  // lower half
    BinarySearchArray(values.data(), 0, 9, &key, CompareInt);
    EXPECT_EQ(probe.visited, (std::vector<int64_t>{4, 1, 0}));

    probe.visited.clear();
    // A high below low is an empty range: the search must miss without calling the callback even
    // once.
    EXPECT_EQ(BinarySearchArray(values.data(), 0, -1, &key, CompareInt), nullptr);
    EXPECT_EQ(BinarySearchArrayIndex(values.data(), 0, -1, &key, CompareIntIndex), -1);
    EXPECT_TRUE(probe.visited.empty());

    key = 30;
    EXPECT_EQ(BinarySearchArray(values.data(), 3, 3, &key, CompareInt), &values[3]);
    EXPECT_EQ(probe.visited, (std::vector<int64_t>{3}));
    g_probe = nullptr;

    // Equal elements: the first one the bisection meets (index 4 here).
    const std::vector<int32_t> equal = {1, 2, 2, 2, 2, 2, 2, 2, 3, 4};
    key = 2;
    EXPECT_EQ(BinarySearchArrayIndex(equal.data(), 0, 9, &key, CompareIntIndex), 4);
}

TEST(BinarySearch, WideRangesDoNotOverflow) {
    struct Case {
        int32_t low, high;
        int64_t key;
        int32_t want;
    } cases[] = {
        {0, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MAX - 1, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN},
        {INT32_MIN, INT32_MAX, 77, 77},
        {1000, INT32_MAX, int64_t{INT32_MAX} + 1, -1},  // past the top: mid + 1 is 2^31
        {-3, -2, -3, -3},
    };
    for (const Case& c : cases) {
        Probe probe;
        g_probe = &probe;
        int32_t got = BinarySearchArrayIndex(nullptr, c.low, c.high, &c.key, CompareVirtual);
        g_probe = nullptr;
        EXPECT_EQ(got, c.want) << c.low << ".." << c.high;
        // The full int32 range has 2^32 elements, and halving that down to nothing takes at most
        // 33 probes.
        EXPECT_LE(probe.visited.size(), 33u);
        for (int64_t v : probe.visited) {
            EXPECT_GE(v, c.low);
            EXPECT_LE(v, c.high);
        }
    }
    // The first middle rounds toward zero.
    Probe probe;
    // The ends sum to -5, and half of that is -2.5: rounding toward zero probes -2 first, where
    // rounding down would probe -3.
    g_probe = &probe;
    int64_t key = 0;
    BinarySearchArrayIndex(nullptr, -3, -2, &key, CompareVirtual);
    g_probe = nullptr;
    EXPECT_EQ(probe.visited.front(), -2);
}

// File records: int32 values, record i at 4 * i.
int32_t g_record;
// Every record is read into the one g_record, so a pointer handed out here holds its value only
// until the next compare. A failed seek or read returns -1, as if the key sorted before the
// record.
int CompareRecordAt(const void* key, FILE* file, int32_t index, void** record) {
    if (std::fseek(file, 4L * index, SEEK_SET) != 0 || std::fread(&g_record, 4, 1, file) != 1) return -1;
    int32_t k = *static_cast<const int32_t*>(key);
    if (k == g_record) {
        *record = &g_record;
        return 0;
    }
    return k > g_record ? 1 : -1;
}

int CompareRecordIndexAt(const void* key, FILE* file, int32_t index) {
    void* unused;
    return CompareRecordAt(key, file, index, &unused);
}

TEST(BinarySearch, FileRecords) {
    ferrimo::test::TempWorkDir dir;
    const std::vector<int32_t> values = {2, 4, 8, 16, 32, 64, 128};
    // Opened for update because the same stream is written and then searched; the seek in the
    // callback is what allows reading after the write.
    FILE* f = PlatformFopen("idx.bin", "w+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(values.data(), 4, values.size(), f), values.size());
    for (uint32_t i = 0; i < values.size(); ++i) {
        int32_t key = values[i];
        uint32_t index = 999;
        void* found = BinarySearchFile(f, 0, 6, &key, &index, CompareRecordAt);
        ASSERT_EQ(found, &g_record);
        EXPECT_EQ(*static_cast<int32_t*>(found), key);
        EXPECT_EQ(index, i);
        EXPECT_EQ(BinarySearchFileIndex(f, 0, 6, &key, CompareRecordIndexAt), static_cast<int32_t>(i));
    }
    int32_t missing = 5;
    // 999 lies outside 0..6, so finding it unchanged shows that a miss does not write the index.
    uint32_t index = 999;
    EXPECT_EQ(BinarySearchFile(f, 0, 6, &missing, &index, CompareRecordAt), nullptr);
    EXPECT_EQ(index, 999u);  // not handed out
    EXPECT_EQ(BinarySearchFileIndex(f, 0, 6, &missing, CompareRecordIndexAt), -1);
    EXPECT_EQ(BinarySearchFile(f, 0, -1, &missing, nullptr, CompareRecordAt), nullptr);
    std::fclose(f);
}

}  // namespace
