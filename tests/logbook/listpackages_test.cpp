// List packages (export, import over a new or an existing list, discard),
// the backup and restore of the list folder, and the marks of the user
// objects the lists hold.
#include "logbook/listpackages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "attachments/images.h"
#include "attachments/links.h"
#include "attachments/notes.h"
#include "attachments/userobjectdata.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/lists.h"
#include "logbook/logstore.h"
#include "platform/kernel/winbase.h"
#include "tests/attachments/attachment_state.h"
#include "tests/attachments/note_checks.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/list_files.h"
#include "tests/fixtures/log_files.h"
#include "tests/fixtures/note_files.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/package_writer.h"
#include "tests/logbook/list_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class ListPackageTest : public UserStoreTest {
protected:
    void TearDown() override {
        SetSystemTimeForTest(nullptr);
        UserStoreTest::TearDown();
    }
};

ObjectRecordFixture Typed(uint8_t type, uint32_t id) {
    ObjectRecordFixture r = ListObject(id);
    r.type = type;
    r.classFlags = ClassFlagsFromType(type, 0, 0, 0);
    return r;
}

ObjectRecord Object(uint8_t type, uint32_t id) {
    ObjectRecord rec;
    std::memset(&rec, 0, sizeof rec);
    ClearObjectRecord(&rec);
    rec.objectType = type;
    rec.objectId = id;
    rec.classFlags = ClassFlagsFromType(type, 0, 0, 0);
    return rec;
}

int32_t AddNote(uint8_t type, uint32_t id, std::string title, std::string text) {
    ObjectRecord rec = Object(type, id);
    return AppendObjectNote(&rec, title.data(), text.data());
}

// "Spring": a galaxy, a fixed position, a star, a planet and a galaxy.
std::vector<ObjectRecordFixture> SpringRecords() {
    return {Typed(6, 31), Typed(15, 0), Typed(5, 1200), Typed(2, 5), Typed(6, 77)};
}

void WriteSpring(uint16_t count = 5) {
    ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Spring", count, {7, 8}}}));
    ASSERT_TRUE(WriteListFile(0, SpringRecords()));
    ASSERT_TRUE(WriteDescription(0, "spring galaxies"));
}

// The package of "Spring" as the writer lays it out.
ListPackageFixture SpringPackage() {
    ListPackageFixture p;
    p.title = "Spring list";
    p.description = "spring galaxies";
    p.counters[0] = 4;
    p.name = "Spring";
    p.count = 5;
    for (const auto& r : SpringRecords())
        if (r.type != 15) p.objects += ObjectHeadBytes(r.type, r.id);
    return p;
}

int Export(const char* path, int16_t slot, uint32_t flags, void (*progress)(int32_t) = nullptr) {
    StoreStream package = CreateListPackage(path, "Spring list", "spring galaxies");
    if (!package) return 0;
    const int result = ExportList(package.get(), slot, flags, progress);
    return StoreClose(package) ? result : 0;
}

// Begin, every step, end: the step results, with the end's result last.
std::vector<int> ImportAll(const char* path, int32_t percent, int discardAfterFailure = 1,
                           const char* imageFolder = "images") {
    ListPackageImport state;
    StoreFileHeader header;
    std::vector<int> results;
    if (!BeginListPackageImport(&state, path, percent, &header, nullptr)) return {-9};
    int r = 1;
    while (r == 1) {
        r = ImportListPackageStep(&state, imageFolder);
        results.push_back(r);
    }
    results.push_back(EndListPackageImport(&state, r < 0 ? discardAfterFailure : 0));
    return results;
}

// Another user database in this working folder: "user" made afresh with the
// stores of database (none when null), then the package (kept beside it)
// imported there. The results as ImportAll gives them.
std::vector<int> ImportIntoFreshDatabase(const char* path, const UserDatabaseFixture* database,
                                         const char* imageFolder = "images") {
    fs::remove_all("user");
    fs::create_directory("user");
    if (database) WriteUserDatabase(*database);
    return ImportAll(path, 100, 1, imageFolder);
}

int32_t g_ticks = 0;
void CountTicks(int32_t value) { g_ticks += value; }

TEST_F(ListPackageTest, ExportCarriesEverythingButFixedPositions) {
    WriteSpring();
    SYSTEMTIME clock{2024, 3, 0, 14, 21, 30, 5, 0};
    SetSystemTimeForTest(&clock);
    g_ticks = 0;
    ASSERT_EQ(Export("spring.pkg", 0, 0, CountTicks), 1);
    EXPECT_EQ(g_ticks, 50);  // after each of the 5 records

    // Byte for byte what the writer makes, with the stamp of the clock.
    StoreFileHeader stamped;
    std::memset(&stamped, 0, sizeof stamped);
    StampStoreHeader(&stamped, nullptr);
    ListPackageFixture expected = SpringPackage();
    std::memcpy(&expected.stampLow, reinterpret_cast<const char*>(&stamped) + 91, 4);
    std::memcpy(&expected.stampHigh, reinterpret_cast<const char*>(&stamped) + 95, 4);
    EXPECT_EQ(ReadFileBytes("spring.pkg"), ListPackageBytes(expected));

    // Imported elsewhere: 4 objects, the last step 0.
    fs::remove_all("user/lists");
    EXPECT_EQ(ImportAll("spring.pkg", 100), (std::vector<int>{0, 1}));
    const std::string index = ReadFileBytes(kIndexFileName);
    EXPECT_EQ(GetU16(index, 2 + 48), 4);
    EXPECT_EQ(GetU32(index, 2 + 50), GetU32(ReadFileBytes("spring.pkg"), 91));  // the package's stamp
    const std::string list = ReadFileBytes(ListFileName(0));
    const uint8_t types[] = {6, 5, 2, 6};
    const uint32_t ids[] = {31, 1200, 5, 77};
    for (int i = 0; i < 4; ++i) {
        const std::string rec = list.substr(44 + 224 * i, 224);
        EXPECT_EQ(static_cast<uint8_t>(rec[145]), types[i]);
        EXPECT_EQ(GetU32(rec, 141), ids[i]);
        EXPECT_EQ(GetU32(rec, 201), ClassFlagsFromType(types[i], 0, 0, 0));
        EXPECT_EQ(static_cast<uint8_t>(rec[120]), 2);  // asks for an evaluation
        EXPECT_EQ(GetU32(rec, 129), 0u);               // no stray display size
    }
    std::string description;
    ASSERT_EQ(ReadListDescription(0, &description), 1);
    EXPECT_EQ(description, "spring galaxies");
}

TEST_F(ListPackageTest, EmptyFreeAndRefusedExports) {
    ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Empty", 0, {0, 0}}, FreeSlot()}));
    ASSERT_TRUE(WriteListFile(0, {}));
    ASSERT_TRUE(WriteListFile(1, {ListObject(3)}));
    StoreStream package = CreateListPackage("empty.pkg", "t", "only this");
    ASSERT_NE(package.get(), nullptr);
    EXPECT_EQ(ExportList(package.get(), 0, 0, nullptr), 0);
    EXPECT_EQ(ExportList(package.get(), 1, 0, nullptr), 0);  // a free slot
    EXPECT_EQ(ExportList(package.get(), 5, 0, nullptr), 0);  // beyond the slots
    EXPECT_EQ(ExportList(nullptr, 0, 0, nullptr), 0);
    ASSERT_EQ(StoreClose(package), 1);
    EXPECT_EQ(fs::file_size("empty.pkg"), 103u + std::strlen("only this") + 1);
}

TEST_F(ListPackageTest, ImportOverAnExistingListAndItsDiscard) {
    // "Spring" here holds other objects and another description.
    ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Other", 1, {1, 1}}, ListSlotFixture{"Spring", 6, {7, 8}}}));
    ASSERT_TRUE(WriteListFile(0, {ListObject(1)}));
    ASSERT_TRUE(WriteListFile(
        1, {ListObject(90), ListObject(91), ListObject(92), ListObject(93), ListObject(94), ListObject(95)}));
    ASSERT_TRUE(WriteDescription(1, "old words"));
    ListPackageFixture p = SpringPackage();
    p.stampLow = 1234;
    p.stampHigh = 5678;
    ASSERT_TRUE(WriteFileBytes("spring.pkg", ListPackageBytes(p)));
    const std::string before = ListStoreState();

    // Discarded: the old list is back, byte for byte.
    {
        ListPackageImport state;
        StoreFileHeader header;
        ASSERT_EQ(BeginListPackageImport(&state, "spring.pkg", 50, &header, nullptr), 1);
        EXPECT_EQ(state.slot, 1);
        EXPECT_EQ(ImportListPackageStep(&state, "images"), 1);
        EXPECT_EQ(EndListPackageImport(&state, 1), 1);
    }
    EXPECT_EQ(ListStoreState(), before);
    EXPECT_EQ(ReadFileBytes(ListFileName(1)), ListFileBytes({ListObject(90), ListObject(91), ListObject(92),
                                                             ListObject(93), ListObject(94), ListObject(95)}));
    EXPECT_FALSE(fs::exists("tmp"));
    EXPECT_EQ(LeftoversInWorkFolder(), "");

    // Kept: the slot, the package's stamp and description, records from 0.
    EXPECT_EQ(ImportAll("spring.pkg", 50), (std::vector<int>{1, 0, 1}));
    const std::string index = ReadFileBytes(kIndexFileName);
    EXPECT_EQ(GetU16(index, 0), 2);
    EXPECT_EQ(GetU16(index, 2 + 58 + 48), 4);
    EXPECT_EQ(GetU32(index, 2 + 58 + 50), 1234u);
    EXPECT_EQ(GetU32(index, 2 + 58 + 54), 5678u);
    EXPECT_EQ(GetU32(ReadFileBytes(ListFileName(1)), 44 + 141), 31u);
    std::string description;
    ReadListDescription(1, &description);
    EXPECT_EQ(description, "spring galaxies");
    EXPECT_FALSE(fs::exists("tmp"));
    EXPECT_EQ(LeftoversInWorkFolder(), "");
}

TEST_F(ListPackageTest, StepsOfTenPercent) {
    ListPackageFixture p = SpringPackage();
    p.objects.clear();
    for (uint32_t i = 0; i < 100; ++i) p.objects += ObjectHeadBytes(6, 1000 + i);
    p.counters[0] = 100;
    p.count = 100;
    ASSERT_TRUE(WriteFileBytes("many.pkg", ListPackageBytes(p)));
    ListPackageImport state;
    StoreFileHeader header;
    char* description = nullptr;
    ASSERT_EQ(BeginListPackageImport(&state, "many.pkg", 10, &header, &description), 1);
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description, "spring galaxies");
    std::free(description);
    for (int call = 1; call <= 9; ++call) {
        EXPECT_EQ(ImportListPackageStep(&state, "images"), 1);
        EXPECT_EQ(state.processed, 11 * call);
    }
    EXPECT_EQ(ImportListPackageStep(&state, "images"), 0);
    EXPECT_EQ(state.processed, 100);
    EXPECT_EQ(EndListPackageImport(&state, 0), 1);
    EXPECT_EQ(GetU16(ReadFileBytes(kIndexFileName), 2 + 48), 100);
}

TEST_F(ListPackageTest, DamagedPackagesChangeNothing) {
    WriteSpring();
    const std::string before = ListStoreState();
    auto variant = [](auto change) {
        ListPackageFixture p = SpringPackage();
        p.name = "Imported";
        change(p);
        return ListPackageBytes(p);
    };
    const std::string good = variant([](ListPackageFixture&) {});
    std::vector<std::pair<std::string, std::string>> refused = {
        {"magic", "x" + good.substr(1)},
        {"major version 1", good.substr(0, 2) + std::string(1, '\1') + good.substr(3)},
        {"kind 3", good.substr(0, 5) + std::string(1, '\3') + good.substr(6)},
        {"more than a list holds", variant([](ListPackageFixture& p) { p.counters[0] = 32768; })},
        {"description beyond the file", good.substr(0, 99) + std::string("\xff\xff\0\0", 4) + good.substr(103)},
        {"no list record", good.substr(0, 103 + 16 + 30)},
        {"a part this build cannot read", variant([](ListPackageFixture& p) { p.flags = 0x40; })},
    };
    for (const auto& [name, bytes] : refused) {
        ASSERT_TRUE(WriteFileBytes("bad.pkg", bytes));
        ListPackageImport state;
        StoreFileHeader header;
        char* description = nullptr;
        EXPECT_EQ(BeginListPackageImport(&state, "bad.pkg", 100, &header, &description), 0) << name;
        EXPECT_EQ(description, nullptr);
        EXPECT_EQ(ListStoreState(), before) << name;
    }

    // Cut anywhere in the objects: the step fails, the discard removes the
    // new list and the store is as before.
    const std::size_t objectsStart = good.size() - 4 * 5;
    for (std::size_t k = objectsStart; k < good.size(); ++k) {
        ASSERT_TRUE(WriteFileBytes("cut.pkg", good.substr(0, k)));
        const std::vector<int> results = ImportAll("cut.pkg", 100);
        EXPECT_EQ(results.back(), 1) << k;
        EXPECT_EQ(results[results.size() - 2], -1) << k;
        EXPECT_EQ(ListStoreState(), before) << k;
    }
    // A user-object block cut short.
    ASSERT_TRUE(WriteFileBytes("user.pkg", variant([](ListPackageFixture& p) {
                                   p.counters[0] = 1;
                                   p.objects = ObjectHeadBytes(13, 1) + UserDataBlock(13, 1, 2, 1);
                               })));
    EXPECT_EQ(ImportAll("user.pkg", 100), (std::vector<int>{-1, 1}));
    EXPECT_EQ(ListStoreState(), before);
}

TEST_F(ListPackageTest, UserObjectsArriveUnderThisDatabasesIds) {
    WriteUserDatabase(SampleUserDatabase());
    ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Mine", 3, {0, 0}}}));
    ASSERT_TRUE(WriteListFile(0, {Typed(12, 2), Typed(13, 1), Typed(6, 9)}));
    std::vector<uint8_t> star, comet;
    ASSERT_EQ(UserObjectDataBytes(12, 2, &star), 1);
    ASSERT_EQ(UserObjectDataBytes(13, 1, &comet), 1);
    ASSERT_EQ(Export("mine.pkg", 0, 0), 1);

    // Another database: the objects are added to its stores.
    const UserDatabaseFixture other = OtherUserDatabase();
    ASSERT_EQ(ImportIntoFreshDatabase("mine.pkg", &other), (std::vector<int>{0, 1}));
    const std::string list = ReadFileBytes(ListFileName(0));
    const uint32_t starId = GetU32(list, 44 + 141);
    const uint32_t cometId = GetU32(list, 44 + 224 + 141);
    EXPECT_EQ(GetU32(list, 44 + 448 + 141), 9u);
    EXPECT_NE(starId, 2u);  // the other database's stars come first
    std::vector<uint8_t> starHere, cometHere;
    ASSERT_EQ(UserObjectDataBytes(12, starId, &starHere), 1);
    ASSERT_EQ(UserObjectDataBytes(13, cometId, &cometHere), 1);
    EXPECT_EQ(starHere.size(), star.size());
    EXPECT_EQ(cometHere.size(), comet.size());

    // Marks of the user objects the lists hold.
    std::vector<uint8_t> marks(64, 7);
    ASSERT_EQ(MarkUserIdsInLists(kObjectUserStar, marks.data(), 64), 1);
    for (uint32_t id = 0; id < 64; ++id) EXPECT_EQ(marks[id], id == starId ? 1 : 0) << id;
    EXPECT_EQ(MarkUserIdsInLists(kObjectUserStar, marks.data(), static_cast<int32_t>(starId)), 1);
    EXPECT_EQ(MarkUserIdsInLists(kObjectUserStar, nullptr, 4), -1);
}

// The lists of the import fault table: "Other" and the "Spring" that the
// package replaces.
void ExistingLists() {
    ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Other", 1, {1, 1}}, ListSlotFixture{"Spring", 2, {7, 8}}}));
    ASSERT_TRUE(WriteListFile(0, {ListObject(1)}));
    ASSERT_TRUE(WriteListFile(1, {ListObject(90), ListObject(91)}));
    ASSERT_TRUE(WriteDescription(1, "old words"));
}

// An import of the package at path run to its end (1), or discarded after
// its last step (0, the lists as before).
std::function<int()> ImportRun(const std::string& path, int discard) {
    return [path, discard]() {
        ListPackageImport state;
        StoreFileHeader header;
        if (!BeginListPackageImport(&state, path.c_str(), 50, &header, nullptr)) return 0;
        int r = 1;
        while (r == 1) r = ImportListPackageStep(&state, "images");
        const int end = EndListPackageImport(&state, r < 0 || discard);
        return r == 0 && end == 1 && !discard ? 1 : 0;  // with discard: 0, the lists as before
    };
}

// The cases of the import fault table: a package of "Spring" at pkg, and one
// at partsPkg whose user star has a note and a link (the cheapest of the
// parts to walk), so that its import writes into those stores, whose failures
// end the import like the list's own.
std::vector<StoreOpCase> ImportFaultCases(const std::string& pkg, const std::string& partsPkg) {
    auto fresh = []() {
        ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Other", 1, {1, 1}}}));
        ASSERT_TRUE(WriteListFile(0, {ListObject(1)}));
    };
    // The notes store made beforehand, so that the table walks the import's
    // own writes.
    auto existingWithDatabase = []() {
        ExistingLists();
        WriteUserDatabase(OtherUserDatabase());
        NoteIndexLists notes;
        LoadNoteIndexes(&notes);
    };
    // Every file of the user database and of "tmp": an import is one
    // change, so a failure leaves them all as they were.
    auto state = []() { return StateBelow({"user", "tmp"}); };
    std::vector<StoreOpCase> cases = {
        {"import over a new list", fresh, ImportRun(pkg, 0), state},
        {"import over an existing list", ExistingLists, ImportRun(pkg, 0), state},
        {"import of every part over an existing list", existingWithDatabase, ImportRun(partsPkg, 0), state},
    };
    for (StoreOpCase& c : cases) c.journaled = true;
    return cases;
}

// The packages of the import fault table, beside the working folder (the
// table empties it) and named after it; removed at the end.
class ListImportFaultTable : public ListPackageTest, public ::testing::WithParamInterface<FaultTableRow> {
protected:
    void SetUp() override {
        ListPackageTest::SetUp();
        const fs::path here = fs::current_path();
        pkg_ = (here.parent_path() / (here.filename().string() + ".pkg")).string();
        partsPkg_ = pkg_ + ".parts";
        ASSERT_TRUE(WriteFileBytes(pkg_, ListPackageBytes(SpringPackage())));
        WriteUserDatabase(SampleUserDatabase());
        ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Spring", 1, {7, 8}}}));
        ASSERT_TRUE(WriteListFile(0, {Typed(12, 2)}));
        const ObjectRecord star = Object(12, 2);
        ASSERT_GE(AddNote(12, 2, "Pair", "close"), 0);
        ASSERT_EQ(AddLink(&star, "https://example.org/pair", "pair"), 1);
        ASSERT_EQ(Export(partsPkg_.c_str(), 0, kListPackageNotes | kListPackageLinks), 1);
    }
    void TearDown() override {
        fs::remove(pkg_);
        fs::remove(partsPkg_);
        ListPackageTest::TearDown();
    }
    std::string pkg_, partsPkg_;
};

TEST_P(ListImportFaultTable, ImportFaultTable) { RunFaultTableRow(ImportFaultCases(pkg_, partsPkg_), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Each, ListImportFaultTable, ::testing::ValuesIn(FaultTableRows(ImportFaultCases("", ""))),
                         FaultTableRowName);

// A discard under every fault of every mode: after the next start's
// recovery the lists are as before, with nothing left over.
class ListDiscardFaults : public ListPackageTest, public ::testing::WithParamInterface<int> {};

TEST_P(ListDiscardFaults, TheOldListIsBackWhole) {
    // Beside the working folder, named after it.
    const fs::path here = fs::current_path();
    const std::string pkg = (here.parent_path() / (here.filename().string() + ".pkg")).string();
    ASSERT_TRUE(WriteFileBytes(pkg, ListPackageBytes(SpringPackage())));
    const auto run = ImportRun(pkg, 1);
    auto fresh = [] {
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        fs::create_directory("user");
        StoreChangeForgetFolder();
        ExistingLists();
    };
    fresh();
    const std::string before = StateBelow({"user", "tmp"});
    for (long k = 1;; ++k) {
        fresh();
        StoreFaultReset();
        StoreFaultArm(k, GetParam(), 0);
        run();
        const bool fired = StoreFaultFired();
        StoreFaultReset();
        StoreRecover();
        EXPECT_EQ(StateBelow({"user", "tmp"}), before) << k;
        EXPECT_EQ(LeftoversInWorkFolder(), "") << k;
        if (!fired || HasFailure()) break;
    }
    fs::remove(pkg);
}

INSTANTIATE_TEST_SUITE_P(Each, ListDiscardFaults,
                         ::testing::Values(kStoreFaultSingle, kStoreFaultCrash, kStoreFaultPowerLoss,
                                           kStoreFaultWritesFail),
                         FaultModeParamName);

// ---- Parts ----

std::string NoteText(uint8_t type, uint32_t id) { return StoredNote(Object(type, id)); }

TEST_F(ListPackageTest, NotesTravelWithTheirObjects) {
    WriteUserDatabase(SampleUserDatabase());
    ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Mine", 4, {0, 0}}}));
    ASSERT_TRUE(WriteListFile(0, {Typed(12, 2), Typed(15, 0), Typed(6, 9), Typed(5, 40)}));
    ASSERT_GE(AddNote(12, 2, "Double", "a close pair"), 0);
    ASSERT_GE(AddNote(6, 9, "Faint", "averted vision"), 0);
    SYSTEMTIME clock{2024, 3, 0, 14, 21, 30, 5, 0};
    SetSystemTimeForTest(&clock);
    ASSERT_EQ(Export("mine.pkg", 0, kListPackageNotes), 1);

    // Each object with its note record (the star none) and the end record.
    std::vector<uint8_t> star;
    ASSERT_EQ(UserObjectDataBytes(12, 2, &star), 1);
    const std::string starData(star.begin(), star.end());
    ListPackageFixture expected;
    expected.title = "Spring list";
    expected.description = "spring galaxies";
    expected.name = "Mine";
    expected.count = 4;
    expected.flags = kListPackageNotes;
    expected.counters[0] = 3;
    expected.counters[2] = 2;
    expected.objects = ObjectHeadBytes(12, 2) + starData +
                       NoteRecordBytes({12, 2, "Double", "a close pair", starData}) + NoteRecordsEnd() +
                       ObjectHeadBytes(6, 9) + NoteRecordBytes({6, 9, "Faint", "averted vision", ""}) +
                       NoteRecordsEnd() + ObjectHeadBytes(5, 40) + NoteRecordsEnd();
    StoreFileHeader stamped;
    std::memset(&stamped, 0, sizeof stamped);
    StampStoreHeader(&stamped, nullptr);
    std::memcpy(&expected.stampLow, reinterpret_cast<const char*>(&stamped) + 91, 4);
    std::memcpy(&expected.stampHigh, reinterpret_cast<const char*>(&stamped) + 95, 4);
    const std::string bytes = ReadFileBytes("mine.pkg");
    EXPECT_EQ(bytes, ListPackageBytes(expected));

    // Another database: the notes arrive, the user star's under its id here.
    const UserDatabaseFixture other = OtherUserDatabase();
    ASSERT_EQ(ImportIntoFreshDatabase("mine.pkg", &other), (std::vector<int>{0, 1}));
    const uint32_t starId = GetU32(ReadFileBytes(ListFileName(0)), 44 + 141);
    EXPECT_NE(starId, 2u);
    EXPECT_EQ(NoteText(12, starId), "Double|a close pair");
    EXPECT_EQ(NoteText(6, 9), "Faint|averted vision");
    EXPECT_EQ(NoteText(5, 40), "<none>");

    // A note part cut anywhere, or one whose text runs past the file: the
    // step fails and the discard puts the list imported above back.
    const std::string lists = ListStoreState();
    const std::size_t notesStart = bytes.size() - expected.objects.size() + 5 + starData.size();
    for (std::size_t k = notesStart; k < bytes.size() - 9; k += 7) {
        ASSERT_TRUE(WriteFileBytes("cut.pkg", bytes.substr(0, k)));
        EXPECT_EQ(ImportAll("cut.pkg", 100).back(), 1) << k;
        EXPECT_EQ(ListStoreState(), lists) << k;
    }
    expected.objects = ObjectHeadBytes(6, 9) + NoteRecordBytes({6, 9, "Long", "text", "", 1 << 30});
    expected.counters[0] = 1;
    ASSERT_TRUE(WriteFileBytes("long.pkg", ListPackageBytes(expected)));
    EXPECT_EQ(ImportAll("long.pkg", 100), (std::vector<int>{-1, 1}));
    EXPECT_EQ(ListStoreState(), lists);
}

// The number of entries in the object's log file; -1 when it cannot be read.
int64_t LogEntriesOf(uint8_t type, uint32_t id) {
    const uint32_t mask = ClassFlagsFromType(type, 0, 0, 0);
    const int32_t user = IsUserObjectType(type);
    if (!fs::exists(GetObjectLogFilePath(mask, id, user))) return 0;
    uint32_t count = 0;
    StoreStream file = OpenObjectLogFile(mask, id, user, &count);
    return file ? count : -1;
}

TEST_F(ListPackageTest, LogEntriesAndNotesTravelTogether) {
    WriteUserDatabase(SampleUserDatabase());
    ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Mine", 3, {0, 0}}}));
    ASSERT_TRUE(WriteListFile(0, {Typed(12, 2), Typed(6, 9), Typed(5, 40)}));
    ASSERT_GE(AddNote(6, 9, "Faint", "averted vision"), 0);
    for (const auto& [type, id, day] :
         {std::tuple{uint8_t{12}, 2u, 0.0}, std::tuple{uint8_t{6}, 9u, 0.0}, std::tuple{uint8_t{6}, 9u, 3.0}}) {
        LogEntryFixture entry;
        entry.type = type;
        entry.id = id;
        entry.mask = ClassFlagsFromType(type, 0, 0, 0);
        entry.julianDay += day;
        LogEntryRecord rec = LogRecordOf(entry);
        ASSERT_GE(AddLogEntry(&rec, "through haze"), 0);
    }
    ASSERT_EQ(Export("mine.pkg", 0, kListPackageLogEntries | kListPackageNotes), 1);
    const std::string bytes = ReadFileBytes("mine.pkg");
    EXPECT_EQ(GetU32(bytes, 71), 3u);  // objects, log entries, notes, links, images
    EXPECT_EQ(GetU32(bytes, 75), 3u);
    EXPECT_EQ(GetU32(bytes, 79), 1u);
    EXPECT_EQ(GetU32(bytes, 83), 0u);
    EXPECT_EQ(GetU32(bytes, 87), 0u);

    const UserDatabaseFixture other = OtherUserDatabase();
    ASSERT_EQ(ImportIntoFreshDatabase("mine.pkg", &other), (std::vector<int>{0, 1}));
    const uint32_t starId = GetU32(ReadFileBytes(ListFileName(0)), 44 + 141);
    EXPECT_EQ(LogEntriesOf(12, starId), 1);
    EXPECT_EQ(LogEntriesOf(6, 9), 2);
    EXPECT_EQ(LogEntriesOf(5, 40), 0);
    EXPECT_EQ(NoteText(6, 9), "Faint|averted vision");

    // A damaged log block (its entry cut short) ends the step.
    const std::size_t logStart = 103 + 16 + 52 + 5;
    std::string cut = bytes.substr(0, logStart) + std::string("\x0d\0\0\0", 4) + std::string(100, 'x');
    ASSERT_TRUE(WriteFileBytes("cut.pkg", cut));
    const std::string lists = ListStoreState();
    EXPECT_EQ(ImportAll("cut.pkg", 100).back(), 1);
    EXPECT_EQ(ListStoreState(), lists);
}

// The object's links, or images, as "address#description" lines.
std::vector<std::string> LinesOf(StoreStream (*open)(const ObjectRecord*), int (*read)(FILE*, char*, char*),
                                 uint8_t type, uint32_t id) {
    std::vector<std::string> lines;
    const ObjectRecord rec = Object(type, id);
    StoreStream file(open(&rec));
    if (!file) return {"<unreadable>"};
    char first[kObjectLineSize], second[kObjectLineSize];
    while (read(file.get(), first, second)) lines.push_back(std::string(first) + "#" + second);
    return lines;
}

TEST_F(ListPackageTest, EveryPartTravelsIntoAnEmptyFolder) {
    // A catalog galaxy, a user star and a user comet, each with a note, a
    // link, an image and two log entries.
    WriteUserDatabase(SampleUserDatabase());
    ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Mine", 3, {0, 0}}}));
    ASSERT_TRUE(WriteListFile(0, {Typed(6, 9), Typed(12, 2), Typed(13, 1)}));
    const struct {
        uint8_t type;
        uint32_t id;
        std::string name;
    } objects[] = {{6, 9, "galaxy"}, {12, 2, "star"}, {13, 1, "comet"}};
    for (const auto& o : objects) {
        const ObjectRecord rec = Object(o.type, o.id);
        ASSERT_GE(AddNote(o.type, o.id, o.name, "noted"), 0);
        ASSERT_EQ(AddLink(&rec, ("https://example.org/" + o.name).c_str(), o.name.c_str()), 1);
        ASSERT_TRUE(WriteFileBytes("pics/" + o.name + ".png", o.name + " image"));
        ASSERT_EQ(AddImage(&rec, ("pics/" + o.name + ".png").c_str(), "sketch"), 1);
        for (double day : {0.0, 2.0}) {
            LogEntryFixture entry;
            entry.type = o.type;
            entry.id = o.id;
            entry.mask = rec.classFlags;
            entry.julianDay += day;
            LogEntryRecord log = LogRecordOf(entry);
            ASSERT_GE(AddLogEntry(&log, nullptr), 0);
        }
    }
    ASSERT_EQ(Export("mine.pkg", 0, 15), 1);
    const std::string bytes = ReadFileBytes("mine.pkg");
    const uint32_t counters[5] = {3, 6, 3, 3, 3};  // objects, log entries, notes, links, images
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GetU32(bytes, 71 + 4 * i), counters[i]) << i;

    // An empty working folder (only the package and the image folder the
    // user picked).
    fs::remove_all("pics");
    fs::create_directory("images");
    ASSERT_EQ(ImportIntoFreshDatabase("mine.pkg", nullptr), (std::vector<int>{0, 1}));
    const std::string list = ReadFileBytes(ListFileName(0));
    EXPECT_EQ(GetU16(ReadFileBytes(kIndexFileName), 2 + 48), 3);
    for (int i = 0; i < 3; ++i) {
        const auto& o = objects[i];
        const uint32_t id = GetU32(list, 44 + 224 * i + 141);
        EXPECT_EQ(static_cast<uint8_t>(list[44 + 224 * i + 145]), o.type);
        std::vector<uint8_t> data;
        if (o.type == 6) {
            EXPECT_EQ(id, 9u);
        } else {
            EXPECT_EQ(UserObjectDataBytes(o.type, id, &data), 1) << o.name;
        }
        EXPECT_EQ(NoteText(o.type, id), o.name + "|noted");
        EXPECT_EQ(LinesOf(OpenLinkFile, ReadLinkLine, o.type, id),
                  std::vector<std::string>{"https://example.org/" + o.name + "#" + o.name});
        EXPECT_EQ(LinesOf(OpenImageFile, ReadImageLine, o.type, id),
                  std::vector<std::string>{"images/" + o.name + ".png#sketch"});
        EXPECT_EQ(ReadFileBytes("images/" + o.name + ".png"), o.name + " image");
        EXPECT_EQ(LogEntriesOf(o.type, id), 2) << o.name;
    }
}

// The default image folder of a database that has no "user/images" yet is
// made before the first image is written: the list arrives whole.
TEST_F(ListPackageTest, AnImageIntoADatabaseWithoutImagesImportsWhole) {
    ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Night", 1, {0, 0}}}));
    ASSERT_TRUE(WriteListFile(0, {Typed(6, 9)}));
    ASSERT_TRUE(WriteFileBytes("pics/m31.png", "m31 image"));
    const ObjectRecord galaxy = Object(6, 9);
    ASSERT_EQ(AddImage(&galaxy, "pics/m31.png", "sketch"), 1);
    ASSERT_EQ(Export("night.pkg", 0, kListPackageImages), 1);
    fs::remove_all("pics");

    ASSERT_EQ(ImportIntoFreshDatabase("night.pkg", nullptr, ""), (std::vector<int>{0, 1}));
    EXPECT_EQ(GetU16(ReadFileBytes(kIndexFileName), 2 + 48), 1);
    EXPECT_EQ(ReadFileBytes("user/images/m31.png"), "m31 image");
    EXPECT_EQ(LinesOf(OpenImageFile, ReadImageLine, 6, 9), std::vector<std::string>{"user/images/m31.png#sketch"});
}

// A user minor planet with two element sets (other epochs) arrives as one
// object holding both sets, and its log entry is filed under that object.
TEST_F(ListPackageTest, AMinorPlanetsElementSetsArriveAsOneObject) {
    WriteUserDatabase(SampleUserDatabase());  // minor planet 1 "Ceres" has two sets
    ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Belt", 1, {0, 0}}}));
    ASSERT_TRUE(WriteListFile(0, {Typed(14, 1)}));
    LogEntryFixture entry;
    entry.type = 14;
    entry.id = 1;
    entry.mask = kClassMinorPlanet;
    LogEntryRecord rec = LogRecordOf(entry);
    ASSERT_GE(AddLogEntry(&rec, nullptr), 0);
    ASSERT_EQ(Export("belt.pkg", 0, kListPackageLogEntries), 1);

    const UserDatabaseFixture other = OtherUserDatabase();  // one minor planet, id 1
    ASSERT_EQ(ImportIntoFreshDatabase("belt.pkg", &other), (std::vector<int>{0, 1}));
    const uint32_t id = GetU32(ReadFileBytes(ListFileName(0)), 44 + 141);
    EXPECT_EQ(id, 2u);
    std::vector<uint8_t> data;
    ASSERT_EQ(UserObjectDataBytes(14, id, &data), 1);
    EXPECT_EQ(data.size(), 4u + 2 * 116);
    EXPECT_EQ(GetU32(ReadFileBytes("user/mp.bin"), 0), 3u);  // Vesta and both sets of Ceres
    EXPECT_EQ(LogEntriesOf(14, id), 1);
    EXPECT_EQ(LogEntriesOf(14, 3), 0);
}

TEST_F(ListPackageTest, TheSunWithALinkImportsWhole) {
    // The Sun is type 2 with id 0: its link block is not the end of the
    // links.
    ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Day", 2, {0, 0}}}));
    ASSERT_TRUE(WriteListFile(0, {Typed(2, 0), Typed(6, 9)}));
    for (uint32_t id : {0u, 9u}) {
        const ObjectRecord rec = Object(id ? 6 : 2, id);
        ASSERT_EQ(AddLink(&rec, "https://example.org/sky", "sky"), 1);
    }
    ASSERT_EQ(Export("day.pkg", 0, kListPackageLinks), 1);
    EXPECT_EQ(ImportIntoFreshDatabase("day.pkg", nullptr), (std::vector<int>{0, 1}));
    EXPECT_EQ(GetU16(ReadFileBytes(kIndexFileName), 2 + 48), 2);
    EXPECT_EQ(LinesOf(OpenLinkFile, ReadLinkLine, 2, 0), std::vector<std::string>{"https://example.org/sky#sky"});
    EXPECT_EQ(LinesOf(OpenLinkFile, ReadLinkLine, 6, 9), std::vector<std::string>{"https://example.org/sky#sky"});
}

// ---- Backup and restore ----

class ListBackupTest : public UserStoreTest {};

void WriteLists() {
    ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Spring", 2, {7, 8}}, ListSlotFixture{"Autumn", 1, {1, 2}}}));
    ASSERT_TRUE(WriteListFile(0, {ListObject(1), ListObject(2)}));
    ASSERT_TRUE(WriteListFile(1, {ListObject(3)}));
    ASSERT_TRUE(WriteDescription(0, "spring"));
}

std::string Folder(const std::string& path) {
    std::string out;
    if (!fs::exists(path)) return "<missing>";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) out += name + "=" + WholeFileState(path + "/" + name) + ";";
    return out;
}

TEST_F(ListBackupTest, BackupRestoreAndTheirRefusals) {
    WriteLists();
    const std::string lists = Folder("user/lists");
    EXPECT_EQ(BackupLists("backups", "one"), 1);
    EXPECT_EQ(Folder("backups/noctivue backup one/lists"), lists);
    ASSERT_TRUE(WriteDescription(1, "changed after the backup"));
    EXPECT_EQ(BackupLists("backups", "one"), 2);  // nothing copied
    EXPECT_EQ(Folder("backups/noctivue backup one/lists"), lists);
    EXPECT_EQ(BackupLists("backups", "a/b"), 0);
    EXPECT_EQ(BackupLists("backups", "a\\b"), 0);
    EXPECT_EQ(BackupLists("backups", ""), 0);

    // No such backup: nothing changes, "tmp" included.
    const std::string changed = Folder("user/lists");
    EXPECT_EQ(RestoreLists("backups", "two"), 0);
    EXPECT_EQ(RestoreLists("backups", "../x"), 0);
    EXPECT_EQ(Folder("user/lists"), changed);
    EXPECT_FALSE(fs::exists("tmp"));

    // A restore brings back the backed-up files and removes the later one;
    // a "tmp/lists" that was there is no part of it, and only DeleteListTemp
    // removes it.
    fs::create_directories("tmp/lists");
    ASSERT_TRUE(WriteFileBytes("tmp/lists/obs.idx", "someone's copy"));
    EXPECT_EQ(RestoreLists("backups", "one"), 1);
    EXPECT_EQ(Folder("user/lists"), lists);
    EXPECT_EQ(ReadFileBytes("tmp/lists/obs.idx"), "someone's copy");
    EXPECT_EQ(LeftoversInWorkFolder(), "");
    DeleteListTemp();
    EXPECT_FALSE(fs::exists("tmp/lists"));
    EXPECT_TRUE(fs::exists("tmp"));
}

// The backup and the restore under every fault. A failed backup leaves no
// part of it (after a crash a "lists.partial" may stay, which the next
// backup removes first); a restore is one change: after the next start's
// recovery the lists are the old ones or the backup's, whole.
std::vector<StoreOpCase> BackupCases() {
    auto backedUp = []() {
        WriteLists();
        ASSERT_EQ(BackupLists("backups", "one"), 1);
        ASSERT_TRUE(WriteListIndex({ListSlotFixture{"Only", 1, {5, 5}}}));
        ASSERT_TRUE(WriteListFile(0, {ListObject(9)}));
        ASSERT_TRUE(WriteDescription(2, "a later list's description"));
    };
    auto backupState = []() {
        return Folder("backups/noctivue backup one/lists") +
               (fs::exists("backups/noctivue backup one/lists.partial") ? "partial" : "");
    };
    auto partialAfterCrash = [](int mode, const std::string& before, const std::string&, const std::string& now) {
        return mode == kStoreFaultCrash && now == before + "partial";
    };
    StoreOpCase restore{"restore", backedUp, []() { return RestoreLists("backups", "one"); },
                        []() {
                            return StateBelow({"user", "tmp"});
                        }};
    restore.journaled = true;
    return {
        {"backup", WriteLists, []() { return BackupLists("backups", "one"); }, backupState, true, partialAfterCrash},
        restore,
    };
}

class ListBackupFaults : public ListBackupTest, public ::testing::WithParamInterface<FaultTableRow> {};
TEST_P(ListBackupFaults, OldOrNew) { RunFaultTableRow(BackupCases(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, ListBackupFaults, ::testing::ValuesIn(FaultTableRows(BackupCases())), FaultTableRowName);

}  // namespace
