#include "logbook/logstore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "astro/ephemdata.h"
#include "attachments/images.h"
#include "attachments/links.h"
#include "catalogs/smallbodies.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/logindex.h"
#include "platform/kernel/fileio.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/folder_state.h"
#include "tests/fixtures/log_files.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tests/fixtures/stamps.h"
#include "tests/logbook/log_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

class LogStoreTest : public UserStoreTest {
protected:
    void TearDown() override {
        ResetMinorPlanetFolders();
        UserStoreTest::TearDown();
    }
};

int64_t Add(const LogEntryFixture& entry) {
    LogEntryRecord rec = LogRecordOf(entry);
    return AddLogEntry(&rec, entry.hasDescription ? entry.description.c_str() : nullptr);
}

std::string TimeBytes(const LogEntryFixture& entry) {
    LocationRecord site{};
    site.zone = entry.zone;
    TimeContext time;
    MakeLogTimeContext(&site, entry.julianDay, &time);
    return std::string(reinterpret_cast<const char*>(&time), sizeof time);
}

std::string Summary(uint32_t serial, const LogEntryFixture& entry) {
    return LogObjectEntryBytes(serial, entry, TimeBytes(entry), 255);
}

LogEntryFixture Galaxy(uint32_t id, double julianDay, const std::string& observer = "Ann") {
    LogEntryFixture e;
    e.id = id;
    e.julianDay = julianDay;
    e.observer = observer;
    return e;
}

TEST(LogClassNames, SlotsCursorAndPaths) {
    ResetLogClassNameCursor();
    char name[kObjectClassNameSize];
    std::vector<std::string> names;
    while (NextLogClassName(name)) names.push_back(name);
    ASSERT_EQ(names.size(), 13u);
    EXPECT_EQ(names.front(), "constellations");
    EXPECT_EQ(names.back(), "globular clusters");
    ASSERT_EQ(NextLogClassName(name), 1);  // the cursor started again
    EXPECT_STREQ(name, "constellations");
    ResetLogClassNameCursor();

    ASSERT_EQ(GetLogClassName(13, name), 1);
    EXPECT_STREQ(name, "constellation");
    ASSERT_EQ(GetLogClassName(5, name), 1);
    EXPECT_STREQ(name, "galaxies");
    EXPECT_EQ(GetLogClassName(14, name), 0);
    EXPECT_EQ(GetLogClassName(-1, name), 0);

    EXPECT_EQ(GetObjectLogFilePath(kClassGalaxy, 224, 0), "user/log/galaxies/000000224.pix");
    EXPECT_EQ(GetObjectLogFilePath(kClassStar, 7, 0), "user/log/stars/000000007.pix");
    EXPECT_EQ(GetObjectLogFilePath(kClassStar, 7, 1), "user/log/stars/000000007s.pix");
    EXPECT_EQ(GetObjectLogFilePath(kClassFixedPositionRecord, 7, 0), "");
    EXPECT_EQ(GetObjectLogFilePath(kClassFixedPositionType, 7, 0), "");
    EXPECT_EQ(LogObjectKey(kObjectStar, 7), 7u);
    EXPECT_EQ(LogObjectKey(kObjectUserStar, 7), 0x40000007u);
}

TEST_F(LogStoreTest, FirstAddMakesTheStoreAndItsFiles) {
    EXPECT_EQ(GetLogRecordFilePath(kClassStar, 12), "user/log/stars/00000012.bin");
    for (const char* folder : {"class", "night", "loc", "observer", "instrument", "cons"})
        EXPECT_TRUE(fs::is_directory(std::string("user/log/") + folder)) << folder;
    EXPECT_FALSE(fs::exists("user/log/constellation"));
    for (const char* folder : kObjectClassFolders)
        EXPECT_EQ(ReadFileBytes(std::string("user/log/") + folder + "/pid.bin"), LogPidFileBytes(0, {})) << folder;

    LogEntryFixture e = Galaxy(224, 2451984.75);  // 6 h on 16 March 2001: the night of the 15th
    e.hasDescription = true;
    e.description = "Faint, round.";
    ASSERT_EQ(Add(e), 0);
    const auto files = LogFiles();
    EXPECT_EQ(files.at("user/log/galaxies/pid.bin"), LogPidFileBytes(1, {224}));
    EXPECT_EQ(files.at("user/log/galaxies/00000000.bin"), LogRecordFileBytes(e));
    EXPECT_EQ(files.at("user/log/galaxies/000000224.pix"), LogPixFileBytes({Summary(0, e)}));
    const std::string index = LogIndexFileBytes({{224, 5, 0}});
    for (const char* path : {"user/log/class/05.idx", "user/log/night/20010315.idx", "user/log/observer/Ann.idx",
                             "user/log/instrument/Dob.idx", "user/log/loc/Home.idx", "user/log/cons/255.idx"})
        EXPECT_EQ(files.at(path), index) << path;
    EXPECT_EQ(files.size(), 6u + 13u + 13u + 1u + 1u + 6u);  // folders, pid files, record, .pix, indexes
}

// A new object costs its add no more syncs than a further entry of a known
// one: the ranges of all six indexes are in the journal's first write, made
// before the object's ".pix" is.
TEST_F(LogStoreTest, ANewObjectsAddSyncsNoMoreThanAFurtherEntry) {
    ASSERT_EQ(Add(Galaxy(224, 2451984.75)), 0);
    auto syncsOf = [](const LogEntryFixture& e) {
        StoreFaultReset();
        EXPECT_GE(Add(e), 0);
        return StoreFaultSyncs();
    };
    // Each add first makes the removal of the journal before it durable:
    // one add before each counted one, so that both find one.
    ASSERT_EQ(Add(Galaxy(224, 2451984.76)), 1);
    const long further = syncsOf(Galaxy(224, 2451984.77));
    ASSERT_EQ(Add(Galaxy(224, 2451984.78)), 3);
    const long newObject = syncsOf(Galaxy(225, 2451984.79));
    EXPECT_GT(further, 0);
    EXPECT_LE(newObject, further);
}

// An add outside a batch reads no folder whole to look for a name it makes
// itself (the journal, the new record) and opens each index once; a file of
// its object under another spelling, as another program may leave it, is
// still that object's file.
TEST_F(LogStoreTest, ALoneAddReadsNoFolderAndFindsOtherSpellings) {
    // A site of a short name and its horizon folder there: nothing else of
    // the add is looked for under another case by reading a folder.
    fs::create_directories("user/horizons");
    auto at = [](double julianDay) {
        LogEntryFixture e = Galaxy(224, julianDay);
        e.site = "Hut";
        return e;
    };
    ASSERT_EQ(Add(at(2451984.75)), 0);
    // An add keeps what it read of the pid files for the next one when their
    // stamps are settled (a change in the same clock tick may keep them), as
    // they are between adds a person makes.
    WaitUntilStampsSettle();
    ASSERT_EQ(Add(at(2451984.755)), 1);
    WaitUntilStampsSettle();
    const unsigned long long reads = PlatformFolderReadCount();
    const unsigned long long opens = PlatformFopenCount();
    ASSERT_EQ(Add(at(2451984.76)), 2);  // the same night: the same six indexes
    EXPECT_EQ(PlatformFolderReadCount(), reads);
    // Opened: the class's pid file read again (the add before wrote it),
    // its head kept and written (the lists of the other classes are there
    // as the add before read them), the object's ".pix" read, its head kept
    // and written, the six indexes (once each), the journal and the record;
    // at the commit the nine changed files, to sync them.
    EXPECT_LE(PlatformFopenCount() - opens, 3u + 3u + 6u + 1u + 1u + 9u);
    fs::rename("user/log/galaxies/000000224.pix", "user/log/galaxies/000000224.PIX");
    ASSERT_EQ(Add(at(2451984.77)), 3);
    EXPECT_FALSE(fs::exists("user/log/galaxies/000000224.pix"));
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/000000224.PIX").size(), 4 + 4 * sizeof(LogObjectEntry));
    EXPECT_EQ(Add(at(2451984.77)), 3);  // a duplicate, found there
}

TEST_F(LogStoreTest, LoneAddsSeeThePidFilesAsTheyAre) {
    // Outside a batch an add keeps the pid lists it read for the next one,
    // which looks at every pid file's stamp first: what another program
    // wrote in between, or took away, is what the next add sees.
    ASSERT_EQ(Add(Galaxy(224, 2451984.75)), 0);
    ASSERT_EQ(Add(Galaxy(224, 2451984.76)), 1);
    // Written in place, the same size: next serial 7.
    ASSERT_TRUE(WriteFileBytes("user/log/galaxies/pid.bin", LogPidFileBytes(7, {224})));
    EXPECT_EQ(Add(Galaxy(224, 2451984.77)), 7);
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/pid.bin"), LogPidFileBytes(8, {224}));
    // Another class's list damaged (it counts a key it does not hold): the
    // add fails and changes nothing; put right, the adds go on.
    ASSERT_TRUE(WriteFileBytes("user/log/stars/pid.bin", LogPidFileBytes(0, {}).substr(0, 4) + std::string(4, '\1')));
    const auto before = LogFiles();
    EXPECT_EQ(Add(Galaxy(31, 2451984.78)), -1);
    EXPECT_EQ(LogFiles(), before);
    ASSERT_TRUE(WriteFileBytes("user/log/stars/pid.bin", LogPidFileBytes(0, {})));
    EXPECT_EQ(Add(Galaxy(31, 2451984.78)), 8);
    // A class's pid file gone: made again, as every add makes sure of them.
    fs::remove("user/log/comets/pid.bin");
    EXPECT_EQ(Add(Galaxy(31, 2451984.79)), 9);
    EXPECT_EQ(ReadFileBytes("user/log/comets/pid.bin"), LogPidFileBytes(0, {}));
    // Replaced by a new file: read afresh.
    ASSERT_TRUE(WriteFileBytes("user/log/galaxies/pid.new", LogPidFileBytes(20, {31, 224})));
    fs::rename("user/log/galaxies/pid.new", "user/log/galaxies/pid.bin");
    EXPECT_EQ(Add(Galaxy(224, 2451984.80)), 20);
    // Under another spelling: that file, read and written, and no other made.
    fs::rename("user/log/galaxies/pid.bin", "user/log/galaxies/PID.BIN");
    EXPECT_EQ(Add(Galaxy(40, 2451984.81)), 21);
    EXPECT_EQ(Add(Galaxy(40, 2451984.82)), 22);
    EXPECT_FALSE(fs::exists("user/log/galaxies/pid.bin"));
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/PID.BIN"), LogPidFileBytes(23, {31, 40, 224}));
}

TEST_F(LogStoreTest, ABatchOfAddsSeesThePidFilesAsTheyAre) {
    // Inside a batch the adds keep the pid lists they read; a pid file
    // replaced behind them, or one that a rollback put back, is read again.
    ASSERT_EQ(StoreBeginBatch(), 1);
    ASSERT_EQ(Add(Galaxy(224, 2451984.75)), 0);
    ASSERT_EQ(Add(Galaxy(224, 2451984.75)), 0);  // the duplicate, from the kept lists
    ASSERT_EQ(Add(Galaxy(31, 2451985.75)), 1);
    // Another routine puts a pid file in place: next serial 7, key 31 gone.
    ASSERT_TRUE(WriteFileBytes("user/log/galaxies/pid.new", LogPidFileBytes(7, {224})));
    fs::rename("user/log/galaxies/pid.new", "user/log/galaxies/pid.bin");
    EXPECT_EQ(Add(Galaxy(31, 2451986.75)), 7);
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/pid.bin"), LogPidFileBytes(8, {31, 224}));
    // A change inside the batch that is rolled back takes its key with it.
    {
        StoreChange change;
        ASSERT_EQ(Add(Galaxy(40, 2451987.75)), 8);
        EXPECT_EQ(change.Rollback(), 1);
    }
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/pid.bin"), LogPidFileBytes(8, {31, 224}));
    EXPECT_EQ(Add(Galaxy(40, 2451987.75)), 8);
    ASSERT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/pid.bin"), LogPidFileBytes(9, {31, 40, 224}));
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/000000040.pix").size(), 4 + sizeof(LogObjectEntry));
}

TEST_F(LogStoreTest, FilesMatchTheWritersForSeveralObjectsAndClasses) {
    LogEntryFixture a = Galaxy(224, 2451984.75);
    LogEntryFixture b = Galaxy(31, 2451985.75, "Bob");
    LogEntryFixture c = Galaxy(224, 2451990.25);
    LogEntryFixture s;
    s.type = kObjectStar;
    s.mask = kClassStar;
    s.id = 100;
    s.julianDay = 2451984.80;
    LogEntryFixture s2 = s;
    s2.julianDay = 2451985.80;
    LogEntryFixture again = a;
    again.julianDay += 20.0 / 86400.0;
    for (const auto& [entry, serial] :
         std::vector<std::pair<LogEntryFixture, int64_t>>{{a, 0}, {b, 1}, {s, 0}, {c, 2}, {again, 0}, {s2, 1}})
        ASSERT_EQ(Add(entry), serial);

    auto files = LogFiles();
    EXPECT_EQ(files.at("user/log/galaxies/pid.bin"), LogPidFileBytes(3, {31, 224}));
    EXPECT_EQ(files.at("user/log/stars/pid.bin"), LogPidFileBytes(2, {100}));
    EXPECT_EQ(files.at("user/log/galaxies/000000224.pix"), LogPixFileBytes({Summary(0, a), Summary(2, c)}));
    EXPECT_EQ(files.at("user/log/galaxies/000000031.pix"), LogPixFileBytes({Summary(1, b)}));
    EXPECT_EQ(files.at("user/log/stars/000000100.pix"), LogPixFileBytes({Summary(0, s), Summary(1, s2)}));
    EXPECT_EQ(files.at("user/log/galaxies/00000002.bin"), LogRecordFileBytes(c));
    EXPECT_EQ(files.at("user/log/stars/00000001.bin"), LogRecordFileBytes(s2));
    // Class 4 before class 5 wherever both are filed; the latest serial.
    EXPECT_EQ(files.at("user/log/observer/Ann.idx"), LogIndexFileBytes({{100, 4, 1}, {224, 5, 2}}));
    EXPECT_EQ(files.at("user/log/observer/Bob.idx"), LogIndexFileBytes({{31, 5, 1}}));
    EXPECT_EQ(files.at("user/log/night/20010315.idx"), LogIndexFileBytes({{100, 4, 0}, {224, 5, 0}}));
    EXPECT_EQ(files.at("user/log/night/20010316.idx"), LogIndexFileBytes({{100, 4, 1}, {31, 5, 1}}));
    EXPECT_EQ(files.at("user/log/night/20010321.idx"), LogIndexFileBytes({{224, 5, 2}}));
    EXPECT_EQ(files.at("user/log/class/05.idx"), LogIndexFileBytes({{31, 5, 1}, {224, 5, 2}}));
    EXPECT_EQ(files.at("user/log/cons/255.idx"), LogIndexFileBytes({{100, 4, 1}, {31, 5, 1}, {224, 5, 2}}));
}

TEST_F(LogStoreTest, DuplicateRule) {
    LogEntryFixture first = Galaxy(224, 2451984.75);
    first.hasDescription = true;
    first.description = "Bright core";
    struct Case {
        const char* name;
        std::function<void(LogEntryFixture&)> change;
        bool duplicate;
    };
    const std::vector<Case> cases = {
        {"names in other case, 30 s later, description in other case",
         [](LogEntryFixture& e) {
             e.observer = "ANN";
             e.site = "home";
             e.instrument = "dOB";
             e.julianDay += 30.0 / 86400.0;
             e.description = "BRIGHT CORE";
             e.text = "another text";
         },
         true},
        {"exactly one minute later", [](LogEntryFixture& e) { e.julianDay += 1.0 / 1440.0; }, false},
        {"one minute earlier", [](LogEntryFixture& e) { e.julianDay -= 1.0 / 1440.0; }, false},
        {"another observer", [](LogEntryFixture& e) { e.observer = "Bob"; }, false},
        {"another site", [](LogEntryFixture& e) { e.site = "Field"; }, false},
        {"another instrument", [](LogEntryFixture& e) { e.instrument = "Refractor"; }, false},
        {"no description", [](LogEntryFixture& e) { e.hasDescription = false; }, false},
        {"a longer description", [](LogEntryFixture& e) { e.description += "."; }, false},
        {"another object", [](LogEntryFixture& e) { e.id = 225; }, false},
    };
    for (const Case& c : cases) {
        fs::remove_all("user/log");
        ASSERT_EQ(Add(first), 0) << c.name;
        const std::string before = LogTree();
        LogEntryFixture second = first;
        c.change(second);
        const int64_t serial = Add(second);
        if (c.duplicate) {
            EXPECT_EQ(serial, 0) << c.name;
            EXPECT_EQ(LogTree(), before) << c.name;
        } else {
            EXPECT_EQ(serial, 1) << c.name;
        }
    }
    // Descriptions: one character against none differ; none against none is the same.
    for (const auto& [firstText, secondText, duplicate] : std::vector<std::tuple<const char*, const char*, bool>>{
             {"x", nullptr, false}, {nullptr, "x", false}, {nullptr, nullptr, true}}) {
        fs::remove_all("user/log");
        LogEntryFixture a = Galaxy(224, 2451984.75), b = a;
        a.hasDescription = firstText != nullptr;
        a.description = firstText ? firstText : "";
        b.hasDescription = secondText != nullptr;
        b.description = secondText ? secondText : "";
        ASSERT_EQ(Add(a), 0);
        EXPECT_EQ(Add(b), duplicate ? 0 : 1);
    }
}

// The duplicate test reads the ".pix" and the record in one read each when
// they are short; a ".pix" of many summaries, a long description, a user
// object's record and files cut short are read whole and judged as before.
TEST_F(LogStoreTest, DuplicateTestOfLongAndCutFiles) {
    WriteUserDatabase(SampleUserDatabase());  // user stars 1..3
    LogEntryFixture longText = Galaxy(224, 2451984.75);
    longText.hasDescription = true;
    longText.description = std::string(20000, 'a');
    LogEntryFixture user;
    user.type = kObjectUserStar;
    user.mask = kClassStar;
    user.id = 3;
    user.hasDescription = true;
    user.description = "double";
    struct Case {
        const char* name;
        std::vector<LogEntryFixture> stored;
        std::function<void()> cut;  // done to the files before the last add
        LogEntryFixture added;
        int64_t result;
    };
    LogEntryFixture otherEnd = longText;
    otherEnd.description.back() = 'b';
    LogEntryFixture third = Galaxy(224, 2451986.75);
    LogEntryFixture bare = Galaxy(224, 2451984.75);
    const std::vector<Case> cases = {
        {"a long description", {longText}, nullptr, longText, 0},
        {"a long description that differs at its end", {longText}, nullptr, otherEnd, 1},
        {"the third of three summaries", {Galaxy(224, 2451984.75), Galaxy(224, 2451985.75), third}, nullptr, third, 2},
        {"a user object's record", {user}, nullptr, user, 0},
        {"a .pix that counts more than it holds",
         {bare},
         [] { fs::resize_file("user/log/galaxies/000000224.pix", 4 + 100); },
         bare,
         -1},
        {"a .pix that counts two and holds one",
         {bare},
         [] {
             std::string pix = ReadFileBytes("user/log/galaxies/000000224.pix");
             PutU32(pix, 0, 2);
             ASSERT_TRUE(WriteFileBytes("user/log/galaxies/000000224.pix", pix));
         },
         bare,
         -1},
        {"a .pix of its count alone, none",
         {bare},
         [] { ASSERT_TRUE(WriteFileBytes("user/log/galaxies/000000224.pix", std::string(4, '\0'))); },
         bare,
         1},
        {"a record cut before its description's length (no description)",
         {bare},
         [] { fs::resize_file("user/log/galaxies/00000000.bin", 9000); },
         bare,
         0},
        {"files named in other letter cases",
         {longText},
         [] {
             fs::rename("user/log/galaxies/000000224.pix", "user/log/galaxies/000000224.PIX");
             fs::rename("user/log/galaxies/00000000.bin", "user/log/galaxies/00000000.Bin");
         },
         longText,
         0},
        {"a record whose description is cut",
         {longText},
         [] { fs::resize_file("user/log/galaxies/00000000.bin", 9124 + 100); },
         longText,
         1},
    };
    for (const Case& c : cases) {
        fs::remove_all("user/log");
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            ASSERT_EQ(Add(c.stored[i]), static_cast<int64_t>(i)) << c.name;
        if (c.cut) c.cut();
        const std::string before = LogTree();
        EXPECT_EQ(Add(c.added), c.result) << c.name;
        if (c.result < static_cast<int64_t>(c.stored.size())) {
            EXPECT_EQ(LogTree(), before) << c.name;
        }
    }
}

// The duplicate rule takes what an add wrote of the ".pix" and the record
// from memory while both files are as written: a file changed in place
// since (the same size), replaced or put back by a rollback is read again.
TEST_F(LogStoreTest, DuplicateRuleSeesFilesChangedSinceItsOwnWrite) {
    LogEntryFixture faint = Galaxy(224, 2451984.75);
    faint.hasDescription = true;
    faint.description = "faint";
    ASSERT_EQ(Add(faint), 0);
    // The record's description changed in place, the same length: not a
    // duplicate any more.
    const std::string record = "user/log/galaxies/00000000.bin";
    std::string bytes = ReadFileBytes(record);
    ASSERT_EQ(bytes.substr(sizeof(LogEntryRecord), 5), "faint");
    bytes.replace(sizeof(LogEntryRecord), 5, "dense");
    ASSERT_TRUE(WriteFileBytes(record, bytes));
    EXPECT_EQ(Add(faint), 1);
    // The ".pix" changed in place: the summary just added now by another
    // observer, so that the entry is no duplicate either.
    const std::string pix = "user/log/galaxies/000000224.pix";
    std::string summaries = ReadFileBytes(pix);
    ASSERT_EQ(summaries.size(), 4 + 2 * sizeof(LogObjectEntry));
    const std::size_t observerAt = 4 + sizeof(LogObjectEntry) + offsetof(LogObjectEntry, observer) +
                                   offsetof(ObserverRecord, name);
    ASSERT_EQ(summaries.substr(observerAt, 3), "Ann");
    summaries.replace(observerAt, 3, "Bob");
    ASSERT_TRUE(WriteFileBytes(pix, summaries));
    EXPECT_EQ(Add(faint), 2);
    // Replaced by a file without the summary just added: new again.
    std::string two = ReadFileBytes(pix).substr(0, 4 + 2 * sizeof(LogObjectEntry));
    PutU32(two, 0, 2);
    ASSERT_TRUE(WriteFileBytes(pix + ".new", two));
    fs::rename(pix + ".new", pix);
    EXPECT_EQ(Add(faint), 3);

    // Files as written are not read again; after a rollback (of anything)
    // both are, with the pid file of every class (a rollback ends every
    // keep that outlasts a batch). Counted with stamps that settle at once: whether a stamp read
    // within the settling time is kept would move the count with the clock.
    // The first add under them reads what the last one read while its
    // stamps were too new to keep.
    ScopedStampsSettleAtOnce settled;
    ASSERT_EQ(Add(faint), 3);
    unsigned long long opens = PlatformFopenCount();
    ASSERT_EQ(Add(faint), 3);
    const unsigned long long kept = PlatformFopenCount() - opens;
    {
        StoreChange change;
        ASSERT_EQ(StoreReplaceWith("user/unrelated.bin", "x", 1), 1);
        EXPECT_EQ(change.Rollback(), 1);
    }
    opens = PlatformFopenCount();
    ASSERT_EQ(Add(faint), 3);
    EXPECT_EQ(PlatformFopenCount() - opens, kept + 2 + kObjectClassFolderCount);
    // What the rule read of the ".pix" is kept as what an add wrote is: the
    // next look-up reads only the record again.
    opens = PlatformFopenCount();
    ASSERT_EQ(Add(faint), 3);
    EXPECT_EQ(PlatformFopenCount() - opens, kept + 1);
    LogEntryFixture other = faint;
    other.description = "FAINT glow";
    EXPECT_EQ(Add(other), 4);
    EXPECT_EQ(Add(other), 4);
}

TEST_F(LogStoreTest, RecordsWithAndWithoutDescription) {
    LogEntryFixture e = Galaxy(224, 2451984.75);
    e.text = std::string(130, 'T');  // 128 characters are kept, without NUL
    ASSERT_EQ(Add(e), 0);
    const std::string stored = ReadFileBytes("user/log/galaxies/00000000.bin");
    ASSERT_EQ(stored.size(), 9124u);
    EXPECT_EQ(GetU32(stored, 9120), 1u);
    EXPECT_EQ(stored.substr(8991, 128), std::string(128, 'T'));
    LogEntryRecord rec;
    std::string description = "stale";
    ASSERT_EQ(ReadLogRecordBySerial(kClassGalaxy, 0, &rec, &description), 1);
    EXPECT_EQ(description, "");
    EXPECT_EQ(uint32_t{rec.objectId}, 224u);

    // The short text and reserved bytes: FillLogRecord keeps 0, 1, 9119 and the length.
    LogEntryRecord filled;
    std::memset(&filled, 0x5a, sizeof filled);
    ObjectRecord object;
    ClearObjectRecord(&object);
    object.objectType = kObjectGalaxy;
    object.objectId = 9;
    object.classFlags = kClassGalaxy;
    TimeContext time{};
    time.date.julianDay = 2451000.5;
    ASSERT_EQ(FillLogRecord(&filled, {.time = &time, .object = &object, .text = "short"}), 1);
    const auto* raw = reinterpret_cast<const uint8_t*>(&filled);
    EXPECT_EQ(raw[0], 0x5a);
    EXPECT_EQ(raw[9119], 0x5a);
    EXPECT_EQ(uint32_t{filled.descriptionLength}, 0x5a5a5a5au);
    EXPECT_EQ(std::string(filled.text, 6), std::string("short\0", 6));
    EXPECT_EQ(filled.text[127], '\0');
    EXPECT_EQ(double{filled.julianDay}, 2451000.5);
    EXPECT_EQ(filled.revision, 'f');
    EXPECT_EQ(FillLogRecord(nullptr, {.time = &time, .object = &object, .text = "x"}), 0);
}

TEST_F(LogStoreTest, CatalogAndUserObjectsOfOneId) {
    WriteUserDatabase(SampleUserDatabase());  // user stars 1..3
    LogEntryFixture catalog;
    catalog.type = kObjectStar;
    catalog.mask = kClassStar;
    catalog.id = 3;
    LogEntryFixture user = catalog;
    user.type = kObjectUserStar;
    LogEntryFixture high = catalog;
    high.id = 100;
    ASSERT_EQ(Add(user), 0);
    ASSERT_EQ(Add(high), 1);
    ASSERT_EQ(Add(catalog), 2);
    EXPECT_TRUE(fs::exists("user/log/stars/000000003.pix"));
    EXPECT_TRUE(fs::exists("user/log/stars/000000003s.pix"));
    EXPECT_EQ(ReadFileBytes("user/log/stars/pid.bin"), LogPidFileBytes(3, {3, 100, 0x40000003}));
    EXPECT_EQ(ReadFileBytes("user/log/class/04.idx"), LogIndexFileBytes({{3, 4, 2}, {100, 4, 1}, {0x40000003, 4, 0}}));

    // The record file carries the star's data; a plain read leaves the stores alone.
    const std::string stellar = ReadFileBytes("user/stellar.bin");
    ASSERT_GT(fs::file_size("user/log/stars/00000000.bin"), 9124u);
    LogEntryRecord rec;
    std::string description;
    ASSERT_EQ(ReadLogRecordBySerial(kClassStar, 0, &rec, &description), 1);
    EXPECT_EQ(uint32_t{rec.objectId}, 3u);
    EXPECT_EQ(ReadFileBytes("user/stellar.bin"), stellar);

    // The pid lists and the marks of the user stars with entries.
    LogPidLists lists;
    ASSERT_EQ(LoadPidLists(&lists), 1);
    ObjectRecord obj;
    ClearObjectRecord(&obj);
    obj.classFlags = kClassStar;
    obj.objectType = kObjectUserStar;
    obj.objectId = 3;
    EXPECT_TRUE(IsObjectInPidLists(&lists, &obj));
    obj.objectId = 2;
    EXPECT_FALSE(IsObjectInPidLists(&lists, &obj));
    obj.classFlags = kClassFixedPositionRecord;
    EXPECT_FALSE(IsObjectInPidLists(&lists, &obj));
    FreePidLists(&lists);
    for (const auto& keys : lists.keys) EXPECT_TRUE(keys.empty());
    uint8_t marks[8] = {};
    EXPECT_EQ(MarkUserObjectsWithLogs(kObjectUserStar, marks, 8), 1);
    EXPECT_EQ(std::vector<uint8_t>(marks, marks + 8), (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(MarkUserObjectsWithLogs(kObjectStar, marks, 8), 0);
    EXPECT_EQ(MarkUserObjectsWithLogs(kObjectUserComet, marks, 8), 0);  // no user comet logged
}

// A Guide Star Catalog star carries bit 31 in its identifier (bit 31 |
// number << 14 | region): its object files are named by the identifier as
// the signed 32-bit number the formats hold, and every reader finds them.
TEST_F(LogStoreTest, AnIdentifierWithBit31NamesItsFilesSigned) {
    constexpr uint32_t kGscStar = 0x800b407bu;
    LogEntryFixture entry;
    entry.type = kObjectStar;
    entry.mask = kClassStar;
    entry.id = kGscStar;
    ASSERT_EQ(Add(entry), 0);
    const ObjectRecord star = AttachmentObject(kObjectStar, kGscStar, kClassStar);
    ASSERT_EQ(AddLink(&star, "http://example.org/gsc", "chart"), 1);
    ASSERT_EQ(AddImage(&star, "user/images/gsc.png", "field"), 1);

    EXPECT_EQ(GetObjectLogFilePath(kClassStar, kGscStar, 0), "user/log/stars/-2146746245.pix");
    EXPECT_EQ(GetObjectLogFilePath(kClassStar, 0x80000005u, 1), "user/log/stars/-2147483643s.pix");
    EXPECT_EQ(LinkFilePath(kObjectStar, kClassStar, kGscStar), "user/links/stars/-2146746245.dat");
    EXPECT_EQ(ImageFilePath(kObjectStar, kClassStar, kGscStar), "user/images/stars/-2146746245.dat");
    for (const char* path :
         {"user/log/stars/-2146746245.pix", "user/links/stars/-2146746245.dat", "user/images/stars/-2146746245.dat"})
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(ReadFileBytes("user/links/stars/-2146746245.dat"),
              "55555\nVER 2.0f\n-2146746245 5 16\nhttp://example.org/gsc#chart\n");

    uint32_t count = 0;
    StoreStream pix = OpenObjectLogFile(kClassStar, kGscStar, 0, &count);
    ASSERT_TRUE(pix.get());
    EXPECT_EQ(count, 1u);
    LogObjectEntry summary;
    EXPECT_EQ(ReadLogObjectEntry(pix.get(), &summary), 0);
    LogPidLists lists;
    ASSERT_EQ(LoadPidLists(&lists), 1);
    EXPECT_TRUE(IsObjectInPidLists(&lists, &star));
    FreePidLists(&lists);

    char first[kObjectLineSize], second[kObjectLineSize];
    StoreStream links = OpenLinkFile(&star);
    ASSERT_TRUE(links.get());
    ASSERT_EQ(ReadLinkLine(links.get(), first, second), 1);
    EXPECT_STREQ(first, "http://example.org/gsc");
    StoreStream images = OpenImageFile(&star);
    ASSERT_TRUE(images.get());
    ASSERT_EQ(ReadImageLine(images.get(), first, second), 1);
    EXPECT_STREQ(first, "user/images/gsc.png");
    LinkIndexSet set;
    ASSERT_EQ(LoadLinkIndexes(&set), 1);
    EXPECT_EQ(IsObjectInLinkIndexes(&set, &star), 1);
    FreeLinkIndexes(&set);
}

TEST_F(LogStoreTest, UserObjectDataAndTheUserStores) {
    WriteUserDatabase(SampleUserDatabase());
    LogEntryFixture star;
    star.type = kObjectUserStar;
    star.mask = kClassStar;
    star.id = 2;
    ASSERT_EQ(Add(star), 0);
    // The user edits the star; the next add of the same star (a duplicate or
    // not) must not put the logged copy back.
    std::string stellar = ReadFileBytes("user/stellar.bin");
    ASSERT_GT(stellar.size(), 100u);
    stellar[stellar.size() - 1] ^= 0x01;
    ASSERT_TRUE(WriteFileBytes("user/stellar.bin", stellar));
    ASSERT_EQ(Add(star), 0);
    LogEntryFixture later = star;
    later.julianDay += 1.0;
    ASSERT_EQ(Add(later), 1);
    EXPECT_EQ(ReadFileBytes("user/stellar.bin"), stellar);

    // A user star that is not in its store: nothing written.
    const std::string before = LogTree();
    LogEntryFixture missing = star;
    missing.id = 77;
    EXPECT_EQ(Add(missing), -1);
    EXPECT_EQ(LogTree(), before);
}

TEST_F(LogStoreTest, BuiltInMinorPlanetFiledUnderItsUserAlias) {
    // The finder places the user minor planet with the planet series.
    FreeEphemerisData();
    LoadEphemerisData(CommittedEphemerisFolder().c_str());
    struct Unload {
        ~Unload() { FreeEphemerisData(); }
    } unload;
    WriteUserDatabase(SampleUserDatabase());  // user minor planet 1 is "Ceres"
    fs::create_directories("mp");
    SetMinorPlanetFolders("mp", "el");
    ASSERT_TRUE(WriteFileBytes("mp/mp_names.bin", BuildMinorPlanetNames({"Ceres", "Pallas"})));
    LogEntryFixture user;
    user.type = kObjectUserMinorPlanet;
    user.mask = kClassMinorPlanet;
    user.id = 1;
    ASSERT_EQ(Add(user), 0);
    LogEntryFixture builtIn = user;
    builtIn.type = kObjectMinorPlanet;
    builtIn.julianDay += 2.0;
    LogEntryRecord rec = LogRecordOf(builtIn);
    ASSERT_EQ(AddLogEntry(&rec, nullptr), 1);
    EXPECT_EQ(rec.objectType, kObjectUserMinorPlanet);
    EXPECT_EQ(uint32_t{rec.objectId}, 1u);
    EXPECT_EQ(ReadFileBytes("user/log/minor planets/pid.bin"), LogPidFileBytes(2, {0x40000001}));
    EXPECT_FALSE(fs::exists("user/log/minor planets/000000001.pix"));
}

TEST_F(LogStoreTest, FailuresWriteNothing) {
    fs::create_directories("mp");
    SetMinorPlanetFolders("mp", "el");
    ASSERT_TRUE(WriteFileBytes("mp/comets.bin", BuildComets({CometSet(0, 'C', "", "", 0, 0.1)})));
    ASSERT_EQ(Add(Galaxy(224, 2451984.75)), 0);
    struct Case {
        const char* name;
        std::function<void(LogEntryFixture&)> change;
    };
    const std::vector<Case> cases = {
        {"comet without any designation",
         [](LogEntryFixture& e) {
             e.type = kObjectComet;
             e.mask = kClassComet;
             e.id = 0;
         }},
        {"fixed position", [](LogEntryFixture& e) { e.mask = kClassFixedPositionRecord; }},
        {"class without folder", [](LogEntryFixture& e) { e.mask = kClassFixedPositionType; }},
        {"observer a/b", [](LogEntryFixture& e) { e.observer = "a/b"; }},
        {"observer a:b", [](LogEntryFixture& e) { e.observer = "a:b"; }},
        {"observer ..", [](LogEntryFixture& e) { e.observer = ".."; }},
        {"observer ../../observer", [](LogEntryFixture& e) { e.observer = "../../observer"; }},
        {"observer with a tab", [](LogEntryFixture& e) { e.observer = "a\tb"; }},
        {"empty observer", [](LogEntryFixture& e) { e.observer = ""; }},
        {"empty site", [](LogEntryFixture& e) { e.site = ""; }},
        {"empty instrument", [](LogEntryFixture& e) { e.instrument = ""; }},
        {"Julian day NaN", [](LogEntryFixture& e) { e.julianDay = std::numeric_limits<double>::quiet_NaN(); }},
        {"Julian day infinite", [](LogEntryFixture& e) { e.julianDay = std::numeric_limits<double>::infinity(); }},
        {"Julian day beyond the calendar", [](LogEntryFixture& e) { e.julianDay = 1e15; }},
    };
    const std::string before = LogTree();
    for (const Case& c : cases) {
        LogEntryFixture e = Galaxy(225, 2451990.5);
        c.change(e);
        EXPECT_EQ(Add(e), -1) << c.name;
        EXPECT_EQ(LogTree(), before) << c.name;
    }
    EXPECT_FALSE(fs::exists("user/observer.bin"));
}

TEST_F(LogStoreTest, DamagedFiles) {
    ASSERT_EQ(Add(Galaxy(224, 2451984.75)), 0);
    const std::string pid = "user/log/galaxies/pid.bin";
    LogPidLists lists;
    struct Case {
        const char* name;
        std::string path, bytes;
    };
    const std::string record = ReadFileBytes("user/log/galaxies/00000000.bin");
    std::string longDescription = record;
    PutU32(longDescription, 9120, 50);
    std::string hugeDescription = record;
    PutU32(hugeDescription, 9120, 0xFFFFFFFFu);
    const std::vector<Case> cases = {
        {"pid.bin shorter than its head", pid, std::string(7, '\0')},
        {"pid.bin counting more keys than it holds", pid, LogPidFileBytes(1, {224}).substr(0, 11)},
        {"pix counting more entries than it holds", "user/log/galaxies/000000224.pix",
         LogPixFileBytes({}).replace(0, 1, "\x02")},
        {"index counting more entries than it holds", "user/log/class/05.idx",
         LogIndexFileBytes({{224, 5, 0}}, "").substr(0, 10)},
        {"index shorter than its count", "user/log/loc/Home.idx", "ab"},
    };
    for (const Case& c : cases) {
        fs::remove_all("user/log");
        ASSERT_EQ(Add(Galaxy(224, 2451984.75)), 0) << c.name;
        ASSERT_TRUE(WriteFileBytes(c.path, c.bytes));
        const std::string before = LogTree();
        EXPECT_EQ(Add(Galaxy(224, 2451986.75)), -1) << c.name;
        EXPECT_EQ(LogTree(), before) << c.name;
        if (c.path == pid) {
            EXPECT_EQ(LoadPidLists(&lists), 0) << c.name;
        }
    }
    // Record files: short, or a description beyond the file.
    for (const std::string& bytes : {record.substr(0, 9123), longDescription, hugeDescription}) {
        ASSERT_TRUE(WriteFileBytes("user/log/galaxies/00000000.bin", bytes));
        LogEntryRecord rec;
        std::string description;
        EXPECT_EQ(ReadLogRecordBySerial(kClassGalaxy, 0, &rec, &description), 0);
    }
    // Names that fill their fields without NUL are read within them.
    fs::remove_all("user/log");
    LogEntryFixture full = Galaxy(224, 2451984.75, std::string(64, 'O'));
    full.site = std::string(33, 'S');
    full.instrument = std::string(32, 'I');
    ASSERT_EQ(Add(full), 0);
    EXPECT_TRUE(fs::exists("user/log/observer/" + std::string(64, 'O') + ".idx"));
    EXPECT_TRUE(fs::exists("user/log/loc/" + std::string(33, 'S') + ".idx"));
    EXPECT_TRUE(fs::exists("user/log/instrument/" + std::string(32, 'I') + ".idx"));
    EXPECT_EQ(Add(full), 0);  // and compared within them
}

// ---- Under faults ----

// The store that a setup makes, made once by the store and kept, so that the
// table writes it back before each run without a sync per file.
std::map<std::string, std::string> StoreAfter(const std::function<void()>& setup) {
    fs::remove_all("user/log");
    setup();
    auto files = LogFiles();
    fs::remove_all("user/log");
    return files;
}

std::vector<StoreOpCase> AddCases() {
    auto addCase = [](const char* name, std::function<void()> setup, LogEntryFixture entry) {
        StoreOpCase c;
        c.name = name;
        c.setup = CachedLogSetup(setup);
        c.run = [entry] { return Add(entry) >= 0 ? 1 : 0; };
        c.state = [] { return LogTree(); };
        c.journaled = true;
        return c;
    };
    const LogEntryFixture first = Galaxy(224, 2451984.75);
    LogEntryFixture described = Galaxy(31, 2451985.75, "Bob");
    described.hasDescription = true;
    described.description = "Edge-on";
    return {
        addCase(
            "first entry of a class", [] { EnsureLogClassFiles(); }, first),
        addCase(
            "new object", [first] { Add(first); }, described),
        addCase(
            "existing object", [first] { Add(first); }, Galaxy(224, 2451990.75)),
    };
}

// The add in all four modes: after the next start's recovery every file of
// "user/log" (the six indexes among them) is old or every one is new.
class LogAddFaults : public UserStoreTest, public ::testing::WithParamInterface<FaultTableRow> {};
TEST_P(LogAddFaults, EveryFileOldOrNew) { RunFaultTableRow(AddCases(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, LogAddFaults, ::testing::ValuesIn(FaultTableRows(AddCases())), FaultTableRowName);

TEST_F(LogStoreTest, CreateClassFilesUnderFaults) {
    StoreOpCase create;
    create.name = "CreateLogClassFiles";
    create.setup = [] {
        fs::create_directories("user/log/galaxies");
        ASSERT_TRUE(WriteFileBytes("user/log/galaxies/pid.bin", LogPidFileBytes(5, {7})));
    };
    create.run = [] { return CreateLogClassFiles(5); };
    // Folders made before a failure are the skeleton of a new store.
    create.state = [] { return WholeFileState("user/log/galaxies/pid.bin"); };
    create.crashSafe = true;
    RunFaultTable({create});
}

// Crash mode, then the next start's recovery: the entries before stay whole
// and reachable through every index, every index is sorted with its count within the file, no counted
// summary lacks its record file, and re-running the add gives a serial that a
// second re-run gives again.
TEST_F(LogStoreTest, AddAfterACrash) {
    const LogEntryFixture first = Galaxy(224, 2451984.75);
    const auto empty = StoreAfter([] { EnsureLogClassFiles(); });
    const auto stored = StoreAfter([first] { ASSERT_EQ(Add(first), 0); });
    const std::vector<std::string> indexes = {"class/05.idx",       "night/20010315.idx", "observer/Ann.idx",
                                              "instrument/Dob.idx", "loc/Home.idx",       "cons/255.idx"};
    struct Case {
        const char* name;
        const std::map<std::string, std::string>& before;
        LogEntryFixture add;
        bool hasFirst;  // the store holds the first entry
    };
    // An existing object rewrites its index entries; a new one (another
    // night and observer) inserts before the first entry's.
    const std::vector<Case> cases = {{"first entry of a class", empty, first, false},
                                     {"existing object", stored, Galaxy(224, 2451990.75), true},
                                     {"new object", stored, Galaxy(31, 2451983.75, "Bob"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("user/log");
        ASSERT_TRUE(WriteLogFiles(c.before));
        StoreFaultReset();
        ASSERT_EQ(Add(c.add), c.hasFirst ? 1 : 0);
        const long calls = StoreFaultCalls();
        for (long k = 1; k <= calls; ++k) {
            fs::remove_all("user/log");
            ASSERT_TRUE(WriteLogFiles(c.before));
            StoreFaultReset();
            StoreFaultArm(k, kStoreFaultCrash, 5);
            Add(c.add);
            StoreFaultReset();
            StoreRecover();  // the next start
            LogPidLists lists;
            ASSERT_EQ(LoadPidLists(&lists), 1) << k;
            const std::vector<uint32_t>& keys = lists.keys[5];
            EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << k;
            if (c.hasFirst) {
                // The first entry is whole and reachable.
                EXPECT_EQ(std::count(keys.begin(), keys.end(), 224u), 1) << k;
                for (const std::string& index : indexes) {
                    UniqueFile file(PlatformFopen(("user/log/" + index).c_str(), "rb"));
                    uint32_t n = 0;
                    EXPECT_GE(FindLogIndexEntry(file.get(), 5, 224, &n), 0) << k << " " << index;
                }
            }
            // No counted summary of either object lacks its record file.
            for (const uint32_t id : {224u, c.add.id}) {
                const std::string pix = ReadFileBytes(GetObjectLogFilePath(kClassGalaxy, id, 0));
                if (pix.empty() && !(c.hasFirst && id == 224)) continue;  // not made yet
                ASSERT_GE(pix.size(), 4u) << k;
                const uint32_t count = GetU32(pix, 0);
                if (c.hasFirst && id == 224) {
                    ASSERT_GE(count, 1u) << k;
                }
                ASSERT_GE(pix.size(), 4 + uint64_t{count} * sizeof(LogObjectEntry)) << k;
                for (uint32_t j = 0; j < count; ++j) {
                    LogEntryRecord rec;
                    EXPECT_EQ(
                        ReadLogRecordBySerial(kClassGalaxy, GetU32(pix, 4 + j * sizeof(LogObjectEntry)), &rec, nullptr),
                        1)
                        << k << " " << id;
                }
            }
            EXPECT_EQ(LogIndexProblems(), "") << k;
            const int64_t rerun = Add(c.add);
            EXPECT_GE(rerun, 0) << k;
            EXPECT_EQ(Add(c.add), rerun) << k;
            EXPECT_EQ(LogIndexProblems(), "") << k;
        }
    }
}

TEST_F(LogStoreTest, DuplicateChangesNothingUnderAnyFault) {
    const LogEntryFixture first = Galaxy(224, 2451984.75);
    ASSERT_EQ(Add(first), 0);
    const std::string before = LogTree();
    StoreFaultReset();
    ASSERT_EQ(Add(first), 0);
    const long calls = StoreFaultCalls();
    for (long k = 1; k <= calls + 1; ++k) {
        for (int mode : {kStoreFaultSingle, kStoreFaultCrash}) {
            StoreFaultReset();
            StoreFaultArm(k, mode, 3);
            const int64_t serial = Add(first);
            StoreFaultReset();
            EXPECT_TRUE(serial == 0 || serial == -1) << k;
            EXPECT_EQ(LogTree(), before) << k;
        }
    }
}

}  // namespace
