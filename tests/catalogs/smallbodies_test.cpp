/*
 * Checks how the two small-body folder texts are normalised, stored and turned into file paths.
 * SetMinorPlanetFolders changes state that the getters, the availability check and the path
 * builder all read, so the fixture resets it around each test. Backslashes turn into slashes and a
 * closing slash is added where none stands, so even an empty text becomes "/".
 */
#include "catalogs/smallbodies.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SmallBodyFolders : public ::testing::Test {
protected:
    void SetUp() override { ResetMinorPlanetFolders(); }
    void TearDown() override { ResetMinorPlanetFolders(); }
};

TEST_F(SmallBodyFolders, BackslashesAndFinalSlash) {
    EXPECT_EQ(IsSmallBodyCatalogAvailable(), 0);
    SetMinorPlanetFolders("D:\\data", "D:/data/");
    EXPECT_EQ(IsSmallBodyCatalogAvailable(), 1);
    EXPECT_STREQ(GetMinorPlanetFolder(), "D:/data/");
    EXPECT_STREQ(GetMinorPlanetElementsFolder(), "D:/data/");
    // Every backslash becomes a slash: runs are not merged.
    SetMinorPlanetFolders("a\\\\b\\", "");
    EXPECT_STREQ(GetMinorPlanetFolder(), "a//b/");
    EXPECT_STREQ(GetMinorPlanetElementsFolder(), "/");

    char text[] = "x\\y\\\\z";
    ReplaceBackslashes(text);
    EXPECT_STREQ(text, "x/y//z");
    ReplaceBackslashes(nullptr);
}

TEST_F(SmallBodyFolders, FilePaths) {
    EXPECT_STREQ(BuildSmallBodyFilePath(3), "comets.bin");  // unset: the bare name
    SetMinorPlanetFolders("D:\\data", "D:\\elements");
    // Listed in the order of the kind numbers, so the index doubles as the kind: 3 is "comets", as
    // in the unset case above.
    const char* names[] = {"mp_data", "mp_names", "mp_alpha", "comets", "cnames", "limits"};
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(std::string(BuildSmallBodyFilePath(kind)), std::string("D:/data/") + names[kind] + ".bin");
    EXPECT_STREQ(BuildSmallBodyFilePath(6), "");
    EXPECT_STREQ(BuildSmallBodyFilePath(-1), "");
    // 62 characters and the added slash make 63, the longest folder accepted.
    const std::string longest(62, 'm');
    SetMinorPlanetFolders(longest.c_str(), "e");
    EXPECT_EQ(std::string(BuildSmallBodyFilePath(kSmallBodyAlpha)), longest + "/mp_alpha.bin");
}

TEST_F(SmallBodyFolders, OverlongTextLeavesBothUnset) {
    const std::string long63(63, 'x');
    SetMinorPlanetFolders("D:\\data", "D:\\elements");
    ASSERT_EQ(IsSmallBodyCatalogAvailable(), 1);
    // Valid folders are set first, which shows that a refused text also clears the earlier pair
    // and drops its short partner.
    SetMinorPlanetFolders(long63.c_str(), "e");
    EXPECT_EQ(IsSmallBodyCatalogAvailable(), 0);
    EXPECT_STREQ(GetMinorPlanetFolder(), "");
    EXPECT_STREQ(GetMinorPlanetElementsFolder(), "");
    SetMinorPlanetFolders("m", long63.c_str());
    EXPECT_EQ(IsSmallBodyCatalogAvailable(), 0);
    SetMinorPlanetFolders(nullptr, "e");
    EXPECT_EQ(IsSmallBodyCatalogAvailable(), 0);
}

}  // namespace
