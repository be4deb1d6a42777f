// Bisection over sorted data that the caller reaches through a compare
// function: arrays in memory and records in files, returning the element
// found or its index. A compare function returns 0 when element i matches
// the key, a positive value when the key lies after it, a negative one when
// the key lies before it.
#pragma once

#include <cstdint>
#include <cstdio>

// (key, source, index, out element): on a match sets the element found, which
// must outlive the call (it points into the caller's data).
typedef int (*ArraySearchCompare)(const void* key, const void* source, int32_t index, const void** element);
typedef int (*ArrayIndexCompare)(const void* key, const void* source, int32_t index);
// (key, file, index, out record): reads record index itself; on a match sets
// the record, which must outlive the call (caller's or static storage).
typedef int (*FileSearchCompare)(const void* key, FILE* file, int32_t index, void** record);
typedef int (*FileIndexCompare)(const void* key, FILE* file, int32_t index);

// Searches indices low .. high: the element the compare function gave for the
// match, or nullptr (also for low > high, without calling compare).
const void* BinarySearchArray(const void* source, int32_t low, int32_t high, const void* key,
                              ArraySearchCompare compare);
// The matching index, -1 when none.
int32_t BinarySearchArrayIndex(const void* source, int32_t low, int32_t high, const void* key,
                               ArrayIndexCompare compare);
// The record the compare function set for the match (its index handed out
// through index when not null), or nullptr.
void* BinarySearchFile(FILE* file, int32_t low, int32_t high, const void* key, uint32_t* index,
                       FileSearchCompare compare);
// The matching index, -1 when none.
int32_t BinarySearchFileIndex(FILE* file, int32_t low, int32_t high, const void* key, FileIndexCompare compare);
