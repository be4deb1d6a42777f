/*
 * Puts log data into the fixed layouts the log stores: class names, object keys, entry summaries
 * and the byte image of a ".pix" file. MakeLogSummary sets the identity of an entry and leaves the
 * rest to SetLogSummary, so an edit can redo that part alone. ParseSummaries and PixBytes are a
 * pair that works in memory: bytes become a vector of summaries and the vector becomes bytes
 * again, while file access is left to the callers.
 */
#include "logbook/logrecords.h"

#include <algorithm>
#include <cstring>

namespace {

// The 13 plural folder names, then the 13 singular names in the same order.
constexpr char kSingularNames[kObjectClassFolderCount][kObjectClassNameSize] = {
    "constellation", "major solar system", "comet",           "minor planet",     "star",
    "galaxy",        "galaxy group",       "quasar",          "planetary nebula", "bright nebula",
    "dark nebula",   "open cluster",       "globular cluster"};

// One position shared by all callers: a walk given up before its 0 makes the next one start in the
// middle.
int g_classCursor = 0;

const char* ClassSlot(int32_t slot) {
    if (slot < 0 || slot >= 2 * kObjectClassFolderCount) return nullptr;
    // Slots 0 to 12 are folder names, 13 to 25 singular ones: slot 20 gives index 7, "quasar".
    return slot < kObjectClassFolderCount ? kObjectClassFolders[slot] : kSingularNames[slot - kObjectClassFolderCount];
}

}  // namespace

int NextLogClassName(char* out) {
    if (!out) return 0;
    if (g_classCursor >= kObjectClassFolderCount) {
        g_classCursor = 0;
        return 0;
    }
    std::memcpy(out, kObjectClassFolders[g_classCursor++], kObjectClassNameSize);
    return 1;
}

void ResetLogClassNameCursor() { g_classCursor = 0; }

int GetLogClassName(int32_t objectClass, char* out) {
    if (!out || objectClass < 0 || objectClass > kObjectClassNoFolder) return 0;
    std::memcpy(out, ClassSlot(objectClass), kObjectClassNameSize);
    return 1;
}

uint32_t LogObjectKey(uint32_t type, uint32_t id) { return IsUserObjectType(type) ? (id | kLogUserKeyBit) : id; }

// The record holds only a Julian day and no constellation, so the caller works out both arguments.
void SetLogSummary(LogObjectEntry* entry, const LogEntryRecord& rec, const TimeContext& time, uint8_t constellation) {
    entry->time = time;
    entry->site = rec.site;
    entry->observer = rec.observer;
    entry->instrument = rec.instrument;
    entry->constellation = constellation;
}

LogObjectEntry MakeLogSummary(uint32_t serial, const LogEntryRecord& rec, const TimeContext& time,
                              uint8_t constellation) {
    LogObjectEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.serial = serial;
    entry.objectType = rec.objectType;
    entry.objectId = rec.objectId;
    entry.classFlags = rec.classFlags;
    SetLogSummary(&entry, rec, time, constellation);
    return entry;
}

namespace {

constexpr std::size_t kPixBase = static_cast<std::size_t>(kLogPixBase);
constexpr std::size_t kSummarySize = sizeof(LogObjectEntry);

}  // namespace

// The summaries of a ".pix" file: false when the file is shorter than its
// count or than the entries it counts (those that are whole are given).
bool ParseSummaries(const std::string& bytes, std::vector<LogObjectEntry>* entries) {
    entries->clear();
    if (bytes.size() < kPixBase) return false;
    uint32_t count = 0;
    std::memcpy(&count, bytes.data(), sizeof count);
    // The division drops a partial last entry. With a count of 3 in 18,200 bytes, 18,196 / 9,098
    // is 2: two summaries are given and the result is false.
    const uint64_t whole = (bytes.size() - kPixBase) / kSummarySize;
    const uint64_t take = std::min<uint64_t>(count, whole);
    entries->resize(static_cast<std::size_t>(take));
    for (std::size_t j = 0; j < entries->size(); ++j)
        std::memcpy(&(*entries)[j], bytes.data() + kPixBase + kSummarySize * j, kSummarySize);
    return count <= whole;
}

// The bytes of a ".pix" file holding entries, over the old file's length:
// the stale bytes after the last entry are kept.
std::string PixBytes(const std::vector<LogObjectEntry>& entries, const std::string& old) {
    const uint32_t count = static_cast<uint32_t>(entries.size());
    std::string bytes(reinterpret_cast<const char*>(&count), sizeof count);
    for (const LogObjectEntry& entry : entries) bytes.append(reinterpret_cast<const char*>(&entry), kSummarySize);
    // Going from two entries to one makes 9,102 new bytes; the old bytes from offset 9,102 on
    // follow them, so the image is never shorter than the old file.
    if (bytes.size() < old.size()) bytes.append(old, bytes.size(), std::string::npos);
    return bytes;
}
