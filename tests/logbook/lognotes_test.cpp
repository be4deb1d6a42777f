/*
 * Exercises the text notes that the log keeps per night, observer, site, instrument, class and
 * constellation, from single files up to exchange files. Small tables drive the append, open and
 * read checks, and the results are compared as whole file bytes built by the fixture writers.
 * Export starts from a prepared tree of indexes and notes, while import goes the other way, from a
 * written exchange file into note files, and is run twice to show that it adds nothing new. The
 * last part repeats an open and two imports under the fault table, so there the file work has to
 * stay inside the case lambdas.
 */
#include "logbook/lognotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "logbook/logexchange.h"
#include "logbook/logindex.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/log_exchange_writer.h"
#include "tests/logbook/log_exchange_checks.h"
#include "tests/logbook/log_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

// Names the same night as the date in Append, 2026-12-18; change one and the other has to follow,
// or the append checks read a file that nothing wrote.
constexpr char kNight[] = "user/log/night/20261218.bin";

class LogNotesTest : public LogClockTest {};

// The text a note file holds, as ReadLogFacetNote gives it; "<unread>" when
// it cannot be read.
std::string NoteText(const std::string& path) {
    // The reader hands over a buffer that is released with std::free, so the text is copied into a
    // string before the buffer goes. The file handle closes itself on both ways out.
    UniqueFile file(std::fopen(path.c_str(), "rb"));
    char* text = nullptr;
    if (!file || !ReadLogFacetNote(file.get(), &text)) return "<unread>";
    std::string result = text;
    std::free(text);
    return result;
}

// Gives the append's own result, or 0 when the note cannot be opened. The length passed counts the
// closing NUL, so "Calm" goes in as 5. The stream is released on return, before the callers read
// the file by its path.
int Append(const std::string& text) {
    StoreStream note = OpenLogNightNote(2026, 12, 18);
    if (!note) return 0;
    return AppendLogFacetNote(note.get(), text.c_str(), static_cast<int32_t>(text.size() + 1));
}

// Result 1 means that the text was written behind the old one with one blank between, 2 that the
// note already holds it. The search respects letter case, so "SEEING" is added to "Seeing 4/5".
// Leading blanks are dropped for the search but kept in what is written: three blanks behind
// "Seeing 4/5" leave four, the separator and the text's own. A text of blanks alone does not count
// as contained.
TEST_F(LogNotesTest, AppendRule) {
    struct Case {
        const char* name;
        std::string old;  // "" an empty note
        std::string text;
        int result;
        std::string note;
    } cases[] = {
        {"into an empty note", "", "Seeing 4/5", 1, "Seeing 4/5"},
        {"a second text", "Seeing 4/5", "Wind later", 1, "Seeing 4/5 Wind later"},
        {"contained once its blanks are dropped", "Seeing 4/5, wind later", "  wind", 2, "Seeing 4/5, wind later"},
        {"other letter case", "Seeing 4/5", "SEEING", 1, "Seeing 4/5 SEEING"},
        {"blanks only", "Seeing 4/5", "   ", 1, "Seeing 4/5    "},
        {"an empty old text", std::string(), "Calm", 1, "Calm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a fresh folder, so that a longer note of the case before cannot leave bytes
        // behind the shorter one.
        fs::remove_all("user/log");
        fs::create_directories("user/log/night");
        ASSERT_TRUE(WriteFacetNote(kNight, c.old));
        const std::string before = ReadFileBytes(kNight);
        EXPECT_EQ(Append(c.text), c.result);
        // For result 2 the comparison is with the bytes read beforehand: a contained text must
        // leave the file untouched, not rewrite it in an equal form.
        EXPECT_EQ(ReadFileBytes(kNight), c.result == 2 ? before : FacetNoteBytes(c.note));
    }
    // A stored text of one NUL (L = 1) is empty too: no blank before the new one.
    ASSERT_TRUE(WriteFileBytes(kNight, FacetNoteBytes("", 1) + std::string(1, '\0')));
    EXPECT_EQ(Append("Calm"), 1);
    EXPECT_EQ(ReadFileBytes(kNight), FacetNoteBytes("Calm"));

    StoreStream note = OpenLogNightNote(2026, 12, 18);
    // A length of 0 has not even a NUL to store, so the append reports 0 although the stream is
    // valid.
    EXPECT_EQ(AppendLogFacetNote(note.get(), "x", 0), 0);
}

// The facets treat a name differently. An instrument is encoded, "C8 f/10" becoming "C8 f&10",
// whereas an observer or site that would leave its folder is refused, as are the observers with a
// colon or a control byte. Numbers are padded to two digits, 7 giving "07", and 255 for the
// unknown constellation is accepted although 89 is not.
TEST_F(LogNotesTest, OpenersCreateEmptyNotesUnderFileSafeNames) {
    struct Case {
        const char* name;
        // Held as a function so that the opener runs inside the loop, after the folder has been
        // cleared, and not while the table is being built.
        std::function<StoreStream()> open;
        std::string path;  // empty: refused
    } cases[] = {
        {"night", [] { return OpenLogNightNote(2026, 1, 2); }, "user/log/night/20260102.bin"},
        {"observer", [] { return OpenLogObserverNote("Ann Smith"); }, "user/log/observer/Ann Smith.bin"},
        {"site as given", [] { return OpenLogLocationNote("Mt. Wilson"); }, "user/log/loc/Mt. Wilson.bin"},
        {"instrument encoded", [] { return OpenLogInstrumentNote("C8 f/10"); }, "user/log/instrument/C8 f&10.bin"},
        {"class", [] { return OpenLogClassNote(12); }, "user/log/class/12.bin"},
        {"constellation", [] { return OpenLogConstellationNote(7); }, "user/log/cons/07.bin"},
        {"unknown constellation", [] { return OpenLogConstellationNote(255); }, "user/log/cons/255.bin"},
        {"observer up the tree", [] { return OpenLogObserverNote("../../observer"); }, ""},
        {"site up the tree", [] { return OpenLogLocationNote("../../observer"); }, ""},
        {"observer with a colon", [] { return OpenLogObserverNote("a:b"); }, ""},
        {"observer dot dot", [] { return OpenLogObserverNote(".."); }, ""},
        {"observer with a control byte", [] { return OpenLogObserverNote("a\tb"); }, ""},
        {"empty site", [] { return OpenLogLocationNote(""); }, ""},
        {"empty instrument", [] { return OpenLogInstrumentNote(""); }, ""},
        {"class 13", [] { return OpenLogClassNote(13); }, ""},
        {"constellation 89", [] { return OpenLogConstellationNote(89); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the whole log folder gone, a successful opener has to make the folders on the way
        // as well as the file.
        fs::remove_all("user/log");
        StoreStream file = c.open();
        if (c.path.empty()) {
            EXPECT_EQ(file.get(), nullptr);
            continue;
        }
        ASSERT_NE(file.get(), nullptr);
        // A new note is handed out at its start although its empty content has just been written,
        // so a caller can read from it without seeking.
        EXPECT_EQ(ftello(file.get()), 0);
        // Closed before the bytes are read through the path, since a stream may still hold
        // buffered output.
        StoreClose(file);
        EXPECT_EQ(ReadFileBytes(c.path), FacetNoteBytes(""));
    }
    // An existing note is opened as it stands; one that cannot be opened is
    // not replaced.
    ASSERT_TRUE(WriteFacetNote("user/log/observer/Ann.bin", "Keen eyes"));
    EXPECT_EQ(NoteText("user/log/observer/Ann.bin"), "Keen eyes");
    StoreStream ann = OpenLogObserverNote("Ann");
    EXPECT_NE(ann.get(), nullptr);
    // A folder standing at the note's path makes the open fail for a reason other than a missing
    // file. The opener must then give null and not clear the path to make a new note.
    fs::create_directories("user/log/observer/Bob.bin");
    EXPECT_EQ(OpenLogObserverNote("Bob"), nullptr);
    EXPECT_TRUE(fs::is_directory("user/log/observer/Bob.bin"));
}

// The stored length is checked against the bytes that are there: 5000 in front of a short text is
// refused, and so is a file that ends inside the length itself. A text stored without its NUL is
// still good; with a length of 4 and "Calm" behind it the reader supplies the terminator.
TEST_F(LogNotesTest, NotesAreReadWithinTheirFile) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"empty", FacetNoteBytes(""), ""},
        {"text", FacetNoteBytes("Calm"), "Calm"},
        {"without its NUL", FacetNoteBytes("", 4) + "Calm", "Calm"},
        {"length beyond the file", FacetNoteBytes("Calm", 5000), "<unread>"},
        {"cut length", std::string("\x05\x00", 2), "<unread>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(kNight, c.bytes));
        EXPECT_EQ(NoteText(kNight), c.text);
    }
    // WriteLogFacetNote: L and L bytes; an L of 0 reports 0.
    StoreStream out = StoreOpen("note.bin", "w+b");
    EXPECT_EQ(WriteLogFacetNote(out.get(), "Calm", 5), 1);
    // A negative length is taken as 0: four zero bytes of length are written and no text, which is
    // why the expected file ends in four NULs.
    EXPECT_EQ(WriteLogFacetNote(out.get(), "x", -3), 0);
    // Releases the stream so that both notes are in the file before it is read back by name.
    out.reset();
    EXPECT_EQ(ReadFileBytes("note.bin"), FacetNoteBytes("Calm") + std::string(4, '\0'));
}

// A log with facet indexes and notes of every facet.
void FacetTree() {
    // The indexes decide which values exist, and the notes only add text to them. The tree
    // therefore mixes values with both files, one with an index but no note, and one whose index
    // counts nothing.
    WriteFacetIndex("user/log/class/02.idx", 1, 2);
    WriteFacetNote("user/log/class/02.bin", "Open clusters");
    WriteFacetIndex("user/log/class/03.idx", 0, 3);  // counts no entry: not a value
    WriteFacetNote("user/log/class/03.bin", "Not exported");
    WriteFacetIndex("user/log/night/20261218.idx", 1);
    WriteFacetNote("user/log/night/20261218.bin", "Calm.");
    WriteFacetIndex("user/log/observer/Ann.idx", 1);
    WriteFacetNote("user/log/observer/Ann.bin", "Keen eyes");
    WriteFacetIndex("user/log/observer/Bob.idx", 1);  // no note yet
    // The site's index has ']' where its note has '.', because the index name is encoded and the
    // note name is the site as given. A walk over the indexes has to decode the name before it
    // looks for the note.
    WriteFacetIndex("user/log/loc/Mt] Wilson.idx", 1);
    WriteFacetNote("user/log/loc/Mt. Wilson.bin", "Dark skies");
    WriteFacetIndex("user/log/instrument/C8 f&10.idx", 1);
    WriteFacetNote("user/log/instrument/C8 f&10.bin", "Collimated");
    // In name order "255" falls between "25" and "26", so a walk that stopped at the unknown
    // constellation would lose 26 and 88.
    for (const char* c : {"25", "255", "26", "88"}) {
        WriteFacetIndex(std::string("user/log/cons/") + c + ".idx", 1);
        WriteFacetNote(std::string("user/log/cons/") + c + ".bin", std::string("Constellation ") + c);
    }
}

TEST_F(LogNotesTest, ExportWritesTheNonEmptyNotesOfTheChosenFacets) {
    FacetTree();
    // 0x3f is 1 + 2 + 4 + 8 + 16 + 32, the six facet flags together. Eight notes result: one each
    // for class, night, observer, site and instrument, and three constellations. Class 3, Bob and
    // 255 add nothing.
    ASSERT_EQ(ExportLogFacetNotes(0x3f, "notes.nvx", "Facet notes", "All of them"), 8);
    FacetExchangeFixture expected;
    expected.header = {"Facet notes", "All of them", 7, 55555, 2, 8, {}};
    expected.notes = {
        {1, "2", "Open clusters"},       {2, "2026 12 18", "Calm."},    {4, "Ann", "Keen eyes"},
        {8, "Mt. Wilson", "Dark skies"}, {16, "C8 f/10", "Collimated"}, {32, "25", "Constellation 25"},
        {32, "26", "Constellation 26"},  // behind "255.idx", which is passed over
        {32, "88", "Constellation 88"},
    };
    const std::string bytes = ReadFileBytes("notes.nvx");
    EXPECT_EQ(bytes, FacetExchangeBytes(expected));
    // The 5-character note: its record with L = 6, then 7 bytes, the last 0.
    const std::size_t night = 103 + 12 + 134 + 15;
    EXPECT_EQ(GetU16(bytes, night), 2);
    EXPECT_EQ(GetU32(bytes, night + 2), 6u);
    EXPECT_EQ(bytes.substr(night + 134, 7), std::string("Calm.\0\0", 7));
    // Every walked value has a note file now.
    EXPECT_EQ(ReadFileBytes("user/log/observer/Bob.bin"), FacetNoteBytes(""));
    FILETIME stamp{};
    // The title is looked up without regard to letter case, and the registry must hold the same
    // stamp as the exported header.
    EXPECT_EQ(FindLogRegistryEntry("facet NOTES", &stamp), 0);
    EXPECT_EQ(stamp.dwLowDateTime, GetU32(bytes, 91));

    // One facet alone.
    ASSERT_EQ(ExportLogFacetNotes(kLogFacetNight, "night.nvx", "Nights", ""), 1);
    FacetExchangeFixture nights;
    nights.header = {"Nights", "", 7, 55555, 2, 1, {}};
    nights.notes = {{2, "2026 12 18", "Calm."}};
    EXPECT_EQ(ReadFileBytes("night.nvx"), FacetExchangeBytes(nights));
    // A file that cannot be created gives -1, which a caller can tell from an export that found 0
    // notes.
    EXPECT_EQ(ExportLogFacetNotes(0x3f, "no/such/folder.nvx", "x", ""), -1);
}

// Every note file of the log, with its bytes.
std::string NotesState() {
    std::string state;
    // Iterating over a missing folder would throw, so a log not made yet counts as an empty state.
    if (!fs::exists("user/log")) return state;
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator("user/log"))
        if (entry.is_regular_file() && entry.path().extension() == ".bin") files.push_back(entry.path().string());
    // Directory iteration has no fixed order; without the sort two equal trees could give
    // different strings.
    std::sort(files.begin(), files.end());
    for (const std::string& f : files)
        if (f != kLogRegistryPath) state += f + ":" + ReadFileBytes(f) + "\n";
    return state;
}

TEST_F(LogNotesTest, ImportAppendsEachNoteOnceAndPassesOverBadKeys) {
    // This is the file that the key "../../observer" would reach from "user/log/loc". It is
    // compared at the end to show that the key did not get out of the log folder.
    ASSERT_TRUE(WriteFileBytes("user/observer.bin", "the observers"));
    ASSERT_TRUE(WriteFacetNote("user/log/night/20261218.bin", "Calm."));
    FacetExchangeFixture file;
    // The header announces 5 notes but 15 follow. The announced number sets the progress step and
    // does not end the reading.
    file.header = {"Club nights", "Notes of the club", 7, 55555, 2, 5, {{7u}, {8u}}};
    file.notes = {
        {2, "2026 12 18", "Wind later"},
        {4, "Ann", "Keen eyes"},
        {8, "Mt. Wilson", "Dark skies", {}, 0x5a},  // the pad byte is skipped whatever it holds
        {16, "C8 f/10", "Collimated"},
        {32, "255", "Unknown"},
        {1, "12", "Others"},
        // Passed over: not counted, the import goes on.
        {8, "../../observer", "Rewritten?"},
        {4, "a/b", "x"},
        {64, "1", "unknown flag"},
        {2, "2026 13 01", "month 13"},
        {2, "2026 12 32", "day 32"},
        {2, "December", "no date"},
        {1, "13", "class 13"},
        {32, "89", "constellation 89"},
        {4, "Bob", ""},
    };
    ASSERT_TRUE(WriteFacetExchangeFile("in.nvx", file));
    StoreFileHeader header;
    char* description = nullptr;
    // The counter is a global that CountProgress raises, so it is cleared right before the import
    // that is measured.
    g_progressCalls = 0;
    // Six notes are taken and nine passed over. A bad key, an unknown flag or an empty text costs
    // that one note, not the import.
    ASSERT_EQ(ImportLogFacetNotesFile("in.nvx", &header, &description, CountProgress), 6);
    EXPECT_EQ(g_progressCalls, 15);  // step 1 (5 announced): once per note
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description, "Notes of the club");
    std::free(description);
    EXPECT_EQ(NoteText("user/log/night/20261218.bin"), "Calm. Wind later");
    EXPECT_EQ(NoteText("user/log/loc/Mt. Wilson.bin"), "Dark skies");
    EXPECT_EQ(NoteText("user/log/instrument/C8 f&10.bin"), "Collimated");
    EXPECT_EQ(NoteText("user/log/cons/255.bin"), "Unknown");
    EXPECT_EQ(NoteText("user/log/class/12.bin"), "Others");
    EXPECT_EQ(ReadFileBytes("user/observer.bin"), "the observers");
    FILETIME stamp{};
    EXPECT_EQ(FindLogRegistryEntry("club nights", &stamp), 0);
    EXPECT_EQ(stamp.dwLowDateTime, 7u);
    EXPECT_EQ(stamp.dwHighDateTime, 8u);

    // A second import finds every text there: nothing changes.
    const std::string after = NotesState();
    // The texts are contained now, "Wind later" in "Calm. Wind later" for example, so the count is
    // 0. Both the description and the progress callback may be null.
    EXPECT_EQ(ImportLogFacetNotesFile("in.nvx", &header, nullptr, nullptr), 0);
    EXPECT_EQ(NotesState(), after);

    // A key that fills its 128 bytes is read as its first 127.
    FacetExchangeFixture longKey;
    longKey.notes = {{4, std::string(128, 'k'), "Long"}};
    ASSERT_TRUE(WriteFacetExchangeFile("long.nvx", longKey));
    EXPECT_EQ(ImportLogFacetNotesFile("long.nvx", &header, nullptr, nullptr), 1);
    EXPECT_EQ(NoteText("user/log/observer/" + std::string(127, 'k') + ".bin"), "Long");
}

TEST_F(LogNotesTest, ImportRefusesFilesThatAreNotWholeKindSevenFiles) {
    // Builds a good file of one note and lets the caller spoil a single thing in it, so that a
    // refusal can be put down to that change.
    auto with = [](auto change) {
        FacetExchangeFixture file;
        file.notes = {{4, "Ann", "Keen eyes"}};
        change(file);
        return FacetExchangeBytes(file);
    };
    ExpectImportsRefused(
        {
            {"kind 8", with([](FacetExchangeFixture& f) { f.header.kind = 8; })},
            {"major version 1", with([](FacetExchangeFixture& f) { f.header.major = 1; })},
            {"huge L", with([](FacetExchangeFixture& f) { f.notes[0].length = 0xFFFFFFFFu; })},
            {"cut inside a note", with([](FacetExchangeFixture& f) {
                 // The end record is left out first, so that the cut falls inside the note and not
                 // in the record behind it.
                 f.end = false;
                 f.cutLast = 2;
             })},
            {"no end record", with([](FacetExchangeFixture& f) { f.end = false; })},
        },
        [](const char* path, StoreFileHeader* header, char** description) {
            return ImportLogFacetNotesFile(path, header, description, nullptr);
        });
}

// ---- Under faults ----

// A note made with its folders, and a note imported into a missing or an
// existing file, are each one change: after the next start's recovery every
// file and folder below "user" is old, or every one is new.
std::vector<StoreOpCase> NoteFaultCases() {
    const auto empty = [] { fs::create_directories("user"); };
    const auto withNote = [] {
        fs::create_directories("user");
        WriteFacetNote(kNight, "Calm.");
    };
    // Turns the outcome into the 1 or 0 that the fault table expects: a result other than 1 counts
    // as not done.
    const auto importNight = [] {
        LogFacetNoteRecord record{};
        record.flag = kLogFacetNight;
        std::snprintf(record.key, sizeof record.key, "2026 12 18");
        return ImportLogFacetNoteRecord(&record, "Wind later") == 1 ? 1 : 0;
    };
    const auto c = UserTreeChangeCase;
    return {
        c("open a missing note", empty,
          [] {
              // The opener's change is committed when it hands the note out;
              // the close is no write-side call of the operation.
              StoreStream note = OpenLogObserverNote("Ann");
              if (!note) return 0;
              note.reset();
              return 1;
          }),
        c("import into a missing note", empty, importNight),
        c("import into a note", withNote, importNight),
    };
}

class LogNoteFaults : public LogNotesTest, public ::testing::WithParamInterface<FaultTableRow> {};
// The case list is built here and again when the tests are registered, outside a running fixture.
// Building it must touch no files; the setup and run lambdas do that.
TEST_P(LogNoteFaults, EveryFileOldOrNew) { RunFaultTableRow(NoteFaultCases(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, LogNoteFaults, ::testing::ValuesIn(FaultTableRows(NoteFaultCases())), FaultTableRowName);

}  // namespace
