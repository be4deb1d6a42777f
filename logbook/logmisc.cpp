#include "logbook/logmisc.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "astro/stringutil.h"
#include "files/binsearch.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "logbook/logexchange.h"
#include "platform/kernel/fileio.h"

namespace {

constexpr std::size_t kNameLength = kLogMiscNameSize - 1;  // 48

bool EnsureMiscFolders() { return EnsureDirectory("user/log") && EnsureDirectory(kLogMiscFolder); }

std::string NotePath(int32_t number) {
    return std::string(kLogMiscFolder) + "/" + SignedFileNumber(static_cast<uint32_t>(number), 8) + ".bin";
}

// The part of a name that the index and the heads keep.
std::string StoredName(const char* name) { return name ? std::string(name, strnlen(name, kNameLength)) : ""; }

// The index as read from its file: the next number, the counted entries and
// the whole file (whose length and stale tail a rewrite keeps).
struct MiscIndex {
    uint32_t next = 0;
    std::vector<LogMiscIndexEntry> entries;
    std::string bytes;
};

// Reads the index without creating it. false when it is missing, cannot be
// read or counts more entries than it holds.
bool ReadMiscIndex(MiscIndex* index) {
    StoreStream file = StoreOpen(kLogMiscIndexPath, "rb");
    if (!file || !StoreReadAll(file.get(), &index->bytes)) return false;
    const std::string& b = index->bytes;
    if (b.size() < static_cast<std::size_t>(kLogMiscEntriesOffset)) return false;
    uint32_t count = 0;
    std::memcpy(&index->next, b.data(), sizeof index->next);
    std::memcpy(&count, b.data() + 4, sizeof count);
    const uint64_t need = kLogMiscEntriesOffset + static_cast<uint64_t>(count) * sizeof(LogMiscIndexEntry);
    if (need > b.size()) return false;
    index->entries.resize(count);
    if (count) std::memcpy(index->entries.data(), b.data() + kLogMiscEntriesOffset, count * sizeof(LogMiscIndexEntry));
    for (LogMiscIndexEntry& entry : index->entries) entry.name[kNameLength] = '\0';
    return true;
}

int WriteMiscIndex(const MiscIndex& old, uint32_t next, const std::vector<LogMiscIndexEntry>& entries) {
    std::string content(kLogMiscEntriesOffset, '\0');
    const uint32_t count = static_cast<uint32_t>(entries.size());
    std::memcpy(content.data(), &next, sizeof next);
    std::memcpy(content.data() + 4, &count, sizeof count);
    content.append(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(LogMiscIndexEntry));
    return StoreReplaceKeepingTail(kLogMiscIndexPath, std::move(content), old.bytes);
}

// A head and its text as the bytes of a note: the text length is strlen of
// the text (0 without one), and the text is written with its NUL.
std::string NoteBytes(const std::string& name, const char* text) {
    LogMiscNoteHead head;
    SetVersionHead(&head.version);
    ferrimo::CopyToField(head.name, name);
    const std::string body = text ? text : "";
    head.textLength = static_cast<uint32_t>(body.size());
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    bytes += body;
    bytes += '\0';
    return bytes;
}

bool IsListed(const MiscIndex& index, int32_t number) {
    for (const LogMiscIndexEntry& entry : index.entries) {
        if (entry.number == static_cast<uint32_t>(number)) return true;
    }
    return false;
}

}  // namespace

// ---- Store files ----

namespace {

// Opens a file of the store for update at 0; one that is missing is first
// created holding the bytes, with the store's folders, as one change.
StoreStream OpenOrCreateMiscFile(const char* path, const void* bytes, std::size_t size) {
    StoreChange change;
    if (!change.Begun() || !EnsureMiscFolders()) return nullptr;
    StoreStream file = StoreOpenOrCreate(path, bytes, size);
    if (!file || fseeko(file.get(), 0, SEEK_SET) != 0 || !change.Commit()) return nullptr;
    return file;
}

}  // namespace

StoreStream OpenLogMiscIndex() {
    static const unsigned char kEmpty[kLogMiscEntriesOffset] = {};
    return OpenOrCreateMiscFile(kLogMiscIndexPath, kEmpty, sizeof kEmpty);
}

StoreStream OpenLogMiscNote(int32_t number) {
    if (number < 0) return nullptr;
    return OpenOrCreateMiscFile(NotePath(number).c_str(), nullptr, 0);
}

int ReadLogMiscNote(FILE* file, LogMiscNoteHead* head, char** text) {
    if (text) *text = nullptr;
    if (!file || !head || !text) return 0;
    if (!StoreReadHere(file, head, sizeof *head)) return 0;
    head->name[kNameLength] = '\0';
    const uint64_t size = static_cast<uint64_t>(head->textLength) + 1;
    const int64_t left = StoreBytesLeft(file);
    if (left < 0 || size > static_cast<uint64_t>(left)) return 0;
    char* buffer = static_cast<char*>(std::malloc(static_cast<std::size_t>(size)));
    if (!buffer) return 0;
    if (!StoreReadHere(file, buffer, static_cast<std::size_t>(size))) {
        std::free(buffer);
        return 0;
    }
    buffer[size - 1] = '\0';
    *text = buffer;
    return 1;
}

int WriteLogMiscNote(FILE* file, LogMiscNoteHead* head, const char* text) {
    if (!file || !head) return 0;
    if (static_cast<int32_t>(head->textLength) < 0) head->textLength = 0;
    SetVersionHead(&head->version);
    if (!StoreWriteHere(file, head, sizeof *head)) return 0;
    if (!text) return 1;
    const std::size_t size = static_cast<std::size_t>(head->textLength) + 1;
    std::string body(text, strnlen(text, size));
    body.resize(size, '\0');
    return StoreWriteHere(file, body.data(), body.size());
}

int CompareMiscIndexEntry(const void* name, FILE* index, int32_t i, void** record) {
    static LogMiscIndexEntry entry;
    if (!name || i < 0) return -1;
    const int64_t offset = kLogMiscEntriesOffset + static_cast<int64_t>(sizeof entry) * i;
    if (!StoreReadAt(index, offset, &entry, sizeof entry)) return -1;
    entry.name[kNameLength] = '\0';
    const int order = CompareNoCase(static_cast<const char*>(name), entry.name);
    if (order == 0 && record) *record = &entry;
    return order;
}

int32_t FindLogMiscNote(const char* name) {
    if (!name) return -1;
    const std::string key = StoredName(name);
    StoreStream index = StoreOpen(kLogMiscIndexPath, "rb");
    uint32_t count = 0;
    if (!index || !StoreReadAt(index.get(), 4, &count, sizeof count) || count > INT32_MAX) return -1;
    if (!StoreHoldsSlots(index.get(), kLogMiscEntriesOffset, sizeof(LogMiscIndexEntry), count)) return -1;
    const void* found = BinarySearchFile(index.get(), 0, static_cast<int32_t>(count) - 1, key.c_str(), nullptr,
                                         CompareMiscIndexEntry);
    if (!found) return -1;
    const uint32_t number = static_cast<const LogMiscIndexEntry*>(found)->number;
    return number > INT32_MAX ? -1 : static_cast<int32_t>(number);
}

int AddLogMiscNote(const char* name, const char* text) {
    if (!name) return 0;
    const std::string stored = StoredName(name);
    if (FindLogMiscNote(stored.c_str()) >= 0) return 2;

    // The note file and the index (with the folders and an index made when
    // missing) are one change.
    StoreChange change;
    if (!change.Begun()) return 0;
    // The next number, from an index that is created when missing.
    uint32_t next = 0;
    {
        StoreStream index = OpenLogMiscIndex();
        if (!index || !StoreReadAt(index.get(), 0, &next, sizeof next)) return 0;
    }
    if (next >= INT32_MAX) return 0;
    const int32_t number = static_cast<int32_t>(next);
    {
        StoreStream note = OpenLogMiscNote(number);
        if (!note) return 0;
        const std::string bytes = NoteBytes(stored, text);
        if (!StoreWriteAt(note.get(), 0, bytes.data(), bytes.size()) || !StoreClose(note)) return 0;
    }

    MiscIndex index;
    if (!ReadMiscIndex(&index) || index.entries.size() >= UINT32_MAX || index.next != next) return 0;
    LogMiscIndexEntry entry;
    ferrimo::CopyToField(entry.name, stored);
    entry.number = next;
    auto at = index.entries.begin();
    while (at != index.entries.end() && CompareNoCase(at->name, entry.name) <= 0) ++at;
    index.entries.insert(at, entry);
    return WriteMiscIndex(index, next + 1, index.entries) && change.Commit() ? 1 : 0;
}

int DeleteLogMiscNote(int32_t number) {
    MiscIndex index;
    if (number < 0 || !ReadMiscIndex(&index)) return 0;
    std::vector<LogMiscIndexEntry> kept;
    for (const LogMiscIndexEntry& entry : index.entries) {
        if (entry.number != static_cast<uint32_t>(number)) kept.push_back(entry);
    }
    if (kept.size() == index.entries.size()) return 0;
    // The entry and the note file go as one change: a note that cannot be
    // removed keeps its entry.
    StoreChange change;
    if (!change.Begun() || !WriteMiscIndex(index, index.next, kept)) return 0;
    const std::string path = NotePath(number);
    // An entry without its file is dropped (and still reported as no delete).
    if (!StoreFileExists(path.c_str())) {
        change.Commit();
        return 0;
    }
    return StoreRemove(path.c_str()) && change.Commit() ? 1 : 0;
}

int UpdateLogMiscNote(int32_t number, LogMiscNoteHead* head, const char* text) {
    if (!head || number < 0) return 0;
    head->name[kNameLength] = '\0';
    const std::string name = StoredName(head->name);
    const int32_t owner = FindLogMiscNote(name.c_str());
    if (owner >= 0 && owner != number) return 2;
    MiscIndex index;
    if (!ReadMiscIndex(&index) || !IsListed(index, number)) return 0;

    // One change, also for a rewrite in place: a crash leaves no temporary
    // file of it.
    StoreChange change;
    if (!change.Begun()) return 0;
    if (owner == number) {
        const std::string path = NotePath(number);
        std::string old;
        {
            StoreStream note = StoreOpen(path.c_str(), "rb");
            if (note && !StoreReadAll(note.get(), &old)) return 0;
        }
        head->textLength = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
        SetVersionHead(&head->version);
        return StoreReplaceKeepingTail(path.c_str(), NoteBytes(name, text), old) && change.Commit() ? 1 : 0;
    }

    // A new name: the note is added under it and the old one deleted.
    const int added = AddLogMiscNote(name.c_str(), text);
    if (added != 1) return added == 2 && change.Commit() ? 2 : 0;
    return DeleteLogMiscNote(number) && change.Commit() ? 1 : 0;
}

int LoadLogMiscIndex(LogMiscIndexEntry** entries, uint32_t* count) {
    if (entries) *entries = nullptr;
    if (count) *count = 0;
    if (!entries || !count) return 0;
    MiscIndex index;
    if (!ReadMiscIndex(&index)) return 0;
    if (index.entries.empty()) return 1;
    const std::size_t size = index.entries.size() * sizeof(LogMiscIndexEntry);
    auto* block = static_cast<LogMiscIndexEntry*>(std::malloc(size));
    if (!block) return 0;
    std::memcpy(block, index.entries.data(), size);
    *entries = block;
    *count = static_cast<uint32_t>(index.entries.size());
    return 1;
}

// ---- Exchange files ----

StoreStream CreateLogMiscExchangeFile(const char* path, const char* title, const char* description) {
    return CreateLogExchangeKindFile(path, kExchangeMiscNotes, title, description);
}

int WriteLogMiscNoteToExchange(FILE* out, const char* name) {
    if (!out || !name) return 0;
    const int32_t number = FindLogMiscNote(name);
    if (number < 0) return 0;
    StoreStream note = StoreOpen(NotePath(number).c_str(), "rb");
    LogMiscNoteHead head;
    char* text = nullptr;
    if (!note || !ReadLogMiscNote(note.get(), &head, &text)) return 0;
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    // An empty text would read as the end head.
    if (head.textLength == 0 || head.name[0] == '\0') return 1;
    return WriteLogMiscNote(out, &head, text);
}

int FinishLogMiscExchangeFile(FILE* file, uint32_t count) {
    // The end head (empty name, text length 0) and its NUL.
    const std::string end = NoteBytes("", "");
    return FinishLogExchangeKindFile(file, end.data(), end.size(), count);
}

int32_t ImportLogMiscExchangeFile(const char* path, StoreFileHeader* header, char** description,
                                  ImportProgress progress) {
    return ImportLogExchangeKindFile(path, kExchangeMiscNotes, header, description, [&](FILE* file) {
        ProgressTicker ticker(header->counter2, progress);
        int32_t added = 0;
        for (;;) {
            ticker.Tick();
            LogMiscNoteHead head;
            char* text = nullptr;
            if (!ReadLogMiscNote(file, &head, &text)) return -1;
            std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
            if (head.textLength == 0) return added;
            // Each note is one change.
            StoreChange change;
            if (!change.Begun()) return -1;
            const int result = AddLogMiscNote(head.name, text);
            if (result == 0 || (result == 1 && added == INT32_MAX) || !change.Commit()) return -1;
            if (result == 1) ++added;
        }
    });
}
