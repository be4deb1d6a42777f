// The list filler of the instrument list dialogs: rows of one kind with the
// row map, the first row of the picker, records that do not read, and a row
// map that cannot be had.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/instcontext.h"
#include "files/change/storefile.h"
#include "platform/kernel/memory_inspect.h"
#include "tests/dialogs/setup_dialogs.h"
#include "tests/fixtures/scripted.h"

using namespace ferrimo::test;

namespace {

constexpr int kList = 6028;

const DialogItemTemplate kListItems[] = {
    {"ListBox", kList, "", WS_BORDER | LBS_NOTIFY, 5, 5, 100, 80},
    {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON, 110, 5, 40, 14},
};
const DialogTemplate kListDialog = {"ListTestDlg",        WS_POPUP, 0, 0, 160, 100, "", "MS Sans Serif", 8, kListItems,
                                    std::size(kListItems)};

std::vector<int> g_commands;

INT_PTR CALLBACK ListTestProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) g_commands.push_back(LOWORD(wParam));
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class InstrumentList : public SetupDialogTest {
protected:
    void SetUp() override {
        SetupDialogTest::SetUp();
        g_commands.clear();
        dialog_ = CreateDialogIndirectParamA(ProgramInstance(), &kListDialog, nullptr, ListTestProc, 0);
        ASSERT_NE(dialog_, nullptr);
    }
    void TearDown() override {
        for (InstrumentFamily family : {kTelescopeFamily, kBinocularFamily, kPickerFamily}) {
            InstrumentDialogContext* context = family == kTelescopeFamily   ? TelescopeDialogContext
                                               : family == kBinocularFamily ? BinocularDialogContext
                                                                            : InstrumentPickerContext;
            if (context && context->store) StoreClose(context->store);
            FreeInstrumentContext(family);
        }
        DestroyWindow(dialog_);
        SetupDialogTest::TearDown();
    }
    // Opens the store into a new context of the family.
    InstrumentDialogContext* Open(InstrumentFamily family) {
        InstrumentDialogContext* context = CreateInstrumentContext(family, ProgramInstance());
        if (!context) return nullptr;
        uint32_t count = 0;
        context->store = OpenInstrumentStore(&count);
        context->count = static_cast<int32_t>(count);
        return context;
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        const int n = static_cast<int>(SendDlgItemMessageA(dialog_, kList, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[64] = "";
            SendDlgItemMessageA(dialog_, kList, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            rows.emplace_back(text);
        }
        return rows;
    }
    std::vector<int> Map(const InstrumentDialogContext* context) {
        std::vector<int> map;
        const int n = static_cast<int>(SendDlgItemMessageA(dialog_, kList, LB_GETCOUNT, 0, 0));
        for (int row = 0; row < n; ++row) map.push_back(InstrumentRowIndex(context, row, n));
        return map;
    }
    HWND dialog_ = nullptr;
};

TEST_F(InstrumentList, RowsOfOneKindMapToTheirStoreIndexes) {
    // Five records counted, four in the file: the binoculars in between and
    // the missing last record give no telescope row.
    std::string bytes = InstrumentStoreBytes(9,
                                             {TelescopeFixture(1, "Alpha"), BinocularsFixture(2, "Pocket", 8, 25, 6),
                                              TelescopeFixture(3, std::string(32, 'N')), TelescopeFixture(4, "Delta")});
    PutU16(bytes, 2, 5);
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", bytes));
    InstrumentDialogContext* scopes = Open(kTelescopeFamily);
    ASSERT_NE(scopes, nullptr);
    SendDlgItemMessageA(dialog_, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("stale"));

    EXPECT_EQ(FillInstrumentList(dialog_, kList, 0), 3);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", std::string(31, 'N'), "Delta"}));
    EXPECT_EQ(Map(scopes), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(scopes->selected, 0);
    EXPECT_EQ(SendDlgItemMessageA(dialog_, kList, LB_GETCURSEL, 0, 0), 0);
    // working holds the last record that was read.
    EXPECT_STREQ(scopes->working.name, "Delta");
    // Rows beyond those listed have no store index.
    EXPECT_EQ(InstrumentRowIndex(scopes, 3, 3), -1);
    EXPECT_EQ(InstrumentRowIndex(scopes, -1, 3), -1);

    // The picker's list: a first row without index, then every kind.
    InstrumentDialogContext* picker = Open(kPickerFamily);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(FillInstrumentRows(picker, dialog_, kList, -1, "Naked Eye"), 4);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Naked Eye", "Alpha", "Pocket", std::string(31, 'N'), "Delta"}));
    EXPECT_EQ(Map(picker), (std::vector<int>{-1, 0, 1, 2, 3}));
    EXPECT_TRUE(g_commands.empty());
}

TEST_F(InstrumentList, NoRowsSelectNothingAndNoRowMapClosesTheDialog) {
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", InstrumentStoreBytes(2, {TelescopeFixture(1, "Alpha")})));
    // Without a context of the kind's family nothing is filled.
    EXPECT_EQ(FillInstrumentList(dialog_, kList, 1), 0);
    EXPECT_EQ(FillInstrumentList(dialog_, kList, 2), 0);

    InstrumentDialogContext* binoculars = Open(kBinocularFamily);
    ASSERT_NE(binoculars, nullptr);
    EXPECT_EQ(FillInstrumentList(dialog_, kList, 1), 0);
    EXPECT_EQ(binoculars->selected, -1);
    EXPECT_EQ(SendDlgItemMessageA(dialog_, kList, LB_GETCURSEL, 0, 0), LB_ERR);

    // No memory for the row map: an empty list, no map, and the dialog is
    // sent Cancel.
    const int blocks = LiveLocalBlocks();
    InstrumentDialogContext* scopes = Open(kTelescopeFamily);
    ASSERT_NE(scopes, nullptr);
    ASSERT_EQ(FillInstrumentList(dialog_, kList, 0), 1);
    FailAllocationAfter(1);
    EXPECT_EQ(FillInstrumentList(dialog_, kList, 0), 0);
    EXPECT_EQ(scopes->rowMap, nullptr);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(InstrumentRowIndex(scopes, 0, 1), -1);
    DispatchQueued();
    EXPECT_EQ(g_commands, std::vector<int>{IDCANCEL});
    StoreClose(scopes->store);
    scopes->store = nullptr;
    FreeInstrumentContext(kTelescopeFamily);
    EXPECT_EQ(LiveLocalBlocks(), blocks);
}

}  // namespace
