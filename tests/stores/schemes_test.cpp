/*
 * Tests the scheme stores, the registry that remembers where schemes were put, and the exchange
 * files that carry schemes between users. Selector 0 leads to one store file and a nonzero
 * selector to a second one; each holds a 16-bit count and fixed-size records. Registry entries
 * carry a name, a selector and a stamp, and a find also looks into the selected store. Importing
 * an exchange file puts its schemes into the stores first and registers the file's title only when
 * the whole file was accepted. Expected bytes come from the fixture writers, and the last test
 * runs the changing operations through the shared fault table.
 */
#include "stores/schemes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/prefs_writer.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class SchemeStoreTest : public UserStoreTest {};

// Cut to 45 characters this leaves 25 times a and 20 times b, so the cut falls inside the second
// run.
const std::string kLong50 = std::string(25, 'a') + std::string(25, 'b');

// Builds the expected bytes by letting the fixture writer make a scratch file, which is read back
// and removed. The count is passed apart from the schemes so that a test can describe a file whose
// count and records disagree. The check is an EXPECT because a fatal ASSERT cannot be used in a
// function that returns a value.
std::string StoreFile(uint16_t count, const std::vector<SchemeFixture>& schemes) {
    EXPECT_TRUE(WriteSchemeStoreFile("expected.bin", count, schemes));
    std::string bytes = ReadFileBytes("expected.bin");
    fs::remove("expected.bin");
    return bytes;
}

// Gives 0 for a file too short to hold the count, so a result of 0 alone does not prove that an
// intact, empty registry exists.
uint32_t RegistryCount() {
    std::string bytes = ReadFileBytes(kSchemeRegistryPath);
    if (bytes.size() < 4) return 0;
    uint32_t v;
    std::memcpy(&v, bytes.data(), 4);
    return v;
}

// Describes the registry for before-and-after comparison. Only the bytes covered by the count are
// returned, for example 4 + 55 = 59 bytes for one entry, so leftovers behind the last counted
// entry do not make two states differ. The prefixes keep a missing, a short and a truncated file
// apart from an intact one.
std::string RegistryState() {
    if (!fs::exists(kSchemeRegistryPath)) return "<missing>";
    std::string bytes = ReadFileBytes(kSchemeRegistryPath);
    if (bytes.size() < 4) return "<short>" + bytes;
    // The cast makes the product a size_t, so on a platform with 64-bit sizes a huge count cannot
    // wrap to a small end.
    std::size_t end = 4 + 55 * static_cast<std::size_t>(RegistryCount());
    return bytes.size() < end ? "<truncated>" + bytes : bytes.substr(0, end);
}

// Copies one entry straight out of the file without looking at the count. Entry 1 starts at byte
// 59 and needs a file of at least 114 bytes; if the file is shorter, the entry stays all zero and
// its name is empty.
SchemeRegistryEntry RegistryEntry(uint32_t index) {
    SchemeRegistryEntry entry{};
    std::string bytes = ReadFileBytes(kSchemeRegistryPath);
    if (bytes.size() >= 4 + 55 * (index + 1)) std::memcpy(&entry, bytes.data() + 4 + 55 * index, 55);
    return entry;
}

TEST_F(SchemeStoreTest, AppendOnANewStoreWritesTheRecordAtByteTwo) {
    StoreStream file = OpenSchemeStore(0);
    ASSERT_NE(file.get(), nullptr);
    // A new store is two zero bytes, a count of 0, and they are already in the file while the
    // stream is still open.
    EXPECT_EQ(ReadFileBytes(kSchemeStorePath), std::string(2, '\0'));
    const std::string settings = SchemeSettingsBytes(1);
    ASSERT_EQ(AppendScheme(file.get(), settings.data(), "Night"), 1);
    EXPECT_EQ(GetSchemeCount(file.get()), 1);
    // The stream is given up before the file is compared, so that no write is left waiting in its
    // buffer.
    file.reset();
    EXPECT_EQ(ReadFileBytes(kSchemeStorePath), StoreFile(1, {{"Night", 1}}));
    EXPECT_FALSE(fs::exists(kSchemeStorePrivatePath));

    StoreStream other = OpenSchemeStore(7);  // any nonzero selector: "user/msp.bin"
    ASSERT_NE(other.get(), nullptr);
    other.reset();
    EXPECT_TRUE(fs::exists(kSchemeStorePrivatePath));
}

TEST_F(SchemeStoreTest, NamesAreCutToFortyFiveAndMatchedExactly) {
    ASSERT_TRUE(WriteSchemeStoreFile(kSchemeStorePath, 1, {{"Deep Sky", 2}}));
    StoreStream file = OpenSchemeStore(0);
    ASSERT_NE(file.get(), nullptr);
    const std::string s3 = SchemeSettingsBytes(3), s4 = SchemeSettingsBytes(4), s5 = SchemeSettingsBytes(5);
    ASSERT_EQ(AppendScheme(file.get(), s3.data(), kLong50.c_str()), 1);
    // The buffer takes the longest stored name, 45 characters, and its NUL.
    char name[46];
    ASSERT_EQ(ReadSchemeName(file.get(), 1, name), 1);
    EXPECT_EQ(std::string(name), kLong50.substr(0, 45));
    // The full name is not the stored one: another scheme is appended.
    ASSERT_EQ(PutScheme(file.get(), s4.data(), kLong50.c_str()), 1);
    EXPECT_EQ(GetSchemeCount(file.get()), 3);
    // An exact name keeps its place and name; only the settings change.
    ASSERT_EQ(PutScheme(file.get(), s5.data(), "Deep Sky"), 1);
    EXPECT_EQ(PutScheme(file.get(), s5.data(), "deep sky"), 1);  // case counts: appended
    EXPECT_EQ(GetSchemeCount(file.get()), 4);
    file.reset();
    // Two records now share the cut name: the first from the append with settings 3, the second
    // from the put with settings 4. Only "Deep Sky" kept its slot while its settings went from 2
    // to 5.
    std::string expected = StoreFile(
        4, {{"Deep Sky", 5}, {kLong50.substr(0, 45), 3}, {kLong50.substr(0, 45), 4}, {"deep sky", 5}});
    EXPECT_EQ(ReadFileBytes(kSchemeStorePath), expected);
}

TEST_F(SchemeStoreTest, ReadsStayWithinTheRecordAndItsField) {
    // The count says 1 but two records follow; the second name fills its field.
    ASSERT_TRUE(WriteSchemeStoreFile(kSchemeStorePath, 1, {{"One", 1}, {std::string(46, 'N'), 2}}));
    StoreStream file = OpenSchemeStore(0);
    ASSERT_NE(file.get(), nullptr);
    char name[46];
    ASSERT_EQ(ReadSchemeName(file.get(), 1, name), 1);  // not checked against the count
    EXPECT_EQ(std::string(name), std::string(45, 'N'));
    std::string settings(1849, '\0');
    ASSERT_EQ(ReadSchemeSettings(file.get(), settings.data(), 0), 1);
    EXPECT_EQ(settings, SchemeSettingsBytes(1));
    // Indexes 0 and 1 have records behind them. With 1,895 bytes a record, index 2 would start at
    // 2 + 2 * 1895 = 3792, exactly the end of the file, so the reads fail there instead of
    // returning partial data.
    EXPECT_EQ(ReadSchemeName(file.get(), -1, name), 0);
    EXPECT_EQ(ReadSchemeName(file.get(), 2, name), 0);
    EXPECT_EQ(ReadSchemeSettings(file.get(), settings.data(), 2), 0);
    // A null stream gives 0 as well, so callers may pass on the result of a failed open.
    EXPECT_EQ(ReadSchemeName(nullptr, 0, name), 0);
    EXPECT_EQ(GetSchemeCount(nullptr), 0);
    file.reset();
}

TEST_F(SchemeStoreTest, DeleteMovesTheLaterSchemesDown) {
    ASSERT_TRUE(WriteSchemeStoreFile(kSchemeStorePath, 3, {{"A", 1}, {"B", 2}, {"C", 3}}));
    StoreStream file = OpenSchemeStore(0);
    ASSERT_NE(file.get(), nullptr);
    // Valid indexes are 0 to 2 here. An index equal to the count is refused like a negative one,
    // and the final byte comparison shows that neither call changed anything.
    EXPECT_EQ(DeleteScheme(file.get(), 3), 0);
    EXPECT_EQ(DeleteScheme(file.get(), -1), 0);
    ASSERT_EQ(DeleteScheme(file.get(), 0), 1);
    file.reset();
    // The file is not shortened: the last slot keeps its stale record.
    EXPECT_EQ(ReadFileBytes(kSchemeStorePath), StoreFile(2, {{"B", 2}, {"C", 3}, {"C", 3}}));
}

TEST_F(SchemeStoreTest, StoresThatCannotBeUsedAreNotCreatedOrExtended) {
    // A store that exists but does not open is left alone.
    fs::create_directory(kSchemeStorePath);
    EXPECT_EQ(OpenSchemeStore(0), nullptr);
    // A full store refuses another scheme.
    ASSERT_TRUE(WriteSchemeStoreFile(kSchemeStorePrivatePath, 65535, {}));
    StoreStream file = OpenSchemeStore(1);
    ASSERT_NE(file.get(), nullptr);
    const std::string settings = SchemeSettingsBytes(1);
    EXPECT_EQ(AppendScheme(file.get(), settings.data(), "X"), 0);
    file.reset();
    EXPECT_EQ(ReadFileBytes(kSchemeStorePrivatePath), StoreFile(65535, {}));
    // So does a full registry (its count beyond its entries also ends the find).
    ASSERT_TRUE(WriteSchemeRegistryFile(kSchemeRegistryPath, 0xFFFFFFFFu, {{"X", 0}}));
    const std::string before = ReadFileBytes(kSchemeRegistryPath);
    const uint32_t stamp[2] = {1, 2};
    EXPECT_EQ(FindRegisteredScheme("Y", nullptr), -1);
    // The stamp is a valid one, so the refusal cannot come from a missing stamp. The 32-bit count
    // is at its maximum and could not be raised either.
    EXPECT_EQ(RegisterScheme("Y", stamp, 0), 0);
    EXPECT_EQ(ReadFileBytes(kSchemeRegistryPath), before);
}

TEST_F(SchemeStoreTest, TheRegistryFindsOnlySchemesThatAreStillStored) {
    ASSERT_TRUE(WriteSchemeStoreFile(kSchemeStorePrivatePath, 2, {{"Planets", 1}, {"Moon", 2}}));
    ASSERT_TRUE(WriteSchemeRegistryFile(kSchemeRegistryPath, 2, {{"Moon", 1, 10, 20}, {"Planets", 1, 30, 40}}));
    uint32_t stamp[2] = {0, 0};
    // The result is the position in the registry, not in the store: "Planets" is entry 1 here but
    // record 0 of its store.
    EXPECT_EQ(FindRegisteredScheme("Planets", stamp), 1);
    EXPECT_EQ(stamp[0], 30u);
    EXPECT_EQ(stamp[1], 40u);
    EXPECT_EQ(FindRegisteredScheme("planets", nullptr), -1);

    // Registering a found name overwrites its entry.
    const uint32_t newer[2] = {50, 60};
    ASSERT_EQ(RegisterScheme("Planets", newer, 1), 1);
    EXPECT_EQ(RegistryCount(), 2u);
    // The unary plus passes the field on as a plain value, since the assertion takes its arguments
    // by reference and the fields of a 55-byte entry need not be aligned.
    EXPECT_EQ(+RegistryEntry(1).stampLow, 50u);

    // Once "Moon" is deleted from its store it is not found, and a second entry
    // of that name is appended.
    StoreStream file = OpenSchemeStore(1);
    ASSERT_NE(file.get(), nullptr);
    // This removes record 1, "Moon", from the store only. Its registry entry 0 remains in place
    // but no longer counts as a match.
    ASSERT_EQ(DeleteScheme(file.get(), 1), 1);
    file.reset();
    EXPECT_EQ(FindRegisteredScheme("Moon", nullptr), -1);
    // Registering does not require the scheme to be stored: "Moon" is in no store now and still
    // gets entry 2.
    ASSERT_EQ(RegisterScheme("Moon", newer, 1), 1);
    EXPECT_EQ(RegistryCount(), 3u);
    EXPECT_EQ(std::string(RegistryEntry(2).name), "Moon");
    EXPECT_EQ(+RegistryEntry(2).selector, 1);

    // A registry that does not exist yet is created.
    fs::remove(kSchemeRegistryPath);
    EXPECT_EQ(FindRegisteredScheme("Moon", nullptr), -1);
    // The name is cut to 45 characters on its way into the registry, as it is in the stores.
    ASSERT_EQ(RegisterScheme(kLong50.c_str(), newer, 0), 1);
    EXPECT_EQ(RegistryCount(), 1u);
    EXPECT_EQ(std::string(RegistryEntry(0).name), kLong50.substr(0, 45));
    EXPECT_EQ(RegisterScheme("Z", nullptr, 0), 0);
}

// Makes a record by copying raw fixture bytes over it. The fixture must supply at least sizeof
// record bytes, in the layout of SchemeRecord.
SchemeRecord Record(const std::string& name, uint8_t seed) {
    SchemeRecord record;
    std::string bytes = SchemeRecordBytes({name, seed});
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

TEST_F(SchemeStoreTest, AnExchangeFileIsWrittenAndRegistered) {
    StoreStream file = CreateSchemeExchangeFile("out.nvs", "Club schemes", "for the club");
    ASSERT_NE(file.get(), nullptr);
    const SchemeRecord a = Record("Red", 1), b = Record("Dark", 2);
    EXPECT_EQ(WriteSchemeExchangeEntry(file.get(), &a, 1), 1);
    EXPECT_EQ(WriteSchemeExchangeEntry(file.get(), &b, 1), 1);
    // A missing record is reported as -1 and must leave no trace, because the finished file is
    // compared with one holding just the two entries before it.
    EXPECT_EQ(WriteSchemeExchangeEntry(file.get(), nullptr, 1), -1);
    // Here 0 means success, unlike the entry writer, which returns 1.
    EXPECT_EQ(CloseSchemeExchangeFile(file, 1), 0);

    SchemeExchangeFixture expected;
    expected.title = "Club schemes";
    expected.description = "for the club";
    expected.entries = {{1, 1, {"Red", 1}}, {1, 1, {"Dark", 2}}};
    ASSERT_TRUE(WriteSchemeExchangeFile("expected.nvs", expected));
    EXPECT_EQ(ReadFileBytes("out.nvs"), ReadFileBytes("expected.nvs"));
    // One entry is registered for the whole file, under its title; the two schemes get none of
    // their own.
    EXPECT_EQ(RegistryCount(), 1u);
    EXPECT_EQ(std::string(RegistryEntry(0).name), "Club schemes");
    EXPECT_EQ(+RegistryEntry(0).selector, 1);
    EXPECT_EQ(WriteSchemeExchangeEntry(nullptr, &a, 0), -1);
    StoreStream none;
    EXPECT_NE(CloseSchemeExchangeFile(none, 0), 0);
}

TEST_F(SchemeStoreTest, ImportTakesTheSchemesInAndRegistersTheTitle) {
    SchemeExchangeFixture fixture;
    fixture.title = "Lunar";
    // The second number of an entry selects the store. Both entries use 1, so the store of
    // selector 0 must not even be created.
    fixture.entries = {{1, 1, {"Terminator", 1}}, {1, 1, {"Full", 2}}};
    ASSERT_TRUE(WriteSchemeExchangeFile("in.nvs", fixture));
    StoreFileHeader header;
    char* description = nullptr;
    // The result is the number of schemes taken in. The description is allocated for the caller,
    // who has to release it with free.
    EXPECT_EQ(ImportSchemeExchangeFile("in.nvs", &header, &description), 2);
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description, "Schemes of the club");
    std::free(description);
    EXPECT_EQ(ReadFileBytes(kSchemeStorePrivatePath), StoreFile(2, {{"Terminator", 1}, {"Full", 2}}));
    EXPECT_FALSE(fs::exists(kSchemeStorePath));
    EXPECT_EQ(RegistryCount(), 1u);
    EXPECT_EQ(std::string(RegistryEntry(0).name), "Lunar");
    EXPECT_EQ(+RegistryEntry(0).selector, 1);

    // Without a description pointer the entries are still found behind it.
    fs::remove(kSchemeStorePrivatePath);
    EXPECT_EQ(ImportSchemeExchangeFile("in.nvs", &header, nullptr), 2);
    EXPECT_EQ(ReadFileBytes(kSchemeStorePrivatePath), StoreFile(2, {{"Terminator", 1}, {"Full", 2}}));
}

TEST_F(SchemeStoreTest, RefusedExchangeFilesTakeNothingIn) {
    struct Case {
        const char* name;
        SchemeExchangeFixture fixture;
    };
    // Starts from a fixture with one scheme and applies a single change, so that each case is
    // refused for its own defect.
    auto with = [](auto change) {
        SchemeExchangeFixture f;
        f.entries = {{1, 0, {"Only", 1}}};
        change(f);
        return f;
    };
    std::vector<Case> cases = {
        {"no schemes", with([](SchemeExchangeFixture& f) { f.entries.clear(); })},
        {"kind 8", with([](SchemeExchangeFixture& f) { f.kind = 8; })},
        {"magic 55554", with([](SchemeExchangeFixture& f) { f.magic = 55554; })},
        {"version 1", with([](SchemeExchangeFixture& f) { f.major = 1; })},
        {"description beyond the file", with([](SchemeExchangeFixture& f) { f.descriptionLength = 0x7FFFFFF0; })},
        {"entry cut short", with([](SchemeExchangeFixture& f) {
             // The end byte is left out first, so that the 100 bytes cut away all belong to the
             // entry.
             f.endByte = false;
             f.cutLast = 100;
         })},
        {"no end byte", with([](SchemeExchangeFixture& f) { f.endByte = false; })},
        {"file of 50 bytes", with([](SchemeExchangeFixture& f) { f.cutLast = 2000; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the stores and the registry start out missing, so their mere existence afterwards
        // tells how far the import got.
        fs::remove_all("user");
        fs::create_directory("user");
        ASSERT_TRUE(WriteSchemeExchangeFile("in.nvs", c.fixture));
        StoreFileHeader header;
        // A pointer that is not null and is not dereferenced: finding null afterwards proves that
        // the import cleared it even though it failed.
        char* description = reinterpret_cast<char*>(1);
        EXPECT_EQ(ImportSchemeExchangeFile("in.nvs", &header, &description), -1);
        EXPECT_EQ(description, nullptr);
        EXPECT_FALSE(fs::exists(kSchemeRegistryPath));
        // Selects the cases that have to be refused before an entry is stored. The others are left
        // unchecked, because a scheme may already be in its store when a later part of the file
        // turns out to be missing.
        if (c.fixture.entries.empty() || c.fixture.kind != 9 || c.fixture.magic != 55555 || c.fixture.major < 2 ||
            c.fixture.descriptionLength >= 0) {
            EXPECT_FALSE(fs::exists(kSchemeStorePath)) << "an entry was read";
        }
    }
    StoreFileHeader header;
    EXPECT_EQ(ImportSchemeExchangeFile("missing.nvs", &header, nullptr), -1);
}

TEST_F(SchemeStoreTest, AnEntryThatCannotBeStoredEndsTheImport) {
    SchemeExchangeFixture fixture;
    // The schemes go to different stores, so the second can fail after the first was stored.
    fixture.entries = {{1, 0, {"Kept", 1}}, {1, 1, {"Lost", 2}}};
    ASSERT_TRUE(WriteSchemeExchangeFile("in.nvs", fixture));
    fs::create_directory(kSchemeStorePrivatePath);  // the second store cannot be opened
    StoreFileHeader header;
    EXPECT_EQ(ImportSchemeExchangeFile("in.nvs", &header, nullptr), -1);
    EXPECT_FALSE(fs::exists(kSchemeRegistryPath));
    // The scheme stored before the failure stays, whole.
    EXPECT_EQ(ReadFileBytes(kSchemeStorePath), StoreFile(1, {{"Kept", 1}}));

    // A full store refuses the put.
    fs::remove(kSchemeStorePrivatePath);
    ASSERT_TRUE(WriteSchemeStoreFile(kSchemeStorePrivatePath, 65535, {}));
    // "Kept" is put again under its own name before "Lost" meets the full store, and the title is
    // still not registered.
    EXPECT_EQ(ImportSchemeExchangeFile("in.nvs", &header, nullptr), -1);
    EXPECT_FALSE(fs::exists(kSchemeRegistryPath));
}

TEST_F(SchemeStoreTest, FailuresLeaveTheStoresAsTheyWere) {
    // "B" is both stored and registered, which gives the table a name to overwrite; "D", "E" and
    // "Q" are new.
    auto setup = [] {
        WriteSchemeStoreFile(kSchemeStorePath, 3, {{"A", 1}, {"B", 2}, {"C", 3}});
        WriteSchemeRegistryFile(kSchemeRegistryPath, 1, {{"B", 0, 7, 8}});
    };
    // Joins both files in one string, so a change to either is noticed whichever operation ran. A
    // scheme record takes 46 bytes of name and 1849 of settings, 1895 together.
    auto state = [] { return CountedState(kSchemeStorePath, 2, 0, false, 1895) + "|" + RegistryState(); };
    static const std::string kSettings = SchemeSettingsBytes(9);
    // Turns an operation on an open stream into one the table can call without arguments. An open
    // that fails counts as a failed operation, and the stream is given up before returning so that
    // the state is read from a finished file.
    auto withStore = [](auto op) {
        return [op] {
            StoreStream file = OpenSchemeStore(0);
            if (!file) return 0;
            int result = op(file.get());
            file.reset();
            return result;
        };
    };
    // Static, like the settings above, so the lambdas can use it without a capture.
    static const uint32_t kStamp[2] = {11, 12};
    std::vector<StoreOpCase> cases = {
        {"append", setup, withStore([](FILE* f) { return AppendScheme(f, kSettings.data(), "D"); }), state, true},
        {"put existing", setup, withStore([](FILE* f) { return PutScheme(f, kSettings.data(), "B"); }), state, true},
        {"put new", setup, withStore([](FILE* f) { return PutScheme(f, kSettings.data(), "E"); }), state, true},
        {"delete", setup, withStore([](FILE* f) { return DeleteScheme(f, 0); }), state, false},
        {"register found", setup, [] { return RegisterScheme("B", kStamp, 0); }, state, true},
        {"register new", setup, [] { return RegisterScheme("Q", kStamp, 0); }, state, true},
        {"register creates", [] { fs::create_directory("user"); }, [] { return RegisterScheme("Q", kStamp, 0); }, state,
         true},
        {"create store", [] { fs::create_directory("user"); },
         [] {
             StoreStream f = OpenSchemeStore(0);
             return f ? 1 : 0;
         },
         state, true},
        {"exchange file", setup,
         [] {
             StoreStream f = CreateSchemeExchangeFile("out.nvs", "Shared", "");
             if (!f) return 0;
             SchemeRecord record = Record("A", 1);
             // A failed entry drops the stream without the regular close, so an incomplete file
             // does not go on to be registered.
             if (WriteSchemeExchangeEntry(f.get(), &record, 0) != 1) {
                 f.reset();
                 return 0;
             }
             // The close reports success as 0, while the table's other operations report it as 1,
             // so the result is turned round.
             return CloseSchemeExchangeFile(f, 0) == 0 ? 1 : 0;
         },
         state, true},
    };
    RunFaultTable(cases);
}

}  // namespace
