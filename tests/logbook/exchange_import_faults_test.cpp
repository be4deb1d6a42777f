// The exchange imports under the fault hook, in all four modes: the log
// entries (kind 6), facet notes (kind 7) and miscellaneous notes (kind 8),
// the notes (kind 2) and the schemes (kind 9). Each item of an import (an
// entry with its user object, a note) is one change inside the import's
// batch or change, and the registration ends it: after the next start's
// recovery every file of "user" is as before the import, or as after it,
// or as after its first items when a reported failure stopped it there (the
// items before a failure stay, the file is not registered).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "attachments/notes.h"
#include "attachments/notesexchange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/logexchange.h"
#include "logbook/logindex.h"
#include "logbook/logmisc.h"
#include "logbook/lognotes.h"
#include "logbook/logstore.h"
#include "platform/kernel/winbase.h"
#include "stores/schemes.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/log_exchange_writer.h"
#include "tests/fixtures/log_files.h"
#include "tests/fixtures/note_files.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/fixtures/prefs_writer.h"
#include "tests/logbook/log_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

// Every file and folder below "user" with its bytes. A reader makes two of
// them when they are missing, and one whose making failed finds nothing
// there either: so an empty "user/horizons" counts as no folder, and a
// scheme store of no schemes as no store.
std::string StateOf(std::map<std::string, std::string> files) {
    for (const char* store : {kSchemeStorePath, kSchemeStorePrivatePath}) {
        const auto it = files.find(store);
        if (it != files.end() && it->second == std::string(2, '\0')) files.erase(it);
    }
    const auto horizons = files.find("user/horizons");
    if (horizons != files.end() && horizons->second == "<folder>") {
        const auto next = std::next(horizons);
        if (next == files.end() || next->first.rfind("user/horizons/", 0) != 0) files.erase(horizons);
    }
    std::string text;
    for (const auto& [path, bytes] : files) text += path + "\n" + bytes + "\n";
    return text;
}
std::string UserState() { return StateOf(LogFiles("user")); }

void ClearHere() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::current_path(), ec)) fs::remove_all(entry.path(), ec);
}

// One import of the table. fixture() writes the database before it;
// writeFile(n) the exchange file holding its first n items; import() runs it
// (1 success). The states after its first 1 .. items - 1 items, and after
// all of them without the registration, are the further states a reported
// failure may leave; they are made once, by the import itself, with the
// registry put back as it was.
StoreOpCase ImportCase(const std::string& name, std::function<void()> fixture, std::function<void(int)> writeFile,
                       std::function<int()> import, int items, const std::string& registry) {
    auto partial = std::make_shared<std::vector<std::string>>();
    StoreOpCase c;
    c.name = name;
    c.setup = [=] {
        if (partial->empty()) {
            for (int n = 1; n <= items; ++n) {
                ClearHere();
                fs::create_directory("user");
                fixture();
                const std::string before = WholeFileState(registry);
                writeFile(n);
                import();
                std::map<std::string, std::string> files = LogFiles("user");
                if (before == "<missing>")
                    files.erase(registry);
                else
                    files[registry] = before;
                partial->push_back(StateOf(std::move(files)));
            }
            ClearHere();
        }
        fs::create_directory("user");
        fixture();
        writeFile(items);
    };
    c.run = [import] { return import(); };
    c.state = UserState;
    c.journaled = true;
    c.inBetween = [partial](int, const std::string&, const std::string&, const std::string& now) {
        return std::find(partial->begin(), partial->end(), now) != partial->end();
    };
    return c;
}

// ---- The imports ----

LogEntryFixture Galaxy(uint32_t id, double julianDay, const std::string& description = "") {
    LogEntryFixture e;
    e.id = id;
    e.julianDay = julianDay;
    e.hasDescription = !description.empty();
    e.description = description;
    return e;
}

LogEntryFixture UserStarEntry(uint32_t id, double julianDay) {
    LogEntryFixture e;
    e.type = kObjectUserStar;
    e.mask = kClassStar;
    e.id = id;
    e.julianDay = julianDay;
    return e;
}

std::string StarData(uint32_t id, const std::string& name) { return V1StarRecordBytes(UserStar(id, name)); }

// A log with an entry of galaxy 224, and a user database.
void LogFixture() {
    WriteUserDatabase(SampleUserDatabase());
    LogEntryRecord rec = LogRecordOf(Galaxy(224, 2451984.75));
    AddLogEntry(&rec, nullptr);
}

void LogFile(int n) {
    LogExchangeFixture file;
    file.header = {"Club log", "From the club", 6, 55555, 2, static_cast<uint32_t>(n), {{0x1234u}, {0x01dd0000u}}};
    const std::vector<LogBlockEntryFixture> entries = {
        {LogRecordBytes(Galaxy(224, 2451985.75, "Brighter core")), "Brighter core", "", {}},
        {LogRecordBytes(UserStarEntry(9, 2451986.75)), "", StarData(9, "Delta"), {}},
    };
    file.entries.assign(entries.begin(), entries.begin() + n);
    WriteLogExchangeFile("in.nvx", file);
}

int ImportLog() {
    StoreFileHeader header;
    return ImportLogExchangeFile("in.nvx", &header, nullptr, nullptr) == 2 ? 1 : 0;
}

void FacetFixture() {
    fs::create_directories("user/log/night");
    WriteFacetNote("user/log/night/20261218.bin", "Calm.");
}

void FacetFile(int n) {
    FacetExchangeFixture file;
    const std::vector<FacetExchangeFixture::Note> notes = {{kLogFacetNight, "2026 12 18", "Wind later"},
                                                           {kLogFacetLocation, "Hill", "Dark skies"}};
    file.notes.assign(notes.begin(), notes.begin() + n);
    WriteFacetExchangeFile("in.nvx", file);
}

int ImportFacets() {
    StoreFileHeader header;
    return ImportLogFacetNotesFile("in.nvx", &header, nullptr, nullptr) == 2 ? 1 : 0;
}

void MiscFixture() { WriteMiscTree(9, {{4, "Andromeda", "Fine dust lanes"}, {2, "seeing", "Steady after midnight"}}); }

void MiscFile(int n) {
    MiscExchangeFixture file;
    file.header = KindHeader(8);
    const std::vector<MiscExchangeFixture::Note> notes = {{"Comets", "Two bright ones", {}},
                                                          {"Zodiacal light", "Seen", {}}};
    file.notes.assign(notes.begin(), notes.begin() + n);
    WriteMiscExchangeFile("in.nvx", file);
}

int ImportMisc() {
    StoreFileHeader header;
    return ImportLogMiscExchangeFile("in.nvx", &header, nullptr, nullptr) == 2 ? 1 : 0;
}

// A user database and a note of star 2071.
void NotesFixture() {
    WriteUserDatabase(SampleUserDatabase());
    ObjectRecord star = AttachmentObject(5, 2071, kClassStar);
    char title[] = "Double";
    char text[] = "wide pair";
    AppendObjectNote(&star, title, text);
}

NoteRecordFixture NoteRecord(uint8_t type, uint32_t id, std::string title, std::string text,
                             std::string userData = "") {
    NoteRecordFixture r;
    r.type = type;
    r.id = id;
    r.title = std::move(title);
    r.text = std::move(text);
    r.userData = std::move(userData);
    return r;
}

// An addition to the star's note, a new galaxy note, a new user star's note.
void NotesFile(int n) {
    NotesExchangeFixture file;
    file.kind = 2;
    file.title = "Spring notes";
    const std::vector<NoteRecordFixture> records = {NoteRecord(5, 2071, "Double", "closer now"),
                                                    NoteRecord(6, 31, "Spiral", "faint arms"),
                                                    NoteRecord(12, 9, "Delta", "orange", StarData(9, "Delta"))};
    file.records.assign(records.begin(), records.begin() + n);
    file.end = true;
    WriteFileBytes("in.nts", NotesExchangeBytes(file));
}

int ImportNotes() {
    StoreFileHeader header;
    return ImportNotesExchangeFile("in.nts", &header, nullptr, nullptr) == 3 ? 1 : 0;
}

void SchemesFixture() { WriteSchemeStoreFile(kSchemeStorePath, 1, {{"Red", 1}}); }

// A scheme over the stored one, and a new one in the store that is not there.
void SchemesFile(int n) {
    SchemeExchangeFixture file;
    file.title = "Club schemes";
    const std::vector<SchemeExchangeEntryFixture> entries = {{1, 0, {"Red", 5}}, {1, 1, {"Dark", 2}}};
    file.entries.assign(entries.begin(), entries.begin() + n);
    WriteSchemeExchangeFile("in.nvs", file);
}

int ImportSchemes() {
    StoreFileHeader header;
    return ImportSchemeExchangeFile("in.nvs", &header, nullptr) == 2 ? 1 : 0;
}

std::vector<StoreOpCase> ImportCases() {
    return {
        ImportCase("import log entries", LogFixture, LogFile, ImportLog, 2, kLogRegistryPath),
        ImportCase("import facet notes", FacetFixture, FacetFile, ImportFacets, 2, kLogRegistryPath),
        ImportCase("import misc notes", MiscFixture, MiscFile, ImportMisc, 2, kLogRegistryPath),
        ImportCase("import notes", NotesFixture, NotesFile, ImportNotes, 3, "user/notes/registry.bin"),
        ImportCase("import schemes", SchemesFixture, SchemesFile, ImportSchemes, 2, kSchemeRegistryPath),
    };
}

// The platform's clock fixed, so that the exchange files stamped now are
// the same on every run.
class ClockedStoreTest : public UserStoreTest {
protected:
    void SetUp() override {
        UserStoreTest::SetUp();
        const SYSTEMTIME now = {2026, 12, 5, 18, 21, 30, 15, 0};
        SetSystemTimeForTest(&now);
    }
    void TearDown() override {
        SetSystemTimeForTest(nullptr);
        UserStoreTest::TearDown();
    }
};

class ExchangeImportFaults : public ClockedStoreTest, public ::testing::WithParamInterface<FaultTableRow> {};
TEST_P(ExchangeImportFaults, EveryItemOldOrNew) { RunFaultTableRow(ImportCases(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, ExchangeImportFaults, ::testing::ValuesIn(FaultTableRows(ImportCases())),
                         FaultTableRowName);

// Registering a scheme whose store is missing makes the store and the
// registry entry in one change.
StoreOpCase RegisterSchemeCase() {
    StoreOpCase c;
    c.name = "register a scheme of a missing store";
    c.setup = [] {
        fs::create_directory("user");
        WriteSchemeRegistryFile(kSchemeRegistryPath, 1, {{"Red", 1, 7, 8}});
    };
    c.run = [] {
        const uint32_t stamp[2] = {3, 4};
        return RegisterScheme("Red", stamp, 1);
    };
    c.state = UserState;
    c.journaled = true;
    return c;
}

// An import syncs at its end, each file once: not once per entry or note.
// Six entries of one galaxy (and notes of six stars) change few files; one
// change per item outside a batch would sync those files for every item.
TEST_F(ClockedStoreTest, ImportsSyncEachFileOnceAtTheirEnd) {
    auto files = [] { return static_cast<long>(LogFiles("user").size()); };
    LogFixture();
    LogExchangeFixture log;
    log.header = {"Club log", "", 6, 55555, 2, 6, {{1u}, {2u}}};
    for (int i = 0; i < 6; ++i) {
        const std::string text = "night " + std::to_string(i);
        log.entries.push_back({LogRecordBytes(Galaxy(224, 2451990.75 + i, text)), text, "", {}});
    }
    ASSERT_TRUE(WriteLogExchangeFile("six.nvx", log));
    StoreFileHeader header;
    StoreFaultReset();
    ASSERT_EQ(ImportLogExchangeFile("six.nvx", &header, nullptr, nullptr), 6);
    // Every file and folder of "user" at most once, the journal twice, the
    // working folder once.
    EXPECT_LE(StoreFaultSyncs(), files() + 3);

    NotesExchangeFixture notes;
    notes.title = "Six notes";
    for (uint32_t id = 1; id <= 6; ++id) notes.records.push_back(NoteRecord(5, id, "Star", "seen"));
    ASSERT_TRUE(WriteFileBytes("six.nts", NotesExchangeBytes(notes)));
    const long before = files();
    StoreFaultReset();
    ASSERT_EQ(ImportNotesExchangeFile("six.nts", &header, nullptr, nullptr), 6);
    // The new notes, folders and indexes, the changed folders, the journal
    // twice and the working folder; and the journal before each name the
    // batch makes (its absence is on the disk before the name can be).
    EXPECT_LE(StoreFaultSyncs(), 2 * (files() - before) + 2 + 3);
}

class SchemeRegistryFaults : public ClockedStoreTest {};
TEST_F(SchemeRegistryFaults, RegisteringASchemeOfAMissingStoreIsOneChange) { RunFaultTable({RegisterSchemeCase()}); }

}  // namespace
