// The observing lists close the streams they open for writing (the index,
// the lists) through the write layer, on every way out of a call: one closed
// with fclose would leave the layer naming its address, so that the next
// stream there is named by the old path (tests/stores/layer_closes_test.cpp
// shows the fault itself).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "logbook/listrecords.h"
#include "logbook/lists.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/list_files.h"
#include "tests/fixtures/main/stream_closes.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class ListClosesTest : public UserStoreTest {};

// Slot 0 "Source" with two records, slot 1 "Target" with one.
void WriteTwoLists() {
    fs::remove_all("user");
    fs::create_directories("user/lists");
    ASSERT_TRUE(WriteListIndex({{"Source", 2, {0, 0}}, {"Target", 1, {0, 0}}}));
    ASSERT_TRUE(WriteListFile(0, {ListObject(1, 3, 1), ListObject(2, 2, 1)}));
    ASSERT_TRUE(WriteListFile(1, {ListObject(20, 2, 1)}));
}

// Runs op on the open list of slot 0 with its count, and closes it.
void OnSourceList(const std::function<void(FILE*, int16_t*)>& op) {
    uint16_t stored = 0;
    StoreStream source = OpenList(0, &stored);
    if (!source) return;
    int16_t count = static_cast<int16_t>(stored);
    op(source.get(), &count);
    StoreClose(source);
}

TEST_F(ListClosesTest, TheListsCloseTheirStreamsThroughTheLayer) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"an index whose count does not read",
         [] {
             WriteTwoLists();
             ASSERT_TRUE(WriteFileBytes(kIndexFileName, std::string(1, '\0')));
         },
         [] {
             uint16_t slots = 0;
             EXPECT_EQ(OpenListIndex(&slots), nullptr);
         }},
        {"a list's slot, name, stamp and description", WriteTwoLists,
         [] {
             const uint32_t stamp[2] = {1, 2};
             uint32_t found[2] = {0, 0};
             FindListByName("Target", found);
             SetListStamp(1, stamp);
             RenameList(1, "Renamed");
             WriteListDescription(1, "a description");
             WriteListCount(1, 1);
             const uint32_t none[2] = {0, 0};
             DeleteList(CreateList("Third", none));
         }},
        {"a record copied onto its own list", WriteTwoLists,
         [] { OnSourceList([](FILE* source, int16_t* count) { CopyRecordToList(source, 0, count, 0); }); }},
        {"records copied and moved to another list", WriteTwoLists,
         [] {
             OnSourceList([](FILE* source, int16_t* count) {
                 CopyRecordToList(source, 1, count, 1);
                 CopySelectedToList(source, count, 1);
                 MoveRecordToList(source, 0, count, 1);
             });
         }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StreamsClosedAroundUnderFaults(c.setup, c.run), std::vector<std::string>{}) << c.name;
}

}  // namespace
