#include "logbook/lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/listrecords.h"
#include "tests/attachments/attachment_state.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/folder_state.h"
#include "tests/fixtures/list_files.h"
#include "tests/logbook/list_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class ListStoreTest : public UserStoreTest {};

ObjectRecordFixture Rec(uint32_t id, uint8_t flags = 2) { return ListObject(id, flags); }

ObjectRecord AsRecord(const ObjectRecordFixture& f) {
    ObjectRecord record;
    const std::string bytes = ObjectRecordBytes(f);
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

std::string Index() { return ReadFileBytes(kIndexFileName); }

uint16_t SlotCountOf(int slot) { return GetU16(Index(), 2 + 58 * slot + 48); }

// Three lists: "Alpha" (slot 0, two records and a stale one), a free slot 1
// whose list file and description were left behind, "Gamma" (slot 2, one
// record), with descriptions of 0 and 2.
void WriteThreeSlots() {
    ListSlotFixture alpha{"Alpha", 2, {11, 12}};
    ListSlotFixture freed = FreeSlot();
    ListSlotFixture gamma{"Gamma", 1, {31, 32}};
    ASSERT_TRUE(WriteListIndex({alpha, freed, gamma}));
    ASSERT_TRUE(WriteListFile(0, {Rec(1), Rec(2), Rec(99)}));
    ASSERT_TRUE(WriteListFile(1, {Rec(50)}));
    ASSERT_TRUE(WriteListFile(2, {Rec(3)}));
    ASSERT_TRUE(WriteDescription(0, "first list"));
    ASSERT_TRUE(WriteDescription(1, "a deleted list"));
    ASSERT_TRUE(WriteDescription(2, "third list"));
}

TEST_F(ListStoreTest, OpeningCreatesOnlyAMissingIndex) {
    // A missing folder: folder and an index of slot count 0 are made.
    uint16_t slots = 9;
    StoreStream index = OpenListIndex(&slots);
    ASSERT_NE(index.get(), nullptr);
    EXPECT_EQ(slots, 0);
    EXPECT_EQ(std::ftell(index.get()), 2);
    index.reset();
    EXPECT_EQ(Index(), std::string(2, '\0'));
    EXPECT_FALSE(fs::exists("user/lists.tmp"));

    // An index that is there but does not open, or is too short for its
    // count, gives null and stays as it was.
    struct Case {
        const char* name;
        void (*make)();
    };
    const Case cases[] = {
        {"a folder in its place", [] { fs::create_directory(kIndexFileName); }},
        {"one byte", [] { WriteFileBytes(kIndexFileName, "\x03"); }},
        {"empty", [] { WriteFileBytes(kIndexFileName, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(kIndexFileName);
        c.make();
        const std::string before = WholeFileState(kIndexFileName);
        slots = 9;
        EXPECT_EQ(OpenListIndex(&slots), nullptr);
        EXPECT_EQ(slots, 0);
        EXPECT_EQ(WholeFileState(kIndexFileName), before);
        // Nothing else writes over it either.
        EXPECT_EQ(CreateList("New", nullptr), -1);
        EXPECT_EQ(WholeFileState(kIndexFileName), before);
        EXPECT_FALSE(fs::exists(ListFileName(0)));
    }
    EXPECT_EQ(OpenListIndex(nullptr), nullptr);

    // Without the "user" folder nothing can be made.
    fs::remove_all("user");
    EXPECT_EQ(OpenListIndex(&slots), nullptr);
    EXPECT_FALSE(fs::exists("user"));
}

TEST_F(ListStoreTest, CreateTakesTheFirstFreeSlotOrANewOne) {
    WriteThreeSlots();
    const uint32_t stamp[2] = {0x01020304, 0xA0B0C0D0};
    // Slot 1 is free: it is reused, the slot count stays 3, and the
    // description the deleted list left there is gone.
    EXPECT_EQ(CreateList("Reused", stamp), 1);
    EXPECT_EQ(GetU16(Index(), 0), 3);
    EXPECT_EQ(Index().substr(2 + 58, 58), ListSlotBytes({"Reused", 0, {0x01020304, 0xA0B0C0D0}}));
    EXPECT_EQ(ReadFileBytes(ListFileName(1)), ListHeaderBytes({}));
    EXPECT_FALSE(fs::exists(DescriptionFileName(1)));
    std::string text = "x";
    EXPECT_EQ(ReadListDescription(1, &text), 0);
    EXPECT_EQ(text, "");

    // No free slot and slot count 3: slot 3, and the slot count becomes 4. A
    // name of 60 characters keeps its first 47; no stamp gives zeros.
    const std::string sixty(60, 'n');
    EXPECT_EQ(CreateList(sixty.c_str(), nullptr), 3);
    EXPECT_EQ(GetU16(Index(), 0), 4);
    EXPECT_EQ(Index().substr(2 + 3 * 58), ListSlotBytes({sixty.substr(0, 47), 0, {0, 0}}));
    EXPECT_EQ(ReadFileBytes(ListFileName(3)), ListHeaderBytes({}));
    EXPECT_FALSE(fs::exists("user/lists.tmp"));
    EXPECT_EQ(CreateList(nullptr, nullptr), -1);
}

TEST_F(ListStoreTest, CreateRefusals) {
    // 32767 slots in use: one more would not fit a 16-bit signed slot count.
    std::vector<ListSlotFixture> full(32767, ListSlotFixture{"L", 0, {0, 0}});
    ASSERT_TRUE(WriteListIndex(full));
    std::string before = Index();
    EXPECT_EQ(CreateList("One more", nullptr), -1);
    EXPECT_TRUE(Index() == before);
    EXPECT_FALSE(fs::exists(ListFileName(32767)));
    EXPECT_FALSE(fs::exists("user/lists.tmp"));
    // A free slot among them is still taken.
    full[20000] = FreeSlot();
    ASSERT_TRUE(WriteListIndex(full));
    EXPECT_EQ(CreateList("One more", nullptr), 20000);

    // An index whose slot count runs past its slots, without a free one
    // among those there: the slots cannot be read.
    ASSERT_TRUE(WriteListIndex({{"A", 0, {0, 0}}, {"B", 0, {0, 0}}}, 5));
    before = Index();
    EXPECT_EQ(CreateList("C", nullptr), -1);
    EXPECT_EQ(Index(), before);

    // A list file that cannot be made (a folder has its name): the index is
    // as it was and no file stays, inside a batch too.
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched);
        ASSERT_TRUE(WriteListIndex({{"A", 0, {0, 0}}}));
        before = Index();
        fs::remove_all(ListFileName(1));
        fs::create_directory(ListFileName(1));
        if (batched) {
            ASSERT_EQ(StoreBeginBatch(), 1);
        }
        EXPECT_EQ(CreateList("B", nullptr), -1);
        if (batched) {
            ASSERT_EQ(StoreEndBatch(), 1);
        }
        EXPECT_EQ(Index(), before);
        EXPECT_TRUE(fs::is_directory(ListFileName(1)));
        EXPECT_TRUE(fs::is_empty(ListFileName(1)));
        EXPECT_FALSE(fs::exists(DescriptionFileName(1)));
    }
}

// A file of a list's number that is there under other letter cases is that
// file: a new list empties it and drops such a description, alone and inside
// a batch, where the store keeps what it read of its index and folder. A
// change another program makes between two look-ups of a batch is seen.
TEST_F(ListStoreTest, NamesUnderOtherLetterCasesAndChangesBehindTheStore) {
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched);
        fs::remove_all(kListFolder);
        WriteThreeSlots();
        fs::rename(ListFileName(1), "user/lists/OBS.001");
        fs::rename(DescriptionFileName(1), "user/lists/Desc.001");
        if (batched) {
            ASSERT_EQ(StoreBeginBatch(), 1);
        }
        ASSERT_EQ(CreateList("Reused", nullptr), 1);
        ASSERT_EQ(WriteListDescription(1, "new"), 1);
        // Behind the store: a description of the next new slot, in capitals,
        // and a list named "Outside" in the index.
        ASSERT_TRUE(WriteFileBytes("user/lists/DESC.003", DescriptionBytes("stale")));
        ASSERT_TRUE(WriteListIndex({{"Alpha", 2, {11, 12}}, {"Reused", 0, {0, 0}}, {"Outside", 1, {0, 0}}}));
        EXPECT_EQ(FindListByName("Outside", nullptr), 2);
        EXPECT_EQ(FindListByName("Gamma", nullptr), -1);
        ASSERT_EQ(CreateList("Fourth", nullptr), 3);
        ASSERT_EQ(WriteListDescription(3, "fourth"), 1);
        if (batched) {
            ASSERT_EQ(StoreEndBatch(), 1);
        }

        std::set<std::string> files;
        for (const auto& entry : fs::directory_iterator(kListFolder)) files.insert(entry.path().filename().string());
        EXPECT_EQ(files, (std::set<std::string>{"obs.idx", "obs.000", "OBS.001", "obs.002", "obs.003", "desc.000",
                                                "desc.001", "desc.002", "desc.003"}));
        EXPECT_EQ(ReadFileBytes("user/lists/OBS.001"), ListHeaderBytes({}));
        EXPECT_EQ(ReadFileBytes(DescriptionFileName(1)), DescriptionBytes("new"));
        EXPECT_EQ(ReadFileBytes(DescriptionFileName(3)), DescriptionBytes("fourth"));
        EXPECT_EQ(Index(),
                  ListIndexBytes(
                      {{"Alpha", 2, {11, 12}}, {"Reused", 0, {0, 0}}, {"Outside", 1, {0, 0}}, {"Fourth", 0, {0, 0}}}));
    }
}

TEST_F(ListStoreTest, RenameKeepsFortyFiveCharactersAndTheBytesBehindTheNul) {
    const std::string sixty(60, 'q');
    ASSERT_EQ(CreateList(sixty.c_str(), nullptr), 0);
    ASSERT_EQ(RenameList(0, sixty.c_str()), 1);
    // 45 characters and a NUL, then the 46th and 47th of the old name.
    std::string expected = ListSlotBytes({sixty.substr(0, 47), 0, {0, 0}});
    expected[45] = '\0';
    EXPECT_EQ(Index().substr(2, 58), expected);

    ASSERT_EQ(RenameList(0, "Short"), 1);
    std::string name = Index().substr(2, 48);
    EXPECT_EQ(name.substr(0, 6), std::string("Short\0", 6));
    EXPECT_EQ(name.substr(6, 41), sixty.substr(6, 39) + std::string("\0q", 2));

    EXPECT_EQ(RenameList(1, "x"), 0);
    EXPECT_EQ(RenameList(-1, "x"), 0);
    EXPECT_EQ(RenameList(0, nullptr), 0);
}

// Alone and inside a batch (where the store keeps the names of the slots it
// read, and the lists it makes among them).
TEST_F(ListStoreTest, FindByExactName) {
    const std::string full(48, 'w');  // a name that fills its field without NUL
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched);
        ASSERT_TRUE(WriteListIndex({{"Messier", 3, {7, 8}},
                                    {"Old", kFreeSlotCount, {0, 0}},  // a free slot keeping a name
                                    {full, 0, {0, 0}},
                                    {"Old", 0, {5, 6}}}));
        if (batched) {
            WaitUntilStampsSettle();  // what the batch reads of the index is kept
            ASSERT_EQ(StoreBeginBatch(), 1);
        }
        uint32_t stamp[2] = {0, 0};
        EXPECT_EQ(FindListByName("Messier", stamp), 0);
        EXPECT_EQ(stamp[0], 7u);
        EXPECT_EQ(stamp[1], 8u);
        EXPECT_EQ(FindListByName("Old", stamp), 3);
        EXPECT_EQ(stamp[0], 5u);
        EXPECT_EQ(FindListByName(full.c_str(), nullptr), 2);
        for (const char* miss : {"messier", "MESSIER", "Messie", "Messier ", ""})
            EXPECT_EQ(FindListByName(miss, nullptr), -1) << miss;
        EXPECT_EQ(FindListByName((full + "w").c_str(), nullptr), -1);
        EXPECT_EQ(FindListByName(nullptr, nullptr), -1);
        // A new list takes the free slot and is found by its name; of two
        // lists of one name the first is found.
        ASSERT_EQ(CreateList("New", nullptr), 1);
        EXPECT_EQ(FindListByName("New", nullptr), 1);
        EXPECT_EQ(FindListByName("Old", nullptr), 3);
        ASSERT_EQ(CreateList("Messier", nullptr), 4);
        EXPECT_EQ(FindListByName("Messier", nullptr), 0);
        if (batched) {
            ASSERT_EQ(StoreEndBatch(), 1);
        }
    }

    // A slot count past the slots: those there are still searched.
    ASSERT_TRUE(WriteListIndex({{"Messier", 3, {7, 8}}}, 4));
    EXPECT_EQ(FindListByName("Messier", nullptr), 0);
    EXPECT_EQ(FindListByName("Other", nullptr), -1);
}

TEST_F(ListStoreTest, DeleteFreesTheSlotAndDropsOnlyTheLast) {
    WriteThreeSlots();
    ASSERT_TRUE(WriteListIndex({{"Alpha", 2, {11, 12}}, {"Beta", 0, {0, 0}}, {"Gamma", 1, {31, 32}}}));
    // The middle one: slot count 3, slot 1 free; its description stays.
    EXPECT_EQ(DeleteList(1), 1);
    EXPECT_EQ(Index(), ListIndexBytes({{"Alpha", 2, {11, 12}}, FreeSlot(), {"Gamma", 1, {31, 32}}}));
    EXPECT_FALSE(fs::exists(ListFileName(1)));
    EXPECT_TRUE(fs::exists(DescriptionFileName(1)));
    EXPECT_EQ(FindListByName("Beta", nullptr), -1);

    // The last one: slot count 2. The freed slot's bytes stay behind the count.
    EXPECT_EQ(DeleteList(2), 1);
    EXPECT_EQ(GetU16(Index(), 0), 2);
    EXPECT_EQ(Index(), ListIndexBytes({{"Alpha", 2, {11, 12}}, FreeSlot(), FreeSlot()}, 2));
    EXPECT_FALSE(fs::exists(ListFileName(2)));

    // Only the last slot goes, even when free slots stand before it.
    EXPECT_EQ(DeleteList(0), 1);
    EXPECT_EQ(GetU16(Index(), 0), 2);
    EXPECT_EQ(DeleteList(1), 0);  // free already: its file is not there
    EXPECT_EQ(GetU16(Index(), 0), 1);
    EXPECT_EQ(DeleteList(1), 0);  // outside the slot count
    EXPECT_EQ(DeleteList(-1), 0);
}

TEST_F(ListStoreTest, OpenAndCloseAList) {
    WriteThreeSlots();
    uint16_t count = 9;
    // A free slot, with an old list file still there, and slots outside the count.
    for (int16_t slot : {1, 3, -1}) {
        EXPECT_EQ(OpenList(slot, &count), nullptr) << slot;
        EXPECT_EQ(count, 0);
    }
    StoreStream list = OpenList(0, &count);
    ASSERT_NE(list.get(), nullptr);
    EXPECT_EQ(count, 2);
    ObjectRecord record;
    EXPECT_EQ(ReadListRecordAt(list.get(), 1, static_cast<int16_t>(count), &record), 1);
    EXPECT_EQ(uint32_t{record.objectId}, 2u);
    EXPECT_EQ(CloseList(list, 0, 1), 1);
    EXPECT_EQ(SlotCountOf(0), 1);
    StoreStream none;
    EXPECT_EQ(CloseList(none, 0, 5), 0);

    // A close that fails writes no count.
    list = OpenList(2, &count);
    ASSERT_NE(list.get(), nullptr);
    StoreFaultArm(1, kStoreFaultSingle, 0);
    EXPECT_EQ(CloseList(list, 2, 7), 0);
    StoreFaultReset();
    EXPECT_EQ(SlotCountOf(2), 1);

    // A list file that is gone.
    fs::remove(ListFileName(2));
    EXPECT_EQ(OpenList(2, &count), nullptr);
    EXPECT_EQ(OpenList(0, nullptr), nullptr);
}

TEST_F(ListStoreTest, AppendStopsAt32767) {
    ASSERT_TRUE(WriteListIndex({{"Big", 32766, {0, 0}}}));
    ASSERT_TRUE(WriteListFile(0, {}));
    uint16_t count = 0;
    StoreStream list = OpenList(0, &count);
    ASSERT_NE(list.get(), nullptr);
    ASSERT_EQ(SeekListRecord(list.get(), static_cast<int16_t>(count)), 1);
    ObjectRecord record = AsRecord(Rec(5, 3));  // selected
    EXPECT_EQ(AppendListRecord(list.get(), &record, &count), 1);
    EXPECT_EQ(count, 32767);
    EXPECT_EQ(record.listFlags, 2);  // the caller's record lost its selected bit
    const auto size = fs::file_size(ListFileName(0));
    EXPECT_EQ(size, 44u + 224u * 32767u);
    EXPECT_EQ(ReadFileBytes(ListFileName(0)).substr(44 + 224 * 32766), ObjectRecordBytes(Rec(5, 2)));

    EXPECT_EQ(AppendListRecord(list.get(), &record, &count), 0);
    EXPECT_EQ(count, 32767);
    EXPECT_EQ(fs::file_size(ListFileName(0)), size);
    EXPECT_EQ(AppendListRecord(nullptr, &record, &count), 0);
    EXPECT_EQ(AppendListRecord(list.get(), nullptr, &count), 0);
    EXPECT_EQ(AppendListRecord(list.get(), &record, nullptr), 0);
    EXPECT_EQ(CloseList(list, 0, count), 1);
    EXPECT_EQ(SlotCountOf(0), 32767);
}

TEST_F(ListStoreTest, ReadRecordsWithinTheCountAndTheFile) {
    ASSERT_TRUE(WriteListIndex({{"L", 2, {0, 0}}}));
    ASSERT_TRUE(WriteListFile(0, {Rec(1), Rec(2)}));
    uint16_t count = 0;
    StoreStream list = OpenList(0, &count);
    ASSERT_NE(list.get(), nullptr);
    ObjectRecord record = AsRecord(Rec(77));
    ASSERT_EQ(SeekFirstListRecord(list.get()), 1);
    EXPECT_EQ(std::ftell(list.get()), 44);
    ASSERT_EQ(SeekListRecord(list.get(), 1), 1);
    EXPECT_EQ(std::ftell(list.get()), 44 + 224);
    EXPECT_EQ(SeekListRecord(list.get(), -1), 0);
    // Index = count, a negative index, a null buffer: nothing is read.
    const long position = std::ftell(list.get());
    for (int16_t index : {2, -1, 5}) EXPECT_EQ(ReadListRecordAt(list.get(), index, 2, &record), 0) << index;
    EXPECT_EQ(std::ftell(list.get()), position);
    EXPECT_EQ(uint32_t{record.objectId}, 77u);
    EXPECT_EQ(ReadListRecordAt(list.get(), 0, 2, nullptr), 0);
    EXPECT_EQ(ReadListRecordAt(nullptr, 0, 2, &record), 0);
    EXPECT_EQ(ReadListRecordAt(list.get(), 0, 2, &record), 1);
    EXPECT_EQ(ObjectRecordBytes(Rec(1)), std::string(reinterpret_cast<const char*>(&record), 224));
    list.reset();

    // A file cut inside record 1, and one shorter than its header.
    const std::string bytes = ListFileBytes({Rec(1), Rec(2)});
    for (std::size_t length : {44u + 224u + 100u, 30u}) {
        SCOPED_TRACE(length);
        ASSERT_TRUE(WriteFileBytes(ListFileName(0), bytes.substr(0, length)));
        list = OpenList(0, &count);
        ASSERT_NE(list.get(), nullptr);
        record = AsRecord(Rec(77));
        EXPECT_EQ(ReadListRecordAt(list.get(), 1, 2, &record), 0);
        EXPECT_EQ(uint32_t{record.objectId}, 77u);
        EXPECT_EQ(ReadListRecordAt(list.get(), 0, 2, &record), length > 44 + 224 ? 1 : 0);
        list.reset();
    }
}

TEST_F(ListStoreTest, Descriptions) {
    ASSERT_TRUE(WriteListIndex({{"L", 0, {0, 0}}}));
    // Length 0: u32 0 and one NUL.
    ASSERT_EQ(WriteListDescription(0, ""), 1);
    EXPECT_EQ(ReadFileBytes(DescriptionFileName(0)), std::string(5, '\0'));
    std::string text = "x";
    EXPECT_EQ(ReadListDescription(0, &text), 1);
    EXPECT_EQ(text, "");

    ASSERT_EQ(WriteListDescription(0, "Galaxies of spring"), 1);
    EXPECT_EQ(ReadFileBytes(DescriptionFileName(0)), DescriptionBytes("Galaxies of spring"));
    EXPECT_EQ(ReadListDescription(0, &text), 1);
    EXPECT_EQ(text, "Galaxies of spring");
    EXPECT_FALSE(fs::exists("user/lists.tmp"));
    EXPECT_EQ(WriteListDescription(0, nullptr), 0);
    EXPECT_EQ(ReadListDescription(0, nullptr), 0);

    // Damaged or missing descriptions give 0 and no text.
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        std::string text;
    };
    const std::string good = DescriptionBytes("abc");
    const std::vector<Case> cases = {
        {"length past the file", DescriptionBytes("abc", 4), 0, ""},
        {"length 0xFFFFFFFF", DescriptionBytes("abc", 0xFFFFFFFFu), 0, ""},
        {"NUL missing", good.substr(0, good.size() - 1), 0, ""},
        {"length cut", good.substr(0, 3), 0, ""},
        {"empty", "", 0, ""},
        {"no NUL at the end", good.substr(0, good.size() - 1) + "Z", 1, "abc"},
        {"shorter text than its length", DescriptionBytes(std::string("ab\0d", 4)), 1, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(DescriptionFileName(0), c.bytes));
        text = "x";
        EXPECT_EQ(ReadListDescription(0, &text), c.result);
        EXPECT_EQ(text, c.text);
    }
    fs::remove(DescriptionFileName(0));
    text = "x";
    EXPECT_EQ(ReadListDescription(0, &text), 0);
    EXPECT_EQ(text, "");
}

TEST_F(ListStoreTest, WalkTheSlots) {
    const std::string full(48, 'z');
    ASSERT_TRUE(WriteListIndex({{"Alpha", 2, {0, 0}}, FreeSlot(), {full, 40000, {0, 0}}, FreeSlot()}));
    uint16_t slots = 0;
    StoreStream index = OpenListIndex(&slots);
    ASSERT_NE(index.get(), nullptr);
    ASSERT_EQ(slots, 4);
    char name[48];
    EXPECT_EQ(NextUsedListSlot(index.get(), 4, name), 1);
    EXPECT_STREQ(name, "Alpha");
    EXPECT_EQ(NextUsedListSlot(index.get(), 4, name), 3);
    EXPECT_EQ(std::string(name), full.substr(0, 47));  // within the field, terminated
    EXPECT_EQ(NextUsedListSlot(index.get(), 4, nullptr), 0);
    ASSERT_EQ(SeekFirstListSlot(index.get()), 1);
    EXPECT_EQ(std::ftell(index.get()), 2);
    EXPECT_EQ(NextUsedListSlot(index.get(), 1, nullptr), 1);
    EXPECT_EQ(NextUsedListSlot(index.get(), 1, nullptr), 0);

    EXPECT_EQ(ReadListSlot(index.get(), 0, name), 2);
    EXPECT_STREQ(name, "Alpha");
    EXPECT_EQ(ReadListSlot(index.get(), 1, nullptr), -1);  // free
    EXPECT_EQ(ReadListSlot(index.get(), 2, nullptr), static_cast<int16_t>(40000));
    EXPECT_EQ(ReadListSlot(index.get(), 9, nullptr), -1);  // past the file
    EXPECT_EQ(ReadListSlot(index.get(), -1, nullptr), 0);  // the seek fails
    EXPECT_EQ(ReadListSlot(nullptr, 0, nullptr), 0);
    // After the free last slot, a slot count past the slots: the walk fails
    // where the file ends.
    ASSERT_EQ(ReadListSlot(index.get(), 3, nullptr), -1);
    EXPECT_EQ(NextUsedListSlot(index.get(), 6, nullptr), -1);
    index.reset();
}

TEST_F(ListStoreTest, ResetIndex) {
    WriteThreeSlots();
    ASSERT_EQ(ResetListIndex(1), 1);
    EXPECT_EQ(Index(), std::string(2, '\0'));
    EXPECT_TRUE(fs::exists(ListFileName(0)));

    WriteThreeSlots();
    ASSERT_EQ(ResetListIndex(0), 1);
    EXPECT_EQ(Index(), std::string(2, '\0'));
    // The files of the lists in use go; the free slot's old file stays, as do
    // all descriptions.
    EXPECT_FALSE(fs::exists(ListFileName(0)));
    EXPECT_TRUE(fs::exists(ListFileName(1)));
    EXPECT_FALSE(fs::exists(ListFileName(2)));
    for (int s = 0; s < 3; ++s) EXPECT_TRUE(fs::exists(DescriptionFileName(s))) << s;
}

// The files the store writes are those the fixture writers make from the
// same lists.
TEST_F(ListStoreTest, StoreWritesTheFilesTheFormatDescribes) {
    const uint32_t stamps[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    const char* names[3] = {"Spring galaxies", "Doubles", "Summer clusters"};
    const std::vector<std::vector<ObjectRecordFixture>> records = {
        {Rec(1), Rec(2, 3)}, {Rec(3)}, {Rec(4, 3), Rec(5), Rec(6, 1)}};
    for (int s = 0; s < 3; ++s) {
        ASSERT_EQ(CreateList(names[s], stamps[s]), s);
        uint16_t count = 0;
        StoreStream list = OpenList(static_cast<int16_t>(s), &count);
        ASSERT_NE(list.get(), nullptr);
        ASSERT_EQ(SeekListRecord(list.get(), static_cast<int16_t>(count)), 1);
        ASSERT_EQ(WriteListDescription(static_cast<int16_t>(s), names[s]), 1);
        for (const ObjectRecordFixture& f : records[s]) {
            ObjectRecord record = AsRecord(f);
            ASSERT_EQ(AppendListRecord(list.get(), &record, &count), 1);
        }
        ASSERT_EQ(CloseList(list, static_cast<int16_t>(s), count), 1);
    }
    uint16_t count = 0;
    StoreStream list = OpenList(2, &count);
    ASSERT_NE(list.get(), nullptr);
    int16_t objects = static_cast<int16_t>(count);
    ASSERT_EQ(DeleteListRecord(list.get(), 0, &objects), 1);
    ASSERT_EQ(CloseList(list, 2, static_cast<uint16_t>(objects)), 1);
    ASSERT_EQ(DeleteList(1), 1);

    // The appended records lost their selected bit.
    const std::set<std::string> expectedFiles = {"obs.idx", "obs.000", "obs.002", "desc.000", "desc.001", "desc.002"};
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(kListFolder)) files.insert(entry.path().filename().string());
    EXPECT_EQ(files, expectedFiles);
    EXPECT_EQ(Index(), ListIndexBytes({{names[0], 2, {1, 2}}, FreeSlot(), {names[2], 2, {5, 6}}}));
    EXPECT_EQ(ReadFileBytes(ListFileName(0)), ListFileBytes({Unselected(Rec(1)), Unselected(Rec(2, 3))}));
    EXPECT_EQ(ReadFileBytes(ListFileName(2)),
              ListFileBytes({Rec(5), Unselected(Rec(6, 1)), Unselected(Rec(6, 1))}));  // the last one stale
    for (int s = 0; s < 3; ++s) EXPECT_EQ(ReadFileBytes(DescriptionFileName(s)), DescriptionBytes(names[s])) << s;
    EXPECT_FALSE(fs::exists("user/lists.tmp"));
}

// Every change of the store, failing at each of its writes (and crashing
// there): either done, or failed with the store as it was. The creations,
// deletes and resets, which change several files, are changes: in all four
// modes, after the next start's recovery, every file of the store is old or
// new.
std::vector<StoreOpCase> StoreCases() {
    auto three = [] {
        fs::create_directory("user");
        WriteThreeSlots();
    };
    auto full = [] {
        fs::create_directory("user");
        WriteThreeSlots();
        WriteListIndex({{"Alpha", 2, {11, 12}}, {"Beta", 1, {0, 0}}, {"Gamma", 1, {31, 32}}});
        fs::remove(DescriptionFileName(1));
    };
    auto state = [] { return ListStoreState(); };
    auto wholeState = [] { return StateBelow({"user"}); };
    auto withList = [](int16_t slot, auto op) {
        return [slot, op] {
            uint16_t count = 0;
            StoreStream list = OpenList(slot, &count);
            if (!list) return 0;
            if (!op(list.get(), &count)) {
                list.reset();
                return 0;
            }
            return CloseList(list, slot, count);
        };
    };
    const uint32_t stamp[2] = {0xDEADBEEF, 0x12345678};
    std::vector<StoreOpCase> cases = {
        {"first index", [] { fs::create_directory("user"); },
         [] {
             uint16_t slots = 0;
             StoreStream index = OpenListIndex(&slots);
             return index ? 1 : 0;
         },
         state, true},
        {"reset", three, [] { return ResetListIndex(0); }, wholeState},
        {"reset keeping files", three, [] { return ResetListIndex(1); }, wholeState},
        {"create on a reused slot", three, [stamp] { return CreateList("New", stamp) == 1 ? 1 : 0; }, wholeState},
        {"create on a new slot", full, [stamp] { return CreateList("New", stamp) == 3 ? 1 : 0; }, wholeState},
        {"delete the middle list", full, [] { return DeleteList(1); }, wholeState},
        {"delete the last list", three, [] { return DeleteList(2); }, wholeState},
        {"stamp", three, [stamp] { return SetListStamp(2, stamp); }, state, true},
        {"rename", three, [] { return RenameList(0, "Renamed"); }, state, true},
        {"close with a new count", three,
         withList(0,
                  [](FILE*, uint16_t* count) {
                      *count = 1;
                      return 1;
                  }),
         state, true},
        {"append", three,
         withList(0,
                  [](FILE* list, uint16_t* count) {
                      ObjectRecord record = AsRecord(Rec(40, 3));
                      return SeekListRecord(list, static_cast<int16_t>(*count)) &&
                             AppendListRecord(list, &record, count);
                  }),
         state, true},
        {"write a description", three, [] { return WriteListDescription(2, "changed"); }, state, true},
        {"write a first description", full, [] { return WriteListDescription(1, "new"); }, state, true},
    };
    for (StoreOpCase& c : cases)
        if (!c.crashSafe) c.journaled = true;
    return cases;
}

class ListStoreFaults : public ListStoreTest, public ::testing::WithParamInterface<FaultTableRow> {};
TEST_P(ListStoreFaults, OldOrNew) { RunFaultTableRow(StoreCases(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, ListStoreFaults, ::testing::ValuesIn(FaultTableRows(StoreCases())), FaultTableRowName);

}  // namespace
