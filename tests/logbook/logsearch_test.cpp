/*
 * Checks the search over logged observations: which objects a query finds, in what order and in
 * what form. Entries go into a fresh store through AddLogFixture, the choices of names are taken
 * from the log's own enumerations, and a small owner type turns them into a query and runs it.
 * Since a choice is a set of flags by position in an enumeration, the entries have to be added
 * before the query is built. The last test calls InitLogQuery directly with selections that do not
 * fit.
 */
#include "logbook/logsearch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "logbook/logindex.h"
#include "logbook/logstore.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/log_files.h"
#include "tests/fixtures/object_data.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

using LogSearchTest = UserStoreTest;

// 2001 March, h hours UT on day d (the sites are on UT).
double March(int d, double h) { return 2451969.5 + (d - 1) + h / 24; }

using Begin = int (*)(LogFacetEnumState*);
using Next = int (*)(LogFacetEnumState*, char*);

// The values of a facet, in the order of its enumeration.
std::vector<std::string> Values(Begin begin, Next next) {
    std::vector<std::string> names;
    LogFacetEnumState state;
    // An enumeration that cannot begin counts as a facet without values.
    if (!begin(&state)) return names;
    char name[256];
    while (next(&state, name) == 1) names.push_back(name);
    return names;
}

// A selection of the facet's values that pick chooses.
LogSelection Choose(Begin begin, Next next, const std::function<bool(const std::string&)>& pick) {
    // The flags follow the order of this enumeration, and InitLogQuery refuses a count that
    // differs from its own. An entry with a new name added between the two would break the match.
    const std::vector<std::string> names = Values(begin, next);
    LogSelection s;
    EXPECT_EQ(InitLogSelection(&s, static_cast<uint32_t>(names.size()), 0), 1);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (pick(names[i])) {
            s.flags[i] = 1;
            // The number of chosen names is kept in step with the flags by hand, because the
            // selection starts out with 0 selected.
            ++s.selected;
        }
    return s;
}

// For classes and constellations the bytes are the values themselves, not yes-or-no marks: {5,
// 255, 4} asks for class 5 and class 4. Count and selected are therefore both the number of bytes.
LogSelection Bytes(const std::vector<uint8_t>& bytes) {
    LogSelection s;
    EXPECT_EQ(InitLogSelection(&s, static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size())), 1);
    // An empty vector may give a null data pointer, which must not go to memcpy even with a size
    // of 0.
    if (!bytes.empty()) std::memcpy(s.flags, bytes.data(), bytes.size());
    return s;
}

auto All = [](const std::string&) { return true; };

// A query over the given nights, classes and constellations with the chosen
// names; it owns its selections.
struct Query {
    // The query points into the flags of these selections, so they have to live as long as it
    // does. The struct must not be copied: both copies would free the same memory.
    LogSelection classes, observers, sites, instruments, constellations;
    LogQuery query;
    int made = 0;
    Query(int first, int last, const std::vector<uint8_t>& classBytes, const std::vector<uint8_t>& constellationBytes,
          const std::function<bool(const std::string&)>& observer = All,
          const std::function<bool(const std::string&)>& site = All,
          const std::function<bool(const std::string&)>& instrument = All) {
        classes = Bytes(classBytes);
        constellations = Bytes(constellationBytes);
        observers = Choose(BeginLogObserverEnum, NextLogObserver, observer);
        sites = Choose(BeginLogLocationEnum, NextLogLocation, site);
        instruments = Choose(BeginLogInstrumentEnum, NextLogInstrument, instrument);
        // Year and month are fixed to March 2001, so first and last are days of that month. The
        // result is kept in made for the tests to check.
        made = InitLogQuery(&query, 2001, 3, first, 2001, 3, last, &classes, &observers, &sites, &instruments,
                            &constellations);
    }
    ~Query() {
        // The query goes first, as it still refers to the selections freed after it.
        FreeLogQuery(&query);
        for (LogSelection* s : {&classes, &observers, &sites, &instruments, &constellations}) FreeLogSelection(s);
    }
    // The results as {type, id, mask}; empty when the search gives 0.
    std::vector<std::array<uint32_t, 3>> Run(int* result = nullptr) const {
        // Starts with a pointer and a count that cannot be right, so the checks below show that a
        // search without results sets both itself.
        LogQueryResult* results = reinterpret_cast<LogQueryResult*>(1);
        uint32_t count = 99;
        const int r = RunLogQuery(&query, &results, &count);
        if (result) *result = r;
        std::vector<std::array<uint32_t, 3>> out;
        if (r != 1) {
            EXPECT_EQ(results, nullptr);
            EXPECT_EQ(count, 0u);
            return out;
        }
        for (uint32_t i = 0; i < count; ++i)
            out.push_back({results[i].objectType, results[i].objectId, results[i].classFlags});
        // The result array belongs to the caller and is released with std::free.
        std::free(results);
        return out;
    }
};

using Results = std::vector<std::array<uint32_t, 3>>;

TEST_F(LogSearchTest, ObjectsOnceClassByClassWithUserObjectsMarked) {
    // User star 2 has to be in the user store, since an add takes the object's data from there.
    WriteUserDatabase(SampleUserDatabase());
    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, March(11, 6))), 0);  // the night of the 10th: outside
    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, March(16, 6))), 1);  // the 15th: found through its second entry
    ASSERT_EQ(AddLogFixture(GalaxyEntry(31, March(16, 5))), 2);
    ASSERT_EQ(AddLogFixture(GalaxyEntry(31, March(16, 7))), 3);  // found once
    ASSERT_EQ(AddLogFixture(GalaxyEntry(40, March(18, 6))), 4);  // outside
    // Serials run per class, so this star gets 0 although five galaxies are already logged.
    LogEntryFixture star = GalaxyEntry(2, March(16, 6));
    star.type = kObjectUserStar;
    star.mask = kClassStar;
    ASSERT_EQ(AddLogFixture(star), 0);

    const Query q(14, 16, {5, 255, 4}, {255});
    ASSERT_EQ(q.made, 1);
    // Class 5 comes before class 4, as in the query, and within a class 31 comes before 224.
    // Galaxy 31 has two entries in the range but appears once. The user star is returned as
    // 0x40000000 + 2, which keeps it apart from catalog star 2.
    EXPECT_EQ(q.Run(), (Results{{6, 31, 256}, {6, 224, 256}, {12, 0x40000002, 16}}));
    const Query none(14, 16, {5}, {3});  // only constellation 3: the entries have 255
    EXPECT_TRUE(none.Run().empty());
    // One matching constellation is enough: the entry has 255, and the 1 beside it does no harm.
    const Query lastNight(10, 10, {5}, {1, 255});
    EXPECT_EQ(lastNight.Run(), (Results{{6, 224, 256}}));
}

TEST_F(LogSearchTest, TheNightRangeIsInclusive) {
    ASSERT_EQ(AddLogFixture(GalaxyEntry(1, March(15, 1))), 0);   // 01:00 on the 15th: the night of the 14th
    ASSERT_EQ(AddLogFixture(GalaxyEntry(2, March(15, 13))), 1);  // 13:00: the night of the 15th
    // First and last are the same day, which means one whole night and not an empty range. Hours
    // after midnight belong to the evening before, so 01:00 on the 15th is found and 13:00 is not.
    const Query q(14, 14, {5}, {255});
    EXPECT_EQ(q.Run(), (Results{{6, 1, 256}}));
}

TEST_F(LogSearchTest, NamesCompareIgnoringCaseAndInFileSafeForm) {
    LogEntryFixture a = GalaxyEntry(1, March(15, 1), "ANN");
    LogEntryFixture b = GalaxyEntry(2, March(15, 1), "Bob");
    b.site = "Home (north)";
    b.instrument = "8\" f/6";
    ASSERT_EQ(AddLogFixture(a), 0);
    ASSERT_EQ(AddLogFixture(b), 1);
    {
        Query q(14, 14, {5}, {255}, [](const std::string& n) { return n == "ANN"; });
        ASSERT_EQ(q.made, 1);
        ASSERT_EQ(q.query.observerCount, 1u);
        // Changed in the finished query, so it is the comparison during the search that has to
        // ignore case. The new name has the same length and fits the query's own buffer.
        std::strcpy(q.query.observers, "ann");
        EXPECT_EQ(q.Run(), (Results{{6, 1, 256}}));
    }
    {
        // Chosen from the enumeration, whose names are decoded file names.
        const Query q(
            14, 14, {5}, {255}, All, [](const std::string& n) { return n != "Home"; },
            [](const std::string& n) { return n != "Dob"; });
        ASSERT_EQ(q.made, 1);
        // Leaving out "Home" and "Dob" leaves the second entry's names, which hold a quote and a
        // slash. They come back from file names, so the match depends on both sides being compared
        // in the same form.
        EXPECT_EQ(q.Run(), (Results{{6, 2, 256}}));
    }
}

TEST_F(LogSearchTest, EmptyChoicesGiveNothing) {
    ASSERT_EQ(AddLogFixture(GalaxyEntry(1, March(15, 1))), 0);
    auto none = [](const std::string&) { return false; };
    struct Case {
        const char* name;
        // Makes the query on the heap when the case runs, because a Query cannot be passed around
        // by copy.
        std::function<std::unique_ptr<Query>()> make;
    };
    const std::vector<Case> cases = {
        {"no observer",
         [&] { return std::make_unique<Query>(14, 14, std::vector<uint8_t>{5}, std::vector<uint8_t>{255}, none); }},
        {"no site",
         [&] {
             return std::make_unique<Query>(14, 14, std::vector<uint8_t>{5}, std::vector<uint8_t>{255}, All, none);
         }},
        {"no instrument",
         [&] {
             return std::make_unique<Query>(14, 14, std::vector<uint8_t>{5}, std::vector<uint8_t>{255}, All, All, none);
         }},
        {"no class",
         [&] { return std::make_unique<Query>(14, 14, std::vector<uint8_t>{}, std::vector<uint8_t>{255}); }},
        {"no constellation",
         [&] { return std::make_unique<Query>(14, 14, std::vector<uint8_t>{5}, std::vector<uint8_t>{}); }},
    };
    for (const Case& c : cases) {
        const auto q = c.make();
        // A choice of nothing is still a valid query; it is the search that answers 0.
        EXPECT_EQ(q->made, 1) << c.name;
        // Preset to -1 so that the 0 checked below has to come from the search.
        int result = -1;
        EXPECT_TRUE(q->Run(&result).empty()) << c.name;
        EXPECT_EQ(result, 0) << c.name;
    }
    EXPECT_EQ(RunLogQuery(nullptr, nullptr, nullptr), 0);
}

TEST_F(LogSearchTest, ClassesWithoutAFolderAreNotSearched) {
    ASSERT_EQ(AddLogFixture(GalaxyEntry(1, March(15, 1))), 0);
    const Query q(14, 14, {200, 13, 5}, {255});
    EXPECT_EQ(q.Run(), (Results{{6, 1, 256}}));
    // Passing over a class must leave no trace: a look-up that created a missing index would add
    // files for classes that have no folder.
    EXPECT_FALSE(fs::exists("user/log/class/200.idx"));
    EXPECT_FALSE(fs::exists("user/log/class/13.idx"));
}

TEST_F(LogSearchTest, InitLogQueryKeepsWithinItsArrays) {
    // The same object at the same time by different observers is not a duplicate, so three entries
    // and three observer names result.
    for (const char* observer : {"Ann", "Bob", "Cy"})
        ASSERT_GE(AddLogFixture(GalaxyEntry(1, March(15, 1), observer)), 0);
    LogSelection classes = Bytes({5}), constellations = Bytes({255});
    LogSelection sites = Choose(BeginLogLocationEnum, NextLogLocation, All);
    LogSelection instruments = Choose(BeginLogInstrumentEnum, NextLogInstrument, All);
    LogQuery query;
    struct Case {
        const char* name;
        uint32_t count, selected;
        bool flagsMissing;
        int made;
        uint32_t copied;
    };
    const std::vector<Case> cases = {
        {"three flags set, one selected", 3, 1, false, 1, 1},
        {"all three", 3, 3, false, 1, 3},
        {"more selected than offered", 3, 5, false, 1, 3},
        {"a count other than the enumeration's", 2, 1, false, 0, 0},
        {"no flags", 3, 1, true, 0, 0},
        {"nothing offered", 0, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        LogSelection observers;
        ASSERT_EQ(InitLogSelection(&observers, c.count, c.selected), 1);
        std::memset(observers.flags, 0, c.count);
        // Keeps the allocation, since a case may take the pointer out of the selection; it is put
        // back before the selection is freed.
        uint8_t* flags = observers.flags;
        if (c.flagsMissing) observers.flags = nullptr;
        EXPECT_EQ(
            InitLogQuery(&query, 2001, 3, 14, 2001, 3, 14, &classes, &observers, &sites, &instruments, &constellations),
            c.made)
            << c.name;
        EXPECT_EQ(query.observerCount, c.copied) << c.name;
        if (c.made) {
            EXPECT_STREQ(query.observers, "Ann") << c.name;
            EXPECT_EQ(query.classes.flags, classes.flags) << c.name;  // shared, not copied
        } else {
            // After a refusal the name lists are null, that of the sites too, although their
            // selection was good. FreeLogQuery can then be called on either outcome.
            EXPECT_EQ(query.observers, nullptr) << c.name;
            EXPECT_EQ(query.sites, nullptr) << c.name;
        }
        // Must leave the shared class flags alone, as the next case uses the same selection again.
        FreeLogQuery(&query);
        observers.flags = flags;
        FreeLogSelection(&observers);
        EXPECT_EQ(observers.flags, nullptr);
    }
    EXPECT_EQ(InitLogQuery(nullptr, 2001, 3, 14, 2001, 3, 14, &classes, &sites, &sites, &instruments, &constellations),
              0);
    for (LogSelection* s : {&classes, &constellations, &sites, &instruments}) FreeLogSelection(s);
    FreeLogSelection(nullptr);
}

}  // namespace
