/*
 * Checks the number tables behind object identity against lists written out by hand: which types
 * stay fixed, how class indices and type numbers map to one another, and which labels go with
 * them. Class indices start at 0 while types and designation kinds start at 1, so much of the
 * checking is at the ends of those ranges. The tests share no state and can run in any order. The
 * last one calls a sample finder through the shared function-pointer type, so a changed signature
 * stops the build.
 */
#include "objects/identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Five types move; any other number counts as fixed, even one that names no type, such as -1 or
// 255.
TEST(ObjectIdentity, FixedTypes) {
    for (int type = -1; type <= 25; ++type) {
        bool moving = type == 2 || type == 3 || type == 4 || type == 13 || type == 14;
        EXPECT_EQ(IsFixedObjectType(type), moving ? 0 : 1) << type;
    }
    EXPECT_EQ(IsFixedObjectType(13), 0);
    EXPECT_EQ(IsFixedObjectType(12), 1);
    EXPECT_EQ(IsFixedObjectType(255), 1);
}

TEST(ObjectIdentity, ClassIndexMaps) {
    // Position is the class index, value the type. Types 16, 17 and 18 sit among the older
    // numbers, so from index 6 on the two drift apart: index 10 gives 17 and index 11 gives 10.
    const uint32_t typeOfIndex[18] = {1, 2, 3, 4, 5, 6, 16, 7, 8, 9, 17, 10, 11, 12, 13, 14, 18, 15};
    for (uint32_t i = 0; i < 18; ++i) EXPECT_EQ(ObjectTypeFromClassIndex(i), typeOfIndex[i]) << i;
    EXPECT_EQ(ObjectTypeFromClassIndex(6), 16u);
    EXPECT_EQ(ObjectTypeFromClassIndex(17), 15u);
    // Past the table the index comes back unchanged. So 18 gives type 18, which index 16 gives as
    // well, and the map is one to one only below 18.
    EXPECT_EQ(ObjectTypeFromClassIndex(18), 18u);
    EXPECT_EQ(ObjectTypeFromClassIndex(1000), 1000u);

    EXPECT_EQ(ClassIndexFromObjectType(16), 6u);
    // Type 0 shares index 0 with type 1, so it does not survive a round trip: it would come back
    // as 1.
    EXPECT_EQ(ClassIndexFromObjectType(0), 0u);
    EXPECT_EQ(ClassIndexFromObjectType(19), 19u);
    EXPECT_EQ(ClassIndexFromObjectType(20), 20u);
    // Together with the loop over the indices below, this shows that the two maps undo each other
    // over 1..18 and 0..17.
    for (uint32_t type = 1; type <= 18; ++type) {
        EXPECT_EQ(ObjectTypeFromClassIndex(ClassIndexFromObjectType(type)), type) << type;
    }
    for (uint32_t i = 0; i < 18; ++i) EXPECT_EQ(ClassIndexFromObjectType(ObjectTypeFromClassIndex(i)), i);
}

TEST(ObjectIdentity, ClassLabels) {
    // In class index order, not type order: entry 6, the galaxy groups, belongs to type 16.
    const char* labels[18] = {"Constellations",
                              "Sun, Moon & Planets",
                              "Comets",
                              "Minor Planets",
                              "Stars",
                              "Galaxies",
                              "Galaxy Groups",
                              "Quasars",
                              "Planetary Nebulae",
                              "Diffuse Nebulae",
                              "Dark Nebulae",
                              "Open Clusters",
                              "Globular Clusters",
                              "Supplemental Stellar",
                              "Supplemental Comets",
                              "Supplemental Minor Planets",
                              "Supplemental Deep Sky",
                              "Enter J2000 Position"};
    for (uint32_t i = 0; i < 18; ++i) EXPECT_STREQ(ObjectClassLabel(i), labels[i]) << i;
    // An index past the end gives an empty string, not null; EXPECT_STREQ would fail on null.
    EXPECT_STREQ(ObjectClassLabel(18), "");
}

TEST(ObjectIdentity, KindLabelsOfEveryType) {
    using Labels = std::vector<std::string>;
    // The catalog type and its supplemental type, 3 with 13 and 4 with 14, must offer the same
    // kinds, so the rows share one list.
    const Labels comet = {"Common Name", "IAU Designation", "Periodic Number"};
    const Labels minor = {"Minor Planet Name", "Minor Planet Number"};
    struct Row {
        uint32_t type;
        Labels labels;
    } rows[] = {
        {5,
         {"Common Name", "Bayer", "Flamsteed", "Variable", "HR", "HD", "SAO", "PPM", "HIP", "BD", "CD", "CP", "GC",
          "Struve", "ADS", "CCDM", "NSV", "Tycho-2", "GSC"}},
        {6, {"Common Name", "Messier", "NGC", "IC", "Arp", "Markarian", "PGC", "MCG", "UGC", "ESO"}},
        {16, {"Common Name", "Abell Galaxy Cluster (AGC)", "Hickson Compact Group (HCG)"}},
        {7, {"Common Name", "Discoverer Designation", "Hewitt-Burbidge QSO"}},
        {8,
         {"Common Name", "Messier", "NGC", "IC", "Abell", "Minkowski", "Henize", "Haro", "Kohoutek", "PN G", "PK",
          "ARO", "ESO", "Discovery Designation"}},
        {9,
         {"Common Name", "Messier", "NGC", "IC", "Sharpless (Sh)", "van den Bergh (vdB)", "Gum", "RCW",
          "Lynd's Bright Neb (LBN)", "Other Designation"}},
        {10, {"Common Name",   "Messier",
              "NGC",           "IC",
              "OCL",           "Berkeley",
              "Czernik",       "Dolidze",
              "Collinder",     "Upgren",
              "Tombaugh",      "Ruprecht",
              "King",          "Stock",
              "Trumpler",      "Markarian",
              "Haffner",       "Hogg",
              "Sher",          "Feinstein",
              "Harvard",       "Lynga",
              "Westerlund",    "Basel",
              "Blanco",        "Barkhatova",
              "Biurakan",      "Melotte",
              "Pismis",        "Graff",
              "Iskudarian",    "Stephenson",
              "Roslund",       "van den Bergh-Hagen",
              "Bochum",        "Dolidze-Dzimselejsvili",
              "Antalova",      "Moffat",
              "Havlen-Moffat", "Frolov",
              "van den Bergh", "Mayer",
              "Latysev",       "Graham",
              "Aveni-Hunter",  "Loden",
              "Grasdalen",     "Waterloo",
              "Auner",         "Schuster",
              "Danks",         "Muzzio",
              "Raab"}},
        {11, {"Common Name", "Messier", "NGC", "IC", "Palomar", "Terzan", "Discovery Designation"}},
        {3, comet},
        {13, comet},
        {4, minor},
        {14, minor},
        {17, {"Common Name", "Barnard (B)", "Lynd (LDN)", "Southern Dark Cloud (DC)", "Globule Designation"}},
    };
    for (const Row& row : rows) {
        // The count is asserted first, so a wrong table size ends the test before labels are
        // compared one by one.
        ASSERT_EQ(DesignationKindCount(row.type), static_cast<int>(row.labels.size())) << row.type;
        for (size_t k = 0; k < row.labels.size(); ++k)
            EXPECT_EQ(std::string(DesignationKindLabel(row.type, static_cast<uint32_t>(k + 1))), row.labels[k])
                << row.type << " kind " << k + 1;
        // Kinds run from 1 to the count. The numbers just outside, 0 and count + 1, give an empty
        // label; for type 5 these are 0 and 20.
        EXPECT_STREQ(DesignationKindLabel(row.type, 0), "");
        EXPECT_STREQ(DesignationKindLabel(row.type, static_cast<uint32_t>(row.labels.size() + 1)), "");
    }
    EXPECT_EQ(std::string(DesignationKindLabel(5, 19)), "GSC");
    EXPECT_EQ(std::string(DesignationKindLabel(10, 53)), "Raab");
    // Types named only by their common name, and types without names.
    for (uint32_t type : {1u, 2u, 12u, 18u}) {
        // One kind with an empty label: an empty label alone does not mean that the kind is
        // absent, so callers need the count to tell.
        EXPECT_EQ(DesignationKindCount(type), 1) << type;
        EXPECT_STREQ(DesignationKindLabel(type, 1), "");
    }
    for (uint32_t type : {0u, 15u, 19u, 20u, 21u, 300u}) {
        // Here there is no kind at all and the info pointer is null, so it has to be tested before
        // use.
        EXPECT_EQ(DesignationKindCount(type), 0) << type;
        EXPECT_EQ(GetDesignationKindInfo(type), nullptr);
        EXPECT_STREQ(DesignationKindLabel(type, 1), "");
    }
}

// A finder of the shared contract, used through the function-pointer type.
int32_t CountingFinder(uint32_t numberOrId, const char* text, LocationRecord*, TimeContext*, ObjectRecord* first,
                       int32_t byId) {
    // A missing record is refused before the key is looked at. After that byId picks the key: the
    // number, where 0 finds nothing, or the text, where null and empty find nothing.
    if (!first) return 0;
    if (byId) return numberOrId != 0 ? 1 : 0;
    return text && text[0] ? 1 : 0;
}

TEST(ObjectIdentity, FinderContract) {
    ObjectFinder finder = CountingFinder;
    // The finder tests this pointer for null and never writes through it, so aligned raw storage
    // will do.
    alignas(8) unsigned char record[224] = {};
    ObjectRecord* out = reinterpret_cast<ObjectRecord*>(record);
    EXPECT_EQ(finder(7, nullptr, nullptr, nullptr, out, 1), 1);
    EXPECT_EQ(finder(0, "M 31", nullptr, nullptr, out, 0), 1);
    EXPECT_EQ(finder(0, nullptr, nullptr, nullptr, nullptr, 0), 0);
    // The widths are checked while compiling, so a wider enum or id stops the build.
    static_assert(sizeof(ObjectType) == 1 && sizeof(ObjectId) == 4 && sizeof(DesignationKind) == 1);
}

}  // namespace
