#include "logbook/listrecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "logbook/lists.h"
#include "tests/attachments/attachment_state.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/list_files.h"
#include "tests/logbook/list_state.h"
#include "tools/writers/store_writer.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;
namespace fs = std::filesystem;

namespace {

class ListRecordsTest : public UserStoreTest {};

constexpr uint8_t kSelected = 3;    // needs evaluation, selected
constexpr uint8_t kUnselected = 2;  // needs evaluation

ObjectRecordFixture Rec(uint32_t id, uint8_t flags = kUnselected, uint8_t visibility = 1) {
    return ListObject(id, flags, visibility);
}

// The records of a list file from place 0 on, as bytes.
std::string Records(int slot) { return ReadFileBytes(ListFileName(slot)).substr(44); }

std::string RecordsOf(const std::vector<ObjectRecordFixture>& records) { return ListFileBytes(records).substr(44); }

uint16_t CountOf(int slot) { return GetU16(ReadFileBytes(kIndexFileName), 2 + 58 * slot + 48); }

// Slot 0 "Source": four records, 0 and 2 selected, with a stale one behind
// them; slot 1 "Target": one record; slot 2 "Empty".
std::vector<ObjectRecordFixture> SourceRecords() {
    return {Rec(1, kSelected, 0), Rec(2, kUnselected, 1), Rec(3, kSelected, 254), Rec(4, kUnselected, 255)};
}

void WriteLists() {
    ASSERT_TRUE(WriteListIndex({{"Source", 4, {0, 0}}, {"Target", 1, {0, 0}}, {"Empty", 0, {0, 0}}}));
    std::vector<ObjectRecordFixture> source = SourceRecords();
    source.push_back(Rec(90));
    ASSERT_TRUE(WriteListFile(0, source));
    ASSERT_TRUE(WriteListFile(1, {Rec(20)}));
    ASSERT_TRUE(WriteListFile(2, {}));
    ASSERT_TRUE(WriteDescription(1, "target"));
}

// The open list of a slot with the count its caller keeps; closed (without
// writing the count) at the end of the scope unless closed before.
struct OpenedList {
    StoreStream file;
    int16_t count = 0;
    explicit OpenedList(int16_t slot) {
        uint16_t stored = 0;
        file = OpenList(slot, &stored);
        count = static_cast<int16_t>(stored);
    }
};

TEST_F(ListRecordsTest, MarksOfOneRecord) {
    WriteLists();
    OpenedList list(0);
    ASSERT_NE(list.file.get(), nullptr);
    const std::string before = Records(0);
    ASSERT_EQ(ToggleRecordSelected(list.file.get(), 1), 1);
    EXPECT_EQ(Records(0)[224 + 120], kSelected);
    ASSERT_EQ(ToggleRecordSelected(list.file.get(), 1), 1);
    EXPECT_EQ(Records(0), before);  // toggled twice: as it was

    ASSERT_EQ(SetRecordSelected(list.file.get(), 0, 0), 1);
    ASSERT_EQ(SetRecordSelected(list.file.get(), 3, 1), 1);
    ASSERT_EQ(SetRecordLoggedBit(list.file.get(), 2, 1), 1);
    std::vector<ObjectRecordFixture> expected = SourceRecords();
    expected[0].listFlags = kUnselected;
    expected[3].listFlags = kSelected;
    expected[2].component = 0x80;
    expected.push_back(Rec(90));
    EXPECT_EQ(Records(0), RecordsOf(expected));
    ASSERT_EQ(SetRecordLoggedBit(list.file.get(), 2, 0), 1);
    EXPECT_EQ(Records(0)[2 * 224 + 207], 0);

    // The index is not checked against the count: the stale record 4 changes.
    ASSERT_EQ(SetRecordSelected(list.file.get(), 4, 1), 1);
    EXPECT_EQ(Records(0)[4 * 224 + 120], kSelected);

    for (auto op :
         {+[](FILE* f) { return ToggleRecordSelected(f, -1); }, +[](FILE* f) { return SetRecordSelected(f, -1, 1); },
          +[](FILE* f) { return SetRecordLoggedBit(f, 9, 1); }}) {  // past the file
        const std::string now = Records(0);
        EXPECT_EQ(op(list.file.get()), 0);
        EXPECT_EQ(Records(0), now);
        EXPECT_EQ(op(nullptr), 0);
    }

    ObjectRecord record;
    std::memset(&record, 0, sizeof record);
    EXPECT_EQ(IsRecordSelected(&record), 0);
    record.listFlags = 3;
    EXPECT_EQ(IsRecordSelected(&record), 1);
    EXPECT_EQ(IsRecordSelected(nullptr), 0);
}

TEST_F(ListRecordsTest, SelectionPasses) {
    WriteLists();
    OpenedList list(0);
    ASSERT_NE(list.file.get(), nullptr);
    // Only the records found visible (1..254) change; 0 and 255 stay.
    ASSERT_EQ(SetVisibleRecordsSelected(list.file.get(), list.count, 1), 1);
    std::vector<ObjectRecordFixture> expected = SourceRecords();
    expected[1].listFlags = kSelected;
    expected.push_back(Rec(90));
    EXPECT_EQ(Records(0), RecordsOf(expected));
    ASSERT_EQ(SetVisibleRecordsSelected(list.file.get(), list.count, 0), 1);
    expected[1].listFlags = kUnselected;
    expected[2].listFlags = kUnselected;
    EXPECT_EQ(Records(0), RecordsOf(expected));

    ASSERT_EQ(SetAllRecordsSelected(list.file.get(), list.count, 1), 1);
    for (int i = 0; i < 4; ++i) expected[i].listFlags = kSelected;
    EXPECT_EQ(Records(0), RecordsOf(expected));  // the stale record is left alone
    EXPECT_EQ(SetAllRecordsSelected(list.file.get(), 0, 0), 1);
    EXPECT_EQ(SetVisibleRecordsSelected(list.file.get(), -3, 0), 1);
    EXPECT_EQ(Records(0), RecordsOf(expected));
    EXPECT_EQ(SetAllRecordsSelected(nullptr, 2, 1), 0);
    // A count past the file: the records there change, then the pass fails.
    EXPECT_EQ(SetAllRecordsSelected(list.file.get(), 7, 0), 0);
    for (ObjectRecordFixture& f : expected) f.listFlags = kUnselected;
    EXPECT_EQ(Records(0), RecordsOf(expected));
}

TEST_F(ListRecordsTest, DeleteOneRecord) {
    ASSERT_TRUE(WriteListIndex({{"Three", 3, {0, 0}}}));
    ASSERT_TRUE(WriteListFile(0, {Rec(1), Rec(2), Rec(3)}));
    OpenedList list(0);
    ASSERT_NE(list.file.get(), nullptr);
    ASSERT_EQ(DeleteListRecord(list.file.get(), 0, &list.count), 1);
    EXPECT_EQ(list.count, 2);
    // Records 1 and 2 at places 0 and 1; the old record 2 still at place 2.
    EXPECT_EQ(Records(0), RecordsOf({Rec(2), Rec(3), Rec(3)}));
    EXPECT_EQ(fs::file_size(ListFileName(0)), 716u);

    ASSERT_EQ(DeleteListRecord(list.file.get(), 1, &list.count), 1);  // the last counted one
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(Records(0), RecordsOf({Rec(2), Rec(3), Rec(3)}));

    for (uint32_t index : {1u, 5u, 0xFFFFFFFFu}) EXPECT_EQ(DeleteListRecord(list.file.get(), index, &list.count), 0);
    int16_t none = 0;
    EXPECT_EQ(DeleteListRecord(list.file.get(), 0, &none), 0);
    EXPECT_EQ(DeleteListRecord(nullptr, 0, &list.count), 0);
    EXPECT_EQ(DeleteListRecord(list.file.get(), 0, nullptr), 0);
    // A count past the file: nothing moves.
    int16_t past = 9;
    EXPECT_EQ(DeleteListRecord(list.file.get(), 0, &past), 0);
    EXPECT_EQ(past, 9);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(Records(0), RecordsOf({Rec(2), Rec(3), Rec(3)}));
}

TEST_F(ListRecordsTest, DeleteTheSelectedRecords) {
    WriteLists();
    OpenedList list(0);
    ASSERT_NE(list.file.get(), nullptr);
    // Records 0 and 2 of 4 are selected: the old 1 and 3 stay, at 0 and 1.
    ASSERT_EQ(DeleteSelectedRecords(list.file.get(), &list.count), 1);
    EXPECT_EQ(list.count, 2);
    const std::vector<ObjectRecordFixture> s = SourceRecords();
    EXPECT_EQ(Records(0), RecordsOf({s[1], s[3], s[2], s[3], Rec(90)}));
    // None selected: nothing changes.
    ASSERT_EQ(DeleteSelectedRecords(list.file.get(), &list.count), 1);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(Records(0), RecordsOf({s[1], s[3], s[2], s[3], Rec(90)}));
    int16_t empty = 0;
    EXPECT_EQ(DeleteSelectedRecords(list.file.get(), &empty), 1);
    EXPECT_EQ(DeleteSelectedRecords(nullptr, &list.count), 0);
    EXPECT_EQ(DeleteSelectedRecords(list.file.get(), nullptr), 0);
}

TEST_F(ListRecordsTest, CopyAndMoveIntoAnotherList) {
    WriteLists();
    OpenedList source(0);
    ASSERT_NE(source.file.get(), nullptr);
    // One record: the copy is appended unselected; the source keeps its bit.
    ASSERT_EQ(CopyRecordToList(source.file.get(), 2, &source.count, 1), 1);
    EXPECT_EQ(CountOf(1), 2);
    EXPECT_EQ(Records(1), RecordsOf({Rec(20), Unselected(SourceRecords()[2])}));
    EXPECT_EQ(source.count, 4);
    EXPECT_EQ(Records(0).substr(2 * 224, 224), ObjectRecordBytes(SourceRecords()[2]));

    // Every selected one, in order.
    ASSERT_EQ(CopySelectedToList(source.file.get(), &source.count, 2), 1);
    EXPECT_EQ(CountOf(2), 2);
    EXPECT_EQ(Records(2), RecordsOf({Unselected(SourceRecords()[0]), Unselected(SourceRecords()[2])}));
    EXPECT_EQ(CountOf(0), 4);

    // Moves: the selected ones leave the source.
    ASSERT_EQ(MoveSelectedToList(source.file.get(), &source.count, 1), 1);
    EXPECT_EQ(source.count, 2);
    EXPECT_EQ(CountOf(1), 4);
    EXPECT_EQ(Records(1).substr(2 * 224, 2 * 224),
              RecordsOf({Unselected(SourceRecords()[0]), Unselected(SourceRecords()[2])}));
    EXPECT_EQ(Records(0).substr(0, 2 * 224), RecordsOf({SourceRecords()[1], SourceRecords()[3]}));

    // Refused: an index outside the count, a destination that is not a list.
    const std::string before = Records(1);
    for (int32_t index : {2, -1}) EXPECT_EQ(CopyRecordToList(source.file.get(), index, &source.count, 1), 0) << index;
    for (int16_t slot : {3, -1}) EXPECT_EQ(MoveRecordToList(source.file.get(), 0, &source.count, slot), 0) << slot;
    EXPECT_EQ(CopySelectedToList(source.file.get(), &source.count, 40000), 0);
    EXPECT_EQ(CopySelectedToList(nullptr, &source.count, 1), 0);
    EXPECT_EQ(MoveRecordToList(nullptr, 0, &source.count, 1), 0);
    EXPECT_EQ(source.count, 2);
    EXPECT_EQ(Records(1), before);
    EXPECT_EQ(CountOf(1), 4);
}

TEST_F(ListRecordsTest, MovingTheOnlyRecord) {
    ASSERT_TRUE(WriteListIndex({{"One", 1, {0, 0}}, {"Other", 2, {0, 0}}}));
    ASSERT_TRUE(WriteListFile(0, {Rec(7, kSelected)}));
    ASSERT_TRUE(WriteListFile(1, {Rec(8), Rec(9)}));
    OpenedList source(0);
    ASSERT_NE(source.file.get(), nullptr);
    ASSERT_EQ(MoveRecordToList(source.file.get(), 0, &source.count, 1), 1);
    EXPECT_EQ(source.count, 0);
    EXPECT_EQ(CountOf(1), 3);
    EXPECT_EQ(Records(1), RecordsOf({Rec(8), Rec(9), Unselected(Rec(7, kSelected))}));
    ASSERT_EQ(CloseList(source.file, 0, static_cast<uint16_t>(source.count)), 1);
    EXPECT_EQ(CountOf(0), 0);
}

// A copy or move into the source's own list would open a second stream on
// it; all four refuse it and change nothing.
TEST_F(ListRecordsTest, NoCopyIntoTheSameList) {
    WriteLists();
    const std::string files = ReadFileBytes(kIndexFileName) + ReadFileBytes(ListFileName(0));
    OpenedList list(0);
    ASSERT_NE(list.file.get(), nullptr);
    EXPECT_EQ(CopyRecordToList(list.file.get(), 0, &list.count, 0), 0);
    EXPECT_EQ(MoveRecordToList(list.file.get(), 0, &list.count, 0), 0);
    EXPECT_EQ(CopySelectedToList(list.file.get(), &list.count, 0), 0);
    EXPECT_EQ(MoveSelectedToList(list.file.get(), &list.count, 0), 0);
    EXPECT_EQ(list.count, 4);
    EXPECT_EQ(ReadFileBytes(kIndexFileName) + ReadFileBytes(ListFileName(0)), files);

    // Another slot naming the same file (through a link) is refused as well.
    ASSERT_TRUE(
        WriteListIndex({{"Source", 4, {0, 0}}, {"Target", 1, {0, 0}}, {"Empty", 0, {0, 0}}, {"Alias", 4, {0, 0}}}));
    fs::create_hard_link(ListFileName(0), ListFileName(3));
    EXPECT_EQ(MoveSelectedToList(list.file.get(), &list.count, 3), 0);
    EXPECT_EQ(list.count, 4);
    EXPECT_EQ(CountOf(3), 4);
}

TEST_F(ListRecordsTest, CopyStopsAtAFullDestination) {
    ASSERT_TRUE(WriteListIndex({{"Source", 4, {0, 0}}, {"Full", 32766, {0, 0}}}));
    ASSERT_TRUE(WriteListFile(0, SourceRecords()));
    ASSERT_TRUE(WriteListFile(1, {}));
    OpenedList source(0);
    ASSERT_NE(source.file.get(), nullptr);
    // Two selected records: the first would be record 32766, the second is
    // refused; the destination takes neither, its file as it was.
    EXPECT_EQ(CopySelectedToList(source.file.get(), &source.count, 1), 0);
    EXPECT_EQ(CountOf(1), 32766);
    EXPECT_EQ(fs::file_size(ListFileName(1)), 44u);
    EXPECT_EQ(MoveSelectedToList(source.file.get(), &source.count, 1), 0);
    EXPECT_EQ(source.count, 4);
    EXPECT_EQ(Records(0), RecordsOf(SourceRecords()));
}

// Every record operation that writes, failing at each write. The selection
// passes (one file, record by record) may stop part-way, also after a
// crash; the deletes, copies and moves are changes: in all four modes,
// after the next start's recovery, every file is old or new and the
// caller's count with it.
std::vector<StoreOpCase> RecordCases() {
    // The count of the operated list (slot 0) that its caller keeps.
    auto callerCount = std::make_shared<long>(4);
    auto setup = [callerCount] {
        fs::create_directory("user");
        WriteLists();
        *callerCount = 4;
    };
    std::function<std::string()> state = [callerCount] { return ListStoreState(0, *callerCount); };
    std::function<std::string()> wholeState = [callerCount] {
        return StateBelow({"user"}) + "|" + std::to_string(*callerCount);
    };
    using Op = int (*)(FILE*, int16_t*);
    auto onList = [callerCount](Op op) {
        return [callerCount, op] {
            OpenedList list(0);
            if (!list.file.get()) return 0;
            const int result = op(list.file.get(), &list.count);
            *callerCount = list.count;
            return result;
        };
    };
    struct Row {
        const char* name;
        Op op;
        bool change;  // else a selection pass
    };
    const Row rows[] = {
        {"toggle", [](FILE* f, int16_t*) { return ToggleRecordSelected(f, 1); }, false},
        {"select", [](FILE* f, int16_t*) { return SetRecordSelected(f, 3, 1); }, false},
        {"logged bit", [](FILE* f, int16_t*) { return SetRecordLoggedBit(f, 0, 1); }, false},
        {"select all", [](FILE* f, int16_t* n) { return SetAllRecordsSelected(f, *n, 1); }, false},
        {"clear the visible", [](FILE* f, int16_t* n) { return SetVisibleRecordsSelected(f, *n, 0); }, false},
        {"delete a record", [](FILE* f, int16_t* n) { return DeleteListRecord(f, 1, n); }, true},
        {"delete the selected", [](FILE* f, int16_t* n) { return DeleteSelectedRecords(f, n); }, true},
        {"copy a record", [](FILE* f, int16_t* n) { return CopyRecordToList(f, 2, n, 1); }, true},
        {"move a record", [](FILE* f, int16_t* n) { return MoveRecordToList(f, 0, n, 1); }, true},
        {"copy the selected", [](FILE* f, int16_t* n) { return CopySelectedToList(f, n, 2); }, true},
        {"move the selected", [](FILE* f, int16_t* n) { return MoveSelectedToList(f, n, 1); }, true},
    };
    std::vector<StoreOpCase> cases;
    for (const Row& row : rows) {
        StoreOpCase c{row.name, setup, onList(row.op), row.change ? wholeState : state, true};
        if (row.change) {
            c.journaled = true;
            // A crash at the commit's last call (the sync of the journal's
            // removal) leaves the change done while the caller was told it
            // failed, and a power loss there may bring the journal back,
            // which rolls back the change the caller was told was made:
            // after either the caller's count is gone with it, and the files
            // are what the next start reads.
            c.inBetween = [](int mode, const std::string& before, const std::string& after, const std::string& now) {
                const auto files = [](const std::string& state) { return state.substr(0, state.rfind('|')); };
                return ((mode == kStoreFaultCrash || mode == kStoreFaultCrashState) && files(now) == files(after)) ||
                       ((mode == kStoreFaultPowerLoss || mode == kStoreFaultCrashState) && files(now) == files(before));
            };
        }
        // A pass over four records that stopped part-way.
        else if (std::string(row.name) == "select all" || std::string(row.name) == "clear the visible")
            c.inBetween = StoppedPartway(4, 4, false);
        cases.push_back(std::move(c));
    }
    return cases;
}

class ListRecordFaults : public ListRecordsTest, public ::testing::WithParamInterface<FaultTableRow> {};
TEST_P(ListRecordFaults, OldOrNew) { RunFaultTableRow(RecordCases(), GetParam()); }
INSTANTIATE_TEST_SUITE_P(Each, ListRecordFaults, ::testing::ValuesIn(FaultTableRows(RecordCases())), FaultTableRowName);

}  // namespace
