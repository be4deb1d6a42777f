/*
 * Checks that the family loaders turn a family's indexes into the text of one table entry and hand
 * it back in a shared buffer, that LoadResStringInto fills the caller's buffer instead, and that
 * an id without an entry reads as empty text either way.
 */
#include "resources/resstrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ResStrings, FamilyLoaders) {
    // Each loader copies into the shared buffer, so compare at once.
    EXPECT_STREQ(LoadMoonName(2, 5), "Titan");
    EXPECT_STREQ(LoadMoonName(0, 0), "Phobos");
    EXPECT_STREQ(LoadMoonName(5, 0), "Charon");
    EXPECT_STREQ(LoadBodyName(11), "Earth Shadow");
    EXPECT_STREQ(LoadBodyName(0), "Sun");
    EXPECT_STREQ(LoadVariableSubtypeName(0, 5), "(YY)");
    EXPECT_STREQ(LoadVariableSubtypeName(5, 9), "M");
    EXPECT_STREQ(LoadVariableTypeName(1, 0), "ACYG");
    EXPECT_STREQ(LoadVariableTypeName(6, 8), "UNK");
    EXPECT_STREQ(LoadCatalogTableName(0), "stars");
    EXPECT_STREQ(LoadCatalogTableName(84), "nebother");
    EXPECT_STREQ(LoadGalaxyTypeName(14), "Barred Compact");
    EXPECT_STREQ(LoadQuasarMethodName(4), "Objective Prism");
}

TEST(ResStrings, SharedBufferIsOverwrittenByTheNextLoad) {
    // Both calls return the same address, so first reads as the text of index 5. A caller that
    // needs two names at once has to copy the first.
    const char* first = LoadBodyName(4);
    const char* second = LoadBodyName(5);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "Jupiter");
}

TEST(ResStrings, MissingEntryGivesEmptyText) {
    // Uranus has no fifth moon in the table; 9000 belongs to no family entry.
    EXPECT_STREQ(LoadMoonName(3, 4), "");
    EXPECT_STREQ(LoadResString(9727 + 1), "");
    char out[64];
    // The fill shows that the call itself writes the terminator for a missing id.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(LoadResStringInto(out, 7999), out);
    EXPECT_STREQ(out, "");
}

TEST(ResStrings, LoadIntoCopiesIntoCallersBuffer) {
    char out[64];
    EXPECT_EQ(LoadResStringInto(out, 9727), out);
    EXPECT_STREQ(out, "Enter J2000 Position");
    // A null destination comes back as null.
    EXPECT_EQ(LoadResStringInto(nullptr, 9727), nullptr);
}

}  // namespace
