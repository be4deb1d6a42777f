#include "attachments/links.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/ephemdata.h"
#include "attachments/alias.h"
#include "catalogs/smallbodies.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "objects/objectrecord.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"
#include "stores/registry.h"
#include "tests/astro/context_fixtures.h"
#include "tests/attachments/attachment_state.h"
#include "tests/fixtures/class_index_writer.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/object_data.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/fixtures/package_writer.h"
#include "tests/fixtures/registry_writer.h"
#include "tests/fixtures/smallbody_tables.h"
#include "tests/logbook/log_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class LinksTest : public UserStoreTest {
protected:
    void SetUp() override {
        UserStoreTest::SetUp();
        ASSERT_TRUE(WriteEmptyClassIndexes(kLinkStore.root));
        // Packages are stamped with the time: one fixed time makes them alike.
        const SYSTEMTIME now = {2024, 3, 0, 21, 20, 30, 0, 0};
        SetSystemTimeForTest(&now);
    }
    void TearDown() override {
        SetSystemTimeForTest(nullptr);
        UserStoreTest::TearDown();
    }
};

const ObjectRecord kStar = AttachmentObject(5, 2071, kClassStar);
const ObjectRecord kUserStar = AttachmentObject(12, 12, kClassStar);
const ObjectRecord kGalaxy = AttachmentObject(6, 31, kClassGalaxy);

const std::string kStarsIndex = "user/links/stars/index.bin";
const std::string kStarFile = "user/links/stars/2071.dat";
const std::string kStarHead = "55555\nVER 2.0f\n2071 5 16\n";

std::vector<std::pair<std::string, std::string>> LinksOf(const ObjectRecord& rec) {
    std::vector<std::pair<std::string, std::string>> links;
    StoreStream file = OpenLinkFile(&rec);
    if (!file) return links;
    char address[kObjectLineSize], description[kObjectLineSize];
    while (ReadLinkLine(file.get(), address, description)) links.emplace_back(address, description);
    return links;
}

TEST_F(LinksTest, PathsAndTheHeadOfANewLinkFile) {
    EXPECT_EQ(LinkFilePath(5, kClassStar, 2071), kStarFile);
    EXPECT_EQ(LinkFilePath(12, kClassStar, 12), "user/links/stars/12s.dat");
    EXPECT_EQ(LinkFilePath(5, kClassVariableStar | kClassMultipleStar, 7), "user/links/stars/7.dat");
    EXPECT_EQ(LinkIndexPath(kClassGalaxy), "user/links/galaxies/index.bin");
    // Masks without a folder.
    for (uint32_t mask :
         std::vector<uint32_t>{kClassAllDeepSky, kClassFixedPositionRecord, kClassFixedPositionType, 0}) {
        EXPECT_EQ(LinkIndexPath(mask), "") << mask;
        EXPECT_EQ(LinkFilePath(18, mask, 1), "") << mask;
        const ObjectRecord rec = AttachmentObject(18, 1, mask);
        EXPECT_EQ(OpenLinkFile(&rec), nullptr) << mask;
    }

    // Opening a missing file creates it with the three head lines.
    StoreStream file = OpenLinkFile(&kStar);
    ASSERT_TRUE(file.get());
    EXPECT_EQ(std::ftell(file.get()), static_cast<long>(kStarHead.size()));
    file.reset();
    EXPECT_EQ(ReadFileBytes(kStarFile), kStarHead);
}

TEST_F(LinksTest, IndexesAreCreatedOnlyWhenMissing) {
    fs::remove_all("user/links");
    EXPECT_EQ(EnsureLinkIndexes(), 1);
    for (const std::string& folder : ClassFolderNames())
        EXPECT_EQ(ReadFileBytes("user/links/" + folder + "/index.bin"), ClassIndexBytes({})) << folder;
    // One that exists but is damaged, or is not a file, stays as it is.
    const std::string damaged = ClassIndexBytes({{1, 2}, 7});
    ASSERT_TRUE(WriteFileBytes(kStarsIndex, damaged));
    fs::remove("user/links/galaxies/index.bin");
    fs::create_directory("user/links/galaxies/index.bin");
    EXPECT_EQ(EnsureLinkIndexes(), 1);
    EXPECT_EQ(ReadFileBytes(kStarsIndex), damaged);
    EXPECT_TRUE(fs::is_directory("user/links/galaxies/index.bin"));
    LinkIndexSet set;
    EXPECT_EQ(LoadLinkIndexes(&set), 0);

    EXPECT_EQ(CreateLinkIndex(4), 2);  // replaces
    EXPECT_EQ(ReadFileBytes(kStarsIndex), ClassIndexBytes({}));
    EXPECT_EQ(CreateLinkIndex(13), 0);
    EXPECT_EQ(CreateLinkIndex(-1), 0);
}

TEST_F(LinksTest, KeysAreSortedAsSignedNumbers) {
    // A catalog star with id 100 and a user star with id 50 in one class.
    const ObjectRecord catalog = AttachmentObject(5, 100, kClassStar);
    const ObjectRecord user = AttachmentObject(12, 50, kClassStar);
    ASSERT_EQ(InsertObjectKey(kLinkStore, &user), 1);
    ASSERT_EQ(InsertObjectKey(kLinkStore, &catalog), 1);
    EXPECT_EQ(ReadFileBytes(kStarsIndex), ClassIndexBytes({{100, 0x50000032u}}));

    // A key with the top bit set sorts first; one with bit 30 of a catalog id
    // reads as a user key.
    const ObjectRecord high = AttachmentObject(5, 0x80000001u, kClassStar);
    ASSERT_EQ(InsertObjectKey(kLinkStore, &high), 1);
    EXPECT_EQ(ReadFileBytes(kStarsIndex), ClassIndexBytes({{0x80000001u, 100, 0x50000032u}}));
    EXPECT_EQ(IsUserKey(0x40000001u), 1);
    EXPECT_EQ(IsUserKey(0x10000000u), 1);
    EXPECT_EQ(IsUserKey(100), 0);

    LinkIndexSet set;
    ASSERT_EQ(LoadLinkIndexes(&set), 1);
    EXPECT_EQ(IsObjectInLinkIndexes(&set, &catalog), 1);
    EXPECT_EQ(IsObjectInLinkIndexes(&set, &user), 1);
    EXPECT_EQ(IsObjectInLinkIndexes(&set, &high), 1);
    EXPECT_EQ(IsObjectInLinkIndexes(&set, &kStar), 0);
    const ObjectRecord user100 = AttachmentObject(12, 100, kClassStar);  // another key than the catalog star's
    EXPECT_EQ(IsObjectInLinkIndexes(&set, &user100), 0);
    const ObjectRecord deepSky = AttachmentObject(18, 50, kClassAllDeepSky);
    EXPECT_EQ(IsObjectInLinkIndexes(&set, &deepSky), 0);
    FreeLinkIndexes(&set);
    EXPECT_EQ(IsObjectInLinkIndexes(&set, &catalog), 0);

    // Taking a key out moves the later ones down; the file keeps its length.
    ASSERT_EQ(RemoveObjectKey(kLinkStore, &catalog), 1);
    std::string expected = ClassIndexBytes({{0x80000001u, 0x50000032u, 0x50000032u}});
    PutU32(expected, 5, 2);
    EXPECT_EQ(ReadFileBytes(kStarsIndex), expected);
    ASSERT_EQ(RemoveObjectKey(kLinkStore, &catalog), 1);  // not there: nothing written
    EXPECT_EQ(ReadFileBytes(kStarsIndex), expected);

    EXPECT_EQ(InsertObjectKey(kLinkStore, &deepSky), -1);  // no folder
}

TEST_F(LinksTest, DamagedIndexesFailTheLookUps) {
    struct Case {
        const char* name;
        ClassIndexFixture index;
    } cases[] = {
        {"wrong magic", {{1}, -1, 12345, 2}},
        {"major version 1", {{1}, -1, 55555, 1}},
        {"count beyond the keys", {{1, 2}, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteClassIndex("user/links", "stars", c.index));
        LinkIndexSet set;
        EXPECT_EQ(LoadLinkIndexes(&set), 0);
        std::vector<ClassKey> entries = {{1, 1}};
        EXPECT_EQ(ListLinkedObjects(&entries), 0);
        EXPECT_TRUE(entries.empty());
    }
    // A short file, and a huge count: nothing is read past the end, nothing written.
    for (std::string bytes : {std::string("\x03\xd9\x02", 3), ClassIndexBytes({{1}, 0xFFFFFFFFu})}) {
        ASSERT_TRUE(WriteFileBytes(kStarsIndex, bytes));
        EXPECT_EQ(InsertObjectKey(kLinkStore, &kStar), 0);
        EXPECT_EQ(RemoveObjectKey(kLinkStore, &kStar), 0);
        uint8_t marks[4] = {};
        EXPECT_EQ(MarkUserIdsInLinks(12, marks, 4), 0);
        EXPECT_EQ(ReadFileBytes(kStarsIndex), bytes);
    }
}

TEST_F(LinksTest, ListAndMarkTheObjectsThatHaveLinks) {
    ASSERT_TRUE(WriteClassIndex("user/links", "stars", {{7, 0x50000002u, 0x50000009u, 0x50000003u}}));
    ASSERT_TRUE(WriteClassIndex("user/links", "galaxies", {{31}}));
    std::vector<ClassKey> entries;
    ASSERT_EQ(ListLinkedObjects(&entries), 1);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].classFlag, kClassStar);
    EXPECT_EQ(entries[0].key, 7u);
    EXPECT_EQ(entries[3].key, 0x50000003u);
    EXPECT_EQ(entries[4].classFlag, kClassGalaxy);
    EXPECT_EQ(entries[4].key, 31u);

    // User stars 2 and 3 are marked; 9 lies beyond the marks, 7 is a catalog star.
    uint8_t marks[8] = {};
    EXPECT_EQ(MarkUserIdsInLinks(12, marks, 8), 1);
    EXPECT_EQ(std::vector<uint8_t>(marks, marks + 8), (std::vector<uint8_t>{0, 0, 2, 2, 0, 0, 0, 0}));
    EXPECT_EQ(MarkUserIdsInLinks(5, marks, 8), 0);   // not a user type
    EXPECT_EQ(MarkUserIdsInLinks(18, marks, 8), 0);  // its mask has no folder
    EXPECT_EQ(MarkUserIdsInLinks(14, marks, 8), 0);  // no keys
}

TEST_F(LinksTest, LinesAreAppendedOnceAndReadBack) {
    EXPECT_EQ(AppendLinkLine(&kStar, "https://example.org/star", "Finder chart"), 1);
    EXPECT_EQ(AppendLinkLine(&kStar, "ftp://files.example.org/a.txt", ""), 1);
    // The same address again, also in other letter case.
    EXPECT_EQ(AppendLinkLine(&kStar, "https://example.org/star", "again"), -1);
    EXPECT_EQ(AppendLinkLine(&kStar, "HTTPS://EXAMPLE.ORG/STAR", "again"), -1);
    EXPECT_EQ(ReadFileBytes(kStarFile),
              kStarHead + "https://example.org/star#Finder chart\nftp://files.example.org/a.txt#\n");
    EXPECT_EQ(LinksOf(kStar),
              (std::vector<std::pair<std::string, std::string>>{{"https://example.org/star", "Finder chart"},
                                                                {"ftp://files.example.org/a.txt", ""}}));

    // Lines that would not read back as they were written are refused.
    const std::string before = ReadFileBytes(kStarFile);
    const std::string long1023(1021, 'x');  // with '#', "d" and the newline: 1,024
    struct Refused {
        std::string address, description;
    } refused[] = {{"http://a\nb", "d"}, {"http://a", "two\nlines"}, {"http://a", "cr\r"}, {long1023, "d"}};
    for (const Refused& r : refused) EXPECT_EQ(AppendLinkLine(&kStar, r.address.c_str(), r.description.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(kStarFile), before);
    EXPECT_EQ(AppendLinkLine(&kStar, long1023.substr(1).c_str(), "d"), 1);  // 1,023 with its newline
}

TEST_F(LinksTest, ReadingLinkFiles) {
    // CRLF line ends, a line without '#', a 1,500-character line, '#' in an address.
    const std::string longLine = "http://x/" + std::string(1491, 'y');
    ASSERT_TRUE(WriteObjectFile(
        kStarFile,
        {2071, 5, kClassStar, {"http://a#first", "no mark", longLine, "http://b#c#d"}, "55555", "VER 2.0f", "\r\n"}));
    StoreStream file = OpenLinkFile(&kStar);
    ASSERT_TRUE(file.get());
    char address[kObjectLineSize], description[kObjectLineSize];
    ASSERT_EQ(ReadLinkLine(file.get(), address, description), 1);
    EXPECT_STREQ(address, "http://a");
    EXPECT_STREQ(description, "first");
    std::strcpy(address, "stale");
    std::strcpy(description, "stale");
    ASSERT_EQ(ReadLinkLine(file.get(), address, description), 1);
    EXPECT_STREQ(address, "");
    EXPECT_STREQ(description, "");
    // The long line comes in pieces of 1,023 characters.
    ASSERT_EQ(ReadLinkLine(file.get(), address, description), 1);
    ASSERT_EQ(ReadLinkLine(file.get(), address, description), 1);
    ASSERT_EQ(ReadLinkLine(file.get(), address, description), 1);
    EXPECT_STREQ(address, "http://b");  // cut at the first '#'
    EXPECT_STREQ(description, "c#d");
    EXPECT_EQ(ReadLinkLine(file.get(), address, description), 0);
    file.reset();

    file = OpenLinkFile(&kStar);
    EXPECT_EQ(ReadLinkLineAt(file.get(), 4, address, description), 1);
    EXPECT_STREQ(address, "http://b");
    EXPECT_EQ(ReadLinkLineAt(file.get(), -1, address, description), 0);
    EXPECT_EQ(ReadLinkLineAt(file.get(), 0, address, description), 0);  // at the end
    EXPECT_EQ(SplitLinkLine("http://c#d\n", address, description), 1);
    EXPECT_STREQ(description, "d");
    EXPECT_EQ(SplitLinkLine("no mark", address, description), 0);
    EXPECT_STREQ(address, "");

    // Heads that do not belong to the object, or to this release.
    struct Head {
        const char* name;
        ObjectFileFixture file;
    } heads[] = {
        {"wrong magic", {2071, 5, kClassStar, {}, "55554"}},
        {"version 1", {2071, 5, kClassStar, {}, "55555", "VER 1.0f"}},
        {"other id", {2072, 5, kClassStar, {}}},
        {"other type", {2071, 12, kClassStar, {}}},
        {"other flag", {2071, 5, kClassStar | kClassVariableStar, {}}},
        {"no third line", {2071, 5, kClassStar, {}, "55555", "VER 2.0f\n"}},
    };
    file.reset();
    for (const Head& h : heads) {
        SCOPED_TRACE(h.name);
        std::string bytes = ObjectFileBytes(h.file);
        if (std::string(h.name) == "no third line") bytes = "55555\nVER 2.0f\n";
        ASSERT_TRUE(WriteFileBytes(kStarFile, bytes));
        EXPECT_EQ(OpenLinkFile(&kStar), nullptr);
        EXPECT_EQ(AppendLinkLine(&kStar, "http://a", "b"), 0);
        EXPECT_EQ(ReadFileBytes(kStarFile), bytes);
    }
}

TEST_F(LinksTest, DeletingTheOnlyLinkKeepsTheKey) {
    ASSERT_EQ(InsertObjectKey(kLinkStore, &kStar), 1);
    ASSERT_EQ(AppendLinkLine(&kStar, "http://a", "one"), 1);
    ASSERT_EQ(AppendLinkLine(&kStar, "http://b", "two"), 1);
    ASSERT_EQ(AppendLinkLine(&kStar, "HTTP://A/", "three"), 1);

    EXPECT_EQ(DeleteLink(&kStar, "HTTP://a"), 1);  // every line of it, in any case
    EXPECT_EQ(ReadFileBytes(kStarFile), kStarHead + "http://b#two\nHTTP://A/#three\n");
    EXPECT_EQ(DeleteLink(&kStar, "http://none"), 1);
    EXPECT_EQ(DeleteLink(&kStar, "http://a/"), 1);
    EXPECT_EQ(DeleteLink(&kStar, "http://b"), 1);
    EXPECT_FALSE(fs::exists(kStarFile));
    EXPECT_FALSE(fs::exists(kStarFile + "T"));
    LinkIndexSet set;
    ASSERT_EQ(LoadLinkIndexes(&set), 1);
    EXPECT_EQ(IsObjectInLinkIndexes(&set, &kStar), 1);  // it still counts as having links
    // Opening the link file again recreates its head lines.
    EXPECT_TRUE(LinksOf(kStar).empty());
    EXPECT_EQ(ReadFileBytes(kStarFile), kStarHead);
}

TEST_F(LinksTest, AddingLinksFilesTheKeyOnce) {
    // A catalog star with id 100 and a user star with id 50 in one class:
    // 100 before 0x50000032 (signed order), both found.
    const ObjectRecord catalog = AttachmentObject(5, 100, kClassStar);
    const ObjectRecord user = AttachmentObject(12, 50, kClassStar);
    EXPECT_EQ(AddLink(&user, "http://user", "u"), 1);
    EXPECT_EQ(AddLink(&catalog, "http://catalog", "c"), 1);
    EXPECT_EQ(AddLink(&catalog, "http://second", "two"), 1);  // the key is there already
    EXPECT_EQ(ReadFileBytes(kStarsIndex), ClassIndexBytes({{100, 0x50000032u}}));
    EXPECT_EQ(ReadFileBytes("user/links/stars/100.dat"),
              "55555\nVER 2.0f\n100 5 16\nhttp://catalog#c\nhttp://second#two\n");
    EXPECT_EQ(ReadFileBytes("user/links/stars/50s.dat"), "55555\nVER 2.0f\n50 12 16\nhttp://user#u\n");
    LinkIndexSet set;
    ASSERT_EQ(LoadLinkIndexes(&set), 1);
    ObjectRecord found = catalog;
    EXPECT_EQ(ResolveLinkedObject(&set, &found), 1);
    EXPECT_EQ(std::memcmp(&found, &catalog, sizeof found), 0);  // an object with links stays itself
    found = user;
    EXPECT_EQ(ResolveLinkedObject(&set, &found), 1);
    found = kStar;
    EXPECT_EQ(ResolveLinkedObject(&set, &found), 0);
    EXPECT_EQ(ResolveLinkedObject(nullptr, &found), 0);

    // Not added: the key and the files stay as they were.
    const std::string index = ReadFileBytes(kStarsIndex);
    const ObjectRecord deepSky = AttachmentObject(18, 3, kClassAllDeepSky);
    struct Case {
        const char* name;
        const ObjectRecord* rec;
        std::string address, description;
    } cases[] = {
        {"the same address", &catalog, "http://catalog", "again"},
        {"in other letter case", &catalog, "HTTP://Catalog", "again"},
        {"empty address", &kStar, "", "d"},
        {"address with a LF", &kStar, "http://a\nb", "d"},
        {"description with a CR", &kStar, "http://a", "d\r"},
        {"a line of 1,024 characters", &kStar, std::string(1021, 'x'), "d"},
        {"a class without a folder", &deepSky, "http://a", "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AddLink(c.rec, c.address.c_str(), c.description.c_str()), -1);
    }
    EXPECT_EQ(ReadFileBytes(kStarsIndex), index);
    EXPECT_FALSE(fs::exists(kStarFile));
    EXPECT_EQ(AddLink(&kStar, nullptr, "d"), -1);

    // A damaged index, or one that does not open, fails the add.
    ASSERT_TRUE(WriteClassIndex("user/links", "stars", {{100}, -1, 12345, 2}));
    EXPECT_EQ(AddLink(&kStar, "http://a", "d"), 0);
    ASSERT_TRUE(fs::remove("user/links/galaxies/index.bin"));
    ASSERT_TRUE(fs::create_directory("user/links/galaxies/index.bin"));  // exists, does not open
    ASSERT_TRUE(WriteClassIndex("user/links", "stars", {{100}}));
    EXPECT_EQ(AddLink(&kGalaxy, "http://a", "d"), 0);  // the indexes cannot be loaded
}

TEST_F(LinksTest, DeletingAnObjectsLinks) {
    ASSERT_EQ(AddLink(&kStar, "http://a", "one"), 1);
    ASSERT_EQ(AddLink(&kUserStar, "http://b", "two"), 1);
    ASSERT_EQ(AddLink(&kUserStar, "http://c", "three"), 1);
    EXPECT_EQ(DeleteObjectLinks(&kUserStar, 1), 1);
    EXPECT_FALSE(fs::exists("user/links/stars/12s.dat"));
    EXPECT_EQ(ReadFileBytes(kStarsIndex), ClassIndexBytes({{2071, 0x5000000Cu}, 1}));  // never shortened
    EXPECT_EQ(DeleteObjectLinks(&kUserStar, 1), 0);                                    // nothing left to delete

    // The only link deleted: the file is gone and the key stays, until the
    // object's links are deleted.
    ASSERT_EQ(DeleteLink(&kStar, "http://a"), 1);
    ASSERT_FALSE(fs::exists(kStarFile));
    EXPECT_EQ(DeleteObjectLinks(&kStar, 0), 1);
    LinkIndexSet set;
    ASSERT_EQ(LoadLinkIndexes(&set), 1);
    EXPECT_EQ(IsObjectInLinkIndexes(&set, &kStar), 0);
    EXPECT_EQ(DeleteObjectLinks(nullptr, 0), 0);

    ASSERT_TRUE(WriteClassIndex("user/links", "stars", {{2071}, -1, 12345, 2}));
    EXPECT_EQ(DeleteObjectLinks(&kStar, 0), 0);
}

// Built-in minor planets named in "mp/mp_names.bin"; the user database of
// the object-data fixtures, whose user minor planet 1 is Ceres; the planet
// series loaded, with which the finder places the user minor planet.
class LinksAliasTest : public LinksTest {
protected:
    void SetUp() override {
        LinksTest::SetUp();
        fs::create_directories("mp");
        SetMinorPlanetFolders("mp", "el");
        WriteUserDatabase(SampleUserDatabase());
        FreeEphemerisData();
        LoadEphemerisData(CommittedEphemerisFolder().c_str());
    }
    void TearDown() override {
        FreeEphemerisData();
        ResetMinorPlanetFolders();
        LinksTest::TearDown();
    }
};

TEST_F(LinksAliasTest, ABuiltInMinorPlanetSharesTheLinksOfItsUserTwin) {
    const ObjectRecord userCeres = AttachmentObject(14, 1, kClassMinorPlanet);
    const ObjectRecord ceres = AttachmentObject(4, 1, kClassMinorPlanet);
    const ObjectRecord pallas = AttachmentObject(4, 2, kClassMinorPlanet);
    ASSERT_EQ(AddLink(&userCeres, "http://ceres", "user"), 1);
    const std::string twinFile = "user/links/minor planets/1s.dat";
    const std::string twin = ReadFileBytes(twinFile);

    // Without the name file the built-in object keeps its links itself.
    EXPECT_EQ(AddLink(&ceres, "http://own", "x"), 1);
    EXPECT_EQ(ReadFileBytes("user/links/minor planets/1.dat"), "55555\nVER 2.0f\n1 4 8\nhttp://own#x\n");
    EXPECT_EQ(DeleteObjectLinks(&ceres, 1), 1);
    EXPECT_FALSE(fs::exists("user/links/minor planets/1.dat"));
    EXPECT_EQ(ReadFileBytes(twinFile), twin);

    ASSERT_TRUE(WriteFileBytes("mp/mp_names.bin", BuildMinorPlanetNames({"Ceres", "Pallas"})));
    {
        LocationRecord site;
        TimeContext time;
        MakeAliasSiteAndTime(&site, &time);
        ObjectRecord alias;
        ASSERT_EQ(FindObjectAlias(&ceres, &site, &time, &alias), 1);
    }
    LinkIndexSet set;
    ASSERT_EQ(LoadLinkIndexes(&set), 1);
    ObjectRecord found = ceres;
    EXPECT_EQ(ResolveLinkedObject(&set, &found), 1);
    EXPECT_EQ(+found.objectType, 14);
    EXPECT_EQ(uint32_t{found.objectId}, 1u);
    found = pallas;
    EXPECT_EQ(ResolveLinkedObject(&set, &found), 0);

    // Links given to the built-in object go to its twin.
    EXPECT_EQ(AddLink(&ceres, "http://more", "built-in"), 1);
    EXPECT_EQ(AddLink(&ceres, "HTTP://CERES", "again"), -1);
    EXPECT_EQ(ReadFileBytes(twinFile), twin + "http://more#built-in\n");
    EXPECT_FALSE(fs::exists("user/links/minor planets/1.dat"));
    // With exactOnly only what is filed under the object itself goes.
    EXPECT_EQ(DeleteObjectLinks(&ceres, 1), 0);
    EXPECT_TRUE(fs::exists(twinFile));
    EXPECT_EQ(DeleteObjectLinks(&ceres, 0), 1);
    EXPECT_FALSE(fs::exists(twinFile));
}

TEST_F(LinksTest, PortableLinks) {
    struct Case {
        const char* line;
        int portable;
    } cases[] = {
        {"https://example.org/m31#Andromeda", 1},
        {"http://example.org/m31.html#", 1},
        {"HTTP://EXAMPLE.ORG/A#upper case", 1},
        {"http://example.org/find?m31#query", 0},
        {"http://example.org/cgi-bin/x#cgi", 0},
        {"http://example.org/run.pl#perl", 0},
        {"http://example.org/a=b#equals", 0},
        {"https://example.org/a&b#and", 0},
        {"ftp://files.example.org/m31.fits#file", 1},
        {"ftpx#begins with ftp", 1},
        {"file:///c:/m31.html#local", 0},
        {"www.example.org#no scheme", 0},
        {"http://example.org/a#description with ? and =", 1},
        {"no mark at all", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPortableLink(c.line), c.portable) << c.line;
}

TEST_F(LinksTest, PackageHeaderEndAndRegistration) {
    const std::string title50 = std::string(37, 'T') + " and thirteen";
    StoreStream package = CreateLinkPackage("links.nvx", title50.c_str(), "Spring links");
    ASSERT_NE(package.get(), nullptr);
    EXPECT_EQ(CloseLinkPackage(package, 0), 0);

    // The file as the writer lays it out, with the stamp it got.
    const std::string bytes = ReadFileBytes("links.nvx");
    PackageFixture expected;
    expected.kind = 3;
    expected.title = title50;
    expected.description = "Spring links";
    expected.stampLow = GetU32(bytes, 91);
    expected.stampHigh = GetU32(bytes, 95);
    EXPECT_EQ(bytes, PackageBytes(expected));
    EXPECT_NE(expected.stampHigh, 0u);
    uint32_t stamp[2] = {0, 0};
    EXPECT_EQ(FindLinkRegistryEntry(title50.c_str(), stamp), 0);
    EXPECT_EQ(stamp[0], expected.stampLow);
    EXPECT_EQ(stamp[1], expected.stampHigh);

    // The object count goes into the fourth counter.
    package = CreateLinkPackage("links.nvx", title50.c_str(), nullptr);
    ASSERT_NE(package.get(), nullptr);
    EXPECT_EQ(CloseLinkPackage(package, 7), 0);
    EXPECT_EQ(GetU32(ReadFileBytes("links.nvx"), 83), 7u);
    EXPECT_EQ(GetU32(ReadFileBytes("links.nvx"), 87), 0u);
    EXPECT_EQ(ReadFileBytes("user/links/registry.bin").size(), 4u + 46u);  // one record still
    EXPECT_EQ(RegisterLinkPackage("x", nullptr), 0);
    StoreStream none;
    EXPECT_EQ(CloseLinkPackage(none, 0), EOF);
    EXPECT_EQ(CreateLinkPackage("no/such/folder/x.nvx", "t", "d"), nullptr);
}

TEST_F(LinksTest, PackageEntriesCarryThePortableLinks) {
    ASSERT_TRUE(WriteObjectFile(kStarFile, {2071,
                                            5,
                                            kClassStar,
                                            {"https://a.example.org/#one", "http://b.example.org/?q=1#query",
                                             "ftp://c.example.org/x#three", "no mark"},
                                            "55555",
                                            "VER 2.0f",
                                            "\r\n"}));
    StoreStream file = OpenLinkFile(&kStar);
    StoreStream package = StoreOpen("entries.bin", "w+b");
    ASSERT_EQ(WritePortableLinks(package.get(), file.get()), 2);
    EXPECT_EQ(ReadFileBytes("entries.bin"), LinkEntryBytes("https://a.example.org/#one\n") +
                                                LinkEntryBytes("ftp://c.example.org/x#three\n") + LinkEntriesEnd());

    // Read back, entry by entry.
    std::rewind(package.get());
    std::string line;
    ASSERT_EQ(ReadPackageLinkEntry(package.get(), &line), 1);
    EXPECT_EQ(line, "https://a.example.org/#one\n");
    char address[kObjectLineSize], description[kObjectLineSize];
    EXPECT_EQ(SplitPackageLink(line, address, description), 1);
    EXPECT_STREQ(address, "https://a.example.org/");
    EXPECT_STREQ(description, "one");
    ASSERT_EQ(ReadPackageLinkEntry(package.get(), &line), 1);
    EXPECT_EQ(ReadPackageLinkEntry(package.get(), &line), 0);
    EXPECT_EQ(ReadPackageLinkEntry(package.get(), &line), -1);  // nothing more

    struct Case {
        const char* name;
        std::string bytes;
        int result;
    } cases[] = {
        {"L = 1", LinkEntryBytes("", 1), -1},
        {"L = 1,025", LinkEntryBytes(std::string(1024, 'x')), -1},
        {"L = 0xFFFFFFFF", LinkEntryBytes("http://a#b\n", 0xFFFFFFFFu), -1},
        {"no NUL at L - 1", LinkEntryBytes("http://a#b\n", 5), -1},
        {"cut inside the line", LinkEntryBytes("http://a#b\n").substr(0, 8), -1},
        {"cut inside L", std::string("\x05\x00", 2), -1},
        {"L = 1,024", LinkEntryBytes("http://a#" + std::string(1013, 'd') + "\n"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes("entry.bin", c.bytes));
        UniqueFile entry(std::fopen("entry.bin", "rb"));
        EXPECT_EQ(ReadPackageLinkEntry(entry.get(), &line), c.result);
    }

    // Lines with a line end inside, or not portable, are passed over.
    EXPECT_EQ(SplitPackageLink("http://a#b", address, description), 1);
    EXPECT_EQ(SplitPackageLink("http://a#b\nftp://x#y\n", address, description), 0);
    EXPECT_EQ(SplitPackageLink("http://a#b\r\n", address, description), 0);
    EXPECT_EQ(SplitPackageLink("http://a?b#c\n", address, description), 0);
    EXPECT_EQ(SplitPackageLink("mailto:a@example.org#d\n", address, description), 0);
}

TEST_F(LinksTest, BackupCopiesTheLinkFilesAndTheRegistry) {
    ASSERT_EQ(AppendLinkLine(&kStar, "http://a", "one"), 1);
    ASSERT_EQ(AppendLinkLine(&kUserStar, "http://b", "two"), 1);
    ASSERT_EQ(AppendLinkLine(&kGalaxy, "http://c", "three"), 1);
    ASSERT_TRUE(WriteRegistryFile("user/links/registry.bin", {{"Spring", 1, 2}}));
    ASSERT_TRUE(WriteFileBytes("user/links/stars/notes.txt", "not a link file"));

    EXPECT_EQ(BackupLinks("backups", "Spring"), 1);
    const std::string backup = "backups/noctivue backup Spring/web links";
    for (const std::string& folder : ClassFolderNames()) EXPECT_TRUE(fs::is_directory(backup + "/" + folder));
    EXPECT_EQ(ReadFileBytes(backup + "/stars/2071.dat"), ReadFileBytes(kStarFile));
    EXPECT_EQ(ReadFileBytes(backup + "/stars/12s.dat"), ReadFileBytes("user/links/stars/12s.dat"));
    EXPECT_EQ(ReadFileBytes(backup + "/galaxies/31.dat"), ReadFileBytes("user/links/galaxies/31.dat"));
    EXPECT_EQ(ReadFileBytes(backup + "/registry.bin"), RegistryBytes({{"Spring", 1, 2}}));
    EXPECT_FALSE(fs::exists(backup + "/stars/index.bin"));
    EXPECT_FALSE(fs::exists(backup + "/stars/notes.txt"));
    EXPECT_FALSE(fs::exists(backup + ".partial"));

    EXPECT_EQ(BackupLinks("backups", "Spring"), 2);  // the same root and name again
    EXPECT_EQ(BackupLinks("backups", "a/b"), 0);
    EXPECT_EQ(BackupLinks("backups", "a\\b"), 0);
    EXPECT_FALSE(fs::exists("backups/noctivue backup a"));

    ASSERT_TRUE(WriteFileBytes("tmp/links/stars/1.dat", "saved"));
    ASSERT_TRUE(WriteFileBytes("tmp/links.1/stars/1.dat", "older"));
    DeleteLinkTemp();
    EXPECT_FALSE(fs::exists("tmp/links"));
    EXPECT_TRUE(fs::exists("tmp/links.1/stars/1.dat"));
}

TEST_F(LinksTest, RestorePutsTheBackedUpLinksInPlace) {
    ASSERT_EQ(AddLink(&kStar, "http://a", "one"), 1);
    ASSERT_EQ(AddLink(&kUserStar, "http://b", "two"), 1);
    ASSERT_TRUE(WriteRegistryFile("user/links/registry.bin", {{"Spring", 1, 2}}));
    ASSERT_EQ(BackupLinks("backups", "Spring"), 1);
    const std::string backedUp = StateBelow({"user/links"});

    // Changed afterwards, with the save area of an earlier restore left over.
    ASSERT_EQ(AddLink(&kGalaxy, "http://c", "three"), 1);
    ASSERT_EQ(DeleteObjectLinks(&kUserStar, 0), 1);
    ASSERT_EQ(AddLink(&kStar, "http://d", "four"), 1);
    ASSERT_TRUE(WriteRegistryFile("user/links/registry.bin", {{"Spring", 1, 2}, {"Autumn", 3, 4}}));
    ASSERT_TRUE(WriteFileBytes("tmp/links/stars/1.dat", "older save area"));

    EXPECT_EQ(RestoreLinks("backups", "Spring"), 1);
    EXPECT_EQ(StateBelow({"user/links"}), backedUp);
    EXPECT_EQ(ReadFileBytes("tmp/links/stars/1.dat"), "older save area");  // no part of the restore
    EXPECT_EQ(LeftoversInWorkFolder(), "");

    // No such backup, a refused name: nothing changes.
    EXPECT_EQ(RestoreLinks("backups", "Autumn"), 0);
    EXPECT_EQ(RestoreLinks("backups", "a/b"), 0);
    EXPECT_EQ(RestoreLinks(nullptr, "Spring"), 0);
    EXPECT_EQ(StateBelow({"user/links"}), backedUp);

    // A backed-up link file with a wrong head rolls the restore back.
    ASSERT_EQ(AddLink(&kGalaxy, "http://c", "three"), 1);
    const std::string live = StateBelow({"user/links"});
    ASSERT_TRUE(WriteObjectFile("backups/noctivue backup Spring/web links/galaxies/31.dat",
                                {31, 6, kClassGalaxy, {"http://x#y"}, "55554"}));
    EXPECT_EQ(RestoreLinks("backups", "Spring"), 0);
    EXPECT_EQ(StateBelow({"user/links"}), live);
    EXPECT_EQ(LeftoversInWorkFolder(), "");
}

// Every mutating operation of the store, for the fault tables below.
std::vector<StoreOpCase> LinkFaultCases() {
    auto state = [] { return StateBelow({"user", "links.nvx"}); };
    // The backup's part, without the registry copy that is not checked.
    auto backupState = [] {
        const std::string part = "backups/noctivue backup Spring/web links";
        FileStates files = FilesBelow({"user", part, part + ".partial"});
        files.erase(part + "/registry.bin");
        return Serialize(files);
    };
    // Opening a missing link file creates it with its head lines: a failure
    // after that may leave the file holding only them.
    auto headOnly = [](int mode, const std::string& before, const std::string& after, const std::string& now) {
        if (EachFileOldOrNew(mode, before, after, now)) return true;
        FileStates files = Parse(now);
        if (files["user/links/stars/500.dat"] != "55555\nVER 2.0f\n500 5 16\n") return false;
        files.erase("user/links/stars/500.dat");
        return Serialize(files) == before;
    };
    // A crash while the package is written leaves it cut short, for the
    // caller to remove; the store is untouched until it is registered.
    auto packageCut = [](int mode, const std::string& before, const std::string& after, const std::string& now) {
        auto withoutPackage = [](const std::string& state) {
            FileStates files = Parse(state);
            files.erase("links.nvx");
            return Serialize(files);
        };
        return EachFileOldOrNew(mode, withoutPackage(before), withoutPackage(after), withoutPackage(now));
    };
    auto store = [] {
        fs::create_directory("user");
        WriteEmptyClassIndexes(kLinkStore.root);
        WriteClassIndex(kLinkStore.root, "stars", {{100, 2071, 0x50000032u}});
        WriteObjectFile(kStarFile, {2071, 5, kClassStar, {"http://a#one", "http://b#two", "HTTP://A#three"}});
        WriteObjectFile("user/links/stars/100.dat", {100, 5, kClassStar, {"http://only#x"}});
        WriteRegistryFile("user/links/registry.bin", {{"Spring", 1, 2}});
    };
    // A package of two catalog objects, one link each: a failure between
    // them leaves the first one's link added.
    auto withPackage = [store] {
        store();
        WriteFileBytes("in.nvx", PackageBytes({3,
                                               "Autumn",
                                               "",
                                               {0, 0, 0, 2, 0},
                                               5,
                                               6,
                                               ObjectHeadBytes(5, 2071) + LinkEntryBytes("http://e.example.org/#e\n") +
                                                   LinkEntriesEnd() + ObjectHeadBytes(6, 31) +
                                                   LinkEntryBytes("http://g.example.org/#g\n") + LinkEntriesEnd()}));
    };
    // A backup of the store, which has changed since.
    auto withBackup = [store] {
        store();
        BackupLinks("backups", "Spring");
        WriteObjectFile(kStarFile, {2071, 5, kClassStar, {"http://later#x"}});
        std::remove("user/links/stars/100.dat");
    };
    // A restore is one change: after the next start the live store is the
    // old one or the backup's, whole, and the backup is never touched.
    StoreOpCase restore{"restore", withBackup, [] { return RestoreLinks("backups", "Spring") == 1 ? 1 : 0; },
                        [] {
                            return StateBelow({"user", "tmp", "backups"});
                        },
                        true};
    restore.journaled = true;
    const ObjectRecord star100 = AttachmentObject(5, 100, kClassStar);
    const ObjectRecord newStar = AttachmentObject(5, 500, kClassStar);
    const uint32_t stamp[2] = {5, 6};
    // An import goes object by object; a new object's file may stand with its
    // head lines only.
    auto objectByObjectHeadOnly = [](int, const std::string& before, const std::string& after, const std::string& now) {
        return EachFileOldOrNewOrHeadOnly(kStoreFaultCrash, before, after, now);
    };
    std::vector<StoreOpCase> cases = {
        {"append", store, [] { return AppendLinkLine(&kStar, "http://c", "three"); }, state, true, EachFileOldOrNew},
        {"append to a new file", store, [newStar] { return AppendLinkLine(&newStar, "http://c", "d"); }, state, true,
         headOnly},
        {"delete a link", store, [] { return DeleteLink(&kStar, "http://a"); }, state, true, EachFileOldOrNew},
        {"delete the only link", store, [star100] { return DeleteLink(&star100, "http://only"); }, state, true,
         EachFileOldOrNew},
        {"insert a key", store, [newStar] { return InsertObjectKey(kLinkStore, &newStar); }, state, true,
         EachFileOldOrNew},
        {"remove a key", store, [star100] { return RemoveObjectKey(kLinkStore, &star100); }, state, true,
         EachFileOldOrNew},
        {"create an index", store, [] { return CreateLinkIndex(4) == 2 ? 1 : 0; }, state, true, EachFileOldOrNew},
        {"register", store, [stamp] { return RegisterLinkPackage("Autumn", stamp); }, state, true, EachFileOldOrNew},
        {"backup", store, [] { return BackupLinks("backups", "Spring"); }, backupState, true, EachFileOldOrNew},
        {"add a link", store, [] { return AddLink(&kStar, "http://c", "three"); }, state, true, EachFileOldOrNew},
        {"add a link to a new object", store, [newStar] { return AddLink(&newStar, "http://c", "d"); }, state, true,
         EachFileOldOrNewOrHeadOnly},
        {"delete an object's links", store, [star100] { return DeleteObjectLinks(&star100, 1); }, state, true,
         EachFileOldOrNew},
        {"import", withPackage, [] { return ImportLinkPackage("in.nvx", nullptr, nullptr, nullptr) == 2 ? 1 : 0; },
         state, true, objectByObjectHeadOnly},
        restore,
        {"package", store,
         [] {
             StoreStream package = CreateLinkPackage("links.nvx", "Autumn", "d");
             if (!package) return 0;
             if (CloseLinkPackage(package, 0) == 0) return 1;
             std::remove("links.nvx");  // the caller removes a package that did not close
             return 0;
         },
         state, true, packageCut},
    };
    // The adds, deletes, index writes and the backup are each one change:
    // every file and folder below "user" (the indexes whole) is old, or
    // every one is new, in every mode, and so is every checked file of a
    // backup.
    for (StoreOpCase& c : cases) {
        if (c.name == "import" || c.name == "restore" || c.name == "package") continue;
        // A backup keeps its own state: the copies it does not check (the
        // registry's, the images') are left out.
        if (c.name != "backup") c.state = [] { return LogTree("user"); };
        c.inBetween = nullptr;
        c.journaled = true;
    }
    return cases;
}

// One test per operation and fault mode (a restore makes many more
// write-side calls than the others).
class LinksFaultTable : public LinksTest, public ::testing::WithParamInterface<FaultTableRow> {};

TEST_P(LinksFaultTable, FailuresLeaveTheStoreAsItWas) { RunFaultTableRow(LinkFaultCases(), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Each, LinksFaultTable, ::testing::ValuesIn(FaultTableRows(LinkFaultCases())),
                         FaultTableRowName);

}  // namespace
