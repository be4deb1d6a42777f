/*
 * Checks the label lists that a caller walks one call at a time, and the counts of kinds and
 * objects that go with them. A list function writes the next label into the caller's buffer and
 * returns 1, then 0 once at the end, after which it starts over. Its position outlives the call,
 * so the tests reset it before and after each run. The object counts work in a temporary folder
 * with a "user" directory, because counting the user stars creates their store file there.
 */
#include "finder/browse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogs/comet_user.h"
#include "catalogs/mp_user.h"
#include "catalogs/supplemental.h"
#include "objects/identity.h"
#include "tests/fixtures/user_store_objects.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

// Every label of a list, called until it returns 0 (at most 100 calls).
std::vector<std::string> Labels(int32_t (*next)(char*)) {
    std::vector<std::string> labels;
    char out[kBrowseTextSize];
    // The 1 is tested before the buffer is read, so the call that ends the list adds nothing. The
    // cap of 100 lies above the longest list here, 53 labels, and stops a list that never returns
    // 0 from looping for ever.
    for (int i = 0; i < 100 && next(out) == 1; ++i) labels.push_back(out);
    return labels;
}

struct LabelList {
    const char* name;
    int32_t (*next)(char*);
    std::size_t count;
    const char* first;
    const char* last;
};

// The reset before a test makes it begin at the first label, whatever ran earlier. The one after
// it clears a list left half way, such as the galaxies, which stop at their second label below.
class BrowseLabels : public ::testing::Test {
protected:
    void SetUp() override { ResetBrowseLabelsForTest(); }
    void TearDown() override { ResetBrowseLabelsForTest(); }
};

TEST_F(BrowseLabels, StarKindsFromCommonNameToGscThenOver) {
    const std::vector<std::string> expected = {"Common Name", "Bayer", "Flamsteed", "Variable", "HR", "HD", "SAO",
                                               "PPM",         "HIP",   "BD",        "CD",       "CP", "GC", "Struve",
                                               "ADS",         "CCDM",  "NSV",       "Tycho-2",  "GSC"};
    char out[kBrowseTextSize];
    for (const std::string& label : expected) {
        ASSERT_EQ(NextStarKindLabel(out), 1);
        EXPECT_EQ(out, label);
    }
    // The 20th call ends the list, the 21st starts it over.
    EXPECT_EQ(NextStarKindLabel(out), 0);
    EXPECT_EQ(NextStarKindLabel(out), 1);
    EXPECT_STREQ(out, "Common Name");
}

TEST_F(BrowseLabels, EveryListGivesItsLabelsOnceAndStartsOver) {
    const std::vector<LabelList> lists = {
        {"object classes", NextObjectClassLabel, 18, "Constellations", "Enter J2000 Position"},
        {"deep-sky classes", NextDeepSkyClassLabel, 9, "Stars", "Globular Clusters"},
        {"stars", NextStarKindLabel, 19, "Common Name", "GSC"},
        {"galaxies", NextGalaxyKindLabel, 10, "Common Name", "ESO"},
        {"galaxy groups", NextGalaxyGroupKindLabel, 3, "Common Name", "Hickson Compact Group (HCG)"},
        {"quasars", NextQuasarKindLabel, 3, "Common Name", "Hewitt-Burbidge QSO"},
        {"planetary nebulae", NextPlanetaryNebulaKindLabel, 14, "Common Name", "Discovery Designation"},
        {"open clusters", NextOpenClusterKindLabel, 53, "Common Name", "Raab"},
        {"globular clusters", NextGlobularKindLabel, 7, "Common Name", "Discovery Designation"},
        {"comets", NextCometKindLabel, 3, "Common Name", "Periodic Number"},
        {"minor planets", NextMinorPlanetKindLabel, 2, "Minor Planet Name", "Minor Planet Number"},
        {"diffuse nebulae", NextDiffuseNebulaKindLabel, 10, "Common Name", "Other Designation"},
        {"dark nebulae", NextDarkNebulaKindLabel, 5, "Common Name", "Globule Designation"},
    };
    for (const LabelList& list : lists) {
        SCOPED_TRACE(list.name);
        const std::vector<std::string> labels = Labels(list.next);
        // Has to stop the test on a mismatch: front() and back() are undefined on an empty vector,
        // and the expected counts are all above 0.
        ASSERT_EQ(labels.size(), list.count);
        EXPECT_EQ(labels.front(), list.first);
        EXPECT_EQ(labels.back(), list.last);
        // After the 0 the list starts over with the same labels.
        EXPECT_EQ(Labels(list.next), labels);
    }
    // The lists keep their counters apart.
    char out[kBrowseTextSize];
    // The loop has run both lists to their 0, so they stand at the start here. The second galaxy
    // label must be "Messier"; a counter shared with the comets would already have moved on to the
    // third.
    ASSERT_EQ(NextGalaxyKindLabel(out), 1);
    ASSERT_EQ(NextCometKindLabel(out), 1);
    ASSERT_EQ(NextGalaxyKindLabel(out), 1);
    EXPECT_STREQ(out, "Messier");
}

TEST_F(BrowseLabels, NullOutputLeavesTheCounter) {
    EXPECT_EQ(NextObjectClassLabel(nullptr), -1);
    EXPECT_EQ(NextDeepSkyClassLabel(nullptr), -1);
    char out[kBrowseTextSize];
    ASSERT_EQ(NextObjectClassLabel(out), 1);
    EXPECT_STREQ(out, "Constellations");
}

TEST(BrowseCounts, DeepSkyClassKindCounts) {
    // Indexed by class, in another order than the list table above: 53, the number of open cluster
    // labels, stands at index 7.
    const int32_t expected[] = {19, 10, 3, 3, 14, 10, 5, 53, 7};
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(DeepSkyClassKindCount(i), expected[i]) << i;
    EXPECT_EQ(DeepSkyClassKindCount(7), 53);
    for (uint32_t i : {9u, 10u, 0xFFFFFFFFu}) EXPECT_EQ(DeepSkyClassKindCount(i), 0) << i;
}

class CatalogObjectCounts : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory("user"); }
    TempWorkDir dir_;
};

TEST_F(CatalogObjectCounts, FixedCountsOfTheCatalogTypes) {
    const std::vector<std::pair<uint32_t, int32_t>> counts = {
        {0, 0},     {1, 89},   {2, 10},  {3, 1017},  {4, 10000},       {5, 2591873}, {6, 1049653},
        {7, 12062}, {8, 1878}, {9, 418}, {10, 1149}, {11, 154},        {15, 0},      {16, 4086},
        {17, 3081}, {19, 0},   {20, 0},  {255, 0},   {0xFFFFFFFFu, 0},
    };
    // Counting the user stars leaves a file behind, as the next test shows, so a folder that is
    // still empty proves that these counts need no store.
    for (auto [type, count] : counts) EXPECT_EQ(CatalogObjectCount(type), count) << type;
    // None of them opened a user store.
    EXPECT_TRUE(std::filesystem::is_empty("user"));
}

TEST_F(CatalogObjectCounts, UserStoresAreCountedFromTheirHeads) {
    EXPECT_EQ(CatalogObjectCount(kObjectUserStar), 0);
    EXPECT_TRUE(std::filesystem::exists("user/stellar.bin"));  // opening creates the store
    for (int i = 0; i < 25; ++i) ASSERT_NE(AddUserStar(("Star " + std::to_string(i)).c_str(), 0.01 * i, 0.2, 5.0), 0u);
    EXPECT_EQ(CatalogObjectCount(kObjectUserStar), 25);
    ASSERT_NE(AddUserDeepSky(kObjectGalaxy, "Blob", 1.0, 0.5, 11.0, 2.0, 1.0, 30.0), 0u);
    EXPECT_EQ(CatalogObjectCount(kObjectUserDeepSky), 1);
    EXPECT_EQ(CatalogObjectCount(kObjectUserComet), 0);
    EXPECT_EQ(CatalogObjectCount(kObjectUserMinorPlanet), 0);
    // A store that cannot be opened counts 0.
    std::filesystem::remove_all("user");
    // The star store counted 25 a moment ago. A 0 now shows that the count is taken anew at each
    // call, and that a failed open looks like an empty store and not like a negative value.
    for (uint32_t type : {kObjectUserStar, kObjectUserComet, kObjectUserMinorPlanet, kObjectUserDeepSky})
        EXPECT_EQ(CatalogObjectCount(type), 0) << type;
}

}  // namespace
