// Link and image packages: exported from one working folder, imported into
// another; the bytes of the packages against the fixture writer, and what
// damaged packages do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "attachments/images.h"
#include "attachments/links.h"
#include "catalogs/supplemental.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/folderlock.h"
#include "files/storeheader.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"
#include "stores/imageplot.h"
#include "tests/attachments/attachment_state.h"
#include "tests/fixtures/class_index_writer.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/implot_writer.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/fixtures/package_writer.h"
#include "tests/fixtures/registry_writer.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

// Runs with the current folder switched to a sub-folder of the test's folder.
class InFolder {
public:
    // The old folder is stored before the switch, and every relative path the code under test uses
    // then resolves below the new folder. The name is relative to the folder current at
    // construction, so an object made while another is alive nests inside it.
    explicit InFolder(const std::string& name) : old_(fs::current_path()) {
        fs::create_directories(name);
        fs::current_path(name);
    }
    // Runs when a failed ASSERT leaves the scope too, so the fixture's teardown finds the folder
    // it started in.
    ~InFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

// A working folder with empty link and image stores.
void MakeStores() {
    fs::create_directories("user");
    WriteEmptyClassIndexes(kLinkStore.root);
    WriteEmptyClassIndexes(kImageStore.root);
}

// Each test starts with empty link and image stores and a pinned clock. A test that switches
// folders has to call MakeStores again, because the store paths are relative.
class PackagesTest : public UserStoreTest {
protected:
    void SetUp() override {
        UserStoreTest::SetUp();
        MakeStores();
        // The third field of SYSTEMTIME is the day of the week, so this is 21 March 2024, 20:30.
        const SYSTEMTIME now = {2024, 3, 0, 21, 20, 30, 0, 0};
        SetSystemTimeForTest(&now);
    }
    void TearDown() override {
        // A null pointer takes the pinned time away again, so it does not carry over into later
        // tests.
        SetSystemTimeForTest(nullptr);
        UserStoreTest::TearDown();
    }
};

// The arguments are type, identifier and class. Types 5 and 6 are catalog objects, which a package
// names by type and number alone; a user star has type 12 and travels with its stored record.
const ObjectRecord kStar = AttachmentObject(5, 2071, kClassStar);
const ObjectRecord kGalaxy = AttachmentObject(6, 31, kClassGalaxy);
const std::string kGalaxyImages = "user/images/galaxies/31.dat";

// The 47 bytes of a user star as this folder's store holds it.
std::string StoredStar(uint32_t id) {
    uint32_t count = 0;
    StoreStream store = OpenSupplementalStarStore(&count);
    SupplementalStarRecord record{};
    // A failure gives an empty string, which shows up as a difference in the package comparison
    // instead of ending the test here.
    if (!store || !GetSupplementalStarById(store.get(), id, &record, nullptr)) return {};
    // The record is copied byte for byte, so this matches the package only while the struct has
    // the same layout as the store, without padding.
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The 54 bytes of a user deep-sky object as this folder's store holds it.
std::string StoredDeepSky(uint32_t id) {
    uint32_t count = 0;
    StoreStream store = OpenSupplementalDeepSkyStore(&count);
    SupplementalDeepSkyRecord record{};
    if (!store || !GetSupplementalDeepSkyById(store.get(), id, &record, nullptr)) return {};
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The identifier of the user star of that name in this folder, or 0.
uint32_t StarIdByName(const char* name) {
    uint32_t count = 0;
    StoreStream store = OpenSupplementalStarStore(&count);
    SupplementalStarRecord record{};
    // Zero stands for both an unopened store and an unknown name, so callers that need the star
    // check for it first.
    return store && FindSupplementalStarByName(store.get(), name, &record) ? uint32_t{record.id} : 0;
}

// The stamp a package holds at 91.
std::pair<uint32_t, uint32_t> StampOf(const std::string& package) { return {GetU32(package, 91), GetU32(package, 95)}; }

int g_progressCalls = 0;
void CountProgress(int32_t step) {
    // Only calls with a step of 10 are counted; a call with another value leaves the total short
    // and fails the test. The counter is global, so it is set to zero before each import that is
    // measured.
    if (step == 10) ++g_progressCalls;
}

// The package is written in folder a and read in folder b, whose user database gives the same star
// another identifier. The package bytes cross over in a string, since folder a is left before the
// import.
TEST_F(PackagesTest, LinksTravelToAnotherDatabase) {
    std::string package;
    uint32_t beta = 0;
    {
        InFolder a("a");
        MakeStores();
        WriteUserDatabase(SampleUserDatabase());
        beta = StarIdByName("Beta");
        ASSERT_NE(beta, 0u);
        // The identifier comes from the sample database and is not a constant, so the expected
        // bytes and the exported object agree whatever number the store gave out.
        const ObjectRecord userStar = AttachmentObject(12, beta, kClassStar);
        ASSERT_EQ(AddLink(&kStar, "https://example.org/star", "chart"), 1);
        ASSERT_EQ(AddLink(&kStar, "http://example.org/find?id=1", "not portable"), 1);
        ASSERT_EQ(AddLink(&userStar, "ftp://files.example.org/beta", "data"), 1);

        StoreStream out = CreateLinkPackage("links.nvx", "Spring links", "Links of spring");
        ASSERT_NE(out.get(), nullptr);
        // Two links were added to this star, but the one with a query in its address is left out
        // of the package, so the result is 1.
        EXPECT_EQ(ExportObjectLinks(out.get(), &kStar), 1);
        EXPECT_EQ(ExportObjectLinks(out.get(), &userStar), 1);
        EXPECT_EQ(ExportObjectLinks(out.get(), &kGalaxy), 0);  // no links: nothing written
        EXPECT_EQ(ExportObjectLinks(nullptr, &kStar), -1);
        EXPECT_EQ(ExportObjectLinks(out.get(), nullptr), -1);
        // The caller passes the number of objects written, 2, and it ends up in the header. The
        // galaxy had no links and is not counted. The file is read back only after this call.
        ASSERT_EQ(CloseLinkPackage(out, 2), 0);
        package = ReadFileBytes("links.nvx");

        PackageFixture expected;
        // Kind 3 is a link package and kind 4 an image package; the object count stands in the
        // counter with the same index as the kind.
        expected.kind = 3;
        expected.title = "Spring links";
        expected.description = "Links of spring";
        expected.counters[3] = 2;
        // The stamp is taken from the package under test, so the comparison below checks every
        // byte except these eight.
        std::tie(expected.stampLow, expected.stampHigh) = StampOf(package);
        // An object is its head, then its stored record if it is a user object, then its entries
        // and an end marker. The star of type 5 therefore goes from head straight to link, while
        // type 12 has its record in between.
        expected.objects = ObjectHeadBytes(5, 2071) + LinkEntryBytes("https://example.org/star#chart\n") +
                           LinkEntriesEnd() + ObjectHeadBytes(12, beta) + StoredStar(beta) +
                           LinkEntryBytes("ftp://files.example.org/beta#data\n") + LinkEntriesEnd();
        EXPECT_EQ(package, PackageBytes(expected));
    }

    InFolder b("b");
    MakeStores();
    WriteUserDatabase(OtherUserDatabase());
    ASSERT_TRUE(WriteFileBytes("links.nvx", package));
    StoreFileHeader header;
    char* description = nullptr;
    g_progressCalls = 0;
    // The result counts the links added, one for each star. Header and description are optional
    // outputs; the second import below passes null for both.
    EXPECT_EQ(ImportLinkPackage("links.nvx", &header, &description, CountProgress), 2);
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description, "Links of spring");
    // The description is allocated by the import and belongs to the caller.
    std::free(description);
    EXPECT_EQ(g_progressCalls, 4);  // two links and two end markers, a step of 1

    // The user star arrives under an identifier of this database.
    const uint32_t here = StarIdByName("Beta");
    ASSERT_NE(here, 0u);
    // Equal identifiers would let the test pass without any translation from the old number to the
    // new one.
    EXPECT_NE(here, beta);
    std::vector<ClassKey> linked;
    ASSERT_EQ(ListLinkedObjects(&linked), 1);
    ASSERT_EQ(linked.size(), 2u);
    EXPECT_EQ(linked[0].key, 2071u);
    // User objects carry 0x50000000 in their key, so a user star and a catalog star with the same
    // number stay apart. The catalog star keeps its plain 2071.
    EXPECT_EQ(linked[1].key, 0x50000000u | here);
    // The third line holds identifier, type and class: 2071, type 5, class 16.
    EXPECT_EQ(ReadFileBytes("user/links/stars/2071.dat"),
              "55555\nVER 2.0f\n2071 5 16\nhttps://example.org/star#chart\n");
    // The "s" after the number marks the file of a user object, and the head line holds the new
    // identifier, not the one from the package.
    EXPECT_EQ(ReadFileBytes("user/links/stars/" + std::to_string(here) + "s.dat"),
              "55555\nVER 2.0f\n" + std::to_string(here) + " 12 16\nftp://files.example.org/beta#data\n");
    const auto [low, high] = StampOf(package);
    EXPECT_EQ(ReadFileBytes("user/links/registry.bin"), RegistryBytes({{"Spring links", low, high}}));

    // Again: every link is there already, the registry keeps one record.
    const std::string before = StateBelow({"user"});
    EXPECT_EQ(ImportLinkPackage("links.nvx", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(StateBelow({"user"}), before);
}

TEST_F(PackagesTest, ImagesTravelWithTheirFilesAndPlacement) {
    std::string package;
    const std::string m31 = "JPEG bytes of M31" + std::string(3000, 'j');
    const std::string sketch = "PNG sketch";
    // The placement says "m31.jpg" while the file is "M31.JPG". The export still pairs them, so
    // names are matched without regard to case, and the import keeps the placement's own spelling.
    const PlotFixture plot = SamplePlot("m31.jpg", 0.7);
    {
        InFolder a("a");
        MakeStores();
        WriteUserDatabase(SampleUserDatabase());
        const uint32_t beta = StarIdByName("Beta");
        const ObjectRecord userStar = AttachmentObject(12, beta, kClassStar);
        ASSERT_TRUE(WriteFileBytes("user/images/M31.JPG", m31));
        ASSERT_TRUE(WriteFileBytes("pictures/beta.png", sketch));
        ASSERT_TRUE(WritePlotFile({plot}));
        ASSERT_EQ(AddImage(&kGalaxy, "user/images/M31.JPG", "Andromeda"), 1);
        // An image can be listed without its file being there; the missing file matters only at
        // export.
        ASSERT_EQ(AddImage(&kGalaxy, "user/images/gone.jpg", "missing"), 1);
        ASSERT_EQ(AddImage(&userStar, "pictures/beta.png", "sketch"), 1);

        StoreStream out = CreateImagePackage("images.nvx", "Spring images", "");
        ASSERT_NE(out.get(), nullptr);
        EXPECT_EQ(ExportObjectImages(out.get(), &kGalaxy), 1);  // the missing file is passed over
        EXPECT_EQ(ExportObjectImages(out.get(), &userStar), 1);
        ASSERT_EQ(CloseImagePackage(out, 2), 0);
        package = ReadFileBytes("images.nvx");

        PackageFixture expected;
        expected.kind = 4;
        expected.title = "Spring images";
        expected.counters[4] = 2;
        std::tie(expected.stampLow, expected.stampHigh) = StampOf(package);
        // The number that opens an entry is 2 when a placement record follows and 1 when none
        // does. The line keeps the path as it was in the exporting folder, so "pictures/beta.png"
        // changes only on import.
        expected.objects = ObjectHeadBytes(6, 31) +
                           ImageEntryBytes({2, PlotRecordBytes(plot), "user/images/M31.JPG#Andromeda\n", m31}) +
                           ImageEntriesEnd() + ObjectHeadBytes(12, beta) + StoredStar(beta) +
                           ImageEntryBytes({1, "", "pictures/beta.png#sketch\n", sketch}) + ImageEntriesEnd();
        EXPECT_EQ(package, PackageBytes(expected));
    }

    InFolder b("b");
    MakeStores();
    WriteUserDatabase(OtherUserDatabase());
    ASSERT_TRUE(WriteFileBytes("images.nvx", package));
    g_progressCalls = 0;
    // Both images arrive in one call, and the files, the two lists and the placement are checked
    // below against the bytes that went in.
    EXPECT_EQ(ImportImagePackage(nullptr, "images.nvx", nullptr, nullptr, CountProgress), 2);
    EXPECT_EQ(g_progressCalls, 2);  // one per image
    // The files go into "user/images" under their base names.
    EXPECT_EQ(ReadFileBytes("user/images/M31.JPG"), m31);
    EXPECT_EQ(ReadFileBytes("user/images/beta.png"), sketch);
    EXPECT_EQ(ReadFileBytes(kGalaxyImages), "55555\nVER 2.0f\n31 6 256\nuser/images/M31.JPG#Andromeda\n");
    const uint32_t here = StarIdByName("Beta");
    EXPECT_EQ(ReadFileBytes("user/images/stars/" + std::to_string(here) + "s.dat"),
              "55555\nVER 2.0f\n" + std::to_string(here) + " 12 16\nuser/images/beta.png#sketch\n");
    EXPECT_EQ(ReadFileBytes(kPlotFilePath), PlotFileBytes({plot}));

    // Again: the files are there, nothing changes but the registry's stamp.
    const std::string before = StateBelow({"user"});
    // Unlike the link import, which gives 0 the second time, this result counts images already
    // present as well, so it is 2 again.
    EXPECT_EQ(ImportImagePackage("", "images.nvx", nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(StateBelow({"user"}), before);
    const auto [low, high] = StampOf(package);
    EXPECT_EQ(ReadFileBytes("user/images/registry.bin"), RegistryBytes({{"Spring images", low, high}}));
}

// A package of the kind holding the objects (and the end marker unless end
// is false).
std::string Package(uint8_t kind, const std::string& objects, const std::string& title = "Package", uint32_t stamp = 1,
                    uint32_t objectCount = 1, bool end = true) {
    PackageFixture p;
    p.kind = kind;
    p.title = title;
    p.description = "d";
    // The header count is the parameter, not a count of the objects passed in. Two objects under a
    // header that says 1 are still both imported; the number sets the progress steps.
    p.counters[kind == 3 ? 3 : 4] = objectCount;
    p.stampLow = stamp;
    p.objects = objects;
    p.end = end;
    return PackageBytes(p);
}

// The names in the working folder outside "user", and every file below it
// but those of the stores named.
std::vector<std::string> NamesOutside(const std::string& store) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(".")) {
        // Forward slashes on every platform and no leading "./", so the prefix tests below work on
        // plain relative names.
        const std::string path = entry.path().lexically_relative(".").generic_string();
        if (path.starts_with(store) || path.starts_with("user/") || path == "user" || path == kStoreFolderLockPath ||
            path == kStoreFolderIdPath)
            continue;
        names.push_back(path);
    }
    // The iterator returns entries in no fixed order, and the lists are compared as vectors.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PackagesTest, DamagedLinkPackages) {
    const std::string star = ObjectHeadBytes(5, 2071) + LinkEntryBytes("http://a.example.org/#a\n") + LinkEntriesEnd();
    const std::string sun = ObjectHeadBytes(2, 0) + LinkEntryBytes("http://sun.example.org/#sun\n") + LinkEntriesEnd();
    WriteUserDatabase(SampleUserDatabase());
    const std::string deepSkyData = StoredDeepSky(1);
    // A record that could not be read would be empty and break the package, and the deep-sky case
    // would then fail for the wrong reason.
    ASSERT_EQ(deepSkyData.size(), 54u);
    const std::string deepSky = ObjectHeadBytes(18, 1) + deepSkyData + LinkEntryBytes("http://ds.example.org/#d\n") +
                                LinkEntriesEnd();
    // Replaces as many bytes as it is given, so the length and all later offsets stay the same.
    // Offset 0 is the magic, 2 the major version and 99 the length of the description.
    auto patched = [](std::string bytes, std::size_t at, const std::string& with) {
        return bytes.replace(at, with.size(), with);
    };
    std::string huge;
    PutU32(huge, 0, 1000);
    struct Case {
        const char* name;
        std::string bytes;
        // The number of links added, or -1 for a package that cannot be read. A line that is
        // merely unsuitable is passed over and gives 0, and the deep-sky case gives 1 because
        // reading stays in step and reaches the star after it.
        int result;
    } cases[] = {
        // The Sun (type 2, id 0) is an object like any other.
        {"the Sun and an object after it", Package(3, sun + star), 2},
        // Its mask has no class folder.
        {"a user deep-sky object", Package(3, deepSky + star), 1},
        {"a line with a LF inside",
         Package(3, ObjectHeadBytes(5, 2071) + LinkEntryBytes("http://a#b\nftp://x#y\n") + LinkEntriesEnd()), 0},
        {"a link that is not portable",
         Package(3, ObjectHeadBytes(5, 2071) + LinkEntryBytes("mailto:a@b#c\n") + LinkEntriesEnd()), 0},
        {"L = 0xFFFFFFFF", Package(3, ObjectHeadBytes(5, 2071) + LinkEntryBytes("http://a#b\n", 0xFFFFFFFFu)), -1},
        {"L = 1", Package(3, ObjectHeadBytes(5, 2071) + LinkEntryBytes("", 1) + LinkEntriesEnd()), -1},
        {"user minor-planet data counting more sets than follow",
         Package(3, ObjectHeadBytes(14, 1) + UserDataBlock(14, 1, 5, 1) + LinkEntriesEnd()), -1},
        {"no end marker", Package(3, star, "Package", 1, 1, false), -1},
        {"wrong magic", patched(Package(3, star), 0, "\x04"), -1},
        {"major version 1", patched(Package(3, star), 2, "\x01"), -1},
        {"an image package", Package(4, star), -1},
        {"a description beyond the file", patched(Package(3, star), 99, huge), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from empty stores, so its result does not depend on links an earlier
        // case added.
        fs::remove_all("user");
        MakeStores();
        ASSERT_TRUE(WriteFileBytes("in.nvx", c.bytes));
        const std::vector<std::string> outside = NamesOutside("user/links");
        // A value that is not null, so the check below proves that a failed import sets the
        // pointer itself.
        char* description = reinterpret_cast<char*>(1);
        EXPECT_EQ(ImportLinkPackage("in.nvx", nullptr, &description, nullptr), c.result);
        if (c.result < 0) {
            EXPECT_EQ(description, nullptr);
            EXPECT_FALSE(fs::exists("user/links/registry.bin"));
        } else {
            EXPECT_STREQ(description, "d");
            // A package that was read to its end is registered even when none of its links was
            // added.
            EXPECT_EQ(ReadFileBytes("user/links/registry.bin"), RegistryBytes({{"Package", 1, 0}}));
        }
        // Freeing null does nothing, so failed and successful cases share this call.
        std::free(description);
        EXPECT_EQ(NamesOutside("user/links"), outside);
    }
    EXPECT_EQ(ReadFileBytes("user/links/stars/2071.dat").empty(), true);  // the last case added nothing

    // The Sun's links are filed under it.
    ASSERT_TRUE(WriteFileBytes("in.nvx", Package(3, sun + star)));
    ASSERT_EQ(ImportLinkPackage("in.nvx", nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(ReadFileBytes("user/links/major solar system/0.dat"),
              "55555\nVER 2.0f\n0 2 2\nhttp://sun.example.org/#sun\n");
    EXPECT_EQ(ImportLinkPackage("missing.nvx", nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(ImportLinkPackage(nullptr, nullptr, nullptr, nullptr), -1);

    // A cut at any byte fails the import.
    const std::string whole = Package(3, sun + star);
    // Runs from an empty file to one that lacks only its last byte. Complete entries before the
    // cut do not rescue the result, even when the end marker alone is damaged.
    for (std::size_t k = 0; k < whole.size(); ++k) {
        ASSERT_TRUE(WriteFileBytes("cut.nvx", whole.substr(0, k)));
        EXPECT_EQ(ImportLinkPackage("cut.nvx", nullptr, nullptr, nullptr), -1) << "cut at " << k;
    }

    // The progress advances at every entry, end markers too, in steps of a
    // tenth of the objects the header counts.
    ASSERT_TRUE(WriteFileBytes("in.nvx", Package(3, star + sun + star, "Package", 1, 20)));
    g_progressCalls = 0;
    // Both links were added earlier in this test, so nothing is new and the result is 0, yet the
    // progress still advances.
    EXPECT_EQ(ImportLinkPackage("in.nvx", nullptr, nullptr, CountProgress), 0);
    EXPECT_EQ(g_progressCalls, 3);  // six entries, a step of 2
}

// The registry keeps 37 characters of a title. A title of 50 is stored cut, so the second import
// has to find its record by the cut form or a second record would appear.
TEST_F(PackagesTest, ARepeatedImportReplacesTheStampOfItsRecord) {
    const std::string star = ObjectHeadBytes(5, 2071) + LinkEntryBytes("http://a.example.org/#a\n") + LinkEntriesEnd();
    for (const std::size_t length : {37u, 50u}) {
        SCOPED_TRACE(length);
        fs::remove("user/links/registry.bin");
        const std::string title(length, 'T');
        for (uint32_t stamp : {1u, 2u}) {
            ASSERT_TRUE(WriteFileBytes("in.nvx", Package(3, star, title, stamp)));
            // The first import adds the link and the later ones find it there, so the result is 1
            // or 0; only failure matters here.
            ASSERT_GE(ImportLinkPackage("in.nvx", nullptr, nullptr, nullptr), 0);
        }
        EXPECT_EQ(ReadFileBytes("user/links/registry.bin"), RegistryBytes({{title.substr(0, 37), 2, 0}}));
    }
}

TEST_F(PackagesTest, DamagedImagePackagesWriteOnlyIntoTheImageFolder) {
    ASSERT_TRUE(WriteFileBytes("user/images/mine.jpg", "MINE"));
    ASSERT_TRUE(WriteFileBytes("x", "outside"));
    const std::string galaxy = ObjectHeadBytes(6, 31);
    // Three entries: one whose base name is "..", one whose placement names another path than its
    // line, and one whose base name is already taken in the image folder.
    const std::string images = ImageEntryBytes({1, "", "pics/..#up\n", "UP"}) +
                               ImageEntryBytes(
                                   {2, PlotRecordBytes(SamplePlot("../x", 0.3)), "elsewhere/new.jpg#placed\n", "NEW"}) +
                               ImageEntryBytes({1, "", "other/mine.jpg#theirs\n", "THEIRS"});
    ASSERT_TRUE(WriteFileBytes("in.nvx", Package(4, galaxy + images + ImageEntriesEnd())));
    const std::vector<std::string> outside = NamesOutside("user/images");
    // The entry named ".." is passed over without failing the package, which leaves new.jpg and
    // mine.jpg.
    EXPECT_EQ(ImportImagePackage(nullptr, "in.nvx", nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(NamesOutside("user/images"), outside);
    EXPECT_EQ(ReadFileBytes("x"), "outside");
    EXPECT_EQ(ReadFileBytes("user/images/new.jpg"), "NEW");
    EXPECT_EQ(ReadFileBytes("user/images/mine.jpg"), "MINE");  // the user's own file stays
    // The second line refers to the user's own mine.jpg: the entry is listed although its bytes
    // were not taken.
    EXPECT_EQ(ReadFileBytes(kGalaxyImages),
              "55555\nVER 2.0f\n31 6 256\nuser/images/new.jpg#placed\nuser/images/mine.jpg#theirs\n");
    // The placement is filed under the name of the file written.
    PlotFixture placed = SamplePlot("../x", 0.3);
    placed.fileName = "new.jpg";
    EXPECT_EQ(ReadFileBytes(kPlotFilePath), PlotFileBytes({placed}));

    struct Case {
        const char* name;
        std::string entries;
    } cases[] = {
        {"an image larger than the package", ImageEntryBytes({1, "", "big.jpg#b\n", "BIG", 100})},
        {"marker 3", ImageEntryBytes({3, "", "three.jpg#t\n", "T"})},
        {"L = 0", std::string(1, '\1') + LinkEntryBytes("", 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes("in.nvx", Package(4, galaxy + c.entries + ImageEntriesEnd())));
        // Taken anew for each case, so every failed import is compared with the state just before
        // it.
        const std::string before = StateBelow({"user"});
        EXPECT_EQ(ImportImagePackage(nullptr, "in.nvx", nullptr, nullptr, nullptr), -1);
        EXPECT_EQ(StateBelow({"user"}), before);
    }

    // A cut at any byte fails; no cut image stands under its name.
    const std::string whole = Package(
        4, galaxy + ImageEntryBytes({1, "", "a/cut.jpg#c\n", std::string(5000, 'c')}) + ImageEntriesEnd());
    // With a step of 7, at least 714 of the cuts fall inside the 5000 bytes of image data, where
    // part of the image has already been read.
    for (std::size_t k = 0; k < whole.size(); k += 7) {
        ASSERT_TRUE(WriteFileBytes("cut.nvx", whole.substr(0, k)));
        EXPECT_EQ(ImportImagePackage(nullptr, "cut.nvx", nullptr, nullptr, nullptr), -1) << "cut at " << k;
        EXPECT_FALSE(fs::exists("user/images/cut.jpg"));
        // The temporary file has to go as well when the image turns out to be incomplete.
        EXPECT_FALSE(fs::exists("user/images/cut.jpg.tmp"));
    }
}

TEST_F(PackagesTest, AnObjectWhoseImagesAreAllMissingExportsNoImage) {
    WriteUserDatabase(SampleUserDatabase());
    const uint32_t beta = StarIdByName("Beta");
    const ObjectRecord userStar = AttachmentObject(12, beta, kClassStar);
    ASSERT_EQ(AddImage(&userStar, "user/images/gone.jpg", "missing"), 1);
    // The stream is opened directly and not through CreateImagePackage, so the file holds the
    // object's bytes without a package header.
    StoreStream out = StoreOpen("out.bin", "w+b");
    EXPECT_EQ(ExportObjectImages(out.get(), &userStar), 0);
    // Closes the stream, so buffered bytes reach the file before it is read.
    out.reset();
    // The head, the star's record and the end marker are written even though no image follows. An
    // object without links, by contrast, writes nothing at all.
    EXPECT_EQ(ReadFileBytes("out.bin"), ObjectHeadBytes(12, beta) + StoredStar(beta) + ImageEntriesEnd());
}

}  // namespace
