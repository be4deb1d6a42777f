// A damaged 1.x record costs only itself, end to end: the program's tabs
// under the scripted user over 1.x files holding [good, damaged, good]
// records (sites, instruments, list index entries, list objects) list and
// import the good ones, say the damaged one in a line of the log and show
// the error form of the box. A list file of random or zero bytes is no list:
// it is not made, it is said, and the next run imports the repaired file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/script/commonctl_script.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "resources/shell_dialogs.h"
#include "tests/fixtures/list_files.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/program_run.h"
#include "tests/fixtures/scripted.h"
#include "tests/shell/import_fixture.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrimo::test;

V1ObjectFixture V1Galaxy(int32_t id) { return V1ListObject(6, id); }

constexpr char kError[] = "An error occurred during import. See the ferrimo.log file for details.\r\n";

// What one run of a tab showed: the Table's rows when it opened, and the
// text of each box.
struct Shown {
    std::vector<std::string> rows;
    std::vector<std::string> boxes;
};

class DamagedRecords : public ImportTabTest {
protected:
    DamagedRecords() : ImportTabTest(Seed()) {}
    static Nv2SeedOptions Seed() {
        Nv2SeedOptions seed;
        seed.userInstruments = true;
        return seed;
    }
    // Starts the program, opens the tab, notes its rows, presses "Import
    // Checked" and closes; every box is answered OK.
    static Shown RunTab(int tab) {
        ScriptedUi ui;
        PrepareProgramRun();
        static Shown* out;
        Shown shown;
        out = &shown;
        ScriptSetAutoOk(true);
        ScriptAcceptV1Folder();
        if (tab != 0) ScriptSelectTab("FERRIMO", kMainTabControlId, tab);
        ScriptCall([] { out->rows = Rows(); });
        ScriptClick("ListDlg", kImportCheckedId);
        ScriptClick("FERRIMO", IDOK);
        EXPECT_EQ(RunFerrimo(), 0);
        for (const MessageBoxRecord& box : RecordedMessageBoxes()) shown.boxes.push_back(box.text);
        EndProgramRun();
        return shown;
    }
};

LocationFixture Site(const std::string& name) { return SiteFixture(name, 97.74, 30.27, 150.0, 5.0, -6.0); }

// "user/loc.bin" as the import leaves it: the count, then the entries.
std::string SiteStore(const std::vector<LocationFixture>& sites) {
    std::string b;
    PutU16(b, 0, static_cast<uint16_t>(sites.size()));
    for (const LocationFixture& site : sites) b += V1LocationEntryBytes(site);
    return b;
}

// The names of the instruments in "user/instr.bin" (u16 last id, u16 count,
// 8,750-byte records with the name at 8718).
std::vector<std::string> StoredInstruments() {
    const std::string bytes = ReadFileBytes("user/instr.bin");
    std::vector<std::string> names;
    if (bytes.size() < 4) return names;
    const int count = static_cast<uint8_t>(bytes[2]) | static_cast<uint8_t>(bytes[3]) << 8;
    for (int i = 0; i < count; ++i) {
        const std::size_t at = 4 + 8750 * static_cast<std::size_t>(i) + 8718;
        if (at + 32 > bytes.size()) break;
        names.push_back(std::string(bytes.c_str() + at));
    }
    return names;
}

ObjectRecordFixture StoredGalaxy(uint32_t id) {
    ObjectRecordFixture r;
    r.id = id;
    r.type = 6;
    r.classFlags = 256;
    r.listFlags = 0;  // the 1.x flags byte
    return r;
}

ListSlotFixture Slot(const std::string& name, uint16_t count) { return ListSlotFixture{name, count, {0, 0}}; }

// The log without the trace lines of the observing lists' table.
std::string WithoutTraceLines(const std::string& log) {
    std::string kept;
    for (std::size_t start = 0, end; start < log.size(); start = end + 1) {
        end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        if (log.compare(start, 6, "index=") != 0) kept += log.substr(start, end + 1 - start);
    }
    return kept;
}

// [good, damaged, good] in each file of fixed-size records: the records
// after the damaged one are listed and imported, the damaged one has its
// line (written once, by the table that met it first), and the box takes
// the error form.
TEST_F(DamagedRecords, TheRecordsAfterADamagedOneAreListedAndImported) {
    struct Case {
        const char* what;
        int tab;
        std::function<bool()> write;
        std::vector<std::string> rows;
        std::string box;
        std::string log;  // the lines after the table's trace lines
        std::function<void()> expectStored;
    };
    const std::vector<Case> cases = {
        {"a bell in the name of the second of four sites",
         0,
         [] {
             return WriteV1Locations("v1", {Site("A"), Site("B\a"), Site("C"), Site("D")});
         },
         {"A", "C", "D"},
         "Imported 3 of 4, 1 skipped",
         "Location: error reading v1/loc.bin, record 1: its name holds a control character\n",
         [] {
             EXPECT_EQ(ReadFileBytes("user/loc.bin"), SiteStore({Site("A"), Site("C"), Site("D")}));
         }},
        {"an instrument with thirteen eyepieces",
         1,
         [] {
             V1InstrumentFixture bad = V1Scope("Beta");
             bad.main.eyepieceCount = 13;
             return WriteV1Instruments("v1", {V1Scope("Alpha"), bad, V1Scope("Gamma")});
         },
         {"Alpha\tTelescope", "Gamma\tTelescope"},
         "Imported 2 of 3, 1 skipped",
         "Instrument: error reading v1/instr.bin, record 1: its number of eyepieces 13 is outside 0 to 12\n",
         [] {
             EXPECT_EQ(StoredInstruments(), (std::vector<std::string>{"Alpha", "Gamma"}));
         }},
        {"a bell in the name of the second of four instruments",
         1,
         [] {
             return WriteV1Instruments("v1", {V1Scope("Alpha"), V1Scope("Be\all"), V1Scope("Gamma"), V1Scope("Delta")});
         },
         {"Alpha\tTelescope", "Delta\tTelescope", "Gamma\tTelescope"},
         "Imported 3 of 4, 1 skipped",
         "Instrument: error reading v1/instr.bin, record 1: its name holds a control character\n",
         [] {
             EXPECT_EQ(StoredInstruments(), (std::vector<std::string>{"Alpha", "Gamma", "Delta"}));
         }},
        {"a list index entry counting 0x8000 objects",
         2,
         [] {
             return WriteV1ObservingLists("v1", {V1List("One", {V1Galaxy(1)}), V1List("Two", {V1Galaxy(2)}),
                                                 V1List("Three", {V1Galaxy(3)})}) &&
                    WriteV1ListIndex("v1", {{"One", 1, false}, {"Two", 0x8000, false}, {"Three", 1, false}});
         },
         {"One\t   1", "Three\t   1"},
         "Imported 2 of 3, 1 lists skipped, 0 objects skipped",
         "Observing List: error reading v1/obs.idx, record 1: its number of objects -32768 is outside 0 to 32767\n",
         [] {
             EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("One", 1), Slot("Three", 1)}));
             EXPECT_EQ(ReadFileBytes(ListFileName(1)), ListFileBytes({StoredGalaxy(3)}));
         }},
        {"a list object whose type is no kind of object",
         2,
         [] {
             V1ObjectFixture bad = V1Galaxy(2);
             bad.type = 23;
             return WriteV1ObservingLists("v1", {V1List("Mixed", {V1Galaxy(1), bad, V1Galaxy(3)})});
         },
         {"Mixed\t   3"},
         "Imported 1 of 1, 0 lists skipped, 1 objects skipped",
         "Observing List: error reading v1/obs.000, record 1: its object type 23 is no kind of object\n",
         [] {
             EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("Mixed", 2)}));
             EXPECT_EQ(ReadFileBytes(ListFileName(0)), ListFileBytes({StoredGalaxy(1), StoredGalaxy(3)}));
         }},
        {"a list object whose declination is past the pole",
         2,
         [] {
             V1ObjectFixture bad = V1Galaxy(2);
             bad.declination = 2.0f;
             return WriteV1ObservingLists("v1", {V1List("Mixed", {V1Galaxy(1), bad, V1Galaxy(3)})});
         },
         {"Mixed\t   3"},
         "Imported 1 of 1, 0 lists skipped, 1 objects skipped",
         "Observing List: error reading v1/obs.000, record 1: its declination 2 is outside -1.5708 to 1.5708\n",
         [] {
             EXPECT_EQ(ReadFileBytes(ListFileName(0)), ListFileBytes({StoredGalaxy(1), StoredGalaxy(3)}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("v1");
        fs::remove_all("user");
        fs::remove("ferrimo.log");
        ASSERT_TRUE(WriteProgramFolders(Seed()));
        ASSERT_TRUE(c.write());
        const Shown shown = RunTab(c.tab);
        EXPECT_EQ(shown.rows, c.rows);
        EXPECT_EQ(shown.boxes, std::vector<std::string>{kError + c.box});
        EXPECT_EQ(WithoutTraceLines(ReadFileBytes("ferrimo.log")), c.log);
        c.expectStored();
    }
}

// Many damaged records: their lines are cut as any run of lines of one kind
// for one file, and every good record is still imported.
TEST_F(DamagedRecords, ManyDamagedSitesGiveACutRunOfLines) {
    std::vector<LocationFixture> sites = {Site("First")};
    for (int i = 0; i < 30; ++i) sites.push_back(Site("Bad\a" + std::to_string(i)));
    sites.push_back(Site("Last"));
    ASSERT_TRUE(WriteV1Locations("v1", sites));
    const Shown shown = RunTab(0);
    EXPECT_EQ(shown.rows, (std::vector<std::string>{"First", "Last"}));
    EXPECT_EQ(shown.boxes, std::vector<std::string>{kError + std::string("Imported 2 of 32, 30 skipped")});
    std::string lines;
    for (int i = 1; i <= 20; ++i)
        lines += "Location: error reading v1/loc.bin, record " + std::to_string(i) +
                 ": its name holds a control character\n";
    EXPECT_EQ(ReadFileBytes("ferrimo.log"), lines + "... and 10 more lines like the one above\n");
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), SiteStore({Site("First"), Site("Last")}));
}

// A list file of the right size holding random bytes, or only zero bytes,
// is no list: it is not made, its line names the file, the box takes the
// error form; once the file is good the next run imports it (no empty list
// took its name).
TEST_F(DamagedRecords, AListFileOfRandomOrZeroBytesIsNotMadeAndTheRepairedFileImports) {
    constexpr int kObjects = 6;
    const std::vector<V1ObjectFixture> good = {V1Galaxy(1), V1Galaxy(2), V1Galaxy(3),
                                               V1Galaxy(4), V1Galaxy(5), V1Galaxy(6)};
    // Bytes in which no entry holds an object the import takes (each either
    // damaged or of a kind passed over).
    std::mt19937 random(20261220);
    std::string noise(44 + 83 * kObjects, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    for (int j = 0; j < kObjects; ++j) {
        char& type = noise[44 + 83 * j + 30];
        if (static_cast<uint8_t>(type) >= 1 && static_cast<uint8_t>(type) <= 14) type = static_cast<char>(type + 100);
    }
    struct Case {
        const char* what;
        std::string bytes;
        std::string firstLine;  // of the damaged list's lines
    };
    const Case cases[] = {
        {"random bytes", noise, "Observing List: error reading v1/obs.001, record 0: its "},
        {"zero bytes", std::string(44 + 83 * kObjects, '\0'),
         "Observing List: error reading v1/obs.001: none of its 6 entries holds an object (list Broken not "
         "imported)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("v1");
        fs::remove_all("user");
        fs::remove("ferrimo.log");
        ASSERT_TRUE(WriteProgramFolders(Seed()));
        ASSERT_TRUE(WriteV1ObservingLists("v1", {V1List("Kept", {V1Galaxy(9)}), V1List("Broken", good)}));
        const std::string repaired = ReadFileBytes("v1/obs.001");
        ASSERT_EQ(repaired.size(), c.bytes.size());
        ASSERT_TRUE(WriteFileBytes("v1/obs.001", c.bytes));

        const Shown first = RunTab(2);
        EXPECT_EQ(first.rows, (std::vector<std::string>{"Broken\t   6", "Kept\t   1"}));
        ASSERT_EQ(first.boxes.size(), 1u);
        EXPECT_EQ(first.boxes[0].rfind(kError, 0), 0u) << first.boxes[0];
        EXPECT_NE(first.boxes[0].find("Imported 1 of 2, 1 lists skipped, "), std::string::npos) << first.boxes[0];
        const std::string log = ReadFileBytes("ferrimo.log");
        EXPECT_NE(log.find(c.firstLine), std::string::npos) << log;
        EXPECT_NE(log.find("Observing List: error reading v1/obs.001: none of its 6 entries holds an object (list "
                           "Broken not imported)\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("Kept", 1)}));

        ASSERT_TRUE(WriteFileBytes("v1/obs.001", repaired));
        fs::remove("ferrimo.log");
        const Shown second = RunTab(2);
        EXPECT_EQ(second.boxes, std::vector<std::string>{"Imported 1 of 2, 1 lists skipped, 0 objects skipped"});
        EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("Kept", 1), Slot("Broken", kObjects)}));
        EXPECT_EQ(ReadFileBytes(ListFileName(1)), ListFileBytes({StoredGalaxy(1), StoredGalaxy(2), StoredGalaxy(3),
                                                                 StoredGalaxy(4), StoredGalaxy(5), StoredGalaxy(6)}));
    }
}

}  // namespace
