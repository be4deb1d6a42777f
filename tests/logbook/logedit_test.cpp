/*
 * Checks the editing and deleting of log entries against the exact bytes they leave below
 * "user/log". The tests file entries through AddLogFixture, change them through UpdateLogEntry,
 * DeleteLogEntry or DeleteObjectLogEntries, and compare the record, ".pix", pid and index files
 * with bytes built by the fixtures. The return codes matter as much as the files: an update gives
 * 1 when only the record is rewritten, -1 when the entry is filed elsewhere too, and 0 when it is
 * refused. The last part runs the same operations from a table of faults, where the log must end
 * up wholly old or wholly new.
 */
#include "logbook/logedit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "astro/ephemdata.h"
#include "catalogs/access.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "logbook/logindex.h"
#include "tests/astro/context_fixtures.h"
#include "tests/attachments/attachment_state.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/log_files.h"
#include "tests/fixtures/object_data.h"
#include "tests/logbook/log_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

using LogEditTest = UserStoreTest;

// The summary of a serial in an object's ".pix" file.
LogObjectEntry SummaryOf(const std::string& pixPath, uint32_t serial) {
    // Reads the file as a four-byte count followed by fixed-size summaries. A serial that is not
    // found fails the test but does not stop it, and the caller then gets the last summary read,
    // or a zeroed one from a file without any.
    const std::string bytes = ReadFileBytes(pixPath);
    LogObjectEntry entry{};
    // The walk goes by the file's length and not by the count in front, so it also visits slots
    // that a deletion left behind the counted ones. A partial summary at the end is not read.
    for (std::size_t at = 4; at + sizeof entry <= bytes.size(); at += sizeof entry) {
        std::memcpy(&entry, bytes.data() + at, sizeof entry);
        if (entry.serial == serial) return entry;
    }
    ADD_FAILURE() << "serial " << serial << " not in " << pixPath;
    return entry;
}

// The marker keeps an absent index apart from an empty file and makes a failed comparison
// readable.
std::string Index(const std::string& path) { return fs::exists(path) ? ReadFileBytes(path) : "<missing>"; }

constexpr double kNight15 = 2451984.75;  // 16 March 2001, 6 h UT: the night of the 15th
constexpr double kNight20 = 2451989.75;  // the night of the 20th

// No index or summary depends on the description, so this edit gives 1 and leaves the other files
// byte for byte as they were.
TEST_F(LogEditTest, EditingTheDescriptionOnlyRewritesTheRecord) {
    LogEntryFixture e = GalaxyEntry(224, kNight15);
    e.hasDescription = true;
    e.description = "A long first description";
    ASSERT_EQ(AddLogFixture(e), 0);
    const auto before = LogFiles();
    LogEntryRecord rec = LogRecordOf(e);
    EXPECT_EQ(UpdateLogEntry(kClassGalaxy, 0, &rec, "Short"), 1);
    const auto after = LogFiles();
    // The file keeps its length; the bytes after the new description are the old ones.
    LogEntryFixture edited = e;
    edited.description = "Short";
    const std::string old = before.at("user/log/galaxies/00000000.bin");
    const std::string now = after.at("user/log/galaxies/00000000.bin");
    // The shorter text overwrites only the front of the old one. Without the old tail in the
    // expected bytes the lengths would differ, and the read below shows that this tail is not
    // taken for part of the description.
    EXPECT_EQ(now, LogRecordFileBytes(edited) + old.substr(LogRecordFileBytes(edited).size()));
    for (const auto& [path, bytes] : before) {
        if (path == "user/log/galaxies/00000000.bin") continue;
        EXPECT_EQ(after.at(path), bytes) << path;
    }
    std::string description;
    ASSERT_EQ(ReadLogRecordBySerial(kClassGalaxy, 0, &rec, &description), 1);
    EXPECT_EQ(description, "Short");
}

TEST_F(LogEditTest, EditingTheObserverMovesTheObjectAndTheSummary) {
    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, kNight15)), 0);
    LogEntryFixture e = GalaxyEntry(224, kNight15, "Bob");
    LogEntryRecord rec = LogRecordOf(e);
    EXPECT_EQ(UpdateLogEntry(kClassGalaxy, 0, &rec, nullptr), -1);
    // Ann's index held only this entry, so it is removed rather than kept with a count of zero.
    EXPECT_FALSE(fs::exists("user/log/observer/Ann.idx"));
    EXPECT_EQ(Index("user/log/observer/Bob.idx"), LogIndexFileBytes({{224, 5, 0}}));
    const LogObjectEntry summary = SummaryOf("user/log/galaxies/000000224.pix", 0);
    EXPECT_EQ(ferrimo::FieldText(summary.observer.name), "Bob");
}

TEST_F(LogEditTest, AnOldValueThatOtherEntriesCarryKeepsItsIndex) {
    // Two entries by Ann on two nights; the second is edited to Bob.
    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, kNight15)), 0);
    // Both entries are of object 224, and an index keeps one line for an object however many
    // entries it has. Moving serial 1 to Bob must therefore leave Ann's line standing, with serial
    // 0, the entry that is still hers.
    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, kNight20)), 1);
    LogEntryRecord rec = LogRecordOf(GalaxyEntry(224, kNight20, "Bob"));
    EXPECT_EQ(UpdateLogEntry(kClassGalaxy, 1, &rec, nullptr), -1);
    EXPECT_EQ(Index("user/log/observer/Ann.idx"), LogIndexFileBytes({{224, 5, 0}}));
    EXPECT_EQ(Index("user/log/observer/Bob.idx"), LogIndexFileBytes({{224, 5, 1}}));

    // Deleting Ann's entry no longer files the edited one under Ann.
    LogEntryRecord first = LogRecordOf(GalaxyEntry(224, kNight15));
    EXPECT_EQ(DeleteLogEntry(&first, 0), 1);
    EXPECT_FALSE(fs::exists("user/log/observer/Ann.idx"));
    EXPECT_EQ(Index("user/log/observer/Bob.idx"), LogIndexFileBytes({{224, 5, 1}}));
}

TEST_F(LogEditTest, AnHourAcrossLocalNoonMovesTheNight) {
    const double before = 2451984.5 + 11.5 / 24;  // 11:30 on 16 March: the night of the 15th
    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, before)), 0);
    // One hour more makes it 12:30, past the noon at which a night's date changes, so the entry
    // goes from the night of the 15th to that of the 16th although the calendar day stays the
    // same.
    LogEntryRecord rec = LogRecordOf(GalaxyEntry(224, before + 1.0 / 24));
    EXPECT_EQ(UpdateLogEntry(kClassGalaxy, 0, &rec, nullptr), -1);
    EXPECT_FALSE(fs::exists("user/log/night/20010315.idx"));
    EXPECT_EQ(Index("user/log/night/20010316.idx"), LogIndexFileBytes({{224, 5, 0}}));
    EXPECT_EQ(Index("user/log/cons/255.idx"), LogIndexFileBytes({{224, 5, 0}}));
    EXPECT_EQ(double{SummaryOf("user/log/galaxies/000000224.pix", 0).time.date.julianDay}, before + 1.0 / 24);
}

TEST_F(LogEditTest, AMoonEntryMovedByThreeDaysChangesItsConstellationAndIsDeletedFromIt) {
    // Data that an earlier test may have loaded is dropped first, so that the Moon's place comes
    // from the committed ephemeris alone.
    FreeEphemerisData();
    LoadEphemerisData(CommittedEphemerisFolder().c_str());
    // The destructor also runs when a failed ASSERT leaves the test early, so the ephemeris and
    // the small catalog folder do not carry over into later tests.
    struct Unload {
        ~Unload() {
            FreeEphemerisData();
            ResetCatalogFolders();
        }
    } unload;
    LogEntryFixture moon;
    moon.type = kObjectSolarSystem;
    moon.id = 10;
    moon.mask = kClassSolarSystem;
    moon.julianDay = kNight15;
    // The Moon's right ascension at both times; the sky is cut between them
    // into two constellations.
    auto raAt = [&](double julianDay) {
        // The position is worked out with the log's own helpers and the entry's own site, so that
        // it can be compared with the constellation the entry is filed under.
        LogEntryRecord rec = LogRecordOf(moon);
        TimeContext time;
        LocationRecord site = rec.site;
        EXPECT_EQ(MakeLogTimeContext(&site, julianDay, &time), 1);
        ObjectRecord obj;
        MakeLogWorkingObject(&rec, &time, &obj);
        return double{obj.rightAscension};
    };
    double ra1 = raAt(kNight15), ra2 = raAt(kNight15 + 3);
    // Rectangles narrower than 12 h, so that none reads as crossing 0 h.
    const double lo = std::min(ra1, ra2), hi = std::max(ra1, ra2), cut = (lo + hi) / 2;
    // The Moon moves about 13 degrees a day, so three days give roughly 0.7 radians. The bounds
    // keep both rectangles inside 0 to 2 pi with their margin of 0.3: for 1.0 and 1.8 the cut is
    // 1.4, and they run from 0.7 to 1.4 and from 1.4 to 2.1. At the widest, one spans 1.3 radians,
    // well under 12 h.
    ASSERT_GT(hi - lo, 0.3);
    ASSERT_LT(hi - lo, 2.0);
    ASSERT_GT(lo, 0.3);
    ASSERT_LT(hi, 2 * M_PI - 0.3);
    fs::create_directories("small");
    auto rect = [](double ra1, double ra2) {
        // The rectangles reach almost from pole to pole, so the right ascension alone decides the
        // constellation.
        return RectFixture{AngleToRaw(ra1), AngleToRaw(ra2), AngleToRaw(-M_PI / 2 + 1e-3), AngleToRaw(M_PI / 2 - 1e-3)};
    };
    ASSERT_TRUE(WriteFileBytes("small/conrect.bin", BuildConRect({{rect(lo - 0.3, cut)}, {rect(cut, hi + 0.3)}})));
    ASSERT_EQ(SetCatalogFolders("small", "main", "gsc"), 1);
    // Constellations are numbered in the order of the rectangles, 0 below the cut and 1 above it.
    // Taking the numbers from the computed position keeps the test independent of which way the
    // right ascension changes.
    const int before = ra1 < cut ? 0 : 1, after = 1 - before;

    ASSERT_EQ(AddLogFixture(moon), 0);
    const std::string from = "user/log/cons/0" + std::to_string(before) + ".idx";
    const std::string to = "user/log/cons/0" + std::to_string(after) + ".idx";
    ASSERT_EQ(Index(from), LogIndexFileBytes({{10, 1, 0}}));
    LogEntryFixture later = moon;
    later.julianDay += 3;
    LogEntryRecord rec = LogRecordOf(later);
    EXPECT_EQ(UpdateLogEntry(kClassSolarSystem, 0, &rec, nullptr), -1);
    EXPECT_EQ(Index(to), LogIndexFileBytes({{10, 1, 0}}));
    // An update that empties a constellation index removes the file, whereas the deletion below
    // leaves it in place with a count of zero.
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(SummaryOf("user/log/major solar system/000000010.pix", 0).constellation, after);

    // Deleted without the catalogs (no constellation can be worked out), the
    // entry leaves the constellation index its summary names.
    FreeEphemerisData();
    ResetCatalogFolders();
    EXPECT_EQ(DeleteLogEntry(&rec, 0), 1);
    // The count drops to zero but the file is not shortened: the twelve bytes of the removed line
    // stay behind it, so they belong to the expected content.
    EXPECT_EQ(Index(to), LogIndexFileBytes({}, std::string("\x0a\0\0\0\x01\0\0\0\0\0\0\0", 12)));
    EXPECT_FALSE(fs::exists("user/log/major solar system/000000010.pix"));
    EXPECT_EQ(LogIndexProblems(), "");
}

TEST_F(LogEditTest, RefusedEditsChangeNothing) {
    WriteUserDatabase(SampleUserDatabase());
    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, kNight15)), 0);
    LogEntryFixture star;
    star.type = kObjectUserStar;
    star.mask = kClassStar;
    star.id = 2;
    ASSERT_EQ(AddLogFixture(star), 0);
    struct Case {
        const char* name;
        uint32_t mask, serial;
        LogEntryFixture edited;
        std::function<void()> before;
    };
    // The copy for the mask case is taken before the type is changed below, so each of these cases
    // differs from the stored entry in one field only.
    LogEntryFixture otherId = GalaxyEntry(225, kNight15), otherType = GalaxyEntry(224, kNight15), otherMask = otherType;
    otherType.type = kObjectQuasar;
    otherMask.mask = kClassQuasar;
    LogEntryFixture noDate = GalaxyEntry(224, NAN, "Bob");
    const std::vector<Case> cases = {
        {"another id", kClassGalaxy, 0, otherId, nullptr},
        {"another type", kClassGalaxy, 0, otherType, nullptr},
        {"another mask", kClassGalaxy, 0, otherMask, nullptr},
        {"a Julian day without a date", kClassGalaxy, 0, noDate, nullptr},
        {"a serial without a record", kClassGalaxy, 7, GalaxyEntry(224, kNight15, "Bob"), nullptr},
        {"a user star no longer in its store", kClassStar, 0, star, [] { WriteUserDatabase(UserDatabaseFixture{}); }},
    };
    for (const Case& c : cases) {
        // The preparation runs before the snapshot, so that emptying the user database does not
        // count as a change made by the refused edit.
        if (c.before) c.before();
        const std::string before = LogTree();
        LogEntryRecord rec = LogRecordOf(c.edited);
        EXPECT_EQ(UpdateLogEntry(c.mask, c.serial, &rec, "changed"), 0) << c.name;
        EXPECT_EQ(LogTree(), before) << c.name;
    }
}

TEST_F(LogEditTest, DeletingTheOnlyEntry) {
    ASSERT_EQ(AddLogFixture(GalaxyEntry(31, kNight15)), 0);
    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, kNight15)), 1);
    LogEntryRecord rec = LogRecordOf(GalaxyEntry(224, kNight15));
    EXPECT_EQ(DeleteLogEntry(&rec, 1), 1);
    EXPECT_FALSE(fs::exists("user/log/galaxies/00000001.bin"));
    EXPECT_FALSE(fs::exists("user/log/galaxies/00000001.del"));
    EXPECT_FALSE(fs::exists("user/log/galaxies/000000224.pix"));
    // The leading number stays 2 after the deletion, as it does when the log is emptied below: it
    // does not fall with the entries. The removed object's four bytes remain behind the counted
    // list.
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/pid.bin"), LogPidFileBytes(2, {31}, std::string("\xe0\0\0\0", 4)));
    // All six indexes held the same two lines, so one expected value serves them all: a count of
    // one, the line of object 31, then the old line of 224 as a remainder.
    const std::string rest = LogIndexFileBytes({{31, 5, 0}}, std::string("\xe0\0\0\0\x05\0\0\0\x01\0\0\0", 12));
    for (const char* path : {"user/log/class/05.idx", "user/log/night/20010315.idx", "user/log/observer/Ann.idx",
                             "user/log/instrument/Dob.idx", "user/log/loc/Home.idx", "user/log/cons/255.idx"})
        EXPECT_EQ(Index(path), rest) << path;

    // The last entry of all: the night, observer, instrument and site indexes
    // go; the class and constellation indexes stay empty.
    rec = LogRecordOf(GalaxyEntry(31, kNight15));
    EXPECT_EQ(DeleteLogEntry(&rec, 0), 1);
    EXPECT_EQ(GetU32(ReadFileBytes("user/log/galaxies/pid.bin"), 0), 2u);
    for (const char* path : {"user/log/night/20010315.idx", "user/log/observer/Ann.idx", "user/log/instrument/Dob.idx",
                             "user/log/loc/Home.idx"})
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_EQ(GetU32(Index("user/log/class/05.idx"), 0), 0u);
    EXPECT_EQ(GetU32(Index("user/log/cons/255.idx"), 0), 0u);
    EXPECT_EQ(DeleteLogEntry(&rec, 0), 0);  // no entries left
}

TEST_F(LogEditTest, DeletingOneOfTwoNights) {
    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, kNight15)), 0);
    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, kNight20)), 1);
    LogEntryRecord rec = LogRecordOf(GalaxyEntry(224, kNight20));
    // Object 224 still has an entry after this, so it must stay listed in the pid file and in the
    // indexes that both nights share, while the index of the 20th loses its only line and goes.
    EXPECT_EQ(DeleteLogEntry(&rec, 1), 1);
    // Class and constellation keep the serial they held; the other night its own.
    EXPECT_EQ(Index("user/log/class/05.idx"), LogIndexFileBytes({{224, 5, 1}}));
    EXPECT_EQ(Index("user/log/cons/255.idx"), LogIndexFileBytes({{224, 5, 1}}));
    EXPECT_FALSE(fs::exists("user/log/night/20010320.idx"));
    EXPECT_EQ(Index("user/log/night/20010315.idx"), LogIndexFileBytes({{224, 5, 0}}));
    EXPECT_EQ(Index("user/log/observer/Ann.idx"), LogIndexFileBytes({{224, 5, 0}}));
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/pid.bin"), LogPidFileBytes(2, {224}));
    EXPECT_EQ(GetU32(ReadFileBytes("user/log/galaxies/000000224.pix"), 0), 1u);
    // The count has gone down to 1 while the file still has room for two summaries, so its length
    // says nothing about the number of entries.
    EXPECT_EQ(fs::file_size("user/log/galaxies/000000224.pix"), 4u + 2 * sizeof(LogObjectEntry));
}

TEST_F(LogEditTest, ASerialOfAnotherObjectDeletesNothing) {
    ASSERT_EQ(AddLogFixture(GalaxyEntry(31, kNight15)), 0);
    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, kNight15)), 1);
    const std::string before = LogTree();
    LogEntryRecord rec = LogRecordOf(GalaxyEntry(224, kNight15));
    // Serial 0 belongs to object 31 while the record names 224. That mismatch gives -1, and the
    // object without entries below gives 0, so callers can tell the two apart.
    EXPECT_EQ(DeleteLogEntry(&rec, 0), -1);
    EXPECT_EQ(LogTree(), before);
    rec = LogRecordOf(GalaxyEntry(77, kNight15));  // an object without entries
    EXPECT_EQ(DeleteLogEntry(&rec, 0), 0);
    EXPECT_EQ(LogTree(), before);
}

TEST_F(LogEditTest, AUserGalaxyWhoseReloadFailsIsDeletedInTheGalaxyFolder) {
    WriteUserDatabase(SampleUserDatabase());  // user deep-sky 2 is a galaxy
    LogEntryFixture e = GalaxyEntry(2, kNight15);
    e.type = kObjectUserDeepSky;
    ASSERT_EQ(AddLogFixture(e), 0);
    ASSERT_TRUE(fs::exists("user/log/galaxies/000000002s.pix"));
    // The entry has to be filed while its object still exists. Once the object is gone, only what
    // the record itself carries can lead the deletion to the galaxy folder.
    WriteUserDatabase(UserDatabaseFixture{});  // the object is gone from its store
    LogEntryRecord rec = LogRecordOf(e);
    EXPECT_EQ(DeleteLogEntry(&rec, 0), 1);
    EXPECT_FALSE(fs::exists("user/log/galaxies/000000002s.pix"));
    EXPECT_FALSE(fs::exists("user/log/galaxies/00000000.bin"));
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/pid.bin"), LogPidFileBytes(1, {}, std::string("\x02\0\0\x40", 4)));
}

TEST_F(LogEditTest, DeletingEveryEntryOfAnObject) {
    ObjectRecord obj;
    ClearObjectRecord(&obj);
    obj.objectType = kObjectGalaxy;
    obj.objectId = 224;
    obj.classFlags = kClassGalaxy;
    // An object without entries counts as success, and the call even creates a ".pix" file with no
    // summaries.
    EXPECT_EQ(DeleteObjectLogEntries(&obj), 1);
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/000000224.pix"), LogPixFileBytes({}));

    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, kNight15)), 0);
    ASSERT_EQ(AddLogFixture(GalaxyEntry(31, kNight15)), 1);
    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, kNight20, "Bob")), 2);
    EXPECT_EQ(DeleteObjectLogEntries(&obj), 1);
    // Here the ".pix" file stays behind empty, unlike after DeleteLogEntry, which removes it
    // together with the object's last entry.
    EXPECT_EQ(ReadFileBytes("user/log/galaxies/000000224.pix"), LogPixFileBytes({}));
    EXPECT_FALSE(fs::exists("user/log/galaxies/00000002.bin"));
    EXPECT_TRUE(fs::exists("user/log/galaxies/00000001.bin"));
    EXPECT_FALSE(fs::exists("user/log/observer/Bob.idx"));
    // Sixteen bytes are the four-byte count and one line of twelve. What follows is a remainder of
    // the deleted line and is left out of the comparison.
    EXPECT_EQ(Index("user/log/class/05.idx").substr(0, 16), LogIndexFileBytes({{31, 5, 1}}));

    // A missing record file stops it: 0.
    ClearObjectRecord(&obj);
    obj.objectType = kObjectGalaxy;
    obj.objectId = 31;
    obj.classFlags = kClassGalaxy;
    fs::remove("user/log/galaxies/00000001.bin");
    EXPECT_EQ(DeleteObjectLogEntries(&obj), 0);
}

TEST_F(LogEditTest, DamagedObjectFilesFailWithTheirCode) {
    ASSERT_EQ(AddLogFixture(GalaxyEntry(224, kNight15)), 0);
    std::string pix = ReadFileBytes("user/log/galaxies/000000224.pix");
    PutU32(pix, 0, 2);  // counts an entry it does not hold
    ASSERT_TRUE(WriteFileBytes("user/log/galaxies/000000224.pix", pix));
    const std::string before = LogTree();
    LogEntryRecord rec = LogRecordOf(GalaxyEntry(224, kNight15));
    // The same damage is reported differently: the deletion gives -1 and the update 0. Both must
    // notice it before anything is written, as the unchanged tree shows.
    EXPECT_EQ(DeleteLogEntry(&rec, 0), -1);
    rec = LogRecordOf(GalaxyEntry(224, kNight15, "Bob"));
    EXPECT_EQ(UpdateLogEntry(kClassGalaxy, 0, &rec, nullptr), 0);
    EXPECT_EQ(LogTree(), before);
}

// ---- Under faults ----

// Each operation is one change: after the next start's recovery every file
// of "user/log" (the records, the ".pix" and pid files, the six indexes) is
// old, or every one is new, in every fault mode.
StoreOpCase FaultCase(const char* name, std::function<void()> setup, std::function<int()> run) {
    // The run function has to return 1 for success and 0 for failure, so each case turns the codes
    // of the log call into these two. The state is the whole log tree, which makes a single file
    // out of step with the others show up.
    StoreOpCase c;
    c.name = name;
    c.setup = setup;
    c.run = run;
    c.state = [] { return LogTree(); };
    c.journaled = true;
    return c;
}

std::function<void()> TwoEntries() {
    // Serial 0 is the night of the 15th and serial 1 that of the 20th, both of one object. The
    // function only hands back the setup, and nothing is written until a case runs it.
    return CachedLogSetup([] {
        AddLogFixture(GalaxyEntry(224, kNight15));
        AddLogFixture(GalaxyEntry(224, kNight20));
    });
}

// The table is built once to make the test parameters and again inside every test, so building it
// must not touch the disk and must give the same cases in the same order.
std::vector<StoreOpCase> EditCases() {
    return {
        FaultCase("update the observer and the time", TwoEntries(),
                  [] {
                      // Both the observer and the night change, so the record, the summary and two
                      // kinds of index all take part in one change. The update then gives -1,
                      // which is why any result but 0 counts as success.
                      LogEntryRecord rec = LogRecordOf(GalaxyEntry(224, kNight20 + 1, "Bob"));
                      return UpdateLogEntry(kClassGalaxy, 1, &rec, "edited") != 0 ? 1 : 0;
                  }),
        FaultCase("delete one of two", TwoEntries(),
                  [] {
                      LogEntryRecord rec = LogRecordOf(GalaxyEntry(224, kNight15));
                      return DeleteLogEntry(&rec, 0) == 1 ? 1 : 0;
                  }),
        FaultCase("delete the only entry", CachedLogSetup([] { AddLogFixture(GalaxyEntry(224, kNight15)); }),
                  [] {
                      LogEntryRecord rec = LogRecordOf(GalaxyEntry(224, kNight15));
                      return DeleteLogEntry(&rec, 0) == 1 ? 1 : 0;
                  }),
        FaultCase("delete every entry of an object", CachedLogSetup([] {
                      // The object's serials 0 and 2 lie on both sides of an entry of object 31
                      // and differ in night and observer. A fault can thus strike between the two
                      // removals, and the entry of 31 has to survive in either outcome.
                      AddLogFixture(GalaxyEntry(224, kNight15));
                      AddLogFixture(GalaxyEntry(31, kNight15));
                      AddLogFixture(GalaxyEntry(224, kNight20, "Bob"));
                  }),
                  [] {
                      ObjectRecord obj;
                      ClearObjectRecord(&obj);
                      obj.objectType = kObjectGalaxy;
                      obj.objectId = 224;
                      obj.classFlags = kClassGalaxy;
                      return DeleteObjectLogEntries(&obj) == 1 ? 1 : 0;
                  }),
    };
}

// Each row of the table becomes a test of its own, so a failure names the operation and the fault,
// and every row starts from a fresh fixture.
class LogEditFaults : public UserStoreTest, public ::testing::WithParamInterface<FaultTableRow> {};
TEST_P(LogEditFaults, EveryFileOldOrNew) { RunFaultTableRow(EditCases(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, LogEditFaults, ::testing::ValuesIn(FaultTableRows(EditCases())), FaultTableRowName);

}  // namespace
