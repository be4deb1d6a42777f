// The observing-list import's walk without windows: 1.x "obs.idx" and list
// files from the fixture writer into "user/lists", the user objects into the
// user stores, every file checked byte for byte against bytes laid out here
// at the documented offsets, with the lines of "ferrimo.log" and the counters.
#include "shell/import_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/storefile.h"
#include "tests/fixtures/list_files.h"
#include "tests/fixtures/object_data.h"
#include "tests/shell/import_fixture.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"
#include "tools/writers/v1_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrimo::test;

constexpr char kDescription[] = "This observing list was imported from Noctivue 1.x";

V1ObjectFixture Object(uint8_t type, int32_t id, uint8_t flags = 0) {
    V1ObjectFixture o;
    o.rightAscension = 1.25f;
    o.declination = -0.5f;
    o.flags = flags;
    o.magnitude = 7.5f;
    o.id = id;
    o.type = type;
    return o;
}

V1ListFixture List(const std::string& name, std::vector<V1ObjectFixture> objects) {
    V1ListFixture l;
    l.name = name;
    l.objects = std::move(objects);
    return l;
}

// The record the import stores for an object: the defaults, the identifier,
// the type, its class mask and the 1.x flags byte.
ObjectRecordFixture Stored(uint32_t id, uint8_t type, uint32_t mask, uint8_t flags = 0) {
    ObjectRecordFixture r;
    r.id = id;
    r.type = type;
    r.classFlags = mask;
    r.listFlags = flags;
    return r;
}

ListSlotFixture Slot(const std::string& name, uint16_t count) { return ListSlotFixture{name, count, {0, 0}}; }

void ExpectListCounters(const ImportCounters& c, int imported, int total, int skipped, int objectsSkipped) {
    ExpectCounters(c, imported, total, skipped);
    EXPECT_EQ(c.objectsSkipped, objectsSkipped);
}

// Every file of the working folder's "user" tree with its bytes: what a run
// that imports nothing must leave as it was.
std::string UserTree() {
    std::string all;
    if (!fs::exists("user")) return "<no user>";
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator("user"))
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) all += path + "\n" + ReadFileBytes(path) + "\n";
    return all;
}

class ListImport : public ImportWalkTest {
protected:
    ListImport() : ImportWalkTest(ImportV1ObservingListsCore) {}
};

TEST_F(ListImport, CatalogObjectsKeepTheirTypeAndIdAndASecondRunAddsNothing) {
    const std::string fullName(33, 'L');  // fills its field: no NUL in the 1.x index
    const std::vector<V1ListFixture> lists = {
        List("Galaxies", {Object(6, 224), Object(0, 5), Object(10, 45, 1), Object(15, 3), Object(20, 4),
                          Object(5, 7416, 3), Object(2, 5, 0xA5), Object(200, 9)}),
        List(fullName, {Object(11, 104), Object(1, 17, 0x80), Object(9, -7)}),
    };
    V1FileOptions poisoned;
    poisoned.poison = true;
    ASSERT_TRUE(WriteV1ObservingLists("v1", lists, poisoned));
    ImportCounters counters;
    ASSERT_EQ(Run({1, 1}, &counters), kImportCompleted);
    ExpectListCounters(counters, 2, 2, 0, 0);
    EXPECT_EQ(Log(), "");

    // Types 0, 15 and above are gone without a trace; every other object is
    // there in its 1.x order.
    const std::string index = ListIndexBytes({Slot("Galaxies", 4), Slot(fullName, 3)});
    const std::string first = ListFileBytes({Stored(224, 6, 256), Stored(45, 10, 4096, 1), Stored(7416, 5, 16, 3),
                                             Stored(5, 2, 2, 0xA5)});
    // A catalog identifier is kept whatever its sign.
    const std::string second =
        ListFileBytes({Stored(104, 11, 8192), Stored(17, 1, 1, 0x80), Stored(0xFFFFFFF9u, 9, 2048)});
    const std::string description = DescriptionBytes(kDescription);
    EXPECT_EQ(ReadFileBytes(kIndexFileName), index);
    EXPECT_EQ(ReadFileBytes(ListFileName(0)), first);
    EXPECT_EQ(ReadFileBytes(ListFileName(1)), second);
    EXPECT_EQ(ReadFileBytes(DescriptionFileName(0)), description);
    EXPECT_EQ(ReadFileBytes(DescriptionFileName(1)), description);
    // The worked sizes: a 55-byte description, a 44-byte header with its
    // byte 43 set, zero creation bytes in the slot.
    ASSERT_EQ(description.size(), 55u);
    EXPECT_EQ(GetU32(description, 0), 50u);
    ASSERT_EQ(first.size(), 44u + 4 * 224);
    EXPECT_EQ(first.substr(0, 44), std::string(43, '\0') + '\1');
    EXPECT_EQ(index.substr(2 + 50, 8), std::string(8, '\0'));

    ASSERT_EQ(Run({1, 1}, &counters), kImportCompleted);
    ExpectListCounters(counters, 0, 2, 2, 0);
    EXPECT_EQ(Log(), "Observing List: Warning: observing list already exists (not imported) -> Galaxies\n"
                     "Observing List: Warning: observing list already exists (not imported) -> " +
                         fullName + "\n");
    EXPECT_EQ(FormatListImportResult(1, counters), "Imported 0 of 2, 2 lists skipped, 0 objects skipped");
    EXPECT_EQ(ReadFileBytes(kIndexFileName), index);
    EXPECT_EQ(ReadFileBytes(ListFileName(0)), first);
    EXPECT_EQ(ReadFileBytes(ListFileName(1)), second);
}

TEST_F(ListImport, OnlyCheckedPositionsBelowTheCheckCountAreRead) {
    // Five entries, 1 and 4 deleted; their list files are there all the same.
    std::vector<V1ListFixture> lists;
    for (int p = 0; p < 5; ++p) {
        V1ListFixture l = List(std::string(1, static_cast<char>('A' + p)), {Object(6, 100 + p)});
        l.deleted = p == 1 || p == 4;
        l.writeFile = true;
        lists.push_back(l);
    }
    ASSERT_TRUE(WriteV1ObservingLists("v1", lists));
    ImportCounters counters;
    ASSERT_EQ(Run({1, 0, 1, 1}, &counters), kImportCompleted);
    ExpectListCounters(counters, 3, 3, 0, 0);
    EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("A", 1), Slot("C", 1), Slot("D", 1)}));
    EXPECT_EQ(ReadFileBytes(ListFileName(1)), ListFileBytes({Stored(102, 6, 256)}));
    EXPECT_EQ(ReadFileBytes(ListFileName(2)), ListFileBytes({Stored(103, 6, 256)}));
    EXPECT_FALSE(fs::exists(ListFileName(3)));

    // The row of position 2 cleared.
    fs::remove_all("user/lists");
    ASSERT_EQ(Run({1, 0, 0, 1}, &counters), kImportCompleted);
    ExpectListCounters(counters, 2, 2, 0, 0);
    EXPECT_EQ(ReadFileBytes(kIndexFileName), ListIndexBytes({Slot("A", 1), Slot("D", 1)}));
    EXPECT_EQ(Log(), "");
}

TEST(WriteListEntry, WritesTheRecordAsItIsUpTo32767) {
    TempWorkDir dir;
    ObjectRecordFixture selected = Stored(42, 6, 256, 3);  // bit 0 set: it stays set
    const std::string bytes = ObjectRecordBytes(selected);
    ObjectRecord record;
    std::memcpy(&record, bytes.data(), sizeof record);
    UniqueStoreFile file(StoreOpen("list.bin", "w+b"));
    ASSERT_TRUE(file);
    uint16_t count = 32766;
    EXPECT_EQ(WriteListEntry(file.get(), &record, &count), 1);
    EXPECT_EQ(count, 32767);
    EXPECT_EQ(WriteListEntry(file.get(), &record, &count), 0);
    EXPECT_EQ(count, 32767);
    EXPECT_EQ(WriteListEntry(nullptr, &record, &count), 0);
    EXPECT_EQ(WriteListEntry(file.get(), nullptr, &count), 0);
    file.reset();
    EXPECT_EQ(ReadFileBytes("list.bin"), bytes);
}

}  // namespace
