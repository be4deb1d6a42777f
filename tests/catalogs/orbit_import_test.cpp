// The orbit text imports: the "MP " and long minor-planet layouts and "C "
// comet lines as tables of lines with what each gives (fields cut at their
// line and width, numbers never cut into another object's, no sentinel
// stored), the steps, the sort at the end, a run of imports that fails
// part-way, and the labelled orbital-elements announcement.
#include "catalogs/orbit_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/timecontext.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_user.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "platform/kernel/fileio.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/folder_state.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fixtures/text_lines.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// Import and Parse rewrite this one file in the current folder for each text, so a test never has
// two import texts on disk at once.
const char kText[] = "orbits.txt";

// Adds nothing to UserStoreTest and only gives these tests their suite name. The tests rely on
// starting without stored sets, as many of them check counts and object ids that begin at 1.
class OrbitImport : public UserStoreTest {};

// Chooses the step function in Import. The two minor-planet layouts share one open and one close
// and write the same store; the comet lines have their own open, close and store.
enum class Layout { kElementLines, kLongLayout, kCometLines };

// The same three counters are handed to every step, so they hold the totals of the whole import
// and not those of its last step.
struct ImportRun {
    uint32_t added = 0, updated = 0, errors = 0;
    // What each step returned, in order: 1 for more to do, 0 at the end of the file. The last
    // entry is the result that ended the loop.
    std::vector<int> results;
};

// Imports the text in steps (linesPerStep -1: as the open estimates).
ImportRun Import(const std::string& text, Layout layout, int32_t numberedOnly = 0, int32_t linesPerStep = -1) {
    // The file must be complete before the open, which estimates the lines per step from it.
    WriteFileBytes(kText, text);
    ImportRun run;
    SupplementalTextImport state;
    const bool comets = layout == Layout::kCometLines;
    // numberedOnly is passed to the minor-planet open alone; for comet lines the argument of
    // Import has no effect.
    const int opened = comets ? OpenSupplementalCometImport(&state, kText, 10)
                              : OpenSupplementalMinorPlanetImport(&state, kText, numberedOnly, 10);
    EXPECT_EQ(opened, 1);
    // EXPECT_EQ reports a failed open but does not leave the function, so this return keeps the
    // steps from running on a state that was not opened.
    if (!opened) return run;
    // Set after the open, which would otherwise replace it by its own estimate. A step takes one
    // line more than this value: 0 gives one line per step, 1 gives two.
    if (linesPerStep >= 0) state.linesPerStep = linesPerStep;
    // Bounds the loop, so a step that returns 1 forever fails the test instead of hanging it: the
    // last result is then 1 and not the 0 that callers expect.
    for (int guard = 0; guard < 10000; ++guard) {
        const int result = layout == Layout::kElementLines
                               ? ImportMinorPlanetElementLines(&state, &run.added, &run.updated, &run.errors)
                           : layout == Layout::kLongLayout
                               ? ImportFixedColumnOrbitLines(&state, &run.added, &run.updated, &run.errors)
                               : ImportCometElementLines(&state, &run.added, &run.updated, &run.errors);
        // Stored before the check below, so that the result that ends the import is in the list
        // too.
        run.results.push_back(result);
        if (result != 1) break;
    }
    // Closed before the return, because callers go on to read the store from disk through streams
    // of their own.
    if (comets)
        CloseSupplementalCometImport(&state);
    else
        CloseSupplementalMinorPlanetImport(&state);
    return run;
}

// Reads the sets by index, in the order they have in the store, so a test can see the sort as well
// as the contents. A store without sets gives an empty vector.
std::vector<SupplementalMinorPlanetRecord> StoredSets() {
    std::vector<SupplementalMinorPlanetRecord> sets;
    WithOpenCountedStore(OpenSupplementalMinorPlanetStore, [&](FILE* store, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            SupplementalMinorPlanetRecord r;
            // A failed read is reported and the loop goes on, so the size of the vector stays
            // equal to the count in the store.
            EXPECT_EQ(ReadSupplementalMinorPlanetRecord(store, &r, static_cast<int32_t>(i)), 1);
            sets.push_back(r);
        }
        return 0;
    });
    return sets;
}

// The comet counterpart of StoredSets: the records come in store order, and their number is the
// count that the open reported.
std::vector<CometRecord> StoredComets() {
    std::vector<CometRecord> comets;
    WithOpenCountedStore(OpenSupplementalCometStore, [&](FILE* store, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            CometRecord r;
            EXPECT_EQ(ReadSupplementalCometRecord(store, &r, static_cast<int32_t>(i)), 1);
            comets.push_back(r);
        }
        return 0;
    });
    return comets;
}

// Changes the object text alone and leaves the other fields at their defaults, which make a valid
// line. The text carries the number in parentheses as well as the name, so the caller decides
// whether the set is numbered.
MinorPlanetLineFields MpObject(const std::string& object) {
    MinorPlanetLineFields f;
    f.object = object;
    return f;
}

// The factor is 1/180, so 180 degrees give kPi. Results are compared exactly after a cast to
// float, and another order of the multiplications could change the last bit.
double Radians(double degrees) { return degrees * 0.005555555555555556 * kPi; }

// ---- "MP " lines ----

TEST_F(OrbitImport, ElementLinesGiveTheirSetsOrOneError) {
    // Builds a line from the default fields with one change, so that a case that fails does so for
    // the field it names.
    auto with = [](auto change) {
        MinorPlanetLineFields f;
        change(f);
        return MinorPlanetElementLine(f);
    };
    // A name of 30 characters that runs up to the epoch in column 44.
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
    // The number ends at a parenthesis or a blank, and the name starts two characters after that
    // end. In "(1) Ceres" this skips ") "; in "(77 Frigga" the end is the blank, so the F is
    // skipped too and "rigga" is stored. Nine digits are accepted and ten refused, since a number
    // cut short would belong to another object.
    struct Case {
        const char* what;
        // The long name fills its field exactly: "MP " and "(12345678) " take columns 0 to 13, and
        // 30 characters from column 14 end at column 43, just before the epoch. The line of 255
        // characters must give one error, so its tail may not be read as a second bad line.
        std::string line;
        uint32_t number;  // of the set stored; errors when name is null
        // One case points into the string thirty, which is declared before the table so that it
        // outlives the pointer.
        const char* name;
    } cases[] = {
        {"a number in parentheses, the name two after it", MinorPlanetElementLine(MpObject("(1) Ceres")), 1, "Ceres"},
        {"no parenthesis: the name from column 3", MinorPlanetElementLine(MpObject("2004 MN4")), 0, "2004 MN4"},
        {"six digits are not cut", MinorPlanetElementLine(MpObject("(123456) Sixdigit")), 123456, "Sixdigit"},
        {"nine digits", MinorPlanetElementLine(MpObject("(123456789) Nine")), 123456789, "Nine"},
        {"the name stops before the epoch", MinorPlanetElementLine(MpObject("(12345678) " + thirty)), 12345678,
         thirty.c_str()},
        {"a blank ends the number", MinorPlanetElementLine(MpObject("(77 Frigga")), 77, "rigga"},
        {"day 0", with([](auto& f) { f.day = "0"; }), 1, "Ceres"},
        {"unreadable H and G are 0", with([](auto& f) {
             // The magnitude values may be blank or unreadable and become 0, while a blank or
             // unreadable orbital element, such as the mean anomaly below, makes the whole line an
             // error.
             f.h = "";
             f.g = "x";
         }),
         1, "Ceres"},
        {"ten digits", MinorPlanetElementLine(MpObject("(1234567890) Ten")), 0, nullptr},
        {"no end within 10 characters", MinorPlanetElementLine(MpObject("(12345678901) Long")), 0, nullptr},
        {"a letter in the number", MinorPlanetElementLine(MpObject("(12a3) Letter")), 0, nullptr},
        {"a negative number", MinorPlanetElementLine(MpObject("(-5) Minus")), 0, nullptr},
        {"number 0", MinorPlanetElementLine(MpObject("(0) Zero")), 0, nullptr},
        {"no digits", MinorPlanetElementLine(MpObject("() Empty")), 0, nullptr},
        {"e of 2.5", with([](auto& f) { f.e = "2.5"; }), 0, nullptr},
        {"an inclination of 400", with([](auto& f) { f.inclination = "400"; }), 0, nullptr},
        {"a node of -361", with([](auto& f) { f.node = "-361"; }), 0, nullptr},
        {"a of 0", with([](auto& f) { f.a = "0"; }), 0, nullptr},
        {"e that is not a number", with([](auto& f) { f.e = "nan"; }), 0, nullptr},
        {"a beyond the reals", with([](auto& f) { f.a = "1e999"; }), 0, nullptr},
        {"no mean anomaly", with([](auto& f) { f.meanAnomaly = ""; }), 0, nullptr},
        {"year 0", with([](auto& f) { f.year = "0"; }), 0, nullptr},
        {"a negative year", with([](auto& f) { f.year = "-5"; }), 0, nullptr},
        {"month 13", with([](auto& f) { f.month = "13"; }), 0, nullptr},
        {"day 32", with([](auto& f) { f.day = "32"; }), 0, nullptr},
        {"a negative day", with([](auto& f) { f.day = "-1"; }), 0, nullptr},
        {"unnumbered without a name", MinorPlanetElementLine(MpObject("")), 0, nullptr},
        {"255 characters", MinorPlanetElementLine({}) + std::string(124, ' ') + "x", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a store. Otherwise the Ceres set of an earlier case would
        // already be there, and the same set again would count as neither added nor updated.
        fs::remove("user/mp.bin");
        const ImportRun run = Import(c.line + "\n", Layout::kElementLines);
        const std::vector<SupplementalMinorPlanetRecord> sets = StoredSets();
        // A bad line is counted but does not stop the import, so the last step reports the end of
        // the file for the error cases too.
        EXPECT_EQ(run.results.back(), 0);
        // A null name marks a line that must be refused: exactly one error, and nothing stored
        // from the fields that could be read.
        if (!c.name) {
            EXPECT_EQ(run.errors, 1u);
            EXPECT_TRUE(sets.empty());
            continue;
        }
        EXPECT_EQ(run.errors, 0u);
        EXPECT_EQ(run.added, 1u);
        // ASSERT_EQ leaves the test here, as sets[0] below must exist.
        ASSERT_EQ(sets.size(), 1u);
        // The unary plus makes a value of the member, so the macro binds its reference to a
        // temporary and not to the field inside the record.
        EXPECT_EQ(+sets[0].number, c.number);
        EXPECT_EQ(StoredText(sets[0].name), c.name);
        // The first set added to a new store gets object id 1, whether or not it is numbered.
        EXPECT_EQ(+sets[0].objectId, 1u);
    }
}

// Checks the fields that are copied from the line against literals, and those that are computed
// against the record maker. The fraction of the epoch day is dropped: January 15.5 is taken as JD
// 2451558.5, which is 13.5 days after JD 2451545.0, or about 0.0003696 centuries.
TEST_F(OrbitImport, AnElementLineBecomesTheSetOfItsFields) {
    MinorPlanetLineFields f;
    f.day = "15.5";
    // A blank H must arrive as 0 in the stored set, which is checked below as absoluteMagnitude.
    f.h = "";
    ASSERT_EQ(Import(MinorPlanetElementLine(f) + "\n", Layout::kElementLines).added, 1u);
    const std::vector<SupplementalMinorPlanetRecord> sets = StoredSets();
    ASSERT_EQ(sets.size(), 1u);
    const SupplementalMinorPlanetRecord& r = sets[0];
    // Day 15.5 is day 15 at 0 h.
    EXPECT_EQ(+r.epoch, ImportEpochCenturies(2000, 1, 15, 0.0));
    // The expected record is built with the stored epoch itself, so the comparisons with it test
    // the conversion of the other elements; the epoch has its own two checks.
    SupplementalMinorPlanetRecord expected;
    ASSERT_EQ(MakeSupplementalMinorPlanetRecord(&expected, 1, "Ceres", 0.0, r.epoch, 6.0, 0.0, 2.7675, 0.0, 0.0758,
                                                73.597, 80.305, 10.593, 0.0, 0.12, "MPC 1234"),
              1);
    // The perihelion time does not stand on the line but is derived, so it must equal the record
    // maker's result to the last bit, as must the inclination.
    EXPECT_EQ(+r.perihelionTime, +expected.perihelionTime);
    EXPECT_EQ(+r.semiMajorAxis, 2.7675);
    EXPECT_EQ(+r.eccentricity, 0.0758);
    EXPECT_EQ(+r.inclination, +expected.inclination);
    EXPECT_EQ(+r.absoluteMagnitude, 0.0f);
    EXPECT_EQ(StoredText(r.source), "MPC 1234");
    // The epoch: 0 h UT of the date, delta T 0.0001 s.
    EXPECT_NEAR(+r.epoch, (JulianDayFromDate(1, 15, 2000, 0.0) - 2451545.0) / 36525.0, 1e-12);
}

// If the line buffer kept the tail of the first line, the second would find the epoch and elements
// of Ceres in their columns and be stored as a false Pallas. It must be an error instead. The
// lines end in CR LF here.
TEST_F(OrbitImport, AShortLineAfterALongOneTakesNothingFromIt) {
    // The second line ends after its name: its epoch and elements are blank.
    const std::string text = JoinTextLines({MinorPlanetElementLine({}), "MP (2) Pallas"}, true);
    const ImportRun run = Import(text, Layout::kElementLines);
    EXPECT_EQ(run.added, 1u);
    EXPECT_EQ(run.errors, 1u);
    EXPECT_EQ(StoredSets().size(), 1u);
}

TEST_F(OrbitImport, EveryLineCountsTowardsTheStepAndNumberedOnlyPassesOverTheRest) {
    // Four lines of three kinds: two numbered sets, one unnumbered set, and a comment that does
    // not begin with "MP ".
    const std::string text = JoinTextLines({MinorPlanetElementLine(MpObject("(1) Ceres")), "# a comment",
                                            MinorPlanetElementLine(MpObject("2004 MN4")),
                                            MinorPlanetElementLine(MpObject("(2) Pallas"))});
    // One line per step: four steps, then the end.
    const ImportRun numbered = Import(text, Layout::kElementLines, 1, 0);
    // Each of the four lines uses up a step, the comment and the skipped unnumbered set included.
    // The fifth call finds the end of the file and returns 0.
    EXPECT_EQ(numbered.results, (std::vector<int>{1, 1, 1, 1, 0}));
    // Numbered-only drops "2004 MN4" without calling it an error; only Ceres and Pallas are
    // stored.
    EXPECT_EQ(numbered.added, 2u);
    EXPECT_EQ(numbered.errors, 0u);
    // Without this, Ceres and Pallas would be found unchanged in the store, and the second import
    // would add one set instead of three.
    fs::remove("user/mp.bin");
    const ImportRun all = Import(text, Layout::kElementLines, 0, 1);
    // With linesPerStep 1 a step takes two lines, so four lines need two steps and a third one
    // that meets the end.
    EXPECT_EQ(all.results, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(all.added, 3u);
}

// A numbered set without a name can only update a set that is already stored. Without one it is
// passed over silently, unlike an unnumbered line without a name, which is an error.
TEST_F(OrbitImport, UnnamedNumberedSetsThatTheStoreLacksArePassedOver) {
    // The third of five is numbered and has no name.
    std::vector<std::string> lines;
    // "(5)" stands in the middle, so the two sets after it show that passing over a line does not
    // end the import.
    for (const char* object : {"(1) Ceres", "(2) Pallas", "(5)", "(3) Juno", "(4) Vesta"})
        lines.push_back(MinorPlanetElementLine(MpObject(object)));
    const ImportRun run = Import(JoinTextLines(lines), Layout::kElementLines);
    EXPECT_EQ(run.results.back(), 0);
    EXPECT_EQ(run.added, 4u);
    EXPECT_EQ(run.errors, 0u);
    std::vector<uint32_t> numbers;
    for (const SupplementalMinorPlanetRecord& r : StoredSets()) numbers.push_back(+r.number);
    // Number 5 is absent, and the sort at the end has put 3 and 4 in order.
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3, 4}));

    // Once its number is stored with that epoch, the unnamed set updates it.
    MinorPlanetLineFields changed = MpObject("(3)");
    // Differs from the stored eccentricity of 0.0758; an identical set would count as nothing
    // instead of as updated.
    changed.e = "0.1";
    EXPECT_EQ(Import(MinorPlanetElementLine(changed) + "\n", Layout::kElementLines).updated, 1u);
    // The same in the long layout.
    LongLayoutLineFields unnamed;
    // No set with number 7 is in the store, so this line has nothing to update and must be passed
    // over.
    unnamed.number = "7";
    unnamed.name = "";
    const ImportRun longRun = Import(LongLayoutOrbitLine(unnamed) + "\n", Layout::kLongLayout);
    EXPECT_EQ(longRun.results.back(), 0);
    // Neither an added set nor an error: the sum checks both counters at once.
    EXPECT_EQ(longRun.added + longRun.errors, 0u);
}

// ---- The end of an import ----

TEST_F(OrbitImport, TheStoreIsSortedOnlyWhenSetsWereAdded) {
    // The lines stand in the opposite of the stored order, so the result can only come from a
    // sort. Numbered sets go first by number, and the unnumbered one, stored with number 0, goes
    // last.
    const std::string text = JoinTextLines({MinorPlanetElementLine(MpObject("2004 MN4")),
                                            MinorPlanetElementLine(MpObject("(2) Pallas")),
                                            MinorPlanetElementLine(MpObject("(1) Ceres"))});
    ASSERT_EQ(Import(text, Layout::kElementLines).added, 3u);
    std::vector<uint32_t> numbers;
    for (const SupplementalMinorPlanetRecord& r : StoredSets()) numbers.push_back(+r.number);
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 0}));  // sorted

    // Built indexes show whether the store was sorted (a sort deletes them).
    auto buildIndexes = [] {
        // Each lookup builds the index it needs: the one by number writes mpn.bin, the one by name
        // mp_alpha.bin. "2004" is enough to find "2004 MN4".
        WithOpenCountedStore(OpenSupplementalMinorPlanetStore, [](FILE* s, uint32_t count) {
            SupplementalMinorPlanetRecord r;
            EXPECT_GT(FindSupplementalMinorPlanetByNumber(s, count, 2, 0.0, &r), 0);
            EXPECT_GT(FindSupplementalMinorPlanetByName(s, count, "2004", 0.0, &r), 0);
            return 0;
        });
        // An ASSERT inside a lambda leaves only the lambda; the test itself goes on and checks the
        // files again after the next import.
        ASSERT_TRUE(fs::exists("user/mpn.bin"));
        ASSERT_TRUE(fs::exists("user/mp_alpha.bin"));
    };
    buildIndexes();
    const std::string before = ReadFileBytes("user/mp.bin");
    // The same text once more: each set is found unchanged, so none is counted, the store keeps
    // its bytes, and the indexes are still there because no sort ran.
    const ImportRun again = Import(text, Layout::kElementLines);
    EXPECT_EQ(again.added + again.updated + again.errors, 0u);
    EXPECT_EQ(ReadFileBytes("user/mp.bin"), before);
    EXPECT_TRUE(fs::exists("user/mpn.bin"));
    EXPECT_TRUE(fs::exists("user/mp_alpha.bin"));

    // An empty file: the first step is the end.
    const ImportRun empty = Import("", Layout::kElementLines);
    // Nothing was added, so the number index must survive this import as well.
    EXPECT_EQ(empty.results, (std::vector<int>{0}));
    EXPECT_TRUE(fs::exists("user/mpn.bin"));

    // A changed set is updated in place.
    MinorPlanetLineFields changed = MpObject("(2) Pallas");
    changed.e = "0.2";
    EXPECT_EQ(Import(MinorPlanetElementLine(changed) + "\n", Layout::kElementLines).updated, 1u);
    // Pallas is second in the sorted order 1, 2, 0, and the update has left it there.
    EXPECT_EQ(+StoredSets()[1].eccentricity, 0.2);
}

TEST_F(OrbitImport, TwoHundredLinesImportedTwiceGiveTheSameStore) {
    std::vector<std::string> lines;
    // Even i gives numbered sets 1000 to 1198, odd i gives unnumbered ones, so both kinds are
    // mixed through the file and the final sort has to separate them.
    for (int i = 0; i < 200; ++i) {
        char object[40];
        if (i % 2 == 0)
            std::snprintf(object, sizeof object, "(%d) Numbered %03d", 1000 + i, i);
        else
            std::snprintf(object, sizeof object, "Unnumbered %03d", i);
        MinorPlanetLineFields f = MpObject(object);
        // The index serves as mean anomaly, from 0 to 199 degrees, so the sets differ in their
        // elements and stay within range.
        f.meanAnomaly = std::to_string(i);
        lines.push_back(MinorPlanetElementLine(f));
    }
    const std::string text = JoinTextLines(lines, true);
    const ImportRun first = Import(text, Layout::kElementLines);
    EXPECT_EQ(first.added, 200u);
    EXPECT_EQ(first.errors, 0u);
    // Kept as raw bytes, so the comparison after the second import also covers the order of the
    // records and the header, not just the fields.
    const std::string store = ReadFileBytes("user/mp.bin");
    // A lookup builds the number index, which a sort would delete.
    WithOpenCountedStore(OpenSupplementalMinorPlanetStore, [](FILE* s, uint32_t count) {
        SupplementalMinorPlanetRecord r;
        return FindSupplementalMinorPlanetByNumber(s, count, 1000, 0.0, &r);
    });
    ASSERT_TRUE(fs::exists("user/mpn.bin"));
    const ImportRun second = Import(text, Layout::kElementLines);
    // All 200 sets are recognized as stored. A set that failed to match itself would show up as
    // added or updated here.
    EXPECT_EQ(second.added + second.updated + second.errors, 0u);
    EXPECT_EQ(ReadFileBytes("user/mp.bin"), store);
    EXPECT_TRUE(fs::exists("user/mpn.bin"));

    WithOpenCountedStore(OpenSupplementalMinorPlanetStore, [](FILE* s, uint32_t count) {
        EXPECT_EQ(count, 200u);
        // Looks up each set again after the sort: by name in both cases, and by number too where
        // it has one.
        for (int i = 0; i < 200; ++i) {
            SCOPED_TRACE(i);
            char name[40];
            SupplementalMinorPlanetRecord r;
            if (i % 2 == 0) {
                std::snprintf(name, sizeof name, "Numbered %03d", i);
                EXPECT_GT(FindSupplementalMinorPlanetByNumber(s, count, 1000 + i, 0.0, &r), 0);
                EXPECT_EQ(StoredText(r.name), name);
            } else {
                // Unnumbered sets share the number 0 and cannot be told apart by it, so only the
                // name lookup below applies to them.
                std::snprintf(name, sizeof name, "Unnumbered %03d", i);
            }
            EXPECT_GT(FindSupplementalMinorPlanetByName(s, count, name, 0.0, &r), 0);
            EXPECT_EQ(StoredText(r.name), name);
        }
        return 0;
    });
}

// The two imports of the fault tests below, one row each: the text, the
// store it adds to as the fault table finds it and as the crash table finds
// it, and the records of that store as both compare them.
struct FaultImport {
    const char* name;
    Layout layout;
    std::string text;
    std::function<void()> store;
    std::function<void()> storeWithIndexes;
    std::function<std::string()> records;
};

std::vector<FaultImport> FaultImports() {
    CometLineFields third;
    third.object = "3P/Third";
    // Serves for both comet rows of the table: the store file is already there before the import,
    // and no index files are set up with it.
    auto emptyComets = [] { WriteFileBytes("user/comet.bin", std::string(4, '\0')); };
    return {
        {"minor planets", Layout::kElementLines,
         JoinTextLines({MinorPlanetElementLine(MpObject("(3) Juno")), MinorPlanetElementLine(MpObject("(1) Ceres")),
                        MinorPlanetElementLine(MpObject("Unnamed"))}),
         [] { WriteFileBytes("user/mp.bin", std::string(8, '\0')); },
         [] {
             // Starts with one stored set, so that a store restored after a crash can be told from
             // an empty one.
             WriteMinorPlanetStore(1, {MinorPlanetSet(2, "Pallas", 1, 0.1)});
             // The indexes a lookup built: the import deletes them.
             WithOpenCountedStore(OpenSupplementalMinorPlanetStore, [](FILE* s, uint32_t) {
                 uint32_t a = 0, b = 0;
                 // The two streams are held in named variables until the lambda returns; dropping
                 // them there closes the index files before the import starts.
                 StoreStream numbers = OpenSupplementalMinorPlanetNumberIndex(s, &a, &b);
                 StoreStream ids = OpenSupplementalMinorPlanetIdIndex(s, &a);
                 return 0;
             });
         },
         [] { return CountedRecordLines("user/mp.bin", 8, 4, 116); }},
        {"comets", Layout::kCometLines, JoinTextLines({CometElementLine({}), CometElementLine(third)}), emptyComets,
         emptyComets, [] { return CountedRecordLines("user/comet.bin", 4, 2, 130); }},
    };
}

// Runs the import of kText to its end: 1 when the end of the file ended it.
// Closed quietly, the import's streams are dropped, which closes them without
// a write-side call (the end of the file ended the batch).
int RunWholeImport(Layout layout, bool closeQuietly) {
    // The counters are needed by the step functions but not looked at: under a fault only the
    // return value and the store on disk matter.
    ImportRun run;
    SupplementalTextImport state;
    const bool isComet = layout == Layout::kCometLines;
    // A failed open is an expected outcome here, as the fault may strike during it. It is returned
    // as 0 and not reported by a test macro, as Import does.
    if (!(isComet ? OpenSupplementalCometImport(&state, kText, 0)
                  : OpenSupplementalMinorPlanetImport(&state, kText, 0, 0)))
        return 0;
    // Starts at 1 so that at least one step runs; each step then decides whether another follows.
    int result = 1;
    while (result == 1)
        result = isComet ? ImportCometElementLines(&state, &run.added, &run.updated, &run.errors)
                         : ImportMinorPlanetElementLines(&state, &run.added, &run.updated, &run.errors);
    // Both streams go before the close call, so the close finds none left to finish.
    if (closeQuietly) {
        state.text.reset();
        state.store.reset();
    }
    CloseSupplementalTextImport(&state);
    // Turns the step result into success or failure: 0, the end of the file, becomes 1, and a step
    // that failed becomes 0.
    return result == 0 ? 1 : 0;
}

TEST_F(OrbitImport, AFailedWriteEndsTheImportWithTheSetsAddedBeforeIt) {
    std::vector<StoreOpCase> cases;
    // The lambdas capture i by value, which copies the whole row. The vector that FaultImports
    // returns is gone when the loop ends, and the table runs only after that, so a captured
    // reference would dangle.
    for (const FaultImport& i : FaultImports()) {
        cases.push_back({i.name,
                         [i] {
                             fs::create_directory("user");
                             WriteFileBytes(kText, i.text);
                             i.store();
                         },
                         [i] { return RunWholeImport(i.layout, false); }, i.records, true,
                         [](int, const std::string& before, const std::string& after, const std::string& now) {
                             // A failed write may leave some of the sets added, so a store between
                             // the one before and the one after is accepted. The first argument is
                             // not needed for this.
                             return BetweenRecordLines(before, after, now);
                         }});
    }
    // Run once with all rows, after the loop has filled the table.
    RunFaultTable(cases);
}

// The whole import is one batch: a crash or a power loss at any write-side
// call ends, after the next start, as the store before the import (its
// indexes included) or as after it; a failed write stops it with the sets
// added before it (each set one change).
TEST_F(OrbitImport, AnImportEndsWholeOrNotAtAllAfterACrash) {
    for (const FaultImport& i : FaultImports()) {
        SCOPED_TRACE(i.name);
        // Runs inside the loop, so its lambdas may capture i by reference, unlike those of the
        // fault table above. The import is closed quietly here, so that closing adds no write-side
        // call of its own.
        RunImportFaults(
            [&] {
                fs::create_directory("user");
                WriteFileBytes(kText, i.text);
                // The store with its indexes is used, because a crash must also leave indexes that
                // fit the records.
                i.storeWithIndexes();
            },
            [&] { return RunWholeImport(i.layout, true); }, i.records, BetweenRecordLines);
    }
}

// The import syncs once, at its end: as often for 40 lines as for 4.
TEST_F(OrbitImport, AnImportSyncsOnlyAtItsEnd) {
    // Imports the given number of new objects into an empty folder and returns how many syncs that
    // took.
    auto syncsOf = [](int lines, Layout layout) {
        // Sets left from the run before would be found unchanged, and the check of run.added
        // against the number of lines would fail.
        for (const auto& entry : fs::directory_iterator(fs::current_path())) fs::remove_all(entry.path());
        fs::create_directory("user");
        std::vector<std::string> text;
        for (int i = 0; i < lines; ++i) {
            if (layout == Layout::kCometLines) {
                CometLineFields c;
                // Each comet gets a number of its own, so that no line is taken as an update of
                // the one before it.
                c.object = std::to_string(i + 1) + "P/Comet";
                text.push_back(CometElementLine(c));
            } else {
                text.push_back(MinorPlanetElementLine(MpObject("(" + std::to_string(i + 1) + ") Planet")));
            }
        }
        // Reset after the folder is prepared, so the count covers the import and not the clearing
        // before it.
        StoreFaultReset();
        const ImportRun run = Import(JoinTextLines(text), layout);
        EXPECT_EQ(run.added, static_cast<uint32_t>(lines));
        return StoreFaultSyncs();
    };
    for (Layout layout : {Layout::kElementLines, Layout::kCometLines}) {
        // Each import makes the removal of the journal before it durable
        // first: one run before, so that both counted runs find one.
        syncsOf(4, layout);
        const long few = syncsOf(4, layout);
        // Without this check the comparison below would also pass if no sync were ever counted.
        EXPECT_GT(few, 0);
        // One sync per line would make the second count 36 higher than the first.
        EXPECT_EQ(syncsOf(40, layout), few) << static_cast<int>(layout);
    }
}

// ---- The long layout ----

TEST_F(OrbitImport, LongLayoutLinesAreRecordsWithWholeNumbers) {
    // As for the element lines, one field is changed and the rest stay valid.
    auto with = [](auto change) {
        LongLayoutLineFields f;
        change(f);
        return LongLayoutOrbitLine(f);
    };
    // The number has columns 0 to 4. In "123456" the last digit falls into column 5, and the line
    // is refused: cut to 12345 it would be stored under another object's number. These lines have
    // no leading mark such as "MP ", so an empty line counts as an error and is not passed over.
    struct Case {
        const char* what;
        std::string line;
        int32_t numberedOnly;
        uint32_t number;
        // The third outcome is needed for numbered-only, where a line may be valid and still leave
        // no set and no error.
        const char* name;  // null: one error; "-": passed over
    } cases[] = {
        {"a numbered line", LongLayoutOrbitLine({}), 0, 1, "Ceres"},
        {"a blank number is unnumbered", with([](auto& f) { f.number = ""; }), 0, 0, "Ceres"},
        {"five digits", with([](auto& f) { f.number = "99999"; }), 0, 99999, "Ceres"},
        {"numbered-only passes over a blank number", with([](auto& f) { f.number = ""; }), 1, 0, "-"},
        {"a sixth digit in column 5", with([](auto& f) { f.number = "123456"; }), 0, 0, nullptr},
        {"a negative number", with([](auto& f) { f.number = "-12"; }), 0, 0, nullptr},
        {"a letter in the number", with([](auto& f) { f.number = "A0345"; }), 0, 0, nullptr},
        {"two runs of digits", with([](auto& f) { f.number = "1 2"; }), 0, 0, nullptr},
        {"an inclination of 400", with([](auto& f) { f.inclination = "400"; }), 0, 0, nullptr},
        {"e of 2.5", with([](auto& f) { f.e = "2.5"; }), 0, 0, nullptr},
        {"an empty line", "", 0, 0, nullptr},
        {"300 characters: one error, no record", LongLayoutOrbitLine({}) + std::string(125, ' ') + "1", 0, 0, nullptr},
        {"an over-long line of numbered-only", LongLayoutOrbitLine({}) + std::string(200, ' '), 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("user/mp.bin");
        const ImportRun run = Import(c.line + "\n", Layout::kLongLayout, c.numberedOnly);
        const std::vector<SupplementalMinorPlanetRecord> sets = StoredSets();
        EXPECT_EQ(run.results.back(), 0);
        // The null check must come first, as a std::string may not be built from a null pointer.
        if (!c.name || std::string(c.name) == "-") {
            // A refused line counts one error and a passed-over one none; the store stays empty in
            // both cases.
            EXPECT_EQ(run.errors, c.name ? 0u : 1u);
            EXPECT_TRUE(sets.empty());
            continue;
        }
        EXPECT_EQ(run.errors, 0u);
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(+sets[0].number, c.number);
        EXPECT_EQ(StoredText(sets[0].name), c.name);
        EXPECT_EQ(StoredText(sets[0].source), "Corvane");
        // Compared exactly, because the expected value comes from the same conversion that gives
        // the import its epochs.
        EXPECT_EQ(+sets[0].epoch, ImportEpochCenturies(2000, 1, 1, 0.0));
        EXPECT_EQ(+sets[0].semiMajorAxis, 2.7675);
    }
}

// ---- "C " lines ----

TEST_F(OrbitImport, CometLinesGiveTheirRecordsOrOneError) {
    // For the cases that change one element; the object stays the default one, which is read as
    // comet 1P/Halley.
    auto with = [](auto change) {
        CometLineFields f;
        change(f);
        return CometElementLine(f);
    };
    // For the cases that test how number, type, designation and name are split. "C 1995 O1
    // Hale-Bopp" has no number and gives type C, designation "1995 O1" and the rest as name.
    auto object = [](const std::string& text) {
        CometLineFields f;
        f.object = text;
        return CometElementLine(f);
    };
    struct Case {
        const char* what;
        std::string line;
        // Numbers above 32767 are refused, not wrapped: 65537 cut to 16 bits would be 1 and would
        // land on Halley's record.
        uint16_t number;
        char type;  // 0: one error
        const char* name;
        const char* designation;
        // Stored in millionths: 2.5e-6 is 2.5 units and rounds to 3, and 0.032767 gives 32767. The
        // value 0.05 would be 50000 and is held at 32767, the top of an int16_t. A blank field or
        // 0 gives 2000, while a negative value makes the line an error.
        int16_t tail;
    } cases[] = {
        {"'1' in column 2: numbered comet 1", CometElementLine({}), 1, 'P', "Halley", "", 500},
        {"an unnumbered comet", object("C 1995 O1 Hale-Bopp"), 0, 'C', "Hale-Bopp", "1995 O1", 500},
        {"a longer designation", object("P 2004 A12 Name"), 0, 'P', "Name", "2004 A12", 500},
        {"a negative number gives 0", object("-5P/Minus"), 0, 'P', "Minus", "", 500},
        {"number 32767", object("32767P/Top"), 32767, 'P', "Top", "", 500},
        {"an empty tail parameter", with([](auto& f) { f.tail = ""; }), 1, 'P', "Halley", "", 2000},
        {"a tail parameter of 0", with([](auto& f) { f.tail = "0"; }), 1, 'P', "Halley", "", 2000},
        {"half a unit rounds away from zero", with([](auto& f) { f.tail = "2.5e-6"; }), 1, 'P', "Halley", "", 3},
        {"just below the clamp", with([](auto& f) { f.tail = "0.032767"; }), 1, 'P', "Halley", "", 32767},
        {"above the clamp", with([](auto& f) { f.tail = "0.05"; }), 1, 'P', "Halley", "", 32767},
        {"number 32768", object("32768P/Beyond"), 0, 0, nullptr, nullptr, 0},
        {"number 65537", object("65537P/Wraps"), 0, 0, nullptr, nullptr, 0},
        {"no digits", object("XP/Nothing"), 0, 0, nullptr, nullptr, 0},
        {"a designation run above 9", object("C 1995 O1234567890 Long"), 0, 0, nullptr, nullptr, 0},
        {"q of 0", with([](auto& f) { f.q = "0"; }), 0, 0, nullptr, nullptr, 0},
        {"a negative q", with([](auto& f) { f.q = "-1"; }), 0, 0, nullptr, nullptr, 0},
        {"q beyond an f32", with([](auto& f) { f.q = "1e99"; }), 0, 0, nullptr, nullptr, 0},
        {"e of 0", with([](auto& f) { f.e = "0"; }), 0, 0, nullptr, nullptr, 0},
        {"a negative e", with([](auto& f) { f.e = "-0.1"; }), 0, 0, nullptr, nullptr, 0},
        {"e of 2.5", with([](auto& f) { f.e = "2.5"; }), 0, 0, nullptr, nullptr, 0},
        {"a node of 400", with([](auto& f) { f.node = "400"; }), 0, 0, nullptr, nullptr, 0},
        {"an unreadable inclination", with([](auto& f) { f.inclination = "nan"; }), 0, 0, nullptr, nullptr, 0},
        {"a negative tail parameter", with([](auto& f) { f.tail = "-0.001"; }), 0, 0, nullptr, nullptr, 0},
        {"epoch day 32", with([](auto& f) { f.epochDay = "32"; }), 0, 0, nullptr, nullptr, 0},
        {"epoch month 13", with([](auto& f) { f.epochMonth = "13"; }), 0, 0, nullptr, nullptr, 0},
        {"an unreadable epoch day", with([](auto& f) { f.epochDay = ""; }), 0, 0, nullptr, nullptr, 0},
        {"perihelion year 0", with([](auto& f) { f.periYear = "0"; }), 0, 0, nullptr, nullptr, 0},
        {"255 characters", CometElementLine({}) + std::string(113, ' ') + "x", 0, 0, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the comet of the case before, which would otherwise be updated or found
        // unchanged instead of added.
        fs::remove("user/comet.bin");
        // One line: the file's first line is imported.
        const ImportRun run = Import(c.line + "\n", Layout::kCometLines);
        const std::vector<CometRecord> comets = StoredComets();
        EXPECT_EQ(run.results.back(), 0);
        // Type 0 marks a line to be refused; the name and designation of such a case are null and
        // must not be compared.
        if (!c.type) {
            EXPECT_EQ(run.errors, 1u);
            EXPECT_TRUE(comets.empty());
            continue;
        }
        EXPECT_EQ(run.errors, 0u);
        EXPECT_EQ(run.added, 1u);
        ASSERT_EQ(comets.size(), 1u);
        EXPECT_EQ(+comets[0].number, c.number);
        EXPECT_EQ(+comets[0].type, c.type);
        EXPECT_EQ(StoredText(comets[0].name), c.name);
        EXPECT_EQ(StoredText(comets[0].designation), c.designation);
        EXPECT_EQ(+comets[0].tailParameter, c.tail);
    }
}

TEST_F(OrbitImport, ACometLineBecomesTheRecordOfItsFields) {
    CometLineFields f;
    f.periDay = "12.25";
    // A blank k alone is enough to drop both magnitude values, although the other one is readable.
    f.k = "";
    ASSERT_EQ(Import(CometElementLine(f) + "\n", Layout::kCometLines).added, 1u);
    const std::vector<CometRecord> comets = StoredComets();
    ASSERT_EQ(comets.size(), 1u);
    const CometRecord& r = comets[0];
    // Perihelion day 12.25: 6 h on day 12; the epoch at 0 h.
    EXPECT_EQ(+r.perihelionTime, ImportEpochCenturies(1986, 2, 12, 6.0));
    EXPECT_EQ(+r.epoch, ImportEpochCenturies(1986, 2, 19, 0.0));
    // The record holds these as float, so the literals carry the f suffix; a double such as
    // 0.587104 would not compare equal.
    EXPECT_EQ(+r.perihelionDistance, 0.587104f);
    EXPECT_EQ(+r.eccentricity, 0.967277f);
    // The conversion is done in double and rounded to float once, at the end. Rounding earlier
    // could give a different last bit.
    EXPECT_EQ(+r.argPerihelion, static_cast<float>(Radians(111.857)));
    EXPECT_EQ(+r.ascendingNode, static_cast<float>(Radians(58.15)));
    EXPECT_EQ(+r.inclination, static_cast<float>(Radians(162.24)));
    // An unreadable k: no magnitude parameters at all.
    EXPECT_EQ(+r.magnitudeG, 0.0f);
    EXPECT_EQ(+r.magnitudeK, 0.0f);
    EXPECT_EQ(StoredText(r.reference), "MPC 1");
    EXPECT_EQ(+r.cometId, 1);
}

TEST_F(OrbitImport, OnlyCometLinesCountAndAStoredSetCountsNothing) {
    CometLineFields hale;
    hale.object = "C 1995 O1 Hale-Bopp";
    // Six lines, of which three begin with "C ": two good comets and one that cannot be read.
    const std::string text = JoinTextLines(
        {"# comets", CometElementLine({}), "", "other", CometElementLine(hale), "C  bad"});
    const ImportRun run = Import(text, Layout::kCometLines, 0, 0);
    // Only the three "C " lines use up a step, unlike the minor-planet import, where other lines
    // count too. The fourth call meets the end.
    EXPECT_EQ(run.results, (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(run.added, 2u);
    EXPECT_EQ(run.errors, 1u);
    // Both comets are found unchanged and count as nothing, but the unreadable line is an error
    // again on each import.
    const ImportRun again = Import(text, Layout::kCometLines);
    EXPECT_EQ(again.added + again.updated, 0u);
    EXPECT_EQ(again.errors, 1u);
    // A changed eccentricity makes the same comet an update, so the store still holds two records
    // afterwards.
    hale.e = "0.995";
    EXPECT_EQ(Import(CometElementLine(hale) + "\n", Layout::kCometLines).updated, 1u);
    EXPECT_EQ(StoredComets().size(), 2u);
}

// ---- Announcements ----

struct Parsed {
    // Neither of the parser's results 0 and 1, so a value that was never set cannot pass for one.
    int result = -1;
    // Value-initialized, so the fields can be read even when the parser gives up before filling
    // them.
    CometRecord record{};
};

// Writes the lines to kText and parses them through a real stream, which is closed when the
// function returns. The record is returned with the result, but is only meaningful when that is 1.
Parsed Parse(const std::vector<std::string>& lines, bool crlf = false) {
    WriteFileBytes(kText, JoinTextLines(lines, crlf));
    UniqueFile file(PlatformFopen(kText, "r"));
    Parsed p;
    p.result = ParseCometElementsText(file.get(), &p.record);
    return p;
}

TEST_F(OrbitImport, AnAnnouncementOfSevenItemsGivesTheComet) {
    // The same announcement with LF and with CR LF ends must give the same record, so a trailing
    // CR may not end up in a name or reference.
    for (bool crlf : {false, true}) {
        const Parsed p = Parse(HaleBoppAnnouncement(), crlf);
        ASSERT_EQ(p.result, 1);
        const CometRecord& r = p.record;
        EXPECT_EQ(+r.number, 0);
        EXPECT_EQ(+r.type, 'C');
        EXPECT_EQ(StoredText(r.designation), "1995 O1");
        EXPECT_EQ(StoredText(r.name), "Hale-Bopp");
        EXPECT_EQ(+r.epoch, ImportEpochCenturies(1997, 4, 1, 0.0));
        // The day 31.961 gives 0.961 * 24 = 23.064 hours. The expression is written out because a
        // rounded literal could differ from the parsed value in the last bit.
        EXPECT_EQ(+r.perihelionTime, ImportEpochCenturies(1997, 3, 31, FractionalPart(31.961) * 24.0));
        EXPECT_EQ(+r.perihelionDistance, 0.914129f);
        EXPECT_EQ(+r.eccentricity, 0.995085f);
        EXPECT_EQ(+r.argPerihelion, static_cast<float>(Radians(130.5877)));
        EXPECT_EQ(+r.ascendingNode, static_cast<float>(Radians(282.4703)));
        EXPECT_EQ(+r.inclination, static_cast<float>(Radians(89.4289)));
        EXPECT_EQ(StoredText(r.reference), "MPEC 1997-F07");
        // An announcement has no tail parameter, and the field stays 0; the 2000 that a comet line
        // with a blank field gets is not used here.
        EXPECT_EQ(+r.tailParameter, 0);
        EXPECT_EQ(+r.magnitudeG, 0.0f);
    }
}

TEST_F(OrbitImport, AnnouncementsGiveOneOnlyForSevenItemsOfAnOrbit) {
    const std::vector<std::string> hale = HaleBoppAnnouncement();
    // Works on a copy of the announcement, so each case differs from the valid one in a single
    // line.
    auto replaced = [&](std::size_t i, const std::string& line) {
        std::vector<std::string> lines = hale;
        lines[i] = line;
        return lines;
    };
    // The new line goes before line i, and the lines from there on move down by one.
    auto inserted = [&](std::size_t i, const std::string& line) {
        std::vector<std::string> lines = hale;
        lines.insert(lines.begin() + static_cast<long>(i), line);
        return lines;
    };
    // Elements by M and n, q from a and e.
    auto byMeanMotion = [&](const std::string& n, const std::string& e) {
        // Has neither T nor q, so the parser must derive both: the perihelion time from the epoch,
        // M and n, and the distance from a and e.
        return std::vector<std::string>{"   2P/Encke",
                                        AnnouncementEpochLine("2003", "Dec.", "27.0"),
                                        LabelledElementLine("M", "358.2"),
                                        LabelledElementLine("n", n, "Peri.", "186.5"),
                                        LabelledElementLine("a", "2.2", "Node", "334.6"),
                                        LabelledElementLine("e", e, "Incl.", "11.8"),
                                        "Orbital elements from MPC 50000."};
    };
    // The count must be exactly seven, not at least seven: an added M makes eight and the result
    // is 0, as it is with six. Lines that are not recognized leave the count alone, so they may
    // stand between the elements.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int result;
    } cases[] = {
        {"blank and short lines are skipped", inserted(3, " "), 1},
        {"a line of another kind", inserted(2, "Residuals in seconds of arc"), 1},
        {"one more item (M): eight", inserted(5, LabelledElementLine("M", "0.0")), 0},
        {"an \"a \" line without the node counts nothing", inserted(4, LabelledElementLine("a", "300.0")), 1},
        {"six items", replaced(4, "no element here"), 0},
        {"a naming line without \"(\"", replaced(0, "    C/1995 O1 Hale-Bopp"), 0},
        {"a month that matches none", replaced(1, AnnouncementEpochLine("1997", "Xyz", "1.0")), 0},
        {"day 32", replaced(2, AnnouncementPerihelionLine("1997", "Mar.", "32.5")), 0},
        {"an unreadable q", replaced(3, LabelledElementLine("q", "nan")), 0},
        {"q of 0", replaced(3, LabelledElementLine("q", "0")), 0},
        {"an unreadable node", replaced(5, LabelledElementLine(" +", "/-0.000002", "Node", "x")), 0},
        {"a line of 512 characters", inserted(2, "#" + std::string(510, ' ') + "x"), 0},
        {"no closing line", std::vector<std::string>(hale.begin(), hale.end() - 1), 0},
        {"M and n", byMeanMotion("0.3", "0.85"), 1},
        {"n of 0", byMeanMotion("0", "0.85"), 0},
        {"no readable n", byMeanMotion("", "0.85"), 0},
        {"q of 0 for e above 1", byMeanMotion("0.3", "1.2"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the result is compared here; the fields of the accepted forms are checked
        // separately.
        EXPECT_EQ(Parse(c.lines).result, c.result);
    }

    // The derived perihelion time and q of the M and n form.
    const Parsed encke = Parse(byMeanMotion("0.3", "0.85"));
    ASSERT_EQ(encke.result, 1);
    EXPECT_EQ(+encke.record.number, 2);
    EXPECT_EQ(+encke.record.type, 'P');
    EXPECT_EQ(StoredText(encke.record.name), "Encke");
    const double epoch = ImportEpochCenturies(2003, 12, 27, 0.0);
    // With M 358.2 and n 0.3 degrees a day, perihelion lies 358.2 / 0.3 = 1194 days before the
    // epoch, about 0.0327 centuries.
    EXPECT_EQ(+encke.record.perihelionTime, epoch - 358.2 / (0.3 * 36525.0));
    // (1 - 0.85) * 2.2 gives a distance of 0.33. With an e of 1.2, as in the last case of the
    // table, the same product would be negative, and the announcement is refused.
    EXPECT_EQ(+encke.record.perihelionDistance, static_cast<float>((1.0 - 0.85) * 2.2));
    // The full stop that ends the closing line is not part of the reference.
    EXPECT_EQ(StoredText(encke.record.reference), "MPC 50000");

    // Without a file the answer is 0, and the null record must not be written to.
    EXPECT_EQ(ParseCometElementsText(nullptr, nullptr), 0);
}

TEST_F(OrbitImport, APerihelionDateIsItsJulianDay) {
    // 1957 October 4.81 is JD 2436116.31.
    std::vector<std::string> lines = HaleBoppAnnouncement();
    // Written out by hand, with two blanks before the one-digit day and more than one decimal
    // place to read.
    lines[2] = "T 1957 Oct  4.81 TT";
    const Parsed p = Parse(lines);
    ASSERT_EQ(p.result, 1);
    // The difference is -15428.69 days, or about -0.42241 centuries, so a date before 2000 is
    // covered. The tolerance of 1e-9 centuries is about 3 seconds.
    EXPECT_NEAR(+p.record.perihelionTime, (2436116.31 - 2451545.0) / 36525.0, 1e-9);
}

}  // namespace
