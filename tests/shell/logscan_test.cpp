// The Logs tab's pre-scan without windows and its name helpers: which 1.x
// names are listed, the sites added, and the scan's errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "shell/imports/import_logs.h"
#include "shell/logtab/logdlg.h"
#include "stores/locations.h"
#include "stores/observers.h"
#include "tests/shell/log_fixture.h"

namespace {

using namespace ferrimo::test;
using Names = std::vector<std::string>;

class LogScan : public LogWorkTest {
protected:
    // Clears the lists before each scan, so a test that scans twice sees only what the latest run
    // found. The result is 1 for a complete scan and 0 for one that stopped; after a stop, names_
    // still holds the names gathered up to that point.
    int Scan() {
        names_ = V1LogScanNames{};
        return ScanV1LogsCore(&names_);
    }
    V1LogScanNames names_;
};

// Reads the site names back in store order. A store that does not open gives an empty list, and a
// record that cannot be read is left out, so either shows up as a mismatch in the caller's
// comparison.
std::vector<std::string> StoredSiteNames() {
    std::vector<std::string> names;
    uint16_t count = 0;
    StoreStream store = OpenLocationStore(&count);
    for (int i = 0; store && i < count; ++i) {
        LocationRecord site;
        LocationExtra extra;
        if (ReadLocation(store.get(), static_cast<int16_t>(i), &site, &extra)) names.emplace_back(site.name);
    }
    return names;
}

TEST(LogNames, InstrumentTypeText) {
    EXPECT_EQ(InstTypeText("X"),
              "Select the instrument type and click Ok. Find \"X\" in the instrument list and select it. Default "
              "values have been created for the new instrument.  Customize them appropriately.");
    // With no name to quote, the text asks for a choice from the list instead; this is the form
    // the link action needs.
    EXPECT_EQ(InstTypeText(""), "Select the instrument type and click Ok. Select an instrument from the list.");
}

TEST_F(LogScan, ListsTheNamesTheStoresLack) {
    ASSERT_TRUE(WriteObservers({"John", "Johnny", "(blank)"}));
    ASSERT_TRUE(WriteInstruments({"Dob"}));
    const std::string longInstrument(64, 'I');  // cut to the store's 31 characters for the look-up
    // "JOHN SMITH" is not listed although only "John" is stored, while the shorter "Jo" is: a
    // stored name can match a longer log name regardless of case, but not the other way round.
    // "Naked Eye" is never listed although no store holds it. The lists keep the order of first
    // appearance.
    ASSERT_TRUE(WriteV1Logs({
        {0,
         {V1Log("JOHN SMITH", "Dob"), V1Log("Jo", "Naked Eye"), V1Log("", ""), V1Log("", ""),
          V1Log("Ann\tLee\r\n", "Refractor")}},
        {5, {V1Log("Ann", "Naked Eye"), V1Log("ANN", "refractor"), V1Log("Ann", longInstrument)}},
        {11, {V1Log("John", "Dob"), V1Log("Jo", "Refractor")}},
    }));
    ASSERT_EQ(Scan(), 1);
    // "(blank)" is stored, so empty observer names are known; "Jo" is listed
    // once; "Ann" and "ANN" are two names.
    EXPECT_EQ(names_.observers, (Names{"Jo", "AnnLee", "Ann", "ANN"}));
    EXPECT_EQ(names_.instruments, (Names{"(blank)", "Refractor", "refractor", longInstrument}));

    // Storing the 31-character cut is enough to make the 64-character name known, so it drops out
    // of the second scan's list.
    ASSERT_TRUE(WriteInstruments({"Dob", std::string(31, 'I')}));
    ASSERT_EQ(Scan(), 1);
    EXPECT_EQ(names_.instruments, (Names{"(blank)", "Refractor", "refractor"}));
}

TEST_F(LogScan, AddsNamedSitesOnce) {
    ASSERT_TRUE(WriteLocationStoreFile("user/loc.bin", 1, {LogSite("Home")}));
    // With "*" stored, the observer "a" counts as known, which keeps the observer list empty and
    // leaves the sites as the subject of this test.
    ASSERT_TRUE(WriteObservers({"*"}));
    ASSERT_TRUE(WriteInstruments({}));
    const std::string fullName(33, 'F');  // no NUL in its field
    ASSERT_TRUE(
        WriteV1Logs({{2,
                      {V1Log("a", "Naked Eye", "Home"), V1Log("a", "Naked Eye", "Field"), V1Log("a", "Naked Eye", ""),
                       V1Log("a", "Naked Eye", "Field"), V1Log("a", "Naked Eye", fullName)}}}));
    ASSERT_EQ(Scan(), 1);
    // "Field" occurs twice but is added once, the empty site adds nothing, and the 33-character
    // name is stored as 32.
    EXPECT_EQ(StoredSiteNames(), (Names{"Home", "Field", std::string(32, 'F')}));
    // The offset skips the 2-byte count, the 135-byte record of "Home" and the first 132 bytes of
    // "Field", which leaves the last three bytes of that second record.
    const std::string store = ReadFileBytes("user/loc.bin");
    // Appended with a zeroed extra.
    EXPECT_EQ(store.substr(2 + 135 + 132, 3), std::string(3, '\0'));
    // A repeated scan must find every site it added, the shortened name included; otherwise the
    // store would grow with each opening of the tab.
    ASSERT_EQ(Scan(), 1);
    EXPECT_EQ(ReadFileBytes("user/loc.bin"), store);
    EXPECT_TRUE(names_.observers.empty());
    EXPECT_TRUE(names_.instruments.empty());
}

TEST_F(LogScan, ErrorsStopWithTheirLine) {
    ASSERT_TRUE(WriteObservers({"Ann"}));
    ASSERT_TRUE(WriteV1Logs({{0, {V1Log("Bob", "Dob")}}}));
    // No instrument store.
    EXPECT_EQ(Scan(), 0);
    EXPECT_EQ(Log(),
              "Log: error opening instrument database\nLog: cannot open user/instr.bin: No such file or directory; "
              "make an instrument in the instrument dialogs first\n");
    // The observer was listed before the missing instrument store stopped the scan.
    EXPECT_EQ(names_.observers, (Names{"Bob"}));

    ASSERT_TRUE(WriteInstruments({}));
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string line;
    };
    // Each case damages only the index of class 3. Two bytes are too few for the count; four zero
    // bytes satisfy it but leave nothing for the number that follows.
    const std::vector<Case> cases = {
        {"missing index", [] { std::filesystem::remove("v1/log/class.3"); }, "Logs: error opening index file -> 3\n"},
        {"short count", [] { WriteFileBytes("v1/log/class.3", std::string(2, '\0')); },
         "Logs: error reading count in index file -> 3\n"},
        {"no chain number", [] { WriteFileBytes("v1/log/class.3", std::string(4, '\0')); },
         "Logs: error reading num in index file -> 3\n"},
        {"more chains than present",
         [] {
             // The header claims two chains while one is written, so reading fails at chain 1, the
             // second number in the expected line.
             V1FileOptions options;
             options.count = 2;
             WriteV1LogClassIndex("v1", 3, {1, {{0, 7}}}, options);
         },
         "Logs: error reading index file -> 3 1\n"},
    };
    for (const Case& c : cases) {
        // Writes the logs anew, so that the damage of the previous case does not carry over. "Dob"
        // is in class 0, which is read before class 3.
        ASSERT_TRUE(WriteV1Logs({{0, {V1Log("Bob", "Dob")}}}));
        c.damage();
        RestartLog();
        EXPECT_EQ(Scan(), 0) << c.name;
        EXPECT_NE(Log().find(c.line), std::string::npos) << c.name << "\n" << Log();
        EXPECT_EQ(names_.instruments, (Names{"Dob"})) << c.name;  // found before the stop
    }
}

TEST_F(LogScan, ChainEndsAndLoops) {
    ASSERT_TRUE(WriteObservers({}));
    ASSERT_TRUE(WriteInstruments({}));
    ASSERT_TRUE(WriteV1Logs({}));
    // Class 4: chain 0 runs 1 -> 2 -> 1 (a loop), chain 1 starts at a missing
    // entry, chain 2 at entry 3, whose next id 0 ends it. Entry 5 of chain 3
    // has a description cut short.
    ASSERT_TRUE(WriteV1LogClassIndex("v1", 4, {4, {{0, 1}, {0, 9}, {0, 3}, {0, 5}}}));
    V1LogEntryFixture a = V1Log("A", "a");
    a.nextId = 2;
    V1LogEntryFixture b = V1Log("B", "b");
    b.nextId = 1;
    V1LogEntryFixture c = V1Log("C", "c");
    c.nextId = 0;
    V1LogEntryFixture e = V1Log("E", "e");
    // The entry declares 90 bytes of description but holds three. Its observer "E" is still
    // listed.
    e.description = "abc";
    e.descriptionLength = 90;
    ASSERT_TRUE(WriteV1LogEntry("v1", 4, 1, a) && WriteV1LogEntry("v1", 4, 2, b) && WriteV1LogEntry("v1", 4, 3, c) &&
                WriteV1LogEntry("v1", 4, 5, e));
    // Neither the loop nor the missing entry fails the scan: each ends its own chain, and the
    // later chains are still read. Only the loop is logged, as class 4, chain 0.
    ASSERT_EQ(Scan(), 1);
    EXPECT_EQ(names_.observers, (Names{"A", "B", "E"}));  // 3 reads as a failure: next id 0
    EXPECT_EQ(Log(),
              "Logs: Warning no logs for index 0\nLogs: Warning no logs for index 1\n"
              "Logs: Warning no logs for index 2\nLogs: Warning no logs for index 3\n"
              "Logs: error chain loop -> 4 0\n"
              "Logs: Warning no logs for index 5\nLogs: Warning no logs for index 6\n"
              "Logs: Warning no logs for index 7\nLogs: Warning no logs for index 8\n"
              "Logs: Warning no logs for index 9\nLogs: Warning no logs for index 10\n"
              "Logs: Warning no logs for index 11\n");
}

TEST(LogDates, BadDateRule) {
    // The upper limit for a log's date follows this value: 2460000.5 lies before it and is kept,
    // while 2500000.5 lies after it and is replaced by 2451544.4. Values below 1.0 and non-finite
    // ones are replaced too.
    const double now = 2460400.5;  // a day of 2024
    const struct {
        double in, out;
    } cases[] = {
        {2455197.5, 2455197.5}, {2460000.5, 2460000.5}, {1.0, 1.0},
        {0.5, 2451544.4},       {NAN, 2451544.4},       {INFINITY, 2451544.4},
        {-INFINITY, 2451544.4}, {2500000.5, 2451544.4},
    };
    // Exact comparison works because an accepted date comes back unchanged and a rejected one, NaN
    // included, becomes the same constant.
    for (const auto& c : cases) EXPECT_EQ(CheckedLogJulianDay(c.in, now), c.out) << c.in;
    // Before 2010 the fixed bound holds.
    EXPECT_EQ(CheckedLogJulianDay(2455197.4, 2451000.0), 2455197.4);
    // Both dates are later than this "now", yet 2455197.4 is kept and 2455197.6 is not, so an
    // early clock does not lower the limit below the fixed day.
    EXPECT_EQ(CheckedLogJulianDay(2455197.6, 2451000.0), 2451544.4);
}

}  // namespace
