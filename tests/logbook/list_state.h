// What the fault tables of the observing-list store compare: the index's
// counted slots, the counted records of every list in use and the
// description of every list in use. Files that no counted slot names (an
// orphaned list file, the description of a free slot) are not part of it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/disk/faultdisk.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/list_files.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace ferrimo::test {

inline constexpr std::size_t kListRecordBytes = 224;

// The first `count` records of a list file (after its 44-byte header), with
// the header in front when asked for.
inline std::string ListRecordsState(const std::string& path, long count, bool withHeader) {
    if (!std::filesystem::exists(path)) return "<missing>";
    const std::string bytes = ReadFileBytes(path);
    const std::size_t end = 44 + static_cast<std::size_t>(count < 0 ? 0 : count) * kListRecordBytes;
    if (bytes.size() < end) return "<short>" + bytes;
    return withHeader ? bytes.substr(0, end) : bytes.substr(44, end - 44);
}

// The state of the store. With an operated slot, that list's records come
// first, counted by the caller's count (the count an open list's caller
// keeps until it closes the list), and its slot's count is left out.
inline std::string ListStoreState(int operatedSlot = -1, long callerCount = 0) {
    std::string out;
    if (operatedSlot >= 0) out = ListRecordsState(ListFileName(operatedSlot), callerCount, false) + "|";
    if (!std::filesystem::exists(kIndexFileName)) return out + "<no index>";
    const std::string index = ReadFileBytes(kIndexFileName);
    if (index.size() < 2) return out + "<short index>" + index;
    const uint16_t slots = GetU16(index, 0);
    if (index.size() < 2 + 58u * slots) return out + "<cut index>" + index;
    for (uint16_t s = 0; s < slots; ++s) {
        const std::string slot = index.substr(2 + 58u * s, 58);
        const uint16_t count = GetU16(slot, 48);
        if (s == operatedSlot) {
            out += "|" + std::to_string(s) + ":" + slot.substr(0, 48) + slot.substr(50);
            out += ListRecordsState(ListFileName(s), 0, true);
        } else {
            out += "|" + std::to_string(s) + ":" + slot;
            if (count == kFreeSlotCount) continue;
            out += ListRecordsState(ListFileName(s), count, true);
        }
        out += "|" + WholeFileState(DescriptionFileName(s));
    }
    return out;
}

// A pass over the operated list that stopped part-way (a selection pass, or
// an in-place delete or move after a crash): its first records are those of
// the new state and the rest those of the old one, whole records each, with
// recordsBefore records counted; everything after the records is as in the
// new state (the same as the old one unless a move's copy went through).
inline auto StoppedPartway(long recordsBefore, long recordsAfter, bool crashOnly) {
    return [=](int mode, const std::string& before, const std::string& after, const std::string& now) {
        if (crashOnly && mode != kStoreFaultCrash) return false;
        const std::size_t lb = static_cast<std::size_t>(recordsBefore) * kListRecordBytes;
        const std::size_t la = static_cast<std::size_t>(recordsAfter) * kListRecordBytes;
        if (now.size() < lb || before.size() < lb || after.size() < la) return false;
        if (now.compare(lb, std::string::npos, after, la, std::string::npos) != 0) return false;
        const std::string_view n(now.data(), lb), b(before.data(), lb), a(after.data(), la);
        for (std::size_t split = 0; split <= lb && split <= la; split += kListRecordBytes)
            if (n.substr(0, split) == a.substr(0, split) && n.substr(split) == b.substr(split)) return true;
        return false;
    };
}

}  // namespace ferrimo::test
