/*
 * Exercises the log's registry of titles and the export and import of entry blocks and whole
 * kind-6 files, comparing results byte for byte with fixtures. Small helpers build entries, file
 * them in the log and describe the bytes expected for them. Export tests then write the log
 * through a stream or to a named file, while import tests go the other way, from fixture bytes
 * into the log. Both use relative paths in a work folder, so a test must set up the user database
 * before it adds or imports entries that depend on it.
 */
#include "logbook/logexchange.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "logbook/logindex.h"
#include "logbook/logstore.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/log_exchange_writer.h"
#include "tests/fixtures/log_files.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/fixtures/registry_writer.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/logbook/log_exchange_checks.h"
#include "tests/logbook/log_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class LogRegistryTest : public UserStoreTest {};

// Both halves differ between the two times, so an update that changed just one half of a stored
// time would show.
constexpr FILETIME kSpring{0x11111111u, 0x01d00000u};
constexpr FILETIME kAutumn{0x22222222u, 0x01d00001u};

TEST_F(LogRegistryTest, TitlesAreMatchedIgnoringCase) {
    FILETIME time{};
    EXPECT_EQ(FindLogRegistryEntry("Spring log", &time), -1);   // no registry yet
    ASSERT_EQ(AddLogRegistryEntry("Spring log", &kSpring), 1);  // makes "user/log" and the registry
    // Filed with the same time as its neighbour, so that the later update to kAutumn shows which
    // record it touched.
    ASSERT_EQ(AddLogRegistryEntry("Autumn log", &kSpring), 1);

    // Another letter case is the same file: its time is updated in place.
    ASSERT_EQ(AddLogRegistryEntry("SPRING LOG", &kAutumn), 1);
    // The byte comparison also fixes what an update leaves alone: the title keeps its first
    // spelling, the records keep their order and no third one appears.
    EXPECT_EQ(ReadFileBytes(kLogRegistryPath),
              RegistryBytes({{"Spring log", kAutumn.dwLowDateTime, kAutumn.dwHighDateTime},
                             {"Autumn log", kSpring.dwLowDateTime, kSpring.dwHighDateTime}}));
    // The result is the record's position counted from 0, so 0 is a hit and -1 means not found.
    // The add, in contrast, gives 1 for success.
    EXPECT_EQ(FindLogRegistryEntry("spring log", &time), 0);
    EXPECT_EQ(time.dwLowDateTime, kAutumn.dwLowDateTime);
    EXPECT_EQ(time.dwHighDateTime, kAutumn.dwHighDateTime);
    // A caller that wants just the position may pass null for the time.
    EXPECT_EQ(FindLogRegistryEntry("autumn LOG", nullptr), 1);

    // A title longer than 37 characters is kept, and found, as its first 37.
    const std::string longTitle = std::string(37, 'L') + " of the year";
    // The title has 37 + 12 = 49 characters. The searches below must cut their own argument the
    // same way, or the full title would never match the 37 characters stored.
    ASSERT_EQ(AddLogRegistryEntry(longTitle.c_str(), &kSpring), 1);
    EXPECT_EQ(FindLogRegistryEntry(longTitle.c_str(), nullptr), 2);
    EXPECT_EQ(FindLogRegistryEntry(std::string(37, 'l').c_str(), nullptr), 2);

    // An add without a time is refused with 0, and the search after it shows that no record was
    // left behind.
    EXPECT_EQ(AddLogRegistryEntry("No time", nullptr), 0);
    EXPECT_EQ(FindLogRegistryEntry("No time", nullptr), -1);
}

// ---- Entry blocks and kind-6 files ----

class LogExchangeTest : public LogClockTest {};

// An empty description counts as none at all, which makes Add pass null. Type and class mask stay
// at the fixture's defaults.
LogEntryFixture Galaxy(uint32_t id, double julianDay, const std::string& description = "") {
    LogEntryFixture e;
    e.id = id;
    e.julianDay = julianDay;
    e.hasDescription = !description.empty();
    e.description = description;
    return e;
}

// The type tells a catalog star from a user star, while the class mask is the same for both, so
// the two kinds share one log class.
LogEntryFixture Star(uint8_t type, uint32_t id, double julianDay) {
    LogEntryFixture e;
    e.type = type;
    e.mask = kClassStar;
    e.id = id;
    e.julianDay = julianDay;
    return e;
}

// A negative result means the entry was not filed; callers check for 0 or more because the first
// serial of a class is 0.
int64_t Add(const LogEntryFixture& entry) {
    LogEntryRecord rec = LogRecordOf(entry);
    return AddLogEntry(&rec, entry.hasDescription ? entry.description.c_str() : nullptr);
}

// The block entry the store writes for an entry: its record as stored.
LogBlockEntryFixture BlockEntry(const LogEntryFixture& entry, const std::string& userData = "") {
    // User data stays empty for catalog objects. An entry of a user star must be given the star's
    // own record here, because the export writes it along with the entry.
    return {LogRecordBytes(entry), entry.description, userData, {}};
}

std::string StarData(uint32_t id, const std::string& name) { return V1StarRecordBytes(UserStar(id, name)); }

TimeContext TimeAt(double julianDay) {
    LocationRecord site{};
    TimeContext time;
    MakeLogTimeContext(&site, julianDay, &time);
    return time;
}

// Writes with the stream given and hands back what was written.
template <class Write>
std::string Written(Write write, int32_t* result) {
    // Opening with "w+b" empties the file, so each call starts from nothing and bytes of an
    // earlier block cannot end up in the comparison.
    StoreStream out = StoreOpen("block.bin", "w+b");
    *result = write(out.get());
    // Closing the stream writes out its buffer; reading the file before this could miss the end of
    // the block.
    out.reset();
    return ReadFileBytes("block.bin");
}

TEST_F(LogExchangeTest, EmptyLogExportsTheHeaderAndTheEndOnly) {
    // The result is the number of entries written, so 0 is success here and failure is -1.
    ASSERT_EQ(ExportLogEntries("log.nvx", "Spring log", "Nothing yet"), 0);
    LogExchangeFixture expected;
    expected.header = {"Spring log", "Nothing yet", 6, 55555, 2, 0, {}};
    const std::string bytes = ReadFileBytes("log.nvx");
    EXPECT_EQ(bytes, LogExchangeBytes(expected));
    FILETIME stamp{};
    ASSERT_EQ(FindLogRegistryEntry("spring log", &stamp), 0);
    // The header holds its time at offsets 91 (low half) and 95 (high half). The registry must
    // carry the same stamp, since the title and time together are what it records about the file.
    EXPECT_EQ(stamp.dwLowDateTime, GetU32(bytes, 91));
    EXPECT_EQ(stamp.dwHighDateTime, GetU32(bytes, 95));
}

TEST_F(LogExchangeTest, ExportWritesEveryEntryOnceClassByClass) {
    WriteUserDatabase(SampleUserDatabase());
    const LogEntryFixture a1 = Galaxy(224, 2451984.75, "Faint, round.");
    const LogEntryFixture a2 = Galaxy(224, 2451985.75);  // no description: L = 1
    const LogEntryFixture a3 = Galaxy(224, 2451986.75, "Brighter core");
    const LogEntryFixture b = Galaxy(31, 2451984.80);
    const LogEntryFixture s = Star(kObjectUserStar, 2, 2451984.70);
    // The order of adding differs from the order expected in the file: galaxy 224 goes in before
    // galaxy 31, and the star comes last although it is written first.
    for (const LogEntryFixture* e : {&a1, &a2, &a3, &b, &s}) ASSERT_GE(Add(*e), 0);

    // The object with three entries contributes exactly three.
    int32_t result = 0;
    const std::string three = Written(
        [](FILE* out) {
            // A year of -10000, null names and a constellation of -1 each leave their filter off,
            // so the class and object number alone choose the entries.
            return WriteFilteredLogEntries(out, kClassGalaxy, 224, -10000, 0, 0, nullptr, nullptr, nullptr, -1);
        },
        &result);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(three, LogBlockBytes({BlockEntry(a1), BlockEntry(a2), BlockEntry(a3)}, false));
    // An entry is a 4-byte L, a record of 9124 bytes and L bytes of text. "Faint, round." has 13
    // characters plus its NUL, so L is 14 and the second entry starts at 4 + 9124 + 14 = 9142.
    EXPECT_EQ(GetU32(three, 4 + 9124 + 14), 1u);  // the second entry's L
    EXPECT_EQ(three[4 + 9124 + 14 + 4 + 9124], '\0');

    // Kept to show that the export reads the user star's data without changing the store.
    const std::string stellar = ReadFileBytes("user/stellar.bin");
    ASSERT_EQ(ExportLogEntries("log.nvx", "Spring log", "Five entries"), 5);
    LogExchangeFixture expected;
    expected.header = {"Spring log", "Five entries", 6, 55555, 2, 5, {}};
    // Stars (class 4) before galaxies (class 5), objects in key order.
    expected.entries = {BlockEntry(s, StarData(2, "Beta")), BlockEntry(b), BlockEntry(a1), BlockEntry(a2),
                        BlockEntry(a3)};
    EXPECT_EQ(ReadFileBytes("log.nvx"), LogExchangeBytes(expected));
    EXPECT_EQ(ReadFileBytes("user/stellar.bin"), stellar);

    // An entry whose record is gone fails the export, and the file goes.
    fs::remove("user/log/galaxies/00000001.bin");
    // Serials count from 0 within a class, so the record removed is that of a2, which the indexes
    // still list. Three entries come before it in export order.
    EXPECT_EQ(ExportLogEntries("broken.nvx", "Broken", ""), -1);
    EXPECT_FALSE(fs::exists("broken.nvx"));
}

TEST_F(LogExchangeTest, ObjectEntriesComeFromTheObjectsOwnFileAndTheUserStores) {
    WriteUserDatabase(SampleUserDatabase());  // user stars 1..3
    // Catalog star 3 and user star 3 share a number and a class and differ in type alone, so
    // mixing them up would change the counts below.
    const LogEntryFixture catalog = Star(kObjectStar, 3, 2451984.75);
    const LogEntryFixture user = Star(kObjectUserStar, 3, 2451985.75);
    const LogEntryFixture userLater = Star(kObjectUserStar, 3, 2451990.75);
    for (const LogEntryFixture* e : {&catalog, &user, &userLater}) ASSERT_GE(Add(*e), 0);
    const LocationRecord site{};
    const TimeContext now = TimeAt(2451995.5);

    int32_t result = 0;
    ObjectRecord star = AttachmentObject(kObjectStar, 3, kClassStar);
    std::string bytes = Written([&](FILE* out) { return WriteObjectLogEntries(out, &site, &now, &star, -1, nullptr); },
                                &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(bytes, LogBlockBytes({BlockEntry(catalog)}, false));

    // The user star's data is today's, even after an edit; the store stays.
    std::string stellar = ReadFileBytes("user/stellar.bin");
    stellar[stellar.size() - 1] ^= 0x01;  // the last byte of star 3
    ASSERT_TRUE(WriteFileBytes("user/stellar.bin", stellar));
    // The expected data is the star's first 46 bytes as the fixture makes them, followed by the
    // one byte flipped in the store. Both entries must carry it, although they were filed before
    // the edit.
    const std::string edited = StarData(3, "Gamma").substr(0, 46) + stellar.substr(stellar.size() - 1);
    ObjectRecord userStar = AttachmentObject(kObjectUserStar, 3, kClassStar);
    bytes = Written([&](FILE* out) { return WriteObjectLogEntries(out, &site, &now, &userStar, -1, nullptr); },
                    &result);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(bytes, LogBlockBytes({BlockEntry(user, edited), BlockEntry(userLater, edited)}, false));
    EXPECT_EQ(ReadFileBytes("user/stellar.bin"), stellar);

    // Later than a time only; one serial alone; an object without entries.
    const TimeContext after = TimeAt(2451986.0);
    // 2451986.0 lies between the user star's two entries, at 2451985.75 and 2451990.75, so just
    // the later one passes.
    bytes = Written([&](FILE* out) { return WriteObjectLogEntries(out, &site, &now, &userStar, -1, &after); }, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(bytes, LogBlockBytes({BlockEntry(userLater, edited)}, false));
    // Serial 1 is the user star's earlier entry. The time limit still applies when a serial is
    // named, so nothing is written and the result is 0, not an error.
    Written([&](FILE* out) { return WriteObjectLogEntries(out, &site, &now, &userStar, 1, &after); }, &result);
    EXPECT_EQ(result, 0);
    bytes = Written([&](FILE* out) { return WriteObjectLogEntries(out, &site, &now, &star, 0, nullptr); }, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(bytes, LogBlockBytes({BlockEntry(catalog)}, false));
    ObjectRecord other = AttachmentObject(kObjectStar, 9, kClassStar);
    Written([&](FILE* out) { return WriteObjectLogEntries(out, &site, &now, &other, -1, nullptr); }, &result);
    EXPECT_EQ(result, 0);
    // Without a current time the call fails with -1, unlike an object without entries, which gives
    // 0.
    Written([&](FILE* out) { return WriteObjectLogEntries(out, &site, nullptr, &star, -1, nullptr); }, &result);
    EXPECT_EQ(result, -1);
    Written([&](FILE* out) { return WriteObjectLogEntries(out, &site, &now, &star, 7, nullptr); }, &result);
    EXPECT_EQ(result, -1);  // no such record
}

TEST_F(LogExchangeTest, FiltersChooseTheEntriesWritten) {
    LogEntryFixture a = Galaxy(224, 2451984.75);  // the night of 2001-03-15
    // The same object six days later, with another observer, site and instrument, so that each
    // filter can tell the two entries apart.
    LogEntryFixture b = Galaxy(224, 2451990.75);
    b.observer = "Bob";
    b.site = "Hill";
    b.instrument = "Binoculars";
    ASSERT_GE(Add(a), 0);
    ASSERT_GE(Add(b), 0);
    // Each row turns on at most one filter; -10000, null, an empty name and -1 leave theirs off.
    // The last number is how many of the two entries must pass. Constellation 255 lets both
    // through, while 3 lets none.
    struct Case {
        const char* name;
        int32_t year, month, day;
        const char* observer;
        const char* instrument;
        const char* site;
        int32_t constellation;
        int32_t written;
    } cases[] = {
        {"none", -10000, 0, 0, nullptr, nullptr, nullptr, -1, 2},
        {"empty names", -10000, 0, 0, "", "", "", -1, 2},
        {"observer ignoring case", -10000, 0, 0, "BOB", nullptr, nullptr, -1, 1},
        {"instrument", -10000, 0, 0, nullptr, "dob", nullptr, -1, 1},
        {"site", -10000, 0, 0, nullptr, nullptr, "Nowhere", -1, 0},
        {"night", 2001, 3, 15, nullptr, nullptr, nullptr, -1, 1},
        {"other night", 2001, 3, 16, nullptr, nullptr, nullptr, -1, 0},
        {"unknown constellation", -10000, 0, 0, nullptr, nullptr, nullptr, 255, 2},
        {"a constellation", -10000, 0, 0, nullptr, nullptr, nullptr, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t result = 0;
        Written(
            [&](FILE* out) {
                return WriteFilteredLogEntries(out, kClassGalaxy, 224, c.year, c.month, c.day, c.observer, c.instrument,
                                               c.site, c.constellation);
            },
            &result);
        EXPECT_EQ(result, c.written);
    }
}

TEST_F(LogExchangeTest, ImportAddsEntriesOnceAndRegistersTheFile) {
    WriteUserDatabase(SampleUserDatabase());
    LogExchangeFixture file;
    // The header announces three entries and gives a time of its own, which the registry must take
    // over at the end of the test.
    file.header = {"Club log", "From the club", 6, 55555, 2, 3, {{0x1234u}, {0x01dd0000u}}};
    file.entries = {BlockEntry(Galaxy(224, 2451984.75, "Faint")), BlockEntry(Galaxy(31, 2451985.75)),
                    BlockEntry(Star(kObjectUserStar, 9, 2451986.75), StarData(9, "Delta"))};
    ASSERT_TRUE(WriteLogExchangeFile("in.nvx", file));

    StoreFileHeader header;
    char* description = nullptr;
    ASSERT_EQ(ImportLogExchangeFile("in.nvx", &header, &description, nullptr), 3);
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description, "From the club");
    // The description comes back as memory the caller owns and must release with free. Passing
    // null instead, as the second import does, means it is not wanted.
    std::free(description);
    // The star came in as user star 4 of this database.
    LogEntryRecord rec;
    std::string text;
    ASSERT_EQ(ReadLogRecordBySerial(kClassStar, 0, &rec, &text), 1);
    // The file's number 9 is not kept: the sample database ends at star 3, so the imported star
    // gets the next number and its log record is changed to match.
    EXPECT_EQ(uint32_t{rec.objectId}, 4u);
    EXPECT_TRUE(fs::exists("user/log/stars/000000004s.pix"));
    ASSERT_EQ(ReadLogRecordBySerial(kClassGalaxy, 0, &rec, &text), 1);
    EXPECT_EQ(text, "Faint");

    // Again: nothing new, the same count, one registry record with the file's time.
    const std::string log = LogTree();
    // The count covers the entries found in the file, not those newly added, so a repeated import
    // still gives 3.
    EXPECT_EQ(ImportLogExchangeFile("in.nvx", &header, nullptr, nullptr), 3);
    // This also shows that the star was recognised as number 4 again; a second copy would have
    // been filed as star 5 with files of its own.
    EXPECT_EQ(LogTree(), log);
    EXPECT_EQ(ReadFileBytes(kLogRegistryPath), RegistryBytes({{"Club log", 0x1234u, 0x01dd0000u}}));
}

TEST_F(LogExchangeTest, ImportCallsProgressBeforeEveryTenthOfTheAnnouncedReads) {
    std::vector<LogBlockEntryFixture> entries;
    for (int i = 0; i < 5; ++i) entries.push_back(BlockEntry(Galaxy(100 + i, 2451984.75)));
    ASSERT_TRUE(WriteFileBytes("block.bin", LogBlockBytes(entries)));
    // There are six reads. A tenth of 25 is 2 in whole numbers, so every second read gets a call,
    // which makes 3. For 5 and 0 the tenth comes to 0, and each read gets a call, which makes 6.
    struct Case {
        int32_t expected;
        int calls;
    } cases[] = {{25, 3}, {5, 6}, {0, 6}};  // five entries and the end marker
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        UniqueFile in(std::fopen("block.bin", "rb"));
        g_progressCalls = 0;
        // The announced number sets just the pace of the calls. All five entries are imported even
        // when it is 0.
        EXPECT_EQ(ImportLogEntries(in.get(), c.expected, CountProgress), 5);
        EXPECT_EQ(g_progressCalls, c.calls);
    }
}

TEST_F(LogExchangeTest, ImportRefusesDamagedFilesAndFailsOnABadEntry) {
    WriteUserDatabase(SampleUserDatabase());
    // Starts from a file with one good entry and applies a single change, so each case below fails
    // for its own reason. The change runs after the entry is in place and may therefore alter it.
    auto with = [](auto change) {
        LogExchangeFixture file;
        file.entries = {BlockEntry(Galaxy(224, 2451984.75, "Faint"))};
        change(file);
        return LogExchangeBytes(file);
    };
    // An index cannot be opened for an empty observer name, so filing this entry has to fail
    // although its bytes are well formed.
    LogEntryFixture noObserver = Galaxy(31, 2451985.75);
    noObserver.observer = "";
    // With "Faint" the right L is 6. An L of 3 puts the check on the byte at index 2, an 'i' where
    // the NUL is required.
    ExpectImportsRefused(
        {
            {"kind 2", with([](LogExchangeFixture& f) { f.header.kind = 2; })},
            {"major version 1", with([](LogExchangeFixture& f) { f.header.major = 1; })},
            {"huge L", with([](LogExchangeFixture& f) { f.entries[0].length = 0xFFFFFFF0u; })},
            {"L without a NUL at L - 1", with([](LogExchangeFixture& f) { f.entries[0].length = 3; })},
            {"cut inside an entry", with([](LogExchangeFixture& f) {
                 // Ten bytes come off the last entry and no end marker follows, so the file stops
                 // inside the entry.
                 f.end = false;
                 f.cutLast = 10;
             })},
            {"no end marker", with([](LogExchangeFixture& f) { f.end = false; })},
            {"a user star cut short", with([](LogExchangeFixture& f) {
                 // The good entry stays in front, and the star's data breaks off after 20 bytes
                 // with nothing behind it.
                 f.entries.push_back(
                     BlockEntry(Star(kObjectUserStar, 9, 2451986.75), StarData(9, "Delta").substr(0, 20)));
                 f.end = false;
             })},
            {"an entry without observer",
             with([&](LogExchangeFixture& f) { f.entries.push_back(BlockEntry(noObserver)); })},
        },
        [](const char* path, StoreFileHeader* header, char** description) {
            return ImportLogExchangeFile(path, header, description, nullptr);
        });
    // The entries added before the failing one stay.
    EXPECT_TRUE(fs::exists("user/log/galaxies/000000224.pix"));

    // A user star that cannot be added: -1, and nothing is filed for it.
    fs::remove_all("user/log");
    ASSERT_TRUE(WriteFileBytes("in.nvx", with([](LogExchangeFixture& f) {
                                   f.entries = {BlockEntry(Star(kObjectUserStar, 9, 2451986.75), StarData(9, "Delta"))};
                               })));
    StoreFileHeader header;
    // A folder in the place of the store file cannot be opened as a file, which makes adding the
    // star fail.
    fs::remove("user/stellar.bin");
    fs::create_directory("user/stellar.bin");
    EXPECT_EQ(ImportLogExchangeFile("in.nvx", &header, nullptr, nullptr), -1);
    // Neither a record nor an object file may exist, since an entry filed without its star would
    // point to an object that the database does not have.
    EXPECT_FALSE(fs::exists("user/log/stars/00000000.bin"));
    EXPECT_EQ(LogTree().find(".pix"), std::string::npos);
}

TEST_F(LogExchangeTest, NamesFillingTheirFieldsAreEndedWithinThem) {
    LogEntryFixture e = Galaxy(224, 2451984.75);
    // Each name fills its field to the last byte and leaves no room for a NUL. The import must end
    // it within the field, so 64, 33 and 32 characters become 63, 32 and 31 in the index file
    // names.
    e.observer = std::string(64, 'o');
    e.site = std::string(33, 's');
    e.instrument = std::string(32, 'i');
    ASSERT_TRUE(WriteFileBytes("block.bin", LogBlockBytes({BlockEntry(e)})));
    UniqueFile in(std::fopen("block.bin", "rb"));
    ASSERT_EQ(ImportLogEntries(in.get(), 1, nullptr), 1);
    EXPECT_TRUE(fs::exists("user/log/observer/" + std::string(63, 'o') + ".idx"));
    EXPECT_TRUE(fs::exists("user/log/loc/" + std::string(32, 's') + ".idx"));
    EXPECT_TRUE(fs::exists("user/log/instrument/" + std::string(31, 'i') + ".idx"));
}

TEST_F(LogExchangeTest, RoundTripThroughAnEmptyDatabase) {
    UserDatabaseFixture source;
    source.lastStar = 1;
    source.stars = {UserStar(1, "Alpha")};
    source.lastComet = 1;
    source.comets = {CometSet(0, 'C', "Wirtanen", "2001 Q4", 1, 0.3), CometSet(0, 'C', "Wirtanen", "2001 Q4", 1, 0.2)};
    WriteUserDatabase(source);
    // Built as a galaxy and then turned into user comet 1, so the type and the class mask must be
    // changed together.
    LogEntryFixture comet = Galaxy(1, 2451986.75, "Tail to the east");
    comet.type = kObjectUserComet;
    comet.mask = kClassComet;
    for (const LogEntryFixture& e : {Galaxy(224, 2451984.75, "Faint"), Star(kObjectUserStar, 1, 2451985.75), comet})
        ASSERT_GE(Add(e), 0);
    ASSERT_EQ(ExportLogEntries("first.nvx", "Round trip", "Both ways"), 3);
    const std::string first = ReadFileBytes("first.nvx");

    std::string second;
    {
        // From here to the end of the block, relative paths lead into a new folder, so the file
        // has to be carried over in memory and "user" made again.
        TempWorkDir target;
        fs::create_directory("user");
        ASSERT_TRUE(WriteFileBytes("first.nvx", first));
        StoreFileHeader header;
        // The target must hold no user objects: the star and the comet then get number 1 again. In
        // a filled database they would be renumbered and the second export would differ.
        ASSERT_EQ(ImportLogExchangeFile("first.nvx", &header, nullptr, nullptr), 3);
        ASSERT_EQ(ExportLogEntries("second.nvx", "Round trip", "Both ways"), 3);
        second = ReadFileBytes("second.nvx");
    }
    // The comparison includes the time in the header, so it holds only if both exports are given
    // the same clock time.
    EXPECT_EQ(second, first);
}

}  // namespace
