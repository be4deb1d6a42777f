#include "logbook/logindex.h"

#include <gtest/gtest.h>

#include <erfa.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "astro/body.h"
#include "astro/calendar.h"
#include "astro/ephemdata.h"
#include "catalogs/access.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "files/fileutil.h"
#include "tests/astro/context_fixtures.h"
#include "tests/fixtures/catalog_tables.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/log_files.h"
#include "tests/logbook/log_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

ObjectRecord Object(uint8_t type, uint32_t id, uint32_t mask) {
    ObjectRecord obj;
    ClearObjectRecord(&obj);
    obj.objectType = type;
    obj.objectId = id;
    obj.classFlags = mask;
    return obj;
}

class LogIndexTest : public UserStoreTest {
protected:
    void SetUp() override {
        UserStoreTest::SetUp();
        EnsureLogClassFiles();
    }
    // Opened as the log's add opens it; withRange: the range the add changes
    // looked for first, as the log's add does.
    static int AddTo(const std::string& path, const ObjectRecord& obj, uint32_t serial, bool withRange = false) {
        uint32_t count = 0;
        StoreStream file = OpenLogIndexForAdd(path, &count);
        int64_t offset = 0, size = 0;
        if (!file || (withRange && !LogIndexAddRange(file.get(), &obj, &offset, &size))) return 0;
        return AddLogIndexEntry(file.get(), &obj, serial);
    }
};

TEST_F(LogIndexTest, AddReplaceOrderAndRemove) {
    const std::string path = "user/log/night/20010315.idx";
    uint32_t count = 9;
    {
        StoreStream index = OpenLogNightIndex(2001, 3, 15, &count);
        ASSERT_TRUE(index.get());
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(std::ftell(index.get()), 4);
        const ObjectRecord star = Object(kObjectStar, 5, kClassStar);
        ASSERT_EQ(AddLogIndexEntry(index.get(), &star, 1), 1);
        EXPECT_EQ(ReadFileBytes(path), LogIndexFileBytes({{5, 4, 1}}));
        ASSERT_EQ(AddLogIndexEntry(index.get(), &star, 7), 1);  // replaced, count stays 1
        EXPECT_EQ(ReadFileBytes(path), LogIndexFileBytes({{5, 4, 7}}));
        const ObjectRecord comet = Object(kObjectComet, 9, kClassComet);
        const ObjectRecord userStar = Object(kObjectUserStar, 3, kClassStar);
        const ObjectRecord catalogStar = Object(kObjectStar, 100, kClassStar);
        for (const ObjectRecord* obj : {&userStar, &comet, &catalogStar})
            ASSERT_EQ(AddLogIndexEntry(index.get(), obj, 2), 1);
        EXPECT_EQ(ReadFileBytes(path), LogIndexFileBytes({{9, 2, 2}, {5, 4, 7}, {100, 4, 2}, {0x40000003, 4, 2}}));

        EXPECT_EQ(FindLogIndexEntry(index.get(), 4, 100, &count), 2);
        EXPECT_EQ(count, 4u);
        EXPECT_EQ(FindLogIndexEntry(index.get(), 4, 101, &count), -1);
        EXPECT_EQ(FindLogIndexEntry(nullptr, 4, 101, &count), -2);
        LogIndexEntry entry;
        EXPECT_EQ(ReadLogIndexEntry(index.get(), 3, &entry), 2);
        EXPECT_EQ(uint32_t{entry.key}, 3u);
        EXPECT_EQ(ReadLogIndexEntry(index.get(), 0, &entry), 1);
        EXPECT_EQ(ReadLogIndexEntry(index.get(), -1, &entry), 0);
        EXPECT_EQ(ReadLogIndexEntry(index.get(), 4, &entry), 0);
        int32_t isUser = 0;
        EXPECT_EQ(DecodeLogKey(0x40000003, &isUser), 3u);
        EXPECT_EQ(isUser, 1);

        ASSERT_EQ(RemoveLogIndexEntry(index.get(), &comet), 1);
        EXPECT_EQ(RemoveLogIndexEntry(index.get(), &comet), 0);
        // Never shortened: the last entry stays behind the count.
        EXPECT_EQ(ReadFileBytes(path), LogIndexFileBytes({{5, 4, 7}, {100, 4, 2}, {0x40000003, 4, 2}},
                                                         LogIndexFileBytes({{0x40000003, 4, 2}}).substr(4)));
        const ObjectRecord fixed = Object(kObjectFixedPosition, 1, kClassFixedPositionRecord);
        EXPECT_EQ(AddLogIndexEntry(index.get(), &fixed, 1), 0);
        EXPECT_EQ(AddLogIndexEntry(index.get(), &star, 0x80000000u), 0);
    }
    EXPECT_EQ(DropEmptyLogNightIndex(2001, 3, 15), 0);  // not empty
    EXPECT_TRUE(fs::exists(path));

    // Damaged: a count beyond the file, a file shorter than its count.
    ASSERT_TRUE(WriteFileBytes(path, LogIndexFileBytes({{5, 4, 7}}).substr(0, 12)));
    EXPECT_FALSE(StoreStream(OpenLogNightIndex(2001, 3, 15, &count)));
    ASSERT_TRUE(WriteFileBytes(path, "ab"));
    EXPECT_FALSE(StoreStream(OpenLogNightIndex(2001, 3, 15, &count)));
    EXPECT_EQ(ReadFileBytes(path), "ab");  // an existing file is never replaced
    EXPECT_FALSE(StoreStream(OpenLogConstellationIndex(-1, &count)));
    EXPECT_FALSE(StoreStream(OpenLogObserverIndex("", &count)));
    EXPECT_FALSE(StoreStream(OpenLogInstrumentIndex(nullptr, &count)));
}

// Ends a batch a test left open (at a failed assertion).
struct BatchEnd {
    ~BatchEnd() {
        if (StoreChangeBatchEpoch() != 0) StoreEndBatch();
    }
};

// Inside a batch the adds file their entries in memory: nothing is written
// to the index until the batch ends, and then its bytes are those of the
// same adds without a batch (also when each add looks for its range first,
// as the log's add does); an index written behind the program's back meanwhile
// keeps that change along with the filed entries; a damaged order is filed
// by the walk as before.
TEST_F(LogIndexTest, AddsInsideABatchKeepTheIndex) {
    std::vector<ObjectRecord> objects;
    std::mt19937 random(7);
    for (uint32_t i = 0; i < 60; ++i)
        objects.push_back(
            Object(i % 3 ? kObjectGalaxy : kObjectStar, random() % 40, i % 3 ? kClassGalaxy : kClassStar));
    const std::string plain = "user/log/night/20010101.idx", batched = "user/log/night/20010102.idx";
    for (std::size_t i = 0; i < 40; ++i) ASSERT_EQ(AddTo(plain, objects[i], static_cast<uint32_t>(i)), 1);
    {
        BatchEnd end;
        ASSERT_EQ(StoreBeginBatch(), 1);
        for (std::size_t i = 0; i < 40; ++i) {
            ASSERT_EQ(AddTo(batched, objects[i], static_cast<uint32_t>(i), i % 2 == 0), 1);
            ASSERT_EQ(ReadFileBytes(batched), LogIndexFileBytes({})) << i;  // as its opener made it
        }
        ASSERT_EQ(StoreEndBatch(), 1);
    }
    EXPECT_EQ(ReadFileBytes(batched), ReadFileBytes(plain));

    // Another program adds an entry at the front while a batch files more:
    // both are kept (the filed entries over the changed file).
    const ObjectRecord late = Object(kObjectGalaxy, 1000, kClassGalaxy);
    auto frontAdded = [](const std::string& bytes) {
        uint32_t count = 0;
        std::memcpy(&count, bytes.data(), 4);
        std::string changed = LogIndexFileBytes({{1, 0, 99}});
        ++count;
        std::memcpy(changed.data(), &count, 4);
        return changed + bytes.substr(4);
    };
    {
        BatchEnd end;
        ASSERT_EQ(StoreBeginBatch(), 1);
        for (std::size_t i = 40; i < 50; ++i)
            ASSERT_EQ(AddTo(batched, objects[i], static_cast<uint32_t>(i), i % 2 == 0), 1);
        ASSERT_TRUE(WriteFileBytes(batched, frontAdded(ReadFileBytes(batched))));
        for (std::size_t i = 50; i < 60; ++i)
            ASSERT_EQ(AddTo(batched, objects[i], static_cast<uint32_t>(i), i % 2 == 0), 1);
        ASSERT_EQ(AddTo(batched, late, 500, true), 1);
        ASSERT_EQ(StoreEndBatch(), 1);
    }
    ASSERT_TRUE(WriteFileBytes(plain, frontAdded(ReadFileBytes(plain))));
    for (std::size_t i = 40; i < 60; ++i) ASSERT_EQ(AddTo(plain, objects[i], static_cast<uint32_t>(i)), 1);
    ASSERT_EQ(AddTo(plain, late, 500), 1);
    EXPECT_EQ(ReadFileBytes(batched), ReadFileBytes(plain));

    // Out of order (as a damaged file may be): the same slots as the walk.
    const std::string disordered = LogIndexFileBytes({{30, 4, 1}, {10, 4, 2}, {50, 4, 3}});
    ASSERT_TRUE(WriteFileBytes(plain, disordered));
    ASSERT_TRUE(WriteFileBytes(batched, disordered));
    {
        BatchEnd end;
        ASSERT_EQ(StoreBeginBatch(), 1);
        for (uint32_t id : {20u, 40u, 5u, 10u}) ASSERT_EQ(AddTo(batched, Object(kObjectStar, id, kClassStar), id), 1);
        EXPECT_EQ(ReadFileBytes(batched), disordered);
        ASSERT_EQ(StoreEndBatch(), 1);
    }
    for (uint32_t id : {20u, 40u, 5u, 10u}) ASSERT_EQ(AddTo(plain, Object(kObjectStar, id, kClassStar), id), 1);
    EXPECT_EQ(ReadFileBytes(batched), ReadFileBytes(plain));
}

// A change level inside a batch that rolls back takes back the entries its
// adds filed in memory (also after an inner level committed them to it, and
// after they were written for a reader inside it); committed ones stay.
TEST_F(LogIndexTest, ARolledBackChangeTakesItsFilingsBack) {
    const std::string path = "user/log/night/20010101.idx";
    auto star = [](uint32_t id) { return Object(kObjectStar, id, kClassStar); };
    BatchEnd end;
    ASSERT_EQ(StoreBeginBatch(), 1);
    ASSERT_EQ(AddTo(path, star(1), 1), 1);
    {
        StoreChange change;
        ASSERT_TRUE(change.Begun());
        ASSERT_EQ(AddTo(path, star(2), 2), 1);
        ASSERT_EQ(AddTo(path, star(1), 9), 1);  // rewrites the committed one's entry
    }
    {
        StoreChange outer;
        ASSERT_TRUE(outer.Begun());
        {
            StoreChange inner;
            ASSERT_TRUE(inner.Begun());
            ASSERT_EQ(AddTo(path, star(3), 3), 1);
            ASSERT_EQ(inner.Commit(), 1);
        }
        // A reader inside the level sees them: they are written, inside it.
        uint32_t count = 0;
        StoreStream index = OpenLogNightIndex(2001, 1, 1, &count);
        ASSERT_TRUE(index.get());
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(ReadFileBytes(path), LogIndexFileBytes({{1, 4, 1}, {3, 4, 3}}));
    }
    EXPECT_EQ(ReadFileBytes(path), LogIndexFileBytes({}));  // the write went back with the level
    {
        StoreChange change;
        ASSERT_TRUE(change.Begun());
        ASSERT_EQ(AddTo(path, star(4), 4), 1);
        ASSERT_EQ(change.Commit(), 1);
    }
    ASSERT_EQ(StoreEndBatch(), 1);
    EXPECT_EQ(ReadFileBytes(path), LogIndexFileBytes({{1, 4, 1}, {4, 4, 4}}));
}

// A failed write of the filed entries at the batch's end fails the batch,
// which goes back whole.
TEST_F(LogIndexTest, AFailedWriteAtTheBatchEndFailsTheBatch) {
    const std::string path = "user/log/night/20010101.idx";
    ASSERT_EQ(AddTo(path, Object(kObjectStar, 1, kClassStar), 1), 1);
    const std::string before = ReadFileBytes(path);
    {
        BatchEnd end;
        ASSERT_EQ(StoreBeginBatch(), 1);
        ASSERT_EQ(AddTo(path, Object(kObjectStar, 2, kClassStar), 2), 1);
        StoreFaultArm(1, kStoreFaultSingle, 0);
        EXPECT_EQ(StoreEndBatch(), 0);
        StoreFaultReset();
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(LeftoversInWorkFolder(), "");
}

// The readers and the other writers of an index inside a batch see the
// entries filed in memory: an opener's count, a search, a read, the drop,
// the class enumeration and the removal.
TEST_F(LogIndexTest, ReadersInsideABatchSeeTheFiledEntries) {
    const ObjectRecord galaxy = Object(kObjectGalaxy, 224, kClassGalaxy);
    const ObjectRecord star = Object(kObjectStar, 5, kClassStar);
    BatchEnd end;
    ASSERT_EQ(StoreBeginBatch(), 1);
    uint32_t count = 9;
    {
        StoreStream index = OpenLogIndexForAdd(LogNightIndexPath(2001, 3, 15), &count);
        ASSERT_TRUE(index.get());
        ASSERT_EQ(AddLogIndexEntry(index.get(), &galaxy, 1), 1);
        ASSERT_EQ(AddLogIndexEntry(index.get(), &star, 2), 1);
    }
    // The drop of an index whose file still counts no entry.
    EXPECT_EQ(DropEmptyLogNightIndex(2001, 3, 15), 0);
    EXPECT_TRUE(fs::exists("user/log/night/20010315.idx"));
    {
        StoreStream index = OpenLogIndexForAdd(LogNightIndexPath(2001, 3, 15), &count);
        ASSERT_TRUE(index.get());
        const ObjectRecord other = Object(kObjectStar, 7, kClassStar);
        ASSERT_EQ(AddLogIndexEntry(index.get(), &other, 3), 1);
        // The search and the read on the add's own stream.
        EXPECT_EQ(FindLogIndexEntry(index.get(), 4, 7, &count), 1);
        EXPECT_EQ(count, 3u);
        LogIndexEntry entry;
        EXPECT_EQ(ReadLogIndexEntry(index.get(), 2, &entry), 1);
        EXPECT_EQ(entry.objectClass, 5u);
    }
    {
        StoreStream index = OpenLogIndexForAdd(LogClassIndexPath(5), &count);
        ASSERT_TRUE(index.get());
        ASSERT_EQ(AddLogIndexEntry(index.get(), &galaxy, 4), 1);
    }
    LogFacetEnumState state;
    int32_t objectClass = -1;
    char name[64] = "";
    ASSERT_EQ(BeginLogClassEnum(&state), 1);
    int found = 0;
    while (NextLogClass(&state, &objectClass, name) == 1) found += objectClass == 5;
    EXPECT_EQ(found, 1);
    {
        StoreStream index = OpenLogIndexForAdd(LogNightIndexPath(2001, 3, 15), &count);
        ASSERT_TRUE(index.get());
        const ObjectRecord late = Object(kObjectStar, 8, kClassStar);
        ASSERT_EQ(AddLogIndexEntry(index.get(), &late, 5), 1);
        ASSERT_EQ(RemoveLogIndexEntry(index.get(), &galaxy), 1);
    }
    uint32_t opened = 0;
    EXPECT_TRUE(StoreStream(OpenLogNightIndex(2001, 3, 15, &opened)));
    EXPECT_EQ(opened, 3u);
    ASSERT_EQ(StoreEndBatch(), 1);
    // (A removal never shortens the file: the last entry stays behind the count.)
    EXPECT_EQ(ReadFileBytes("user/log/night/20010315.idx"),
              LogIndexFileBytes({{5, 4, 2}, {7, 4, 3}, {8, 4, 5}}, LogIndexFileBytes({{224, 5, 1}}).substr(4)));
}

TEST_F(LogIndexTest, DropsDeleteOnlyEmptyIndexes) {
    const ObjectRecord galaxy = Object(kObjectGalaxy, 224, kClassGalaxy);
    uint32_t count = 0;
    {
        StoreStream index = OpenLogNightIndex(2001, 3, 15, &count);
        ASSERT_EQ(AddLogIndexEntry(index.get(), &galaxy, 1), 1);
        ASSERT_EQ(RemoveLogIndexEntry(index.get(), &galaxy), 1);
    }
    EXPECT_EQ(DropEmptyLogNightIndex(2001, 3, 15), 1);
    EXPECT_FALSE(fs::exists("user/log/night/20010315.idx"));
    EXPECT_EQ(DropEmptyLogNightIndex(2001, 3, 15), 0);  // missing: nothing
    for (auto [open, drop, file] :
         std::vector<std::tuple<std::function<StoreStream()>, std::function<int()>, std::string>>{
             {[&] { return OpenLogObserverIndex("J. Smith", &count); },
              [] { return DropEmptyLogObserverIndex("J. Smith"); }, "user/log/observer/J. Smith.idx"},
             {[&] { return OpenLogInstrumentIndex("8\" f/6", &count); },
              [] { return DropEmptyLogInstrumentIndex("8\" f/6"); }, "user/log/instrument/8~ f&6.idx"},
             {[&] { return OpenLogLocationIndex("Home: north", &count); },
              [] { return DropEmptyLogLocationIndex("Home: north"); }, "user/log/loc/Home@ north.idx"},
             {[&] { return OpenLogConstellationIndex(255, &count); },
              [] { return DropEmptyLogConstellationIndex(255); }, "user/log/cons/255.idx"}}) {
        { StoreStream opened(open()); }
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(drop(), 1) << file;
        EXPECT_FALSE(fs::exists(file)) << file;
    }
}

TEST(LogNightDate, LocalDateTwelveHoursBefore) {
    LocationRecord site{};
    site.zone = -5.0;
    struct Case {
        int month, day, year;
        double localHours;
        int nightYear, nightMonth, nightDay;
    };
    for (const Case& c : std::vector<Case>{{1, 1, 2001, 11.0 + 59.0 / 60.0, 2000, 12, 31},
                                           {1, 1, 2001, 12.0, 2001, 1, 1},
                                           {3, 15, 2001, 2.5, 2001, 3, 14},
                                           {3, 15, 2001, 23.0, 2001, 3, 15},
                                           {3, 1, 2000, 1.0, 2000, 2, 29}}) {
        DateRecord date{};
        ASSERT_EQ(SetDateRecord(&date, &site, c.month, c.day, c.year, c.localHours, kTimeLocal), 1);
        int32_t y = 0, m = 0, d = 0;
        ASSERT_EQ(GetLogNightDate(&site, date.julianDay, &y, &m, &d), 1);
        EXPECT_EQ(std::vector<int32_t>({y, m, d}), std::vector<int32_t>({c.nightYear, c.nightMonth, c.nightDay}))
            << c.year << "-" << c.month << "-" << c.day << " " << c.localHours;
    }
    int32_t y, m, d;
    EXPECT_EQ(GetLogNightDate(&site, std::nan(""), &y, &m, &d), 0);
    EXPECT_EQ(GetLogNightDate(&site, 1e15, &y, &m, &d), 0);
}

TEST(LogNightDate, AgreesWithTheReferenceCalendar) {
    std::mt19937_64 random(52);
    std::uniform_real_distribution<double> days(2415020.5, 2488069.5);  // 1900 .. 2100
    std::uniform_int_distribution<int> quarters(-48, 56);               // zones of -12 h .. +14 h
    int checked = 0;
    while (checked < 1000) {
        LocationRecord site{};
        site.zone = quarters(random) / 4.0;
        const double jd = days(random);
        const double shifted = jd + site.zone / 24.0 - 0.5;
        // Away from a change of date by more than a second.
        const double fraction = (shifted + 0.5) - std::floor(shifted + 0.5);
        if (fraction < 1.0 / 86400.0 || fraction > 1.0 - 1.0 / 86400.0) continue;
        int ry, rm, rd;
        double rf;
        ASSERT_EQ(eraJd2cal(shifted, 0.0, &ry, &rm, &rd, &rf), 0);
        int32_t y, m, d;
        ASSERT_EQ(GetLogNightDate(&site, jd, &y, &m, &d), 1);
        EXPECT_EQ(std::vector<int32_t>({y, m, d}), std::vector<int32_t>({ry, rm, rd})) << jd << " zone " << site.zone;
        ++checked;
    }
}

TEST_F(LogIndexTest, Enumerations) {
    const ObjectRecord galaxy = Object(kObjectGalaxy, 224, kClassGalaxy);
    uint32_t count = 0;
    for (const char* observer : {"J. Smith", "Ann"}) {
        StoreStream index = OpenLogObserverIndex(observer, &count);
        ASSERT_TRUE(index.get());
    }
    for (const char* bad : {"a/b", "a:b", "..", ".", "a\\b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a\nb"}) {
        EXPECT_FALSE(StoreStream(OpenLogObserverIndex(bad, &count))) << bad;
        EXPECT_EQ(IsSafeLogObserverName(bad), 0) << bad;
    }
    EXPECT_EQ(ListPlainFiles("user/log/observer", "*").size(), 2u);
    { StoreStream site = OpenLogLocationIndex("Home: north", &count); }
    EXPECT_TRUE(fs::exists("user/log/loc/Home@ north.idx"));
    ASSERT_TRUE(WriteFileBytes("user/log/loc/a.txt", ""));

    LogFacetEnumState state;
    char name[64];
    std::vector<std::string> names;
    ASSERT_EQ(BeginLogObserverEnum(&state), 1);
    while (NextLogObserver(&state, name) == 1) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "J. Smith"}));
    ASSERT_EQ(BeginLogLocationEnum(&state), 1);
    ASSERT_EQ(NextLogLocation(&state, name), 1);
    EXPECT_STREQ(name, "Home: north");
    EXPECT_EQ(NextLogLocation(&state, name), 0);  // "a.txt" is not listed
    EXPECT_EQ(BeginLogInstrumentEnum(&state), 0);
    EXPECT_EQ(NextLogInstrument(&state, name), 0);

    // Nights, with stray names among them.
    for (const char* file : {"20010315.idx", "20011399.idx", "abc.idx"})
        ASSERT_TRUE(WriteFileBytes(std::string("user/log/night/") + file, LogIndexFileBytes({{224, 5, 0}})));
    ASSERT_EQ(BeginLogNightEnum(&state), 1);
    char text[32];
    EXPECT_EQ(NextLogNightText(&state, text), 1);
    EXPECT_STREQ(text, "2001 Mar 15");
    EXPECT_EQ(NextLogNightText(&state, text), -1);  // month 13
    EXPECT_EQ(NextLogNightText(&state, text), -1);  // no date at all
    EXPECT_EQ(NextLogNightText(&state, text), 0);
    int32_t y, m, d;
    ASSERT_EQ(BeginLogNightEnum(&state), 1);
    ASSERT_EQ(NextLogNight(&state, &y, &m, &d), 1);
    EXPECT_EQ(std::vector<int32_t>({y, m, d}), std::vector<int32_t>({2001, 3, 15}));

    // Classes: count 0 is passed over; stray names give -1 and the walk goes on.
    ASSERT_TRUE(WriteFileBytes("user/log/class/04.idx", LogIndexFileBytes({})));
    ASSERT_TRUE(WriteFileBytes("user/log/class/05.idx", LogIndexFileBytes({{224, 5, 0}})));
    ASSERT_TRUE(WriteFileBytes("user/log/class/89.idx", LogIndexFileBytes({{224, 5, 0}})));
    ASSERT_EQ(BeginLogClassEnum(&state), 1);
    int32_t objectClass = -1;
    ASSERT_EQ(NextLogClass(&state, &objectClass, name), 1);
    EXPECT_EQ(objectClass, 5);
    EXPECT_STREQ(name, "galaxies");
    EXPECT_EQ(NextLogClass(&state, &objectClass, name), -1);
    EXPECT_EQ(NextLogClass(&state, &objectClass, name), 0);

    // Constellations: 255 gives -1, and the next call goes on.
    for (const char* file : {"255.idx", "30.idx"})
        ASSERT_TRUE(WriteFileBytes(std::string("user/log/cons/") + file, LogIndexFileBytes({{224, 5, 0}})));
    ASSERT_EQ(BeginLogConstellationEnum(&state), 1);
    int32_t index = -1;
    EXPECT_EQ(NextLogConstellation(&state, &index, name, 1), -1);
    ASSERT_EQ(NextLogConstellation(&state, &index, name, 1), 1);
    EXPECT_EQ(index, 30);
    EXPECT_GT(std::strlen(name), 0u);
    EXPECT_EQ(NextLogConstellation(&state, &index, name, 1), 0);
    (void)galaxy;
}

// Site and instrument names become file names: EncodeFileName's
// substitutions as before, and a control character (which 1.x data may hold)
// as a caret and its letter, so that every index name can be journalled and
// a rolled-back change leaves no index behind.
TEST_F(LogIndexTest, SiteAndInstrumentIndexNamesHoldNoControlCharacter) {
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"Home: north", "Home@ north"},  // as before
        {"a.b/c\\d?*\"<>|;,+", "a]b&c^d%`~)[(!#$"},
        {"Mountain\x01"
         "Camp",
         "Mountain^ACamp"},
        {"tab\there\x1f", "tab^Ihere^_"},
        {"del\x7f", "del^%"},
        {"\x1c\x1b", "^^^["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string site = LogLocationIndexPath(c.name);
        EXPECT_EQ(site, std::string("user/log/loc/") + c.file + ".idx");
        EXPECT_EQ(LogInstrumentIndexPath(c.name), std::string("user/log/instrument/") + c.file + ".idx");
        EXPECT_EQ(IsJournalPath(site), 1);
        // Made inside a change that goes back: nothing is left.
        fs::remove_all("user/log/loc");
        fs::create_directories("user/log/loc");
        {
            StoreChange change;
            ASSERT_TRUE(change.Begun());
            uint32_t count = 1;
            StoreStream index = OpenLogLocationIndex(c.name, &count);
            ASSERT_TRUE(index.get());
            EXPECT_EQ(count, 0u);
            ASSERT_TRUE(fs::exists(site));
        }
        EXPECT_FALSE(fs::exists(site));
        EXPECT_TRUE(fs::is_empty("user/log/loc"));
    }
    // The enumeration gives the name its file decodes to, which leads back
    // to the same file.
    uint32_t count = 0;
    {
        StoreStream index(
            OpenLogLocationIndex("Mountain\x01"
                                 "Camp",
                                 &count));
    }
    LogFacetEnumState state;
    char name[64];
    ASSERT_EQ(BeginLogLocationEnum(&state), 1);
    ASSERT_EQ(NextLogLocation(&state, name), 1);
    EXPECT_STREQ(name, "Mountain\\ACamp");
    EXPECT_EQ(LogLocationIndexPath(name), "user/log/loc/Mountain^ACamp.idx");
}

// ---- Moves ----

LogEntryFixture Entry() {
    LogEntryFixture e;
    e.id = 224;
    e.julianDay = 2451984.75;
    return e;
}

// The Moon: in the right-ascension half 20 of TwoHalvesSky at the entry's
// time, in half 10 fourteen days later.
LogEntryFixture Moon() {
    LogEntryFixture e;
    e.type = kObjectSolarSystem;
    e.mask = kClassSolarSystem;
    e.id = kBodyMoon;
    e.julianDay = 2451984.75;
    return e;
}

// A sky of two constellation parts, 10 and 20, split at 12h of right
// ascension, in the catalog folder "small".
void WriteTwoHalvesSky() {
    const RectFixture west{AngleToRaw(0.0), AngleToRaw(3.14159), AngleToRaw(-1.5707), AngleToRaw(1.5707)};
    const RectFixture east{AngleToRaw(3.14159), AngleToRaw(6.28318), AngleToRaw(-1.5707), AngleToRaw(1.5707)};
    std::vector<std::vector<RectFixture>> parts(21);
    parts[10] = {west};
    parts[20] = {east};
    ASSERT_TRUE(WriteFileBytes("small/conrect.bin", BuildConRect(parts)));
}

// The planet series and the catalog folders that place the Moon in a
// constellation, for as long as it lives.
struct MoonSky {
    MoonSky() {
        FreeEphemerisData();
        LoadEphemerisData(CommittedEphemerisFolder().c_str());
        ResetCatalogFolders();
        SetCatalogFolders("small", "main", "gsc");
    }
    ~MoonSky() {
        ResetCatalogFolders();
        FreeEphemerisData();
    }
};

int64_t AddEntry(const LogEntryFixture& e) {
    LogEntryRecord rec = LogRecordOf(e);
    return AddLogEntry(&rec, nullptr);
}

struct MoveCase {
    const char* name;
    LogEntryFixture entry;                       // as added
    std::function<void(LogEntryFixture&)> edit;  // the new values
    std::function<int(LogEntryRecord*)> move;    // with the old value
    std::string from, to;                        // the index files
    std::array<uint32_t, 3> filed;               // key, class, serial
};

std::vector<MoveCase> MoveCases() {
    const LogEntryFixture old = Entry();
    const LogEntryFixture moon = Moon();
    InstrumentRecord oldInstrument{};
    std::strcpy(oldInstrument.name, "Dob");
    LocationRecord oldSite{};
    std::strcpy(oldSite.name, "Home");
    const std::array<uint32_t, 3> galaxy{224, 5, 0};
    return {
        {"night", old, [](LogEntryFixture& e) { e.julianDay += 3.0; },
         [old](LogEntryRecord* r) { return MoveLogNightIndexEntry(r, 0, old.julianDay); },
         "user/log/night/20010315.idx", "user/log/night/20010318.idx", galaxy},
        {"observer", old, [](LogEntryFixture& e) { e.observer = "Bob"; },
         [](LogEntryRecord* r) { return MoveLogObserverIndexEntry(r, 0, "Ann"); }, "user/log/observer/Ann.idx",
         "user/log/observer/Bob.idx", galaxy},
        {"instrument", old, [](LogEntryFixture& e) { e.instrument = "8\" f/6"; },
         [oldInstrument](LogEntryRecord* r) { return MoveLogInstrumentIndexEntry(r, 0, &oldInstrument); },
         "user/log/instrument/Dob.idx", "user/log/instrument/8~ f&6.idx", galaxy},
        {"site", old, [](LogEntryFixture& e) { e.site = "Field"; },
         [oldSite](LogEntryRecord* r) { return MoveLogLocationIndexEntry(r, 0, &oldSite); }, "user/log/loc/Home.idx",
         "user/log/loc/Field.idx", galaxy},
        {"constellation",
         moon,
         [](LogEntryFixture& e) { e.julianDay += 14.0; },
         [moon](LogEntryRecord* r) { return MoveLogConstellationIndexEntry(r, 0, moon.julianDay); },
         "user/log/cons/20.idx",
         "user/log/cons/10.idx",
         {kBodyMoon, 1, 0}},
        {"constellation unknown at both times", old, [](LogEntryFixture& e) { e.julianDay += 3.0; },
         [old](LogEntryRecord* r) { return MoveLogConstellationIndexEntry(r, 0, old.julianDay); },
         "user/log/cons/255.idx", "user/log/cons/255.idx", galaxy},
    };
}

// The index files of the log, each with its bytes.
std::string IndexFiles() {
    std::string state;
    for (const char* folder : {"class", "night", "observer", "instrument", "loc", "cons"}) {
        const fs::path path = fs::path("user/log") / folder;
        if (!fs::exists(path)) continue;
        std::vector<std::string> names;
        for (const auto& file : fs::directory_iterator(path))
            if (file.path().extension() == ".idx") names.push_back(file.path().string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) state += name + ":" + ReadFileBytes(name) + "\n";
    }
    return state;
}

// An add that fails inside a batch (each write-side call of it made to fail
// in turn, also those after it filed its index entries in memory) leaves no
// entry of it in the indexes at the batch's end; the adds before and after
// it are there.
TEST_F(LogIndexTest, AFailedAddInsideABatchLeavesNoEntry) {
    const MoonSky sky;
    WriteTwoHalvesSky();
    const LogEntryFixture first = Entry();
    LogEntryFixture failing = Entry(), last = Entry();
    failing.id = 225;
    failing.observer = "Bob";
    last.id = 226;
    long calls = 0;
    {
        BatchEnd end;
        ASSERT_EQ(StoreBeginBatch(), 1);
        ASSERT_EQ(AddEntry(first), 0);
        StoreFaultReset();
        ASSERT_EQ(AddEntry(failing), 1);
        calls = StoreFaultCalls();
        ASSERT_EQ(StoreEndBatch(), 1);
    }
    ASSERT_GT(calls, 6);
    fs::remove_all("user/log");
    {
        BatchEnd end;
        ASSERT_EQ(StoreBeginBatch(), 1);
        ASSERT_EQ(AddEntry(first), 0);
        ASSERT_EQ(AddEntry(last), 1);
        ASSERT_EQ(StoreEndBatch(), 1);
    }
    const std::string expected = IndexFiles();
    for (long k = 1; k <= calls; ++k) {
        fs::remove_all("user/log");
        BatchEnd end;
        ASSERT_EQ(StoreBeginBatch(), 1);
        ASSERT_EQ(AddEntry(first), 0);
        StoreFaultReset();
        StoreFaultArm(k, kStoreFaultSingle, 0);
        const int64_t added = AddEntry(failing);
        StoreFaultReset();
        if (added >= 0) continue;  // a call whose failure the add works around
        ASSERT_EQ(AddEntry(last), 1) << k;
        ASSERT_EQ(StoreEndBatch(), 1) << k;
        EXPECT_EQ(IndexFiles(), expected) << k;
    }
}

TEST_F(LogIndexTest, MovesBetweenIndexes) {
    const MoonSky sky;
    for (const MoveCase& c : MoveCases()) {
        fs::remove_all("user/log");
        WriteTwoHalvesSky();
        ASSERT_EQ(AddEntry(c.entry), 0) << c.name;
        ASSERT_EQ(ReadFileBytes(c.from), LogIndexFileBytes({c.filed})) << c.name;
        LogEntryFixture edited = c.entry;
        c.edit(edited);
        LogEntryRecord rec = LogRecordOf(edited);
        ASSERT_EQ(c.move(&rec), 1) << c.name;
        if (c.from != c.to) {
            EXPECT_FALSE(fs::exists(c.from)) << c.name;  // dropped when empty
        }
        EXPECT_EQ(ReadFileBytes(c.to), LogIndexFileBytes({c.filed})) << c.name;
        // Not in the old index (any more): 0, nothing added.
        const std::string before = LogTree();
        EXPECT_EQ(c.move(&rec), c.from == c.to ? 1 : 0) << c.name;
        if (c.from != c.to) {
            EXPECT_EQ(LogTree(), before) << c.name;
        }
    }
}

// A crash may stop an index write between any two of its writes: every
// object that the write keeps is still there, nothing else appears, and the
// index stays sorted with its count within the file.
bool IndexCrashLeftSound(int mode, const std::string& before, const std::string& after, const std::string& now) {
    std::vector<std::array<int32_t, 2>> was, will, is;
    if (mode != kStoreFaultCrash || !LogIndexProblem(before, &was).empty() || !LogIndexProblem(after, &will).empty() ||
        !LogIndexProblem(now, &is).empty())
        return false;
    auto holds = [](const std::vector<std::array<int32_t, 2>>& keys, const std::array<int32_t, 2>& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    for (const auto& key : was)
        if (holds(will, key) && !holds(is, key)) return false;
    for (const auto& key : is)
        if (!holds(was, key) && !holds(will, key)) return false;
    return true;
}

TEST_F(LogIndexTest, IndexWritesAndMovesUnderFaults) {
    std::vector<StoreOpCase> cases;
    const ObjectRecord star = Object(kObjectStar, 5, kClassStar);
    const std::string path = "user/log/night/20010315.idx";
    auto indexCase = [&](const char* name, std::string bytes, std::function<int(FILE*)> op) {
        StoreOpCase c;
        c.name = name;
        c.setup = [path, bytes] {
            fs::create_directories("user/log/night");
            WriteFileBytes(path, bytes);
        };
        c.run = [path, op] {
            StoreStream file = StoreOpen(path.c_str(), "r+b");
            return file ? op(file.get()) : 0;
        };
        c.state = [path] { return WholeFileState(path); };
        c.crashSafe = true;
        c.inBetween = IndexCrashLeftSound;
        return c;
    };
    const std::string two = LogIndexFileBytes({{5, 4, 1}, {224, 5, 1}}, std::string(12, 'x'));
    cases.push_back(indexCase("index add", LogIndexFileBytes({{224, 5, 1}}, std::string(12, 'x')),
                              [star](FILE* f) { return AddLogIndexEntry(f, &star, 3); }));
    // Before both: the two entries move up a slot.
    const ObjectRecord comet = Object(kObjectComet, 9, kClassComet);
    cases.push_back(indexCase("index insert first", two, [comet](FILE* f) { return AddLogIndexEntry(f, &comet, 3); }));
    cases.push_back(indexCase("index replace", two, [star](FILE* f) { return AddLogIndexEntry(f, &star, 3); }));
    cases.push_back(indexCase("index remove", two, [star](FILE* f) { return RemoveLogIndexEntry(f, &star); }));
    StoreOpCase drop;
    drop.name = "drop";
    drop.setup = [path] {
        fs::create_directories("user/log/night");
        WriteFileBytes(path, LogIndexFileBytes({}, std::string(12, 'x')));
    };
    drop.run = [] { return DropEmptyLogNightIndex(2001, 3, 15); };
    drop.state = [path] { return WholeFileState(path); };
    drop.crashSafe = true;
    cases.push_back(drop);
    const MoonSky sky;
    for (const MoveCase& m : MoveCases()) {
        if (m.from == m.to) continue;
        // The store after the add, made once and written back before each run.
        fs::remove_all("user/log");
        WriteTwoHalvesSky();
        ASSERT_EQ(AddEntry(m.entry), 0) << m.name;
        StoreOpCase c;
        c.name = std::string("move ") + m.name;
        c.setup = [files = LogFiles()] {
            fs::create_directories("user");
            WriteTwoHalvesSky();
            ASSERT_TRUE(WriteLogFiles(files));
        };
        c.run = [m] {
            LogEntryFixture edited = m.entry;
            m.edit(edited);
            LogEntryRecord rec = LogRecordOf(edited);
            return m.move(&rec);
        };
        c.state = [] { return LogTree(); };
        // A crash between the two indexes may leave the object in neither,
        // but every index sorted with its count within the file.
        c.crashSafe = true;
        c.inBetween = [](int mode, const std::string&, const std::string&, const std::string&) {
            return mode == kStoreFaultCrash && LogIndexProblems().empty();
        };
        cases.push_back(c);
    }
    RunFaultTable(cases);
}

}  // namespace
