// The eyepiece dialogs driven through their templates by the scripted user,
// on a telescope context of the tests' own: reordering and removing assigned
// eyepieces with the default mark, the pool's New, Edit and Delete with
// Cancel's restore, the checks of EditEyepDlg, the apparent field measured
// in FOVDlg, the limit of 70 assignments, arrays that grow with the pool,
// entries whose pool entry is gone, and help.
#include "dialogs/eyepieces.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/script/commonctl_script.h"
#include "platform/script/dlgscript.h"
#include "platform/user/winuser_inspect.h"
#include "resources/scope_dialogs.h"
#include "tests/controls/testdialog.h"
#include "tests/dialogs/scope_support.h"
#include "tests/fixtures/store_samples.h"

using namespace ferrimo::test;

namespace {

constexpr const char* kDlg = "EyepDlg";
constexpr const char* kEditDlg = "EditEyepDlg";
constexpr const char* kFieldDlg = "FOVDlg";
constexpr const char* kMessage = "Noctivue Message";

// The header {last id, count} and the entries, as "user/eyep.bin" holds them.
std::string PoolBytes(const std::vector<EyepiecePoolFixture>& entries, uint16_t lastId) {
    std::string bytes;
    PutU16(bytes, 0, lastId);
    PutU16(bytes, 2, static_cast<uint16_t>(entries.size()));
    for (const EyepiecePoolFixture& e : entries) bytes += EyepiecePoolEntryBytes(e);
    return bytes;
}

std::vector<uint16_t> SelectedIds() {
    const EyepieceSelection& s = *GetEyepieceSelection();
    std::vector<uint16_t> ids;
    for (int i = 0; i < s.count; ++i) ids.push_back(s.ids[i]);
    return ids;
}

// The telescope of the three-entry pool's eyepieces in the order given.
InstrumentFixture ScopeWith(const std::vector<EyepieceFixture>& slots, uint8_t defaultRow = 0) {
    InstrumentFixture scope = ScopeRecord(1, "Dob", ScopeOptics(200.0, 1200.0, slots));
    scope.defaultEyepiece = defaultRow;
    return scope;
}

const EyepieceFixture kPlossl = Slot("Plossl 25mm", 25.0, 52.0, 3);
const EyepieceFixture kWide = Slot("Wide 20mm", 20.0, 68.0, 7);
const EyepieceFixture kOrtho = Slot("Ortho 6mm", 6.0, 45.0, 9);

class EyepieceDialogs : public TelescopeContextTest {};

TEST_F(EyepieceDialogs, ReorderingKeepsTheDefaultMarkOnItsEyepiece) {
    WriteUserPool(kThreeEyepieces);
    SetWorking(ScopeWith({kPlossl, kWide, kOrtho}, 0));
    const std::string snapshot = SnapshotPath("eyep-dlg.png");
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kDlg), "Select Eyepieces To Use With Telescope");
        const std::vector<std::string> names = {"Plossl 25mm", "Wide 20mm", "Ortho 6mm"};
        EXPECT_EQ(ListRows(kDlg, kPoolListId), names);
        EXPECT_EQ(ListRows(kDlg, kAssignedListId), names);
        EXPECT_TRUE(ControlHasFocus(kDlg, IDOK));
    });
    ScriptSnapshot(kDlg, snapshot);
    ScriptSelectRow(kDlg, kAssignedListId, 0);
    ScriptExpect(kDlg, kDefaultEyepieceId, "checked");
    ScriptExpect(kDlg, kBarlowId, "text", "1.0");
    // The first row cannot move up; moving the default down takes the mark along.
    ScriptUpDown(kDlg, kAssignedMoveId, -1);
    ScriptExpect(kDlg, kAssignedListId, "row", "Plossl 25mm", 0);
    ScriptUpDown(kDlg, kAssignedMoveId, +1);
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kAssignedListId), (std::vector<std::string>{"Wide 20mm", "Plossl 25mm", "Ortho 6mm"}));
        EXPECT_EQ(ListSelection(kDlg, kAssignedListId), 1);
        EXPECT_EQ(GetEyepieceSelection()->defaultRow, 1);
    });
    // The last row cannot move down; its neighbour moving up past the
    // default leaves the mark on the default eyepiece.
    ScriptSelectRow(kDlg, kAssignedListId, 2);
    ScriptExpect(kDlg, kDefaultEyepieceId, "unchecked");
    ScriptUpDown(kDlg, kAssignedMoveId, +1);
    ScriptExpect(kDlg, kAssignedListId, "selection", "", 2);
    ScriptUpDown(kDlg, kAssignedMoveId, -1);
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kAssignedListId), (std::vector<std::string>{"Wide 20mm", "Ortho 6mm", "Plossl 25mm"}));
        EXPECT_EQ(GetEyepieceSelection()->defaultRow, 2);
    });
    ScriptSelectRow(kDlg, kAssignedListId, 2);
    ScriptExpect(kDlg, kDefaultEyepieceId, "checked");
    ScriptClick(kDlg, IDOK);
    EXPECT_EQ(Run(kDlg, EyepDlgProc), 1);

    // The selection stays for the telescope dialog.
    EXPECT_EQ(SelectedIds(), (std::vector<uint16_t>{7, 9, 3}));
    EXPECT_EQ(GetEyepieceSelection()->defaultRow, 2);
    EXPECT_TRUE(IsPngFile(snapshot));
}

TEST_F(EyepieceDialogs, RemovingAssignedEyepiecesMovesTheDefaultWithIt) {
    WriteUserPool(kThreeEyepieces);
    SetWorking(ScopeWith({kPlossl, kWide, kOrtho}, 2));
    // An eyepiece above the default goes: the mark stays on the same eyepiece.
    ScriptSelectRow(kDlg, kAssignedListId, 0);
    ScriptClick(kDlg, kAssignedDeleteId);
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kAssignedListId), (std::vector<std::string>{"Wide 20mm", "Ortho 6mm"}));
        EXPECT_EQ(ListSelection(kDlg, kAssignedListId), 0);
        EXPECT_EQ(ControlChecked(kDlg, kDefaultEyepieceId), BST_UNCHECKED);
        EXPECT_EQ(GetEyepieceSelection()->defaultRow, 1);
    });
    // The default itself goes: row 0 becomes the default.
    ScriptSelectRow(kDlg, kAssignedListId, 1);
    ScriptExpect(kDlg, kDefaultEyepieceId, "checked");
    ScriptClick(kDlg, kAssignedDeleteId);
    ScriptExpect(kDlg, kDefaultEyepieceId, "checked");
    // Clearing the default box makes row 0 the default, too; checking it
    // makes the selected row the default.
    ScriptCheck(kDlg, kDefaultEyepieceId, false);
    ScriptClick(kDlg, IDOK);
    EXPECT_EQ(Run(kDlg, EyepDlgProc), 1);
    EXPECT_EQ(SelectedIds(), (std::vector<uint16_t>{7}));
    EXPECT_EQ(GetEyepieceSelection()->defaultRow, 0);
}

TEST_F(EyepieceDialogs, BarlowAndDiagonalShowInTheRowLabel) {
    WriteUserPool({{"Plossl 25   ", 25.0f, 52.0f, 3}, {"Wide 20mm", 20.0f, 68.0f, 7}});
    SetWorking(ScopeWith({}));
    ScriptSelectRow(kDlg, kPoolListId, 0);
    ScriptClick(kDlg, kPoolAssignId);
    // The new row is the pool name without its trailing blanks, selected.
    ScriptExpect(kDlg, kAssignedListId, "selected", "Plossl 25");
    ScriptType(kDlg, kBarlowId, "2");
    ScriptExpect(kDlg, kAssignedListId, "row", "Plossl 25 2.0x", 0);
    ScriptCheck(kDlg, kMirrorDiagonalId);
    ScriptExpect(kDlg, kAssignedListId, "row", "Plossl 25 2.0x MD", 0);
    // A text that is no positive factor changes nothing.
    ScriptType(kDlg, kBarlowId, "-1");
    ScriptExpect(kDlg, kAssignedListId, "row", "Plossl 25 2.0x MD", 0);
    ScriptDoubleClickRow(kDlg, kPoolListId, 1);  // a double click assigns too
    ScriptExpect(kDlg, kAssignedListId, "selected", "Wide 20mm");
    // Selecting a row stores its factor back with one decimal.
    ScriptSelectRow(kDlg, kAssignedListId, 0);
    ScriptExpect(kDlg, kBarlowId, "text", "2.0");
    ScriptExpect(kDlg, kMirrorDiagonalId, "checked");
    ScriptCheck(kDlg, kMirrorDiagonalId, false);
    ScriptExpect(kDlg, kAssignedListId, "row", "Plossl 25 2.0x", 0);
    ScriptClick(kDlg, IDOK);
    EXPECT_EQ(Run(kDlg, EyepDlgProc), 1);
    const EyepieceSelection& s = *GetEyepieceSelection();
    ASSERT_EQ(s.count, 2);
    EXPECT_EQ(s.ids[0], 3);
    EXPECT_EQ(s.barlows[0], 2.0f);
    EXPECT_EQ(s.ids[1], 7);
    EXPECT_EQ(s.barlows[1], 1.0f);
}

TEST_F(EyepieceDialogs, NewThenCancelLeavesThePoolAsItWas) {
    WriteUserPool(kThreeEyepieces, 12);
    const std::string opened = ReadFileBytes("user/eyep.bin");
    SetWorking(ScopeWith({}));
    const std::string snapshot = SnapshotPath("edit-eyep-dlg.png");
    ScriptSelectRow(kDlg, kPoolListId, 1);
    ScriptClick(kDlg, kPoolNewId);
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kEditDlg), "Edit Eyepiece Data");
        EXPECT_EQ(ControlText(kEditDlg, kEyepieceNameId), "New Eyepiece");
        EXPECT_EQ(ControlText(kEditDlg, kEyepieceFieldId), "40.0");
        EXPECT_EQ(ControlText(kEditDlg, kEyepieceFocalLengthId), "25.0");
    });
    ScriptSnapshot(kEditDlg, snapshot);
    ScriptClick(kEditDlg, IDCANCEL);
    ScriptCall([&opened] {
        EXPECT_EQ(ListRows(kDlg, kPoolListId).size(), 3u);
        EXPECT_EQ(ListSelection(kDlg, kPoolListId), 1);
        EXPECT_EQ(TelescopeDialogContext->poolRow, 1);
        // The count and the counted entries as before; the last id stays one higher.
        std::string expected = opened;
        PutU16(expected, 0, 13);
        EXPECT_TRUE(SameBytes(ReadFileBytes("user/eyep.bin").substr(0, expected.size()), expected));
    });
    // A new entry that is kept: id 14, shown and selected as the last row.
    ScriptClick(kDlg, kPoolNewId);
    ScriptType(kEditDlg, kEyepieceNameId, "Zoom 8-24");
    ScriptType(kEditDlg, kEyepieceFocalLengthId, "8");
    ScriptType(kEditDlg, kEyepieceFieldId, "50");
    ScriptClick(kEditDlg, IDOK);
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kPoolListId).back(), "Zoom 8-24");
        EXPECT_EQ(ListSelection(kDlg, kPoolListId), 3);
        std::vector<EyepiecePoolFixture> entries = kThreeEyepieces;
        entries.push_back({"Zoom 8-24", 8.0f, 50.0f, 14});
        EXPECT_TRUE(SameBytes(ReadFileBytes("user/eyep.bin"), PoolBytes(entries, 14)));
    });
    // Cancel undoes every change of the pool.
    ScriptClick(kDlg, IDCANCEL);
    EXPECT_EQ(Run(kDlg, EyepDlgProc), 0);
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/eyep.bin"), opened));
    EXPECT_TRUE(IsPngFile(snapshot));
}

TEST_F(EyepieceDialogs, DeletingFromThePoolAsksRemovesTheFirstAssignmentAndCancelRestores) {
    WriteUserPool(kThreeEyepieces);
    const std::string opened = ReadFileBytes("user/eyep.bin");
    // The 25 mm Plossl is assigned twice.
    SetWorking(ScopeWith({kPlossl, kWide, kPlossl}));
    ScriptSelectRow(kDlg, kPoolListId, 0);
    ScriptClick(kDlg, kPoolDeleteId);
    ScriptAnswerBox(kMessage, IDNO, "Delete Plossl 25mm from pool?");
    ScriptExpect(kDlg, kPoolListId, "rows", "", 3);
    ScriptClick(kDlg, kPoolDeleteId);
    ScriptAnswerBox(kMessage, IDYES);
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kAssignedListId), (std::vector<std::string>{"Wide 20mm", "Plossl 25mm"}));
        EXPECT_EQ(SelectedIds(), (std::vector<uint16_t>{7, 3}));
        EXPECT_EQ(ListRows(kDlg, kPoolListId), (std::vector<std::string>{"Wide 20mm", "Ortho 6mm"}));
        EXPECT_EQ(ListSelection(kDlg, kPoolListId), 0);
        EXPECT_EQ(TelescopeDialogContext->poolRow, 0);
    });
    // The Delete key deletes too. Refilling the assigned list drops the
    // entry whose pool entry is gone, so rows and entries stay aligned.
    ScriptPress(kDlg, kPoolListId, "delete");
    ScriptAnswerBox(kMessage, IDYES, "Delete Wide 20mm from pool?");
    ScriptCall([] {
        EXPECT_TRUE(ListRows(kDlg, kAssignedListId).empty());
        EXPECT_TRUE(SelectedIds().empty());
        EXPECT_EQ(ListRows(kDlg, kPoolListId), std::vector<std::string>{"Ortho 6mm"});
    });
    // The last row deleted: the new last row is selected.
    ScriptSelectRow(kDlg, kPoolListId, 0);
    ScriptClick(kDlg, kPoolDeleteId);
    ScriptAnswerBox(kMessage, IDYES);
    ScriptExpect(kDlg, kPoolListId, "rows", "", 0);
    ScriptClick(kDlg, IDCANCEL);
    EXPECT_EQ(Run(kDlg, EyepDlgProc), 0);
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/eyep.bin"), opened));
    const std::vector<MessageBoxRecord>& boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].flags & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(boxes[3].text, "Delete Ortho 6mm from pool?");
}

TEST_F(EyepieceDialogs, EntriesWhoseEyepieceIsGoneLeaveTheArraysWithTheirRows) {
    WriteUserPool(kThreeEyepieces);
    // The second slot's pool entry no longer exists.
    SetWorking(ScopeWith({kPlossl, Slot("Gone 9mm", 9.0, 60.0, 50), kOrtho}, 2));
    ScriptExpect(kDlg, kAssignedListId, "rows", "", 3);
    ScriptSelectRow(kDlg, kAssignedListId, 0);
    ScriptClick(kDlg, kAssignedDeleteId);
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kAssignedListId), std::vector<std::string>{"Ortho 6mm"});
        EXPECT_EQ(SelectedIds(), std::vector<uint16_t>{9});
        EXPECT_EQ(GetEyepieceSelection()->defaultRow, 0);
    });
    // Row 0 is entry 0: the factor reaches the Ortho.
    ScriptType(kDlg, kBarlowId, "3");
    ScriptExpect(kDlg, kAssignedListId, "row", "Ortho 6mm 3.0x", 0);
    ScriptClick(kDlg, IDOK);
    EXPECT_EQ(Run(kDlg, EyepDlgProc), 1);
    EXPECT_EQ(GetEyepieceSelection()->barlows[0], 3.0f);
}

TEST_F(EyepieceDialogs, TheSeventyFirstAssignmentIsRefusedWithAMessage) {
    std::vector<EyepiecePoolFixture> pool;
    std::vector<EyepieceFixture> slots;
    for (uint16_t id = 1; id <= 71; ++id) {
        pool.push_back({"E" + std::to_string(id), 10.0f, 50.0f, id});
        if (id <= 70) slots.push_back(Slot("E" + std::to_string(id), 10.0, 50.0, id));
    }
    WriteUserPool(pool);
    SetWorking(ScopeWith(slots));
    ScriptExpect(kDlg, kAssignedListId, "rows", "", 70);
    ScriptSelectRow(kDlg, kPoolListId, 70);
    ScriptClick(kDlg, kPoolAssignId);
    ScriptAnswerBox(kMessage, IDOK, "A maximum of 70 eyepieces can be assigned to a telescope");
    ScriptExpect(kDlg, kAssignedListId, "rows", "", 70);
    ScriptClick(kDlg, IDOK);
    EXPECT_EQ(Run(kDlg, EyepDlgProc), 1);
    EXPECT_EQ(GetEyepieceSelection()->count, 70);
    EXPECT_EQ(RecordedMessageBoxes().back().flags & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST_F(EyepieceDialogs, TheArraysGrowWhenThePoolHasGrown) {
    // Room for 3 at the opening (a pool of 2); two new entries and Edit make
    // the pool 4, and four assignments then need more room.
    WriteUserPool({{"A", 10.0f, 50.0f, 1}, {"B", 12.0f, 50.0f, 2}});
    SetWorking(ScopeWith({}));
    for (int i = 0; i < 2; ++i) {
        ScriptClick(kDlg, kPoolNewId);
        ScriptClick(kEditDlg, IDOK);
    }
    // Until the pool list is filled again, the count at the opening rules.
    for (int row : {0, 1, 2}) {
        ScriptSelectRow(kDlg, kPoolListId, row);
        ScriptClick(kDlg, kPoolAssignId);
    }
    ScriptExpect(kDlg, kAssignedListId, "rows", "", 2);
    ScriptSelectRow(kDlg, kPoolListId, 0);
    ScriptClick(kDlg, kPoolEditId);
    ScriptClick(kEditDlg, IDOK);
    for (int row : {2, 3, 0, 1}) {
        ScriptSelectRow(kDlg, kPoolListId, row);
        ScriptClick(kDlg, kPoolAssignId);
    }
    ScriptCall([] {
        EXPECT_EQ(ListRows(kDlg, kAssignedListId),
                  (std::vector<std::string>{"A", "B", "New Eyepiece", "New Eyepiece"}));
    });
    ScriptClick(kDlg, IDOK);
    EXPECT_EQ(Run(kDlg, EyepDlgProc), 1);
    EXPECT_EQ(SelectedIds(), (std::vector<uint16_t>{1, 2, 3, 4}));
    EXPECT_GE(GetEyepieceSelection()->capacity, 4);
}

TEST_F(EyepieceDialogs, EditEyepDlgRefusesValuesOutsideTheirLimits) {
    WriteUserPool(kThreeEyepieces);
    context_->poolRow = 1;
    ScriptCall([] {
        EXPECT_EQ(ControlText(kEditDlg, kEyepieceNameId), "Wide 20mm");
        EXPECT_EQ(ControlText(kEditDlg, kEyepieceFocalLengthId), "20.0");
        EXPECT_EQ(ControlText(kEditDlg, kEyepieceFieldId), "68.0");
    });
    // Focal length, apparent field, name.
    const std::vector<std::tuple<std::string, std::string, std::string>> refused = {
        {"0", "50", "W"}, {"101", "50", "W"}, {"20", "0", "W"}, {"20", "181", "W"}, {"20", "50", ""}, {"x", "50", "W"},
    };
    for (const auto& [focal, field, name] : refused) {
        ScriptType(kEditDlg, kEyepieceFocalLengthId, focal);
        ScriptType(kEditDlg, kEyepieceFieldId, field);
        if (name.empty())
            ScriptClear(kEditDlg, kEyepieceNameId);
        else
            ScriptType(kEditDlg, kEyepieceNameId, name);
        ScriptClick(kEditDlg, IDOK);
        ScriptAnswerBox(kMessage, IDOK, "One or more of the parameters is incorrect.");
    }
    ScriptCall([] { EXPECT_TRUE(SameBytes(ReadFileBytes("user/eyep.bin"), PoolBytes(kThreeEyepieces, 9))); });
    // The limits themselves are taken.
    ScriptType(kEditDlg, kEyepieceFocalLengthId, "100");
    ScriptType(kEditDlg, kEyepieceFieldId, "180");
    ScriptType(kEditDlg, kEyepieceNameId, "Edge");
    ScriptClick(kEditDlg, IDOK);
    EXPECT_EQ(Run(kEditDlg, EditEyepDlgProc), 1);
    std::vector<EyepiecePoolFixture> expected = kThreeEyepieces;
    expected[1] = {"Edge", 100.0f, 180.0f, 7};
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/eyep.bin"), PoolBytes(expected, 9)));
    EXPECT_EQ(RecordedMessageBoxes().size(), refused.size());
}

TEST_F(EyepieceDialogs, TheApparentFieldComesFromAFieldMeasuredWithATelescope) {
    const std::vector<EyepiecePoolFixture> pool = {{"Ortho 10", 10.0f, 40.0f, 1}, {"Broken", 0.0f, 50.0f, 2}};
    WriteUserPool(pool);
    const std::string opened = ReadFileBytes("user/eyep.bin");
    InstrumentFixture binoculars = BinocularsFixture(2, "Binos", 7.0, 50.0, 7.0);
    WriteStore(3, {ScopeRecord(1, "Dob 1000", ScopeOptics(200.0, 1000.0)), binoculars,
                   ScopeRecord(3, "Refractor", ScopeOptics(100.0, 500.0))});
    OpenStore();
    // The telescope being edited stays in working, whatever FOVDlg reads.
    const InstrumentRecord edited = RecordOf(ScopeRecord(9, "Edited", ScopeOptics(80.0, 400.0)));
    context_->working = edited;
    context_->poolRow = 0;

    const std::string snapshot = SnapshotPath("fov-dlg.png");
    ScriptClick(kEditDlg, kComputeFieldId);
    ScriptCall([] {
        EXPECT_EQ(DialogCaption(kFieldDlg), "Compute Apparent Field of View");
        EXPECT_EQ(ListRows(kFieldDlg, kFieldScopeComboId), (std::vector<std::string>{"Dob 1000", "Refractor"}));
        EXPECT_EQ(ListSelection(kFieldDlg, kFieldScopeComboId), 0);
    });
    ScriptSnapshot(kFieldDlg, snapshot);
    // 30' / 60 x 1000 mm / 10 mm.
    ScriptType(kFieldDlg, kMeasuredFieldId, "30");
    ScriptClick(kFieldDlg, IDOK);
    ScriptExpect(kEditDlg, kEyepieceFieldId, "text", "50.0");
    // The button saves first: a 12 mm eyepiece measured with the 500 mm refractor.
    ScriptType(kEditDlg, kEyepieceFocalLengthId, "12");
    ScriptClick(kEditDlg, kComputeFieldId);
    ScriptSelectRow(kFieldDlg, kFieldScopeComboId, 1);
    ScriptType(kFieldDlg, kMeasuredFieldId, "30");
    ScriptClick(kFieldDlg, IDOK);
    ScriptExpect(kEditDlg, kEyepieceFieldId, "text", "20.8");
    // Cancel writes back the values read at the opening.
    ScriptClick(kEditDlg, IDCANCEL);
    EXPECT_EQ(Run(kEditDlg, EditEyepDlgProc), 0);
    EXPECT_TRUE(SameBytes(ReadFileBytes("user/eyep.bin"), opened));
    EXPECT_TRUE(SameBytes(BytesOfRecord(context_->working), BytesOfRecord(edited)));
    EXPECT_TRUE(IsPngFile(snapshot));

    // An eyepiece of focal length 0 gives no field (no division by it).
    context_->poolRow = 1;
    ScriptType(kFieldDlg, kMeasuredFieldId, "30");
    ScriptClick(kFieldDlg, IDOK);
    EXPECT_EQ(Run(kFieldDlg, FOVDlgProc), 0);
    // A text that does not parse ends with 0 as well.
    context_->poolRow = 0;
    ScriptType(kFieldDlg, kMeasuredFieldId, "x");
    ScriptClick(kFieldDlg, IDOK);
    EXPECT_EQ(Run(kFieldDlg, FOVDlgProc), 0);
    // Without a store there is no telescope to choose: OK keeps the dialog open.
    CloseContextStore(context_);
    ScriptType(kFieldDlg, kMeasuredFieldId, "30");
    ScriptClick(kFieldDlg, IDOK);
    ScriptExpect(kFieldDlg, kNoControl, "open");
    ScriptClick(kFieldDlg, IDCANCEL);
    EXPECT_EQ(Run(kFieldDlg, FOVDlgProc), 0);
}

TEST_F(EyepieceDialogs, HelpButtonsAndContextHelp) {
    WriteUserPool(kThreeEyepieces);
    SetWorking(ScopeWith({}));
    ScriptClick(kDlg, IDHELP);
    ScriptHelp(kDlg, kPoolListId);
    ScriptSelectRow(kDlg, kPoolListId, 0);
    ScriptClick(kDlg, kPoolEditId);
    ScriptClick(kEditDlg, IDHELP);
    ScriptClick(kEditDlg, IDCANCEL);
    ScriptClick(kDlg, IDOK);
    EXPECT_EQ(Run(kDlg, EyepDlgProc), 1);
    const std::vector<HelpRecord>& calls = RecordedHelpCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].command, HELP_CONTEXT);
    EXPECT_EQ(calls[0].data, 16017u);
    // The pool list has no popup: the table resolves it to 10300.
    EXPECT_EQ(calls[1].command, HELP_WM_HELP);
    EXPECT_EQ(HelpTableContext(calls[1], kPoolListId), 10300u);
    EXPECT_EQ(calls[2].command, HELP_CONTEXT);
    EXPECT_EQ(calls[2].data, 19510u);
}

}  // namespace
