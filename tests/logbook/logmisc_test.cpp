/*
 * Tests the store of free notes that lies under user/log/misc: an index sorted by name, plus one
 * numbered file for each note. The tests build a tree through the fixture writers or the store's
 * own calls, run an operation, then compare its return value and the exact bytes on disk. Paths
 * are relative, so every test relies on the current directory being its own tree. Later tests
 * carry notes out to an exchange file and back, with the registry entry that goes with it. The
 * last part repeats the writing operations under injected faults and accepts only a wholly old or
 * wholly new tree.
 */
#include "logbook/logmisc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "logbook/logexchange.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/log_exchange_writer.h"
#include "tests/fixtures/registry_writer.h"
#include "tests/logbook/log_exchange_checks.h"
#include "tests/logbook/log_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

constexpr char kIndex[] = "user/log/misc/index.bin";

std::string NoteFile(uint32_t number) {
    // The number is padded to eight digits, so 9 gives user/log/misc/00000009.bin. A ten-digit
    // number widens the name to 28 characters, still well inside the buffer.
    char path[64];
    std::snprintf(path, sizeof path, "user/log/misc/%08u.bin", number);
    return path;
}

// The notes of the tree that stand for the store: the whole index and the
// file of every note it lists (an unlisted file is not part of it).
std::string MiscState() {
    std::string state = "index:" + WholeFileState(kIndex);
    LogMiscIndexEntry* entries = nullptr;
    uint32_t count = 0;
    // When the index can't be loaded, the state is the index bytes alone. Entries then stays null,
    // which free accepts; on success the array belongs to the caller.
    if (LoadLogMiscIndex(&entries, &count)) {
        for (uint32_t i = 0; i < count; ++i)
            state += "\n" + NoteFile(entries[i].number) + ":" + WholeFileState(NoteFile(entries[i].number));
    }
    std::free(entries);
    return state;
}

// Three notes: "Andromeda" 4, "seeing" 2, "Weather" 7; next number 9.
void ThreeNotes() {
    // The entries must be given in index order, which ignores letter case: by plain byte order
    // "Weather" would come before "seeing". The numbers 4, 2, 7 deliberately follow neither the
    // names nor the positions, so taking a position for a number would show.
    WriteMiscTree(9, {{4, "Andromeda", "Fine dust lanes"},
                      {2, "seeing", "Steady after midnight"},
                      {7, "Weather", "Clouds at dawn"}});
}

LogMiscNoteHead HeadNamed(const std::string& name) {
    LogMiscNoteHead head{};
    // Cuts a name that is too long and still ends it with NUL; the zeroed head leaves the bytes
    // after the name zero.
    std::snprintf(head.name, sizeof head.name, "%s", name.c_str());
    return head;
}

class LogMiscTest : public LogClockTest {};

TEST_F(LogMiscTest, AddsNotesInNameOrderUnderRisingNumbers) {
    // Add returns 1 for a new note, 2 when the name is taken and 0 when it fails. Numbers start at
    // 0 in an empty store.
    ASSERT_EQ(AddLogMiscNote("Seeing", "Steady"), 1);  // creates the folders and the index
    ASSERT_EQ(AddLogMiscNote("andromeda", nullptr), 1);
    ASSERT_EQ(AddLogMiscNote("Weather", "Clear"), 1);
    // The order is by name and the numbers tell the order of adding: "andromeda" was added second,
    // so it stands first with number 1. The leading 3 is the number the next note will get.
    EXPECT_EQ(ReadFileBytes(kIndex), MiscIndexBytes(3, {{"andromeda", 1}, {"Seeing", 0}, {"Weather", 2}}));
    EXPECT_EQ(ReadFileBytes(NoteFile(0)), MiscNoteBytes("Seeing", "Steady"));
    EXPECT_EQ(ReadFileBytes(NoteFile(1)), MiscNoteBytes("andromeda", ""));  // no text: one NUL

    // Names differing only in letter case are one note.
    const std::string before = MiscState();
    EXPECT_EQ(AddLogMiscNote("SEEING", "again"), 2);
    EXPECT_EQ(MiscState(), before);
    EXPECT_EQ(FindLogMiscNote("seeing"), 0);
    EXPECT_EQ(FindLogMiscNote("WEATHER"), 2);
    EXPECT_EQ(FindLogMiscNote("Comets"), -1);

    // A long name is kept as its first 48 characters and found again by it.
    const std::string longName = std::string(48, 'x') + "-and more";
    // The name has 57 characters, so the last nine are dropped before it is stored. Lookups and
    // adds cut their argument the same way, which is why a different ending after the same 48
    // characters counts as a duplicate below.
    ASSERT_EQ(AddLogMiscNote(longName.c_str(), "long"), 1);
    EXPECT_EQ(ReadFileBytes(NoteFile(3)), MiscNoteBytes(std::string(48, 'x'), "long"));
    EXPECT_EQ(FindLogMiscNote(longName.c_str()), 3);
    EXPECT_EQ(FindLogMiscNote(std::string(48, 'X').c_str()), 3);
    EXPECT_EQ(AddLogMiscNote((std::string(48, 'x') + "other").c_str(), "x"), 2);
}

TEST_F(LogMiscTest, DeleteKeepsTheIndexLengthAndItsStaleTail) {
    ThreeNotes();
    EXPECT_EQ(DeleteLogMiscNote(5), 0);  // not listed: nothing changes
    // Delete goes by the index, not by the files present: a file 5 that no entry lists must
    // survive.
    ASSERT_TRUE(WriteFileBytes(NoteFile(5), MiscNoteBytes("stray", "x")));
    EXPECT_EQ(DeleteLogMiscNote(5), 0);
    EXPECT_TRUE(fs::exists(NoteFile(5)));

    ASSERT_EQ(DeleteLogMiscNote(4), 1);
    EXPECT_FALSE(fs::exists(NoteFile(4)));
    // Removing the first of three entries moves the other two down one slot and lowers the count
    // to 2, but the file isn't shortened. The third slot therefore still holds the old "Weather"
    // entry. Skipping the 8 bytes of the index head leaves just that entry's bytes.
    const std::string stale = MiscIndexBytes(0, {{"Weather", 7}}).substr(8);
    EXPECT_EQ(ReadFileBytes(kIndex), MiscIndexBytes(9, {{"seeing", 2}, {"Weather", 7}}, {}, stale));
    EXPECT_EQ(FindLogMiscNote("andromeda"), -1);
    EXPECT_EQ(FindLogMiscNote("weather"), 7);

    // Numbers are never reused.
    ASSERT_EQ(AddLogMiscNote("Comets", "bright"), 1);
    EXPECT_EQ(FindLogMiscNote("comets"), 9);
}

TEST_F(LogMiscTest, UpdateRewritesInPlaceOrRenamesUnderTheNextNumber) {
    ThreeNotes();
    // The same name (in other letters): the note is rewritten, a shorter text
    // leaving the old file's later bytes.
    LogMiscNoteHead head = HeadNamed("SEEING");
    ASSERT_EQ(UpdateLogMiscNote(2, &head, "Calm"), 1);
    std::string expected = MiscNoteBytes("SEEING", "Calm");
    // The old text has 21 characters and the new one 4, so the last 17 bytes of the old file
    // remain. The text length in the head, not the file size, tells where the text ends.
    expected += MiscNoteBytes("seeing", "Steady after midnight").substr(expected.size());
    EXPECT_EQ(ReadFileBytes(NoteFile(2)), expected);
    // The head came in with length 0; the update fills in the length of the text it wrote.
    const uint32_t length = head.textLength;
    EXPECT_EQ(length, 4u);

    // To another note's name: 2, nothing changed.
    const std::string before = MiscState();
    head = HeadNamed("weather");
    EXPECT_EQ(UpdateLogMiscNote(2, &head, "x"), 2);
    EXPECT_EQ(MiscState(), before);

    // To a new name: the next number, the old file deleted.
    head = HeadNamed("Transparency");
    ASSERT_EQ(UpdateLogMiscNote(2, &head, "Good"), 1);
    EXPECT_FALSE(fs::exists(NoteFile(2)));
    EXPECT_EQ(FindLogMiscNote("transparency"), 9);
    EXPECT_EQ(ReadFileBytes(NoteFile(9)), MiscNoteBytes("Transparency", "Good"));
    EXPECT_EQ(FindLogMiscNote("seeing"), -1);

    // A number that is not listed is not renamed into a new note.
    head = HeadNamed("Elsewhere");
    // The rename above took number 9 and left 3 unlisted, so the update returns 0 and must not
    // fall through to adding a note.
    EXPECT_EQ(UpdateLogMiscNote(3, &head, "x"), 0);
    EXPECT_EQ(FindLogMiscNote("Elsewhere"), -1);
}

TEST_F(LogMiscTest, DamagedIndexesAndNotesAreReadWithinTheirBytes) {
    struct Case {
        const char* name;
        std::string index;
    } cases[] = {
        {"count beyond the entries", MiscIndexBytes(9, {{"seeing", 2}}, 2)},
        {"cut head", std::string("\x09\x00\x00\x00\x01", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(kIndex, c.index));
        EXPECT_EQ(FindLogMiscNote("seeing"), -1);
        EXPECT_EQ(AddLogMiscNote("Comets", "x"), 0);
        EXPECT_EQ(DeleteLogMiscNote(2), 0);
        // Starting from values that are neither null nor zero proves that a failed load clears
        // both outputs. The pointer is never followed.
        LogMiscIndexEntry* entries = reinterpret_cast<LogMiscIndexEntry*>(1);
        uint32_t count = 7;
        EXPECT_EQ(LoadLogMiscIndex(&entries, &count), 0);
        EXPECT_EQ(entries, nullptr);
        EXPECT_EQ(count, 0u);
        // A failed add or delete must leave the unreadable index as it was, not replace it with a
        // fresh one.
        EXPECT_EQ(ReadFileBytes(kIndex), c.index);
    }

    // A name filling its 49 bytes is read as its first 48.
    ASSERT_TRUE(WriteFileBytes(kIndex, MiscIndexBytes(3, {{std::string(49, 'n'), 1}})));
    EXPECT_EQ(FindLogMiscNote(std::string(48, 'n').c_str()), 1);

    // A note whose text length passes the end of its file is not read.
    ASSERT_TRUE(WriteFileBytes(NoteFile(1), MiscNoteBytes(std::string(49, 'n'), "abc", 1000)));
    UniqueFile note(std::fopen(NoteFile(1).c_str(), "rb"));
    LogMiscNoteHead head;
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(ReadLogMiscNote(note.get(), &head, &text), 0);
    EXPECT_EQ(text, nullptr);
}

TEST_F(LogMiscTest, ExportsTheChosenNotesAndRegistersTheFile) {
    ThreeNotes();
    ASSERT_EQ(AddLogMiscNote("Empty", ""), 1);  // number 9
    StoreStream out = CreateLogMiscExchangeFile("misc.nvx", "Autumn notes", "Notes of the autumn");
    ASSERT_NE(out.get(), nullptr);
    uint32_t written = 0;
    for (const char* name : {"weather", "Empty", "Andromeda"}) {
        ASSERT_EQ(WriteLogMiscNoteToExchange(out.get(), name), 1) << name;
        // A note without text returns 1 but puts nothing in the file, so the caller must leave it
        // out of the count passed to the finishing call: two here, not three.
        if (std::string(name) != "Empty") ++written;
    }
    EXPECT_EQ(WriteLogMiscNoteToExchange(out.get(), "Unknown"), 0);
    ASSERT_EQ(FinishLogMiscExchangeFile(out.get(), written), 1);
    out.reset();

    MiscExchangeFixture expected;
    expected.header = {"Autumn notes", "Notes of the autumn", 8, 55555, 2, 2, {}};
    // Notes stand in the order they were written, not in index order, and carry the stored
    // spelling "Weather" although "weather" was asked for.
    expected.notes = {{"Weather", "Clouds at dawn", {}}, {"Andromeda", "Fine dust lanes", {}}};
    EXPECT_EQ(ReadFileBytes("misc.nvx"), MiscExchangeBytes(expected));

    FILETIME stamp{};
    EXPECT_EQ(FindLogRegistryEntry("AUTUMN NOTES", &stamp), 0);
    const std::string bytes = ReadFileBytes("misc.nvx");
    // The registry must hold the same time stamp as the exchange file's header, where the low half
    // lies at byte 91 and the high half at 95.
    EXPECT_EQ(stamp.dwLowDateTime, GetU32(bytes, 91));
    EXPECT_EQ(stamp.dwHighDateTime, GetU32(bytes, 95));
}

TEST_F(LogMiscTest, ImportAddsNewNamesAndRegistersTheFile) {
    ThreeNotes();
    MiscExchangeFixture file;
    file.header = {"Club notes", "From the club", 8, 55555, 2, 3, {{0x1234u}, {0x01dd0000u}}};
    file.notes = {{"Comets", "Two bright ones", {}}, {"SEEING", "Poor", {}}, {"Zodiacal light", "Seen", {}}};
    ASSERT_TRUE(WriteMiscExchangeFile("in.nvx", file));

    StoreFileHeader header;
    char* description = nullptr;
    g_progressCalls = 0;
    // The result counts the notes added: "SEEING" is already present under another letter case and
    // is skipped. The description is allocated for the caller, who frees it.
    ASSERT_EQ(ImportLogMiscExchangeFile("in.nvx", &header, &description, CountProgress), 2);
    EXPECT_EQ(g_progressCalls, 4);  // step 1: three notes and the end head
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description, "From the club");
    std::free(description);
    EXPECT_EQ(FindLogMiscNote("comets"), 9);
    EXPECT_EQ(FindLogMiscNote("zodiacal light"), 10);
    EXPECT_EQ(ReadFileBytes(NoteFile(2)), MiscNoteBytes("seeing", "Steady after midnight"));  // kept
    FILETIME stamp{};
    EXPECT_EQ(FindLogRegistryEntry("club notes", &stamp), 0);
    EXPECT_EQ(stamp.dwLowDateTime, 0x1234u);
    EXPECT_EQ(stamp.dwHighDateTime, 0x01dd0000u);

    // A second import adds nothing.
    const std::string after = MiscState();
    // Zero means that every name was already there, while a refused file gives -1. The description
    // and progress arguments may both be null.
    EXPECT_EQ(ImportLogMiscExchangeFile("in.nvx", &header, nullptr, nullptr), 0);
    EXPECT_EQ(MiscState(), after);
}

TEST_F(LogMiscTest, ImportCallsProgressEveryTenthOfTheAnnouncedNotes) {
    struct Case {
        int notes;
        uint32_t announced;
        int calls;
    } cases[] = {
        {24, 25, 12},  // step 2 over 25 reads
        {4, 5, 5},     // step 1: every read, the end head's included
        {0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.announced);
        // The store is emptied for each row; otherwise names from the row before would count as
        // present and the result would fall short of the row's note count.
        fs::remove_all("user/log");
        MiscExchangeFixture file;
        file.header.counter2 = c.announced;
        for (int i = 0; i < c.notes; ++i) file.notes.push_back({"Note " + std::to_string(100 + i), "text", {}});
        ASSERT_TRUE(WriteMiscExchangeFile("in.nvx", file));
        StoreFileHeader header;
        g_progressCalls = 0;
        EXPECT_EQ(ImportLogMiscExchangeFile("in.nvx", &header, nullptr, CountProgress), c.notes);
        EXPECT_EQ(g_progressCalls, c.calls);
    }
}

TEST_F(LogMiscTest, ImportRefusesFilesThatAreNotWholeKindEightFiles) {
    // Each row starts from the same one-note file and changes one thing, so a refusal can be put
    // down to that change.
    auto with = [](auto change) {
        MiscExchangeFixture file;
        file.notes = {{"Comets", "Two bright ones", {}}};
        change(file);
        return MiscExchangeBytes(file);
    };
    ExpectImportsRefused(
        {
            {"kind 6", with([](MiscExchangeFixture& f) { f.header.kind = 6; })},
            {"major version 1", with([](MiscExchangeFixture& f) { f.header.major = 1; })},
            {"magic", with([](MiscExchangeFixture& f) { f.header.magic = 55554; })},
            {"huge text length", with([](MiscExchangeFixture& f) { f.notes[0].textLength = 0xFFFFFFF0u; })},
            {"cut inside a note", with([](MiscExchangeFixture& f) {
                 // The end head is left out so that the three bytes cut off belong to the note
                 // itself.
                 f.end = false;
                 f.cutLast = 3;
             })},
            {"no end head", with([](MiscExchangeFixture& f) { f.end = false; })},
            {"cut header", with([](MiscExchangeFixture&) {}).substr(0, 90)},
        },
        [](const char* path, StoreFileHeader* header, char** description) {
            return ImportLogMiscExchangeFile(path, header, description, nullptr);
        });
    // Notes added before a failure stay; the file is not registered.
    ASSERT_TRUE(WriteFileBytes("in.nvx", with([](MiscExchangeFixture& f) {
                                   f.notes.push_back({"Second", "abc", 500});
                                   f.end = false;
                               })));
    StoreFileHeader header;
    EXPECT_EQ(ImportLogMiscExchangeFile("in.nvx", &header, nullptr, nullptr), -1);
    EXPECT_EQ(FindLogMiscNote("comets"), 0);
    EXPECT_FALSE(fs::exists(kLogRegistryPath));
}

// ---- Under faults ----

// Each write of the store is one change: after the next start's recovery
// every file below "user" (the index, every note file, listed or not, and
// the folders) is old, or every one is new, in every fault mode.
std::vector<StoreOpCase> MiscFaultCases() {
    const auto store = [] {
        fs::create_directories("user");
        ThreeNotes();
    };
    const auto empty = [] { fs::create_directories("user"); };
    const auto c = UserTreeChangeCase;
    return {
        c("add a note", store, [] { return AddLogMiscNote("Comets", "Bright tail") == 1 ? 1 : 0; }),
        c("add the first note", empty, [] { return AddLogMiscNote("Seeing", "Steady") == 1 ? 1 : 0; }),
        c("delete a note", store, [] { return DeleteLogMiscNote(2); }),
        c("update in place", store,
          [] {
              // The head is made inside the operation because the update writes to it; each run
              // thus starts from a fresh one.
              LogMiscNoteHead head = HeadNamed("seeing");
              return UpdateLogMiscNote(2, &head, "Calm") == 1 ? 1 : 0;
          }),
        c("update under a new name", store,
          [] {
              LogMiscNoteHead head = HeadNamed("Transparency");
              return UpdateLogMiscNote(2, &head, "Good") == 1 ? 1 : 0;
          }),
    };
}

// The case list is built once to lay out the rows and again inside each test, so it must come out
// the same, in the same order, every time.
class LogMiscFaults : public LogMiscTest, public ::testing::WithParamInterface<FaultTableRow> {};
TEST_P(LogMiscFaults, EveryFileOldOrNew) { RunFaultTableRow(MiscFaultCases(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, LogMiscFaults, ::testing::ValuesIn(FaultTableRows(MiscFaultCases())), FaultTableRowName);

}  // namespace
