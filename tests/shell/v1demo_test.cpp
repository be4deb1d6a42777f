// The demo 1.x folder reads whole through the 1.x readers.
#include "tools/writers/v1_demo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "finder/common.h"
#include "finder/deepsky.h"
#include "finder/stars.h"
#include "shell/v1/v1readers.h"
#include "shell/winmain.h"
#include "tests/fixtures/demo_catalogs.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

namespace {

using namespace ferrimo::test;

TEST(V1Demo, FolderHoldsSitesInstrumentsListsAndLogs) {
    TempWorkDir dir;
    ASSERT_TRUE(WriteDemoV1Folder("v1"));
    // The OpenV1 readers take no path, so the folder has to be set before the first of them is
    // called.
    SetV1Folder("v1");

    uint16_t count = 0;
    FILE* f = OpenV1Locations(&count);
    ASSERT_NE(f, nullptr);
    std::vector<std::string> names;
    char name[33];
    while (ReadV1Location(f, name)) names.push_back(name);
    std::fclose(f);
    // The count from the opened file and the names read one by one are checked separately, so a
    // wrong count and a wrong record each show up.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(names, (std::vector<std::string>{"Backyard", "Dark Sky Ranch", "Club Observatory", "Mountain Camp"}));

    uint32_t instruments = 0;
    f = OpenV1Instruments(&instruments);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(instruments, 3u);
    V1InstrumentRecord r;
    ASSERT_EQ(ReadV1Instrument(f, &r, 0), 1);
    EXPECT_EQ(r.systemCount, 2);
    EXPECT_EQ(r.main.eyepieceCount, 3);
    // Records are picked by a zero-based index, so 2 is the last of the three instruments.
    ASSERT_EQ(ReadV1Instrument(f, &r, 2), 1);
    EXPECT_NE(r.binoculars, 0);
    std::fclose(f);

    f = OpenV1ListIndex(&count);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(NextV1ListEntry(f, count, name), 1);
    EXPECT_STREQ(name, "Autumn Showpieces");
    // The result is the entry's one-based position, not a running number: it goes from 1 to 3, so
    // position 2 is passed over, and 0 ends the list. OpenV1List below counts from zero, so "My
    // Objects" at position 3 is opened as 2.
    EXPECT_EQ(NextV1ListEntry(f, count, name), 3);
    EXPECT_STREQ(name, "My Objects");
    EXPECT_EQ(NextV1ListEntry(f, count, name), 0);
    std::fclose(f);
    uint16_t objects = 0;
    f = OpenV1List(2, &objects);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(objects, 4);
    std::fclose(f);

    uint32_t n = 0;
    f = OpenV1Stars(&n);
    SupplementalStarRecord star;
    EXPECT_EQ(GetV1StarByPid(f, 1, &star, nullptr), 1u);
    std::fclose(f);

    f = OpenV1Comets(&n);
    V1CometRecord comet;
    uint16_t index = 0;
    // The record and index carry the search from one call to the next, so the rewind comes before
    // the first find and neither is reset inside the loop.
    RewindV1Comets(f, &comet);
    int sets = 0;
    while (FindV1Comet(f, &comet, &index, 1, static_cast<uint16_t>(n))) ++sets;
    EXPECT_EQ(sets, 2);
    std::fclose(f);

    f = OpenV1MinorPlanets(&n);
    SupplementalMinorPlanetRecord planet;
    uint32_t planetIndex = 0;
    RewindV1MinorPlanets(f, &planet);
    EXPECT_EQ(FindV1MinorPlanet(f, &planet, &planetIndex, 1, static_cast<int32_t>(n)), 1);
    std::fclose(f);

    // Log classes 4, 5 and 6 hold entries; those of 4 and 5 are of catalog types.
    int entries = 0;
    for (int c = 0; c < kV1LogClasses; ++c) {
        const std::string index = ReadFileBytes(BuildV1LogClassIndexName(c));
        ASSERT_GE(index.size(), 8u) << c;
        // The chain count is 32 bits wide at offset 4, joined from two 16-bit halves with the low
        // half first. The size check above covers these bytes.
        uint32_t chains = static_cast<uint32_t>(GetU16(index, 4)) | (static_cast<uint32_t>(GetU16(index, 6)) << 16);
        EXPECT_EQ(chains, (c >= 4 && c <= 6) ? 1u : 0u) << c;
        for (uint32_t k = 0; k < chains; ++k) {
            // Chain starts lie 8 bytes apart from offset 12: chain 0 at 12, chain 1 would be at
            // 20.
            int32_t id = static_cast<int32_t>(GetU16(index, 12 + 8 * k));
            while (id > 0) {
                V1LogEntryFields h;
                std::string text;
                uint32_t next = ReadV1LogEntry(c, id, &h, &text);
                // Zero means the entry could not be read. The end of a chain is therefore a
                // nonzero value that turns negative as int32_t, as 0xFFFFFFFF becomes -1, and that
                // stops the loop.
                ASSERT_NE(next, 0u);
                if (c != 6) {
                    // Class 4 must hold type 5 and class 5 type 6, the types that the test below
                    // expects for Albireo and M 31.
                    EXPECT_EQ(h.object.objectType, c == 4 ? 5 : 6);
                }
                EXPECT_FALSE(text.empty());
                ++entries;
                id = static_cast<int32_t>(next);
            }
        }
    }
    EXPECT_EQ(entries, 6);
    ResetShellState();
}

// The catalog objects of the demo's first list are those the demo catalogs
// hold under these designations, so that its import names them.
using V1DemoCatalogObjects = DemoCatalogs;

TEST_F(V1DemoCatalogObjects, TheShowpiecesAreFoundInTheDemoCatalogs) {
    using Finder = int32_t (*)(uint32_t, const char*, LocationRecord*, TimeContext*, ObjectRecord*, int32_t);
    struct Expected {
        const char* designation;
        uint8_t type;
        int kind;
        Finder find;
    };
    // The rows stand in the order of the list's records, because the loop below reads one record
    // for each row.
    const std::vector<Expected> expected = {
        {"M 31", 6, kDeepSkyMessier, FindGalaxyObjects},
        {"NGC 7000", 9, kDeepSkyNgc, FindDiffuseNebulaObjects},
        {"Albireo", 5, kStarCommonName, FindStarObjects},
        {"M 13", 11, kDeepSkyMessier, FindGlobularObjects},
    };
    ASSERT_TRUE(WriteDemoV1Folder("v1"));
    SetV1Folder("v1");
    uint16_t count = 0;
    FILE* list = OpenV1List(0, &count);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(count, expected.size());
    // This leaves the file at the first object record, where the raw reads below begin.
    ASSERT_EQ(SkipV1ListHeader(list), 1);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.designation);
        V1ObjectEntry object;
        ASSERT_EQ(std::fread(&object, sizeof object, 1, list), 1u);
        EXPECT_EQ(object.objectType, e.type);
        ObjectRecord records[kMaxFoundRecords];
        for (ObjectRecord& r : records) ClearObjectRecord(&r);
        // The first record is both input and output: it carries the designation kind into the
        // finder and the object found out of it. The kind must be set after the clearing and
        // before the call.
        records[0].designationKind = static_cast<uint8_t>(e.kind);
        ASSERT_EQ(e.find(0, e.designation, nullptr, nullptr, records, 0), 1);
        const uint32_t found = records[0].objectId;
        const int32_t listed = object.objectId;
        EXPECT_EQ(static_cast<int32_t>(found), listed);
    }
    std::fclose(list);
    ResetShellState();
}

}  // namespace
