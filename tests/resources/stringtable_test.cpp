/*
 * Checks the string table in two ways: a walk over all entries for the rules of order, range and
 * length, then a sample of ids looked up one by one, with ids that have no entry.
 */
#include "resources/stringtable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(StringTable, SortedUniqueInRangeAndShort) {
    size_t count = 0;
    const StringResource* table = StringResourceTable(&count);
    // Without a minimum count an empty table would pass the loop below unchecked.
    ASSERT_GT(count, 400u);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_GE(table[i].id, 8000u);
        EXPECT_LE(table[i].id, 9727u);
        // The strict comparison rules out duplicate ids as well as wrong order; the first entry
        // has no predecessor.
        if (i > 0) {
            EXPECT_LT(table[i - 1].id, table[i].id) << table[i].id;
        }
        // Every text fits the smaller loader's 63 characters, so no load cuts one.
        EXPECT_LE(std::strlen(table[i].text), 63u) << table[i].id;
        // Compares pointers: the lookup hands out the table's own text, not a copy.
        EXPECT_EQ(FindStringResource(table[i].id), table[i].text);
    }
}

TEST(StringTable, SelectedEntries) {
    struct Case {
        unsigned id;
        const char* text;
    } cases[] = {
        {8063, "Minkowski"},
        {8200, "*"},
        {8215, "(YY)"},
        {8318, "GSC"},
        {8346, "Discovery Designation"},
        {8399, "Raab"},
        {8433, "Minor Planet Number"},
        {8551, "Globule Designation"},
        {8608, "%.1lf\xB0"},
        {8609, "%.1lf\xB0x%5.1lf\xB0"},
        {8612, "%.0lf\""},
        {8613, "%.0lf\"x%3.0lf\""},
        {8740, "Far away from lights"},
        {8760, "PDT"},
        {8860, "Other Designation"},
        {8932, "Exit"},
        {9304, "New"},
        {9505, "Last"},
        {9710, "Constellations"},
    };
    for (const Case& c : cases) EXPECT_STREQ(FindStringResource(c.id), c.text) << c.id;
    // 8085 and 9295 lie inside the id range but in gaps, so the lookup must give null and not a
    // neighbouring entry.
    EXPECT_EQ(FindStringResource(8085), nullptr);
    EXPECT_EQ(FindStringResource(9295), nullptr);
    EXPECT_EQ(FindStringResource(0), nullptr);
}

}  // namespace
