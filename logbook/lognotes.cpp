#include "logbook/lognotes.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "astro/stringutil.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "logbook/logexchange.h"
#include "logbook/logindex.h"
#include "objects/objectrecord.h"
#include "platform/kernel/fileio.h"

namespace {

constexpr uint32_t kEmptyNote = 0;
constexpr int32_t kUnknownConstellation = 255;

using CharBuffer = std::unique_ptr<char, decltype(&std::free)>;

std::string Formatted(const char* format, int32_t a, int32_t b = 0, int32_t c = 0) {
    char text[48];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The note file of a value: its facet folder under "user/log" and its file
// name without ".bin"; an empty name for a value without a note file.
struct NoteName {
    const char* facet;
    std::string file;
};

NoteName NightNoteName(int32_t year, int32_t month, int32_t day) {
    return {"night", Formatted("%04d%02d%02d", year, month, day)};
}
NoteName ObserverNoteName(const char* name) { return {"observer", IsSafeLogObserverName(name) ? name : ""}; }
// The site's note is named as given, unlike its index file.
NoteName LocationNoteName(const char* name) { return {"loc", IsSafeLogObserverName(name) ? name : ""}; }
NoteName InstrumentNoteName(const char* name) { return {"instrument", EncodeLogFacetName(name ? name : "")}; }
NoteName ClassNoteName(int32_t objectClass) {
    if (objectClass < 0 || objectClass >= kObjectClassFolderCount) return {"class", ""};
    return {"class", Formatted("%02d", objectClass)};
}
NoteName ConstellationNoteName(int32_t index) {
    if ((index < 0 || index > 88) && index != kUnknownConstellation) return {"cons", ""};
    return {"cons", Formatted("%02d", index)};
}

// The note of a record of a kind-7 file, by its flag and key.
NoteName RecordNoteName(uint16_t flag, const char* key) {
    int a = 0, b = 0, c = 0;
    switch (flag) {
        case kLogFacetInstrument: return InstrumentNoteName(key);
        case kLogFacetConstellation:
            return std::sscanf(key, "%d", &a) == 1 ? ConstellationNoteName(a) : NoteName{"cons", ""};
        case kLogFacetLocation: return LocationNoteName(key);
        case kLogFacetClass: return std::sscanf(key, "%d", &a) == 1 ? ClassNoteName(a) : NoteName{"class", ""};
        case kLogFacetNight:
            if (std::sscanf(key, "%d %d %d", &a, &b, &c) != 3 || b < 1 || b > 12 || c < 1 || c > 31)
                return {"night", ""};
            return NightNoteName(a, b, c);
        case kLogFacetObserver: return ObserverNoteName(key);
        default: return {"", ""};
    }
}

// Opens the note file for update (its path in *path when given); a missing
// one is first created empty, with the folders it needs, as one change. Null
// for a value without a note file.
StoreStream OpenNote(const NoteName& name, std::string* path = nullptr) {
    if (name.file.empty()) return nullptr;
    const std::string folder = std::string("user/log/") + name.facet;
    const std::string file = folder + "/" + name.file + ".bin";
    if (path) *path = file;
    StoreChange change;
    if (!change.Begun() || !EnsureDirectory("user/log") || !EnsureDirectory(folder.c_str())) return nullptr;
    StoreStream stream = StoreOpenOrCreate(file.c_str(), &kEmptyNote, sizeof kEmptyNote);
    if (!stream || fseeko(stream.get(), 0, SEEK_SET) != 0 || !change.Commit()) return nullptr;
    return stream;
}

// The old note (text ended within its bytes) and the appended one, by the
// append rule: 2 when the old text holds the new one, else 1 with the new
// note in *note.
int AppendedNote(const char* old, const char* text, int32_t n, std::string* note) {
    const std::string added(text, strnlen(text, static_cast<std::size_t>(n)));
    const std::size_t start = added.find_first_not_of(' ');
    if (start != std::string::npos && *old && std::strstr(old, added.c_str() + start)) return 2;
    *note = old;
    if (!note->empty()) *note += ' ';
    *note += added;
    return 1;
}

// The bytes of a note file holding note.
std::string NoteFileBytes(const std::string& note) {
    const uint32_t length = static_cast<uint32_t>(note.size() + 1);
    std::string bytes(reinterpret_cast<const char*>(&length), sizeof length);
    bytes += note;
    bytes += '\0';
    return bytes;
}

// Reads the note at offset 0 of an open note file.
bool ReadNoteAtStart(FILE* file, CharBuffer* text) {
    char* read = nullptr;
    if (fseeko(file, 0, SEEK_SET) != 0 || !ReadLogFacetNote(file, &read)) return false;
    text->reset(read);
    return true;
}

// One value of a facet during an export: its note file, opened, and the key
// it goes under.
struct FacetValue {
    StoreStream note;
    std::string key;
};

// The next value of the facet: 1 with value set (its note may be null when
// it cannot be opened), -1 for a value the enumeration cannot use, 0 at the
// end.
int NextFacetValue(uint16_t flag, LogFacetEnumState* state, FacetValue* value) {
    int32_t a = 0, b = 0, c = 0;
    char name[96];
    int result = 0;
    switch (flag) {
        case kLogFacetClass:
            result = NextLogClass(state, &a, name);
            if (result == 1) *value = {OpenLogClassNote(a), Formatted("%d", a)};
            break;
        case kLogFacetNight:
            result = NextLogNight(state, &a, &b, &c);
            if (result == 1) *value = {OpenLogNightNote(a, b, c), Formatted("%04d %02d %02d", a, b, c)};
            break;
        case kLogFacetObserver:
            result = NextLogObserver(state, name);
            if (result == 1) *value = {OpenLogObserverNote(name), name};
            break;
        case kLogFacetLocation:
            result = NextLogLocation(state, name);
            if (result == 1) *value = {OpenLogLocationNote(name), name};
            break;
        case kLogFacetInstrument:
            result = NextLogInstrument(state, name);
            if (result == 1) *value = {OpenLogInstrumentNote(name), name};
            break;
        case kLogFacetConstellation:
            result = NextLogConstellation(state, &a, name, 1);
            if (result == 1) *value = {OpenLogConstellationNote(a), Formatted("%d", a)};
            break;
    }
    return result;
}

int BeginFacet(uint16_t flag, LogFacetEnumState* state) {
    switch (flag) {
        case kLogFacetClass: return BeginLogClassEnum(state);
        case kLogFacetNight: return BeginLogNightEnum(state);
        case kLogFacetObserver: return BeginLogObserverEnum(state);
        case kLogFacetLocation: return BeginLogLocationEnum(state);
        case kLogFacetInstrument: return BeginLogInstrumentEnum(state);
        case kLogFacetConstellation: return BeginLogConstellationEnum(state);
    }
    return 0;
}

// Writes the non-empty notes of one facet: false when a write fails.
bool ExportFacet(FILE* out, uint16_t flag, uint32_t* count) {
    LogFacetEnumState state;
    if (!BeginFacet(flag, &state)) return true;
    for (;;) {
        FacetValue value;
        const int result = NextFacetValue(flag, &state, &value);
        if (result == 0) return true;
        if (result < 0 || !value.note) continue;
        CharBuffer text(nullptr, &std::free);
        const bool read = ReadNoteAtStart(value.note.get(), &text);
        StoreClose(value.note);
        if (!read || !text || !*text) continue;
        LogFacetNoteRecord record{};
        record.flag = flag;
        const std::size_t length = std::strlen(text.get()) + 1;
        record.length = static_cast<uint32_t>(length);
        ferrimo::CopyToField(record.key, value.key);
        // The text, its NUL and a pad byte of 0.
        std::string body(text.get(), length - 1);
        body.append(2, '\0');
        if (!StoreWriteHere(out, &record, sizeof record) || !StoreWriteHere(out, body.data(), body.size()))
            return false;
        ++*count;
    }
}

}  // namespace

// ---- Note files ----

StoreStream OpenLogNightNote(int32_t year, int32_t month, int32_t day) {
    return OpenNote(NightNoteName(year, month, day));
}
StoreStream OpenLogObserverNote(const char* name) { return OpenNote(ObserverNoteName(name)); }
StoreStream OpenLogLocationNote(const char* name) { return OpenNote(LocationNoteName(name)); }
StoreStream OpenLogInstrumentNote(const char* name) { return OpenNote(InstrumentNoteName(name)); }
StoreStream OpenLogClassNote(int32_t objectClass) { return OpenNote(ClassNoteName(objectClass)); }
StoreStream OpenLogConstellationNote(int32_t index) { return OpenNote(ConstellationNoteName(index)); }

int ReadLogFacetNote(FILE* file, char** text) {
    if (text) *text = nullptr;
    if (!file || !text) return 0;
    uint32_t length = 0;
    if (!StoreReadHere(file, &length, sizeof length)) return 0;
    const int64_t left = StoreBytesLeft(file);
    if (left < 0 || length > static_cast<uint64_t>(left)) return 0;
    char* buffer = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
    if (!buffer) return 0;
    buffer[0] = '\0';
    if (length > 0 && !StoreReadHere(file, buffer, length)) {
        std::free(buffer);
        return 0;
    }
    buffer[length] = '\0';
    *text = buffer;
    return 1;
}

int WriteLogFacetNote(FILE* file, const char* text, int32_t length) {
    if (!file) return 0;
    const uint32_t stored = length > 0 ? static_cast<uint32_t>(length) : 0;
    if (!StoreWriteHere(file, &stored, sizeof stored) || stored == 0 || !text) return 0;
    std::string body(text, strnlen(text, stored));
    body.resize(stored, '\0');
    return StoreWriteHere(file, body.data(), body.size());
}

int AppendLogFacetNote(FILE* file, const char* text, int32_t n) {
    if (!file || !text || n < 1) return 0;
    CharBuffer old(nullptr, &std::free);
    if (!ReadNoteAtStart(file, &old)) return 0;
    std::string note;
    if (AppendedNote(old.get(), text, n, &note) == 2) return 2;
    // The text first and then the length that takes it in: stopped between
    // the two, the old length still reads the old text, which begins the new.
    const std::string bytes = NoteFileBytes(note);
    const int64_t oldLength = StoreFileLength(file);
    if (oldLength < 0) return 0;
    if (StoreOverwritePair(file, 4, bytes.data() + 4, bytes.size() - 4, 0, bytes.data(), 4)) return 1;
    // The old bytes are back; what the text added past the old end goes too.
    if (StoreFileLength(file) > oldLength) StoreTruncate(file, oldLength);
    return 0;
}

// ---- Exchange files ----

int32_t ExportLogFacetNotes(uint16_t facets, const char* path, const char* title, const char* description) {
    StoreStream out = CreateLogExchangeKindFile(path, kExchangeFacetNotes, title, description);
    if (!out) return -1;

    uint32_t count = 0;
    static const uint16_t kOrder[] = {kLogFacetClass,    kLogFacetNight,      kLogFacetObserver,
                                      kLogFacetLocation, kLogFacetInstrument, kLogFacetConstellation};
    for (uint16_t flag : kOrder) {
        if ((facets & flag) && !ExportFacet(out.get(), flag, &count)) return -1;
    }
    const LogFacetNoteRecord end{};
    if (!FinishLogExchangeKindFile(out.get(), &end, sizeof end, count) || !StoreClose(out)) return -1;
    return static_cast<int32_t>(count);
}

int ImportLogFacetNoteRecord(const LogFacetNoteRecord* record, const char* text) {
    if (!record || !text || !*text) return 0;
    char key[kLogFacetKeySize];
    std::memcpy(key, record->key, sizeof key);
    key[sizeof key - 1] = '\0';
    // The note (made with its folders when missing) and its new text are
    // one change.
    StoreChange change;
    if (!change.Begun()) return 0;
    std::string path;
    CharBuffer old(nullptr, &std::free);
    std::string before;
    {
        StoreStream note = OpenNote(RecordNoteName(record->flag, key), &path);
        if (!note || !ReadNoteAtStart(note.get(), &old) || !StoreReadAll(note.get(), &before)) return 0;
    }
    std::string appended;
    if (AppendedNote(old.get(), text, static_cast<int32_t>(std::strlen(text) + 1), &appended) == 2)
        return change.Commit() ? 2 : 0;
    return StoreReplaceKeepingTail(path.c_str(), NoteFileBytes(appended), before) && change.Commit() ? 1 : 0;
}

int32_t ImportLogFacetNotesFile(const char* path, StoreFileHeader* header, char** description,
                                ImportProgress progress) {
    return ImportLogExchangeKindFile(path, kExchangeFacetNotes, header, description, [&](FILE* file) {
        ProgressTicker ticker(header->counter2, progress);
        int32_t appended = 0;
        LogFacetNoteRecord record;
        if (!StoreReadHere(file, &record, sizeof record)) return -1;
        while (record.flag != 0) {
            ticker.Tick();
            const uint64_t size = static_cast<uint64_t>(record.length) + 1;
            const int64_t left = StoreBytesLeft(file);
            if (left < 0 || size > static_cast<uint64_t>(left)) return -1;
            CharBuffer text(static_cast<char*>(std::malloc(static_cast<std::size_t>(size))), &std::free);
            if (!text || !StoreReadHere(file, text.get(), static_cast<std::size_t>(size))) return -1;
            // The text ends within its L bytes, before the pad byte.
            text.get()[size - 1] = '\0';
            if (size >= 2) text.get()[size - 2] = '\0';
            // Each record is one change. One that names no note is passed
            // over; one whose note could not be written fails the import
            // (the records before it stay).
            const long failedBefore = StoreFailedCalls();
            StoreChange change;
            if (!change.Begun()) return -1;
            const int imported = ImportLogFacetNoteRecord(&record, text.get());
            if ((imported == 0 && StoreFailedCalls() != failedBefore) || (imported == 1 && appended == INT32_MAX) ||
                !change.Commit())
                return -1;
            if (imported == 1) ++appended;
            if (!StoreReadHere(file, &record, sizeof record)) return -1;
        }
        return appended;
    });
}
