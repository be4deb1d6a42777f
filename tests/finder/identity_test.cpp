/*
 * Checks the maps between object types, class indexes and designation labels, then what deleting
 * an object's attachments does to the stores on disk. The map tests are plain calls that need no
 * files. The attachment tests begin with empty link and image indexes, add entries through the
 * stores, delete one object's attachments and look at the files and indexes left. Since the
 * deletion returns nothing, its effect is read from disk and from a list of deletions that is
 * reset before each test. The last test repeats such a deletion, with a note added, for each row
 * of a fault table.
 */
#include "finder/identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/storechange.h"
#include "stores/images.h"
#include "stores/links.h"
#include "stores/notes.h"
#include "tests/fixtures/class_index_writer.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/note_files.h"
#include "tests/fixtures/object_file_writer.h"
#include "tests/stores/attachment_state.h"
#include "tests/stores/log_state.h"
#include "tools/writers/testdir.h"

namespace {

// The loop runs beyond the known types on both sides: -1 and 19 to 25 count as fixed, so only the
// five moving types need to be listed and an unknown one falls on the fixed side.
TEST(ObjectIdentity, FixedTypes) {
    for (int type = -1; type <= 25; ++type) {
        bool moving = type == 2 || type == 3 || type == 4 || type == 13 || type == 14;
        EXPECT_EQ(IsFixedObjectType(type), moving ? 0 : 1) << type;
    }
    EXPECT_EQ(IsFixedObjectType(13), 0);
    EXPECT_EQ(IsFixedObjectType(12), 1);
    EXPECT_EQ(IsFixedObjectType(255), 1);
}

// Class indexes give the order in which classes are listed, which differs from the type numbers:
// galaxy groups have index 6 but type 16, and entered positions come last with type 15.
TEST(ObjectIdentity, ClassIndexMaps) {
    const uint32_t typeOfIndex[18] = {1, 2, 3, 4, 5, 6, 16, 7, 8, 9, 17, 10, 11, 12, 13, 14, 18, 15};
    for (uint32_t i = 0; i < 18; ++i) EXPECT_EQ(ObjectTypeFromClassIndex(i), typeOfIndex[i]) << i;
    EXPECT_EQ(ObjectTypeFromClassIndex(6), 16u);
    EXPECT_EQ(ObjectTypeFromClassIndex(17), 15u);
    // From 18 on, an index passes through unchanged. Index 16 also gives type 18, so the map can
    // be reversed only within 0 to 17.
    EXPECT_EQ(ObjectTypeFromClassIndex(18), 18u);
    EXPECT_EQ(ObjectTypeFromClassIndex(1000), 1000u);

    EXPECT_EQ(ClassIndexFromObjectType(16), 6u);
    // Type 0 has no class and passes through as 0, the index that constellations, type 1, have as
    // well. A caller must rule out type 0 before using the result as an index.
    EXPECT_EQ(ClassIndexFromObjectType(0), 0u);
    EXPECT_EQ(ClassIndexFromObjectType(19), 19u);
    EXPECT_EQ(ClassIndexFromObjectType(20), 20u);
    // Both directions are walked, so a number used twice or left out of either table shows up as a
    // failed round trip.
    for (uint32_t type = 1; type <= 18; ++type) {
        EXPECT_EQ(ObjectTypeFromClassIndex(ClassIndexFromObjectType(type)), type) << type;
    }
    for (uint32_t i = 0; i < 18; ++i) EXPECT_EQ(ClassIndexFromObjectType(ObjectTypeFromClassIndex(i)), i);
}

// Labels follow the class index and not the type, so "Galaxy Groups" stands at 6. Past the end
// comes an empty string rather than null, which callers can print as it is.
TEST(ObjectIdentity, ClassLabels) {
    const char* labels[18] = {
        "Constellations", "Sun, Moon & Planets", "Comets", "Minor Planets", "Stars", "Galaxies",
        "Galaxy Groups", "Quasars", "Planetary Nebulae", "Diffuse Nebulae", "Dark Nebulae",
        "Open Clusters", "Globular Clusters", "Supplemental Stellar", "Supplemental Comets",
        "Supplemental Minor Planets", "Supplemental Deep Sky", "Enter J2000 Position"};
    for (uint32_t i = 0; i < 18; ++i) EXPECT_STREQ(ObjectClassLabel(i), labels[i]) << i;
    EXPECT_STREQ(ObjectClassLabel(18), "");
}

// Designation kinds count from 1, so label k of a row is asked for as kind k + 1. Kind 0 and the
// first kind past the row both give an empty string. The order is part of the contract, because
// records store the kind as a number.
TEST(ObjectIdentity, KindLabelsOfEveryType) {
    using Labels = std::vector<std::string>;
    // Built-in and user objects of the same sort share one list: types 3 and 13 for comets, 4 and
    // 14 for minor planets.
    const Labels comet = {"Common Name", "IAU Designation", "Periodic Number"};
    const Labels minor = {"Minor Planet Name", "Minor Planet Number"};
    struct Row {
        uint32_t type;
        Labels labels;
    } rows[] = {
        {5, {"Common Name", "Bayer", "Flamsteed", "Variable", "HR", "HD", "SAO", "PPM", "HIP", "BD",
             "CD", "CP", "GC", "Struve", "ADS", "CCDM", "NSV", "Tycho-2", "GSC"}},
        {6, {"Common Name", "Messier", "NGC", "IC", "Arp", "Markarian", "PGC", "MCG", "UGC", "ESO"}},
        {16, {"Common Name", "Abell Galaxy Cluster (AGC)", "Hickson Compact Group (HCG)"}},
        {7, {"Common Name", "Discoverer Designation", "Hewitt-Burbidge QSO"}},
        {8, {"Common Name", "Messier", "NGC", "IC", "Abell", "Minkowski", "Henize", "Haro",
             "Kohoutek", "PN G", "PK", "ARO", "ESO", "Discovery Designation"}},
        {9, {"Common Name", "Messier", "NGC", "IC", "Sharpless (Sh)", "van den Bergh (vdB)", "Gum",
             "RCW", "Lynd's Bright Neb (LBN)", "Other Designation"}},
        {10, {"Common Name", "Messier", "NGC", "IC", "OCL", "Berkeley", "Czernik", "Dolidze",
              "Collinder", "Upgren", "Tombaugh", "Ruprecht", "King", "Stock", "Trumpler",
              "Markarian", "Haffner", "Hogg", "Sher", "Feinstein", "Harvard", "Lynga",
              "Westerlund", "Basel", "Blanco", "Barkhatova", "Biurakan", "Melotte", "Pismis",
              "Graff", "Iskudarian", "Stephenson", "Roslund", "van den Bergh-Hagen", "Bochum",
              "Dolidze-Dzimselejsvili", "Antalova", "Moffat", "Havlen-Moffat", "Frolov",
              "van den Bergh", "Mayer", "Latysev", "Graham", "Aveni-Hunter", "Loden", "Grasdalen",
              "Waterloo", "Auner", "Schuster", "Danks", "Muzzio", "Raab"}},
        {11, {"Common Name", "Messier", "NGC", "IC", "Palomar", "Terzan", "Discovery Designation"}},
        {3, comet},
        {13, comet},
        {4, minor},
        {14, minor},
        {17, {"Common Name", "Barnard (B)", "Lynd (LDN)", "Southern Dark Cloud (DC)",
              "Globule Designation"}},
    };
    for (const Row& row : rows) {
        // The counts must agree before the labels are compared; otherwise the check one past the
        // end would ask for the wrong kind.
        ASSERT_EQ(DesignationKindCount(row.type), static_cast<int>(row.labels.size())) << row.type;
        for (size_t k = 0; k < row.labels.size(); ++k)
            EXPECT_EQ(std::string(DesignationKindLabel(row.type, static_cast<uint32_t>(k + 1))),
                      row.labels[k])
                << row.type << " kind " << k + 1;
        EXPECT_STREQ(DesignationKindLabel(row.type, 0), "");
        EXPECT_STREQ(DesignationKindLabel(row.type, static_cast<uint32_t>(row.labels.size() + 1)), "");
    }
    EXPECT_EQ(std::string(DesignationKindLabel(5, 19)), "GSC");
    EXPECT_EQ(std::string(DesignationKindLabel(10, 53)), "Raab");
    // Types named only by their common name, and types without names.
    for (uint32_t type : {1u, 2u, 12u, 18u}) {
        EXPECT_EQ(DesignationKindCount(type), 1) << type;
        EXPECT_STREQ(DesignationKindLabel(type, 1), "");
    }
    for (uint32_t type : {0u, 15u, 19u, 20u, 21u, 300u}) {
        EXPECT_EQ(DesignationKindCount(type), 0) << type;
        // For a type without kinds the info pointer is null and must be tested, while the count
        // and label functions can be called for it directly.
        EXPECT_EQ(GetDesignationKindInfo(type), nullptr);
        EXPECT_STREQ(DesignationKindLabel(type, 1), "");
    }
}

// A finder of the shared contract, used through the function-pointer type.
int32_t CountingFinder(uint32_t numberOrId, const char* text, LocationRecord*, TimeContext*,
                       ObjectRecord* first, int32_t byId) {
    // A null record is refused first. After that byId decides which argument counts: the number
    // when it is set, otherwise the text, where null and empty both find nothing.
    if (!first) return 0;
    if (byId) return numberOrId != 0 ? 1 : 0;
    return text && text[0] ? 1 : 0;
}

TEST(ObjectIdentity, FinderContract) {
    ObjectFinder finder = CountingFinder;
    // A plain aligned buffer of 224 bytes stands for the record. CountingFinder only compares the
    // pointer with null and never reads through it.
    alignas(8) unsigned char record[224] = {};
    ObjectRecord* out = reinterpret_cast<ObjectRecord*>(record);
    EXPECT_EQ(finder(7, nullptr, nullptr, nullptr, out, 1), 1);
    EXPECT_EQ(finder(0, "M 31", nullptr, nullptr, out, 0), 1);
    EXPECT_EQ(finder(0, nullptr, nullptr, nullptr, nullptr, 0), 0);
    // Type, identifier and kind have fixed widths of one, four and one byte; widening one of them
    // stops the build here.
    static_assert(sizeof(ObjectType) == 1 && sizeof(ObjectId) == 4 && sizeof(DesignationKind) == 1);
}

}  // namespace

namespace {

using namespace ferrimo::test;
namespace fs = std::filesystem;

// The links and images of objects that user stores delete.
class ObjectAttachments : public UserStoreTest {
protected:
    // The base set-up runs first, then both stores get their empty indexes. Resetting the deletion
    // list last lets the tests expect exact counts, 1 or 3, whatever ran before.
    void SetUp() override {
        UserStoreTest::SetUp();
        ASSERT_TRUE(WriteEmptyClassIndexes(kLinkStore.root));
        ASSERT_TRUE(WriteEmptyClassIndexes(kImageStore.root));
        ResetAttachmentDeletions();
    }
};

// The user star and the catalog star share number 7 and class, and differ only in type, 12 against
// 5. Their files are 7s.dat and 7.dat, so a deletion that went by number alone would take the
// catalog star's links too.
TEST_F(ObjectAttachments, ADeletedUserObjectLeavesNoLinksOrImages) {
    const ObjectRecord userStar = AttachmentObject(12, 7, kClassStar);
    const ObjectRecord catalogStar = AttachmentObject(5, 7, kClassStar);
    ASSERT_EQ(AddLink(&userStar, "http://a", "one"), 1);
    ASSERT_EQ(AddLink(&userStar, "http://b", "two"), 1);
    ASSERT_EQ(AddLink(&catalogStar, "http://c", "catalog"), 1);
    ASSERT_TRUE(WriteFileBytes("user/images/star7.jpg", "JPEG"));
    ASSERT_EQ(AddImage(&userStar, "user/images/star7.jpg", "photo"), 1);

    DeleteObjectAttachments(12, kClassStar, 7);
    EXPECT_FALSE(fs::exists("user/links/stars/7s.dat"));
    EXPECT_FALSE(fs::exists("user/images/stars/7s.dat"));
    EXPECT_EQ(ReadFileBytes("user/images/star7.jpg"), "JPEG");  // the image file itself stays
    EXPECT_TRUE(fs::exists("user/links/stars/7.dat"));         // the catalog star's
    // The indexes are loaded only after the deletion, so they show what was written to disk.
    LinkIndexSet links;
    ImageIndexSet images;
    ASSERT_EQ(LoadLinkIndexes(&links), 1);
    ASSERT_EQ(LoadImageIndexes(&images), 1);
    EXPECT_EQ(IsObjectInLinkIndexes(&links, &userStar), 0);
    EXPECT_EQ(IsObjectInLinkIndexes(&links, &catalogStar), 1);
    EXPECT_EQ(IsObjectInImageIndexes(&images, &userStar), 0);
    ASSERT_EQ(AttachmentDeletionCount(), 1);
}

TEST_F(ObjectAttachments, TheBuiltInTwinOfAUserMinorPlanetKeepsItsOwn) {
    const ObjectRecord user = AttachmentObject(14, 1, kClassMinorPlanet);
    const ObjectRecord builtIn = AttachmentObject(4, 1, kClassMinorPlanet);
    ASSERT_EQ(AddLink(&user, "http://user", "u"), 1);
    // No u.jpg is written in this test: AddImage is expected to accept a path without the picture
    // being there.
    ASSERT_EQ(AddImage(&user, "user/images/u.jpg", "u"), 1);
    ASSERT_EQ(AddLink(&builtIn, "http://built-in", "b"), 1);
    ASSERT_EQ(AddImage(&builtIn, "user/images/b.jpg", "b"), 1);
    // Taken once both twins have their entries and before the deletion, so that the comparison
    // covers the deletion alone.
    const std::string builtInLinks = ReadFileBytes("user/links/minor planets/1.dat");
    const std::string builtInImages = ReadFileBytes("user/images/minor planets/1.dat");

    DeleteObjectAttachments(14, kClassMinorPlanet, 1);
    EXPECT_FALSE(fs::exists("user/links/minor planets/1s.dat"));
    EXPECT_FALSE(fs::exists("user/images/minor planets/1s.dat"));
    EXPECT_EQ(ReadFileBytes("user/links/minor planets/1.dat"), builtInLinks);
    EXPECT_EQ(ReadFileBytes("user/images/minor planets/1.dat"), builtInImages);
    // The index files are compared byte for byte: one entry must be left, with no gap or remnant
    // where the user planet's was.
    EXPECT_EQ(ReadFileBytes("user/links/minor planets/index.bin"), ClassIndexBytes({{1, 0x50000001u}, 1}));
    EXPECT_EQ(ReadFileBytes("user/images/minor planets/index.bin"), ClassIndexBytes({{1, 0x50000001u}, 1}));
}

TEST_F(ObjectAttachments, AnObjectWithoutAttachmentsChangesNoFile) {
    const ObjectRecord other = AttachmentObject(12, 3, kClassStar);
    ASSERT_EQ(AddLink(&other, "http://a", "one"), 1);
    // A picture of the whole user folder, so that rewriting an index or creating an empty file
    // would be noticed as well.
    const std::string before = StateBelow({"user"});
    DeleteObjectAttachments(12, kClassStar, 4);
    DeleteObjectAttachments(18, kClassGalaxy, 4);
    DeleteObjectAttachments(13, kClassComet, 9);
    EXPECT_EQ(StateBelow({"user"}), before);
    // The list counts calls and not removed files: all three deletions are on it although none
    // found anything. Positions start at 0, so entry 1 is the galaxy and entry 2 the comet.
    ASSERT_EQ(AttachmentDeletionCount(), 3);
    EXPECT_EQ(AttachmentDeletionAt(1).type, 18);
    EXPECT_EQ(AttachmentDeletionAt(1).classMask, kClassGalaxy);
    EXPECT_EQ(AttachmentDeletionAt(2).id, 9u);
}

// The note, the links and the images of a deleted user star are one change:
// after the next start's recovery every file of the three stores is old, or
// every one is new. The call has no result: it counts as done when the
// three are gone and no journal is left to roll back.
std::vector<StoreOpCase> AttachmentFaultCases() {
    StoreOpCase c;
    c.name = "delete a user star's note, links and images";
    // Runs before the deletion to build the old state. The catalog star with the same number gets
    // a link too, so the link index still has an entry when the user star's is gone.
    c.setup = CachedLogSetup([] {
        const ObjectRecord userStar = AttachmentObject(12, 7, kClassStar);
        const ObjectRecord catalogStar = AttachmentObject(5, 7, kClassStar);
        WriteEmptyClassIndexes(kLinkStore.root);
        WriteEmptyClassIndexes(kImageStore.root);
        // The user bit is set in the note's key so that user star 7 and catalog star 7 do not
        // share one.
        WriteNoteTree("user/notes", {{4, 0, 7u | kNoteUserKeyBit, {12, 7, kClassStar, "Beta", "", "a note"}}});
        AddLink(&userStar, "http://a", "one");
        AddLink(&catalogStar, "http://c", "catalog");
        AddImage(&userStar, "user/images/star7.jpg", "photo");
    });
    c.run = [] {
        DeleteObjectAttachments(12, kClassStar, 7);
        // The journal is looked for along with the three files: a deletion whose journal is still
        // there could be rolled back at the next start, so it returns 0, not done.
        for (const char* path : {kStoreJournalPath, "user/notes/stars/00000000.bin", "user/links/stars/7s.dat",
                                 "user/images/stars/7s.dat"})
            if (fs::exists(path)) return 0;
        return 1;
    };
    // The state covers the whole user folder, so a mixture of old and new files among the three
    // stores differs from both accepted states.
    c.state = [] { return LogTree("user"); };
    c.journaled = true;
    return {c};
}

class ObjectAttachmentFaults : public ObjectAttachments, public ::testing::WithParamInterface<FaultTableRow> {};
// The cases are built anew here and also when the rows are listed below, so AttachmentFaultCases
// must give the same cases on each call for a row to find its own.
TEST_P(ObjectAttachmentFaults, EveryFileOldOrNew) { RunFaultTableRow(AttachmentFaultCases(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, ObjectAttachmentFaults, ::testing::ValuesIn(FaultTableRows(AttachmentFaultCases())),
                         FaultTableRowName);

}  // namespace
