/*
 * Checks the registry of image plots: a 9-byte head with the record count at offset 5, then
 * records of 188 bytes, which adding keeps sorted by lower-case file name. Tests write a registry
 * with the fixture writers, open it through OpenPlotFile, which gives the stream and the count,
 * and compare results with the file's bytes. Where records were changed, the stream is closed
 * before the file is read back. The shown-flag functions take a name or an index and no stream.
 * Two tests pass creating, opening and changing operations to RunFaultTable.
 */
#include "stores/imageplot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/implot_writer.h"
#include "tests/logbook/log_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class PlotRegistryTest : public UserStoreTest {};

using PlotFile = StoreStream;

// The literal is split before the f because a hex escape takes every hex digit that follows, and
// \x00f would be one escape. The length of 5 is given since the text holds a NUL. Four zero bytes
// of count complete the 9-byte head.
const std::string kEmptyRegistry = std::string(
                                       "\x03\xd9\x02\x00"
                                       "f",
                                       5) +
                                   std::string(4, '\0');

std::vector<PlotFixture> TwoPlots() {
    PlotFixture m31;
    m31.centreRa = 0.18648;
    m31.centreDec = 0.72028;
    m31.fieldSize = 0.0523;
    m31.width = 640;
    m31.height = 480;
    m31.fileName = "m31.jpg";
    m31.title = "Andromeda";
    PlotFixture m42 = m31;
    m42.centreRa = 1.46366;
    m42.centreDec = -0.09548;
    m42.fieldSize = 0.0175;
    m42.imageType = 4;
    m42.flags = 0;
    m42.fileName = "m42.fits";
    m42.title = "Orion Nebula";
    return {m31, m42};
}

TEST_F(PlotRegistryTest, MissingRegistryIsCreatedEmpty) {
    ASSERT_FALSE(fs::exists(kPlotFolder));
    uint32_t count = 99;
    PlotFile file(OpenPlotFile(&count));
    ASSERT_TRUE(file);
    EXPECT_EQ(count, 0u);
    // A new registry leaves the stream at the place of the first record, and the file is complete
    // on disk while the stream is still open.
    EXPECT_EQ(std::ftell(file.get()), kPlotRecordsOffset);
    EXPECT_EQ(ReadFileBytes(kPlotFilePath), kEmptyRegistry);
    PlotRecord record{};
    EXPECT_EQ(ReadPlotRecord(file.get(), &record, 0), 0);
}

TEST_F(PlotRegistryTest, ReadsRecordsByIndex) {
    const std::vector<PlotFixture> plots = TwoPlots();
    ASSERT_TRUE(WritePlotFile(plots));
    uint32_t count = 0;
    PlotFile file(OpenPlotFile(&count));
    ASSERT_TRUE(file);
    EXPECT_EQ(count, 2u);
    PlotRecord record{};
    ASSERT_EQ(ReadPlotRecord(file.get(), &record, 1), 1);
    EXPECT_EQ(record.centreRa, plots[1].centreRa);
    EXPECT_EQ(record.centreDec, plots[1].centreDec);
    EXPECT_EQ(record.fieldSize, plots[1].fieldSize);
    EXPECT_EQ(record.width, 640u);
    EXPECT_EQ(record.imageType, 4);
    EXPECT_STREQ(record.fileName, "m42.fits");
    EXPECT_STREQ(record.title, "Orion Nebula");
    // The same bytes as the file holds, whole.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record), sizeof record), PlotRecordBytes(plots[1]));
}

TEST_F(PlotRegistryTest, IndexPastTheCountGivesNothing) {
    // Three records on disk, two counted: the stale third is not a record.
    std::vector<PlotFixture> plots = TwoPlots();
    plots.push_back(plots[0]);
    ASSERT_TRUE(WritePlotFile(plots, 2));
    uint32_t count = 0;
    PlotFile file(OpenPlotFile(&count));
    ASSERT_TRUE(file);
    PlotRecord record{};
    // A mark that both refused reads must leave alone. Index 2 is refused because of the count,
    // even though a third record is on disk.
    record.width = 7;
    EXPECT_EQ(ReadPlotRecord(file.get(), &record, 2), 0);
    EXPECT_EQ(ReadPlotRecord(file.get(), &record, 0xFFFFFFFFu), 0);
    EXPECT_EQ(record.width, 7u);
    // A count beyond the records: the missing record does not read.
    file.reset();
    ASSERT_TRUE(WritePlotFile(TwoPlots(), 5));
    file = OpenPlotFile(&count);
    ASSERT_TRUE(file);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(ReadPlotRecord(file.get(), &record, 1), 1);
    EXPECT_EQ(ReadPlotRecord(file.get(), &record, 2), 0);
}

TEST_F(PlotRegistryTest, ExistingRegistryIsNeverReplaced) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: a folder of the registry's name
        bool opens;
    } cases[] = {
        {"two records", PlotFileBytes(TwoPlots()), true},
        {"foreign head", PlotFileBytes(TwoPlots(), -1, 12345), false},
        {"short head", kEmptyRegistry.substr(0, 7), false},
        {"empty file", std::string(), false},
        {"not a file", std::string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(kPlotFolder);
        // The folder case is told by its name, since "empty file" carries the same empty string
        // but is written as a file of no bytes. For both, and for the damaged heads, opening must
        // refuse and not create a new registry over what is there.
        if (std::string(c.name) == "not a file") {
            fs::create_directories(kPlotFilePath);
        } else {
            ASSERT_TRUE(WriteFileBytes(kPlotFilePath, c.bytes));
        }
        const std::string before = WholeFileState(kPlotFilePath);
        uint32_t count = 77;
        PlotFile file(OpenPlotFile(&count));
        EXPECT_EQ(file != nullptr, c.opens);
        if (!c.opens) {
            EXPECT_EQ(count, 0u);
        }
        file.reset();
        EXPECT_EQ(WholeFileState(kPlotFilePath), before);
    }
    EXPECT_EQ(OpenPlotFile(nullptr), nullptr);
}

TEST_F(PlotRegistryTest, CreateReplacesWithAnEmptyRegistry) {
    ASSERT_TRUE(WritePlotFile(TwoPlots()));
    EXPECT_EQ(CreatePlotFile(), 1);
    EXPECT_EQ(ReadFileBytes(kPlotFilePath), kEmptyRegistry);
    // Without the user folder nothing can be made.
    fs::remove_all("user");
    // Creation makes the plot folder below user when it is absent, but not user itself, so
    // creating and opening both fail here.
    EXPECT_EQ(CreatePlotFile(), 0);
    uint32_t count = 0;
    EXPECT_EQ(OpenPlotFile(&count), nullptr);
    EXPECT_FALSE(fs::exists(kPlotFilePath));
}

TEST_F(PlotRegistryTest, FailuresLeaveTheRegistryAsItWas) {
    auto state = [] { return WholeFileState(kPlotFilePath); };
    auto userOnly = [] { fs::create_directory("user"); };
    auto folderOnly = [] { fs::create_directories(kPlotFolder); };
    auto twoPlots = [] {
        fs::create_directory("user");
        WritePlotFile(TwoPlots());
    };
    auto open = [] {
        uint32_t count = 0;
        StoreStream file = OpenPlotFile(&count);
        if (!file) return 0;
        file.reset();
        return 1;
    };
    std::vector<StoreOpCase> cases = {
        {"create, no folder yet", userOnly, [] { return CreatePlotFile(); }, state, true},
        {"create over two records", twoPlots, [] { return CreatePlotFile(); }, state, true},
        {"open, no registry", folderOnly, open, state, true},
        {"open, no folder yet", userOnly, open, state, true},
    };
    // Each is one change with its folder: every file and folder below "user"
    // is old, or every one is new, in every mode.
    for (StoreOpCase& c : cases) {
        // Replaces the file state by the tree below user, so a plot folder left behind by a failed
        // creation counts as a change, and not just the registry's own bytes.
        c.state = [] { return LogTree("user"); };
        c.journaled = true;
    }
    RunFaultTable(cases);
}

// ---- Writes, look-ups and the shown flags ----

PlotRecord RecordOf(const PlotFixture& plot) {
    PlotRecord record;
    const std::string bytes = PlotRecordBytes(plot);
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

// Reads the names from the disk, so a stream that changed the registry must be closed first. The
// count is a u32 at offset 5, records of 188 bytes start at 9, and the name takes 65 bytes from
// offset 58 with its NUL: record 1 has it at 9 + 188 + 58 = 255. The loop also ends with the file,
// so a count beyond the records is allowed, and c_str() cuts each name at its NUL.
std::vector<std::string> StoredNames() {
    const std::string bytes = ReadFileBytes(kPlotFilePath);
    std::vector<std::string> names;
    const uint32_t count = GetU32(bytes, 5);
    for (uint32_t i = 0; i < count && 9 + 188 * (i + 1) <= bytes.size(); ++i)
        names.push_back(bytes.substr(9 + 188 * i + 58, 65).c_str());
    return names;
}

TEST_F(PlotRegistryTest, FindsByNameInAnyLetterCase) {
    ASSERT_TRUE(WritePlotFile({SamplePlot("m31.jpg"), SamplePlot("m42.fits", 2.0), SamplePlot("ngc7000.gif", 3.0)}));
    uint32_t count = 0;
    PlotFile file(OpenPlotFile(&count));
    ASSERT_TRUE(file);
    // The result is the record's index plus one, which leaves 0 for a name that is not registered
    // and -1 for a search that could not be made.
    struct Case {
        const char* name;
        int32_t found;
    } cases[] = {{"M31.JPG", 1}, {"m42.fits", 2}, {"NGC7000.gif", 3}, {"m33.jpg", 0}, {"", -1}, {nullptr, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        PlotRecord record{};
        EXPECT_EQ(FindPlotRecord(file.get(), c.name, &record), c.found);
        if (c.found == 2) {
            EXPECT_EQ(record.centreRa, 2.0);
        }
    }
    EXPECT_EQ(FindPlotRecord(nullptr, "m31.jpg", nullptr), -1);
    file.reset();

    // Empty, and counting more records than it holds.
    ASSERT_TRUE(WritePlotFile({}));
    file = OpenPlotFile(&count);
    EXPECT_EQ(FindPlotRecord(file.get(), "m31.jpg", nullptr), 0);
    file.reset();
    // The name asked for is in the one record there is, yet the count of 2 makes the search report
    // -1 instead of a find.
    ASSERT_TRUE(WritePlotFile({SamplePlot("m31.jpg")}, 2));
    file = OpenPlotFile(&count);
    EXPECT_EQ(FindPlotRecord(file.get(), "m31.jpg", nullptr), -1);
}

TEST_F(PlotRegistryTest, AddOrReplaceKeepsTheRegistrySorted) {
    uint32_t count = 0;
    PlotFile file(OpenPlotFile(&count));
    ASSERT_TRUE(file);
    // Added in descending order, so each new record belongs in front of those already stored and
    // they have to move. The result is 1 for an added record and, further down, 2 for a replaced
    // one.
    for (const char* name : {"NGC7000.gif", "m42.fits", "M31.jpg"}) {
        PlotRecord record = RecordOf(SamplePlot(name));
        EXPECT_EQ(AddOrReplacePlotRecord(file.get(), &record), 1) << name;
    }
    file.reset();
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"m31.jpg", "m42.fits", "ngc7000.gif"}));

    // A registered name, in any letter case, is replaced; the count stays.
    file = OpenPlotFile(&count);
    PlotRecord record = RecordOf(SamplePlot("M42.FITS", 5.0));
    EXPECT_EQ(AddOrReplacePlotRecord(file.get(), &record), 2);
    EXPECT_STREQ(record.fileName, "m42.fits");  // lower-cased in the caller's record
    file.reset();
    std::vector<PlotFixture> expected = {SamplePlot("m31.jpg"), SamplePlot("m42.fits", 5.0), SamplePlot("ngc7000.gif")};
    expected[0].title = "Title of M31.jpg";
    expected[1].title = "Title of M42.FITS";
    expected[2].title = "Title of NGC7000.gif";
    EXPECT_EQ(ReadFileBytes(kPlotFilePath), PlotFileBytes(expected));

    // On a registry out of order the new record and all others are written sorted.
    ASSERT_TRUE(WritePlotFile({SamplePlot("zeta.jpg"), SamplePlot("alpha.jpg")}));
    file = OpenPlotFile(&count);
    record = RecordOf(SamplePlot("beta.jpg"));
    EXPECT_EQ(AddOrReplacePlotRecord(file.get(), &record), 1);
    file.reset();
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"alpha.jpg", "beta.jpg", "zeta.jpg"}));

    // Refusals: no name to look up, a damaged count, null arguments.
    ASSERT_TRUE(WritePlotFile({SamplePlot("m31.jpg")}, 3));
    file = OpenPlotFile(&count);
    record = RecordOf(SamplePlot("m42.jpg"));
    // Refused data gives -1 and a null argument 0, so a caller has to test for a result above 0
    // and not just for non-zero.
    EXPECT_EQ(AddOrReplacePlotRecord(file.get(), &record), -1);
    record = RecordOf(SamplePlot(""));
    EXPECT_EQ(AddOrReplacePlotRecord(file.get(), &record), -1);
    EXPECT_EQ(AddOrReplacePlotRecord(file.get(), nullptr), 0);
    EXPECT_EQ(AddOrReplacePlotRecord(nullptr, &record), 0);
}

TEST_F(PlotRegistryTest, WriteAndWalkRecords) {
    ASSERT_TRUE(WritePlotFile({SamplePlot("a.jpg"), SamplePlot("b.jpg")}));
    uint32_t count = 0;
    PlotFile file(OpenPlotFile(&count));
    PlotRecord record = RecordOf(SamplePlot("B.JPG", 9.0));
    EXPECT_EQ(WritePlotRecord(file.get(), &record, 2), 0);  // beyond the count
    EXPECT_EQ(WritePlotRecord(file.get(), &record, -1), 0);
    EXPECT_EQ(WritePlotRecord(file.get(), &record, 1), 1);
    EXPECT_STREQ(record.fileName, "b.jpg");

    ASSERT_EQ(SeekFirstPlotRecord(file.get()), 1);
    std::vector<std::string> names;
    PlotRecord next{};
    while (ReadNextPlotRecord(file.get(), &next)) names.push_back(next.fileName);
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "b.jpg"}));
    // The record still holds the last one read: the call that ended the walk left it alone. Its
    // 9.0 also shows that the write above reached record 1.
    EXPECT_EQ(next.centreRa, 9.0);
    EXPECT_EQ(SeekFirstPlotRecord(nullptr), 0);
}

TEST_F(PlotRegistryTest, DeleteMovesTheLaterRecordsDownAndDeletesTheImage) {
    ASSERT_TRUE(WritePlotFile({SamplePlot("m31.jpg"), SamplePlot("m42.fits", 2.0)}));
    ASSERT_TRUE(WriteFileBytes("user/images/M31.JPG", "image bytes"));  // found whatever its case
    ASSERT_TRUE(WriteFileBytes("user/images/m42.fits", "other image"));
    uint32_t count = 0;
    PlotFile file(OpenPlotFile(&count));
    EXPECT_EQ(DeletePlotRecord(file.get(), 2), 0);
    EXPECT_EQ(DeletePlotRecord(file.get(), -1), 0);
    EXPECT_EQ(DeletePlotRecord(file.get(), 0), 1);
    file.reset();
    // Record 1 in place 0, count 1, the file not shortened.
    std::string expected = PlotFileBytes({SamplePlot("m42.fits", 2.0), SamplePlot("m42.fits", 2.0)});
    PutU32(expected, 5, 1);
    EXPECT_EQ(ReadFileBytes(kPlotFilePath), expected);
    EXPECT_FALSE(fs::exists("user/images/M31.JPG"));
    EXPECT_TRUE(fs::exists("user/images/m42.fits"));

    // A stored name that leads out of the folder, or names it, deletes no file.
    ASSERT_TRUE(WriteFileBytes("user/x", "outside"));
    // From user/images the name ../x leads to user/x, and the one with backslashes would too where
    // they separate folders. The records themselves are deleted all the same, so each call returns
    // 1.
    ASSERT_TRUE(WritePlotFile({SamplePlot("../x"), SamplePlot("."), SamplePlot("a\\..\\..\\x"), SamplePlot("")}));
    file = OpenPlotFile(&count);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(DeletePlotRecord(file.get(), 0), 1) << i;
    file.reset();
    EXPECT_TRUE(fs::exists("user/x"));
    EXPECT_TRUE(fs::is_directory(kPlotFolder));
    EXPECT_EQ(GetU32(ReadFileBytes(kPlotFilePath), 5), 0u);
}

TEST_F(PlotRegistryTest, BuildPlotRecord) {
    // The stored name is lower-cased, gets the extension of its type unless it already contains
    // it, and fits into 64 characters. The cut leaves room for the extension: 64 N become 60 and
    // .jpg, 62 F become 59 and .fits, which is a character longer. The name of 70 L has its .jpg
    // past the limit, so it too ends as 60 letters and .jpg. Type 7 adds nothing.
    struct Case {
        std::string name;
        uint32_t type;
        std::string stored;
    } cases[] = {
        {"Orion", 3, "orion.jpg"},
        {"orion.JPG", 3, "orion.jpg"},
        {"M42", 4, "m42.fits"},
        {"Sketch", 1, "sketch.gif"},
        {"Chart", 2, "chart.bmp"},
        {"Plain", 7, "plain"},
        {"Photo.jpg.bak", 3, "photo.jpg.bak"},  // contains the extension somewhere
        {std::string(64, 'N'), 3, std::string(60, 'n') + ".jpg"},
        {std::string(70, 'L') + ".jpg", 3, std::string(60, 'l') + ".jpg"},
        {std::string(62, 'F'), 4, std::string(59, 'f') + ".fits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotRecord record{};
        // Values set beforehand tell the fields that the function leaves alone (flags and unset)
        // from the one it clears (zero).
        record.flags = 0xA5;
        record.unset[0] = 1;
        record.unset[2] = 3;
        std::memset(record.zero, 0xEE, sizeof record.zero);
        BuildPlotRecord(&record, c.name.c_str(), c.type, 6.0, 90.0, 1.5, 640, 480, 180.0, 42, "My title");
        EXPECT_EQ(std::string(record.fileName), c.stored);
        EXPECT_LE(std::strlen(record.fileName), 64u);
        EXPECT_STREQ(record.title, "My title");
        EXPECT_DOUBLE_EQ(record.centreRa, kPi / 2);  // 6 hours
        EXPECT_DOUBLE_EQ(record.centreDec, kPi / 2);
        EXPECT_DOUBLE_EQ(record.fieldSize, 1.5 * kPi / 180);
        EXPECT_DOUBLE_EQ(record.positionAngle, kPi);
        EXPECT_EQ(record.width, 640u);
        EXPECT_EQ(record.height, 480u);
        EXPECT_EQ(record.callerValue, 42);
        EXPECT_EQ(record.imageType, c.type);
        // Flags and the three bytes after them as they were; 46..57 zero.
        EXPECT_EQ(record.flags, 0xA5);
        EXPECT_EQ(record.unset[0], 1);
        EXPECT_EQ(record.unset[2], 3);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.zero), 12), std::string(12, '\0'));
    }
    // Without a file name: an empty name and the title as it was; a long title is cut.
    PlotRecord record{};
    std::strcpy(record.title, "kept");
    BuildPlotRecord(&record, nullptr, 3, 0, 0, 0, 1, 1, 0, 0, "ignored");
    EXPECT_STREQ(record.fileName, "");
    EXPECT_STREQ(record.title, "kept");
    BuildPlotRecord(&record, "a", 3, 0, 0, 0, 1, 1, 0, 0, std::string(80, 't').c_str());
    EXPECT_EQ(std::string(record.title), std::string(64, 't'));
}

TEST_F(PlotRegistryTest, ShownFlags) {
    ASSERT_TRUE(WritePlotFile({SamplePlot("a.jpg", 1.0, 0), SamplePlot("b.jpg", 1.0, 1), SamplePlot("c.jpg", 1.0, 0)}));
    EXPECT_EQ(IsPlotShownByName("A.JPG"), 0);
    EXPECT_EQ(IsPlotShownByName("b.jpg"), 1);
    EXPECT_EQ(IsPlotShownByName("d.jpg"), -1);  // not registered

    EXPECT_EQ(SetPlotShownAt(0, 1), 1);
    EXPECT_EQ(IsPlotShownByName("a.jpg"), 1);
    EXPECT_EQ(SetPlotShownAt(3, 1), 0);
    EXPECT_EQ(SetPlotShownAt(-1, 1), 0);
    EXPECT_EQ(SetPlotShownByName("B.jpg", 0), 1);
    EXPECT_EQ(IsPlotShownByName("b.jpg"), 0);
    EXPECT_EQ(TogglePlotShownByName("c.jpg"), 1);
    EXPECT_EQ(IsPlotShownByName("c.jpg"), 1);
    // The 1 means that the flag was changed and is not its new value: the second toggle also
    // returns 1 and leaves the flag at 0.
    EXPECT_EQ(TogglePlotShownByName("c.jpg"), 1);
    EXPECT_EQ(IsPlotShownByName("c.jpg"), 0);
    EXPECT_EQ(SetPlotShownByName("d.jpg", 1), 0);
    EXPECT_EQ(TogglePlotShownByName("d.jpg"), 0);

    EXPECT_EQ(SetAllPlotsShown(1), 1);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) EXPECT_EQ(IsPlotShownByName(name), 1) << name;
    EXPECT_EQ(SetAllPlotsShown(0), 1);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) EXPECT_EQ(IsPlotShownByName(name), 0) << name;
    // Only bit 0 changes.
    EXPECT_EQ(ReadFileBytes(kPlotFilePath),
              PlotFileBytes({SamplePlot("a.jpg", 1.0, 0), SamplePlot("b.jpg", 1.0, 0), SamplePlot("c.jpg", 1.0, 0)}));
}

// The registry's counted records as names, when they are the old records with
// at most one of them twice beside itself (what a crash in the middle of a
// move may leave), and the new one at most once.
bool HoldsEveryRecordOnce(const std::vector<std::string>& old, const std::string& added) {
    // Takes one of a neighbouring equal pair out, then the added name, and what remains must be
    // the old list. With a, b, d on file and c to add, the lists a b d d and a b c d both pass,
    // while a b c fails because d is lost.
    std::vector<std::string> now = StoredNames();
    for (std::size_t i = 0; i + 1 < now.size(); ++i) {
        if (now[i] == now[i + 1]) {
            now.erase(now.begin() + static_cast<long>(i));
            break;
        }
    }
    now.erase(std::remove(now.begin(), now.end(), added), now.end());
    const std::vector<std::string> names = StoredNames();
    return now == old && std::is_sorted(names.begin(), names.end());
}

TEST_F(PlotRegistryTest, WritesLeaveTheRegistryAsItWasOnFailure) {
    // Compares the counted records, so bytes that a failed insertion wrote past the count do not
    // matter. The image of b.jpg is part of the state as well.
    auto state = [] { return CountedState32(kPlotFilePath, 9, 5, 188) + "|" + WholeFileState("user/images/b.jpg"); };
    auto three = [] {
        fs::create_directory("user");
        WritePlotFile({SamplePlot("a.jpg", 1.0, 0), SamplePlot("b.jpg", 1.0, 1), SamplePlot("d.jpg", 1.0, 0)});
        WriteFileBytes("user/images/b.jpg", "picture");
    };
    auto unsorted = [] {
        fs::create_directory("user");
        WritePlotFile({SamplePlot("d.jpg"), SamplePlot("a.jpg")});
    };
    auto withRegistry = [](const std::function<int(FILE*)>& op) {
        return [op] {
            uint32_t count = 0;
            StoreStream file = OpenPlotFile(&count);
            if (!file) return 0;
            const int result = op(file.get());
            file.reset();
            return result;
        };
    };
    auto add = [](const char* name) {
        return [name](FILE* file) {
            PlotRecord record = RecordOf(SamplePlot(name, 7.0));
            // Added (1) and replaced (2) both become 1, refused (-1) and null (0) become 0,
            // because a run function has to give 1 or 0.
            return AddOrReplacePlotRecord(file, &record) > 0 ? 1 : 0;
        };
    };
    // A crash inside a move may leave a record twice, never one lost.
    const std::vector<std::string> old = {"a.jpg", "b.jpg", "d.jpg"};
    auto crashInsert = [old](int mode, const std::string&, const std::string&, const std::string&) {
        return mode == kStoreFaultCrash && HoldsEveryRecordOnce(old, "c.jpg");
    };
    // The name c.jpg goes in front of d.jpg and has to move it, so that case takes crashInsert;
    // e.jpg goes behind the last record and moves none. Adding to the unsorted registry and
    // setting all flags rewrite several records and are not held to the crash rule. Deletion
    // compares the whole tree, because the record and its image must go or stay together.
    std::vector<StoreOpCase> cases = {
        {"add into the middle", three, withRegistry(add("C.jpg")), state, true, crashInsert},
        {"add at the end", three, withRegistry(add("e.jpg")), state, true},
        {"replace", three, withRegistry(add("B.JPG")), state, true},
        {"add to an unsorted registry", unsorted, withRegistry(add("b.jpg")), state},
        {"delete with its image", three, withRegistry([](FILE* file) { return DeletePlotRecord(file, 1); }),
         [] { return LogTree("user"); }, true, nullptr, true},
        {"shown at", three, [] { return SetPlotShownAt(0, 1); }, state, true},
        {"all shown", three, [] { return SetAllPlotsShown(1); }, state},
        {"toggle by name", three, [] { return TogglePlotShownByName("B.jpg"); }, state, true},
    };
    RunFaultTable(cases);
}
}  // namespace
