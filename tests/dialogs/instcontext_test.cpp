// The instrument dialogs' shared ground: context life, the store opening, the
// field operations on a test dialog, the help rule, and the helpers that
// every setup dialog uses.
#include "dialogs/instcontext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "controls/hypertext.h"
#include "dialogs/dlgcommon.h"
#include "platform/user/winuser_inspect.h"
#include "shell/winmain.h"
#include "tests/controls/testdialog.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/testdir.h"

namespace fs = std::filesystem;
using namespace ferrimo::test;
using ferrimo::test::RunTestDialog;
using ferrimo::test::ScriptCall;

namespace {

// The values are the ids that the template, the test steps and the help table share: 6015, for
// example, is looked up in the table as its second pair.
enum : int {
    kEdit = 6015,
    kStatic = 6030,
    kUnitLabel = 6037,
    kLeftRight = 6035,
    kUpDown = 6034,
    kMount = 6039,
    kUnaddressed = 65535,
};

// Four of the items are HyperText controls, so that window class has to be registered before a
// dialog is built from this list. The two list box ids come from the included headers, not from
// the enum above.
const DialogItemTemplate kFieldItems[] = {
    {"Edit", kEdit, "", WS_BORDER | WS_TABSTOP, 5, 5, 60, 12},
    {"Static", kStatic, "", 0, 5, 20, 200, 10},
    {"HyperText", kUnitLabel, "", WS_TABSTOP, 5, 35, 40, 10},
    {"HyperText", kLeftRight, "", WS_TABSTOP, 50, 35, 40, 10},
    {"HyperText", kUpDown, "", WS_TABSTOP, 95, 35, 40, 10},
    {"HyperText", kMount, "", WS_TABSTOP, 140, 35, 50, 10},
    {"ListBox", kScopeListId, "", WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 5, 50, 60, 40},
    {"ListBox", kBinocsListId, "", WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 70, 50, 60, 40},
    {"Static", kUnaddressed, "frame", 0, 140, 50, 40, 10},
};
// The name "InstFieldDlg" is what the scripted help steps use to find the dialog. The item count
// is taken from the array, so adding a control needs no change here.
const DialogTemplate kFieldDialog = {"InstFieldDlg",
                                     WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                     0,
                                     0,
                                     220,
                                     100,
                                     "Instrument Fields",
                                     "MS Sans Serif",
                                     8,
                                     kFieldItems,
                                     std::size(kFieldItems)};

// Gives each test a fresh modeless dialog without a dialog procedure, so the functions under test
// act directly on its controls.
class InstrumentFields : public ::testing::Test {
protected:
    // The order matters: the HyperText state is reset first, then the class is registered, then
    // the dialog that uses it is created. A failed creation ends the test before its body runs.
    void SetUp() override {
        ResetHyperTextForTest();
        RegisterHyperTextClass(ProgramInstance());
        dialog_ = CreateDialogIndirectParamA(ProgramInstance(), &kFieldDialog, nullptr, nullptr, 0);
        ASSERT_NE(dialog_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(dialog_);
        ResetHyperTextForTest();
    }
    // Returns at most 599 characters, which leaves room for the longest text checked here, 311
    // characters. The buffer starts empty, so a control without text gives "".
    std::string Text(int id) {
        char text[600] = "";
        GetDlgItemTextA(dialog_, id, text, sizeof text);
        return text;
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so it outlives the
    // dialog.
    ScriptedUi ui_;
    HWND dialog_ = nullptr;
};

TEST_F(InstrumentFields, ReadPositiveNumberAcceptsOnlyParsedValuesAboveZero) {
    struct Case {
        const char* text;
        int result;
        double out;
    };
    // Only 63 characters are read: the zeros are read, the digits after them not.
    const std::string cut = std::string(63, '0') + "12345";
    // The out value is written even when the result is 0: "-1" is refused but still gives -1.0,
    // and "abc" gives kNoNumber. With more than 63 characters read, the last case would be 12345
    // and would be accepted.
    const Case cases[] = {
        {"0", 0, 0.0}, {"-1", 0, -1.0}, {"", 0, 0.0}, {"abc", 0, kNoNumber}, {"2.5", 1, 2.5}, {cut.c_str(), 0, 0.0},
    };
    HWND edit = GetDlgItem(dialog_, kEdit);
    for (const Case& c : cases) {
        SetWindowTextA(edit, c.text);
        // A start value that no case expects, so a function that left the output untouched would
        // fail the check.
        double out = 99.0;
        EXPECT_EQ(ReadPositiveNumber(edit, &out), c.result) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
}

TEST_F(InstrumentFields, LengthsShowInTheDisplayUnitAndConvertBack) {
    struct Case {
        uint8_t unit;
        const char* shown;
        // Kept apart from the shown text because one decimal loses precision: 254 mm shows as
        // "0.3" in metres, and converting 0.3 back would give 300 mm.
        double typed;  // the value in that unit that is 254 mm
    };
    // Units 0 to 3 are inches, metres, centimetres and millimetres; 7 stands for an out-of-range
    // unit and is treated as millimetres in both directions.
    const Case cases[] = {
        {0, "10.0", 10.0}, {1, "0.3", 0.254}, {2, "25.4", 25.4}, {3, "254.0", 254.0}, {7, "254.0", 254.0}};
    for (const Case& c : cases) {
        SetDlgItemLength(dialog_, kEdit, 254.0, c.unit);
        EXPECT_EQ(Text(kEdit), c.shown) << int(c.unit);
        EXPECT_NEAR(LengthToMillimetres(c.typed, c.unit), 254.0, 1e-9) << int(c.unit);
    }
}

TEST_F(InstrumentFields, AnglesAndNumbersAreFormattedWithoutLimit) {
    // Units 0, 1 and 2 add a degree, minute or second sign, the degree sign being the single byte
    // B0 of the ANSI code page. Unit 5 is out of range and gets the number without a sign.
    const std::pair<int, const char*> angles[] = {{0, "23.6\xB0"}, {1, "23.6'"}, {2, "23.6\""}, {5, "23.6"}};
    for (const auto& [unit, shown] : angles) {
        SetDlgItemAngle(dialog_, kStatic, 23.6, unit);
        EXPECT_EQ(Text(kStatic), shown) << unit;
    }
    // A stored absurd value is shown whole: "%.1lf" of 1e308 is 310 characters.
    SetDlgItemNumber(dialog_, kStatic, 1e308);
    const std::string huge = Text(kStatic);
    // 1e308 has 309 digits before the point; the point and one decimal make 311.
    EXPECT_EQ(huge.size(), 311u);
    EXPECT_EQ(huge.substr(0, 4), "1000");
    EXPECT_EQ(huge.substr(huge.size() - 2), ".0");
}

TEST_F(InstrumentFields, LabelsShowFlagsZeroAndOneAndLeaveOthersAlone) {
    using Show = void (*)(HWND, int, uint8_t);
    struct Case {
        Show show;
        int id;
        uint8_t flag;
        const char* expected;
    };
    // The order of the rows matters. They all run on one dialog, so a label still holds the text
    // of the row before it. Each control's out-of-range flag therefore comes last and expects the
    // text already there: mount flag 0 shows "Alt/Azimuth", and flag 2 after it still reads
    // "Alt/Azimuth".
    const Case cases[] = {
        {ShowLengthUnitLabel, kUnitLabel, 0, "(inches)"}, {ShowLengthUnitLabel, kUnitLabel, 1, "(meters)"},
        {ShowLengthUnitLabel, kUnitLabel, 2, "(cm)"},     {ShowLengthUnitLabel, kUnitLabel, 3, "(mm)"},
        {ShowLengthUnitLabel, kUnitLabel, 200, "(mm)"},   {ShowLeftRightLabel, kLeftRight, 0, "Mirrored"},
        {ShowLeftRightLabel, kLeftRight, 1, "Normal"},    {ShowLeftRightLabel, kLeftRight, 2, "Normal"},
        {ShowUpDownLabel, kUpDown, 0, "Flipped"},         {ShowUpDownLabel, kUpDown, 1, "Normal"},
        {ShowUpDownLabel, kUpDown, 255, "Normal"},        {ShowMountLabel, kMount, 1, "Equatorial"},
        {ShowMountLabel, kMount, 0, "Alt/Azimuth"},       {ShowMountLabel, kMount, 2, "Alt/Azimuth"},
    };
    for (const Case& c : cases) {
        c.show(dialog_, c.id, c.flag);
        EXPECT_EQ(Text(c.id), c.expected) << c.id << " flag " << int(c.flag);
    }
}

TEST(InstrumentContext, OneContextPerFamilyAndNoLeaks) {
    ScriptedUi ui;
    // The baseline for the leak check at the end; comparing with it keeps the test independent of
    // blocks that were already live.
    const int before = LiveLocalBlocks();
    HINSTANCE instance = ProgramInstance();
    InstrumentDialogContext* scope = CreateInstrumentContext(kTelescopeFamily, instance);
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(TelescopeDialogContext, scope);
    EXPECT_EQ(scope->instance, instance);
    // Unlike the counters and flags, this does not start at 0, because 0 is a valid row index.
    EXPECT_EQ(scope->selected, -1);
    EXPECT_EQ(scope->count, 0);
    EXPECT_EQ(scope->offerEnterString, 0);
    EXPECT_EQ(scope->rowMap, nullptr);
    EXPECT_EQ(scope->busy, 0);
    EXPECT_EQ(scope->store, nullptr);

    // A second context of the same family is refused; the first stays.
    EXPECT_EQ(CreateInstrumentContext(kTelescopeFamily, instance), nullptr);
    EXPECT_EQ(TelescopeDialogContext, scope);

    // Another family is independent, unless its allocation fails.
    FailAllocationAfter(1);
    // The armed failure hits this one allocation and is then used up, which is why the picker
    // context created next succeeds. The failed call leaves the family's global pointer null.
    EXPECT_EQ(CreateInstrumentContext(kBinocularFamily, instance), nullptr);
    EXPECT_EQ(BinocularDialogContext, nullptr);
    InstrumentDialogContext* picker = CreateInstrumentContext(kPickerFamily, instance);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(InstrumentPickerContext, picker);

    // The row map goes with the context.
    scope->rowMap = static_cast<uint16_t*>(AllocDialogContext(8 * sizeof(uint16_t)));
    // The map has to come from AllocDialogContext, because FreeInstrumentContext releases it
    // together with the context that holds it.
    ASSERT_NE(scope->rowMap, nullptr);
    FreeInstrumentContext(kTelescopeFamily);
    FreeInstrumentContext(kPickerFamily);
    FreeInstrumentContext(kBinocularFamily);  // none open: nothing happens
    EXPECT_EQ(TelescopeDialogContext, nullptr);
    EXPECT_EQ(InstrumentPickerContext, nullptr);
    // Equal counts show that both contexts and the row map were released, and that the failed and
    // refused creations left nothing behind.
    EXPECT_EQ(LiveLocalBlocks(), before);
    // Freeing a context makes its family available again. This one must be freed too, or the
    // family would stay taken for later tests in the process.
    EXPECT_NE(CreateInstrumentContext(kTelescopeFamily, instance), nullptr);
    FreeInstrumentContext(kTelescopeFamily);
}

TEST(InstrumentContext, MainEyepieceCountStaysWithinTheSlots) {
    InstrumentRecord record{};
    for (const auto& [stored, bounded] :
         std::vector<std::pair<int, int>>{{0, 0}, {3, 3}, {70, 70}, {71, 70}, {255, 70}}) {
        // The stored count is one byte, so a record can claim up to 255 eyepieces. Values up to 70
        // pass unchanged, while 71 and 255 are cut to 70, which keeps loops over the slots in
        // range.
        record.mainOptics.eyepieceCount = static_cast<uint8_t>(stored);
        EXPECT_EQ(MainEyepieceCount(&record), bounded) << stored;
    }
}

TEST(InstrumentStoreOpening, OnlyAMissingStoreIsCreated) {
    TempWorkDir dir;
    fs::create_directory("user");
    // Starts at a nonzero value so that the 0 expected below must have been written by the call.
    uint32_t count = 9;
    StoreStream store = OpenOrCreateInstrumentStore(&count);
    ASSERT_NE(store.get(), nullptr);
    // The stream is released before the file is read back and then rewritten by the test.
    store.reset();
    EXPECT_EQ(count, 0u);
    // A new store is a bare header: two 16-bit zeros, the last id and the count. The length 4 is
    // spelled out because zero bytes would otherwise end the string.
    EXPECT_EQ(ReadFileBytes("user/instr.bin"), std::string(4, '\0'));

    // A store that opens is used as it is (header {last id 5, count 2}).
    const std::string two = std::string("\x05\x00\x02\x00", 4) + std::string(2 * sizeof(InstrumentRecord), 'r');
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", two));
    store = OpenOrCreateInstrumentStore(&count);
    ASSERT_NE(store.get(), nullptr);
    store.reset();
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ReadFileBytes("user/instr.bin"), two);

    // A store that exists but does not open is never emptied.
    ASSERT_TRUE(WriteFileBytes("user/instr.bin", "x"));
    count = 9;
    // One byte is too short for the four-byte header, so the open fails although the file exists.
    EXPECT_EQ(OpenOrCreateInstrumentStore(&count), nullptr);
    EXPECT_EQ(ReadFileBytes("user/instr.bin"), "x");
    fs::remove("user/instr.bin");
    // A directory under the store's name is a second way to exist without opening. It must be
    // neither replaced nor filled.
    fs::create_directory("user/instr.bin");
    EXPECT_EQ(OpenOrCreateInstrumentStore(&count), nullptr);
    EXPECT_TRUE(fs::is_directory("user/instr.bin"));
    EXPECT_TRUE(fs::is_empty("user/instr.bin"));
}

// ---- Help ----

int g_helpList = kScopeListId;

// Reads the list id from a global, so a scripted step can change the rule while the dialog is
// open. TRUE marks the help request as handled.
INT_PTR CALLBACK HelpProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_HELP) {
        AnswerInstrumentHelpRequest(dialog, reinterpret_cast<const HELPINFO*>(lParam), g_helpList);
        return TRUE;
    }
    return FALSE;
}

TEST(InstrumentHelp, TableHoldsFortyPairsInOrder) {
    int pairs = 0;
    while (InstrumentHelpTable[2 * pairs] != 0) ++pairs;
    // The table is a flat array: pair n has its control id at index 2n and its help topic at 2n +
    // 1. The loop stops at the first zero id.
    EXPECT_EQ(pairs, 40);
    // Index 80 is the zero that ended the loop; this is its partner, so the terminator is a
    // complete pair.
    EXPECT_EQ(InstrumentHelpTable[81], 0u);
    // Spot checks along the table, including both ends.
    EXPECT_EQ(InstrumentHelpTable[0], 6028u);
    EXPECT_EQ(InstrumentHelpTable[1], 4090u);
    EXPECT_EQ(InstrumentHelpTable[2 * 20], 6057u);
    EXPECT_EQ(InstrumentHelpTable[2 * 20 + 1], 6050u);
    EXPECT_EQ(InstrumentHelpTable[2 * 26 + 1], 7000u);
    EXPECT_EQ(InstrumentHelpTable[2 * 39], 6093u);
    EXPECT_EQ(InstrumentHelpTable[2 * 39 + 1], 10398u);
}

TEST(InstrumentHelp, ListsGetTheirPopupAndOtherControlsTheTable) {
    ScriptedUi ui;
    ResetHyperTextForTest();
    RegisterHyperTextClass(ProgramInstance());
    std::strcpy(ProductHelpPath, "C:\\nv\\noctivue2.hlp");
    HWND edit = nullptr;
    // The callback queues steps that run later, in order. Changes to g_helpList between help
    // requests must therefore be queued with ScriptCall; set directly, they would take effect
    // before the first request ran.
    RunTestDialog(kFieldDialog, HelpProc, [&edit](HWND dialog) {
        edit = GetDlgItem(dialog, kEdit);
        g_helpList = kScopeListId;
        ScriptHelp("InstFieldDlg", kScopeListId);
        ScriptHelp("InstFieldDlg", kEdit);
        ScriptHelp("InstFieldDlg", kUnaddressed);
        ScriptCall([] { g_helpList = kBinocsListId; });
        ScriptHelp("InstFieldDlg", kBinocsListId);
        // EyepDlg has no list: its lists get the table like any control.
        ScriptCall([] { g_helpList = 0; });
        ScriptHelp("InstFieldDlg", kScopeListId);
        // The handle is captured by value, since the callback's parameter is gone by the time this
        // step runs.
        ScriptCall([dialog] {
            HELPINFO menu{sizeof(HELPINFO), HELPINFO_MENUITEM, 0, nullptr, 0, POINT{0, 0}};
            SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&menu));
            ShowDialogHelp(dialog, 16016);
        });
    });
    const std::vector<HelpRecord>& calls = RecordedHelpCalls();
    // Seven requests give six calls: five scripted ones, the menu item and the direct one, less
    // the one for the control with id 65535.
    ASSERT_EQ(calls.size(), 6u);
    for (const HelpRecord& call : calls) EXPECT_EQ(call.file, "C:\\nv\\noctivue2.hlp");
    EXPECT_EQ(calls[0].command, HELP_CONTEXTPOPUP);
    EXPECT_EQ(calls[0].data, 4090u);
    EXPECT_EQ(calls[1].command, HELP_WM_HELP);
    EXPECT_EQ(calls[1].owner, edit);
    // 40 pairs of two values; the terminating pair is not counted.
    ASSERT_EQ(calls[1].table.size(), 80u);
    EXPECT_EQ(calls[1].table[2], 6015u);
    EXPECT_EQ(calls[1].table[3], 5020u);
    // No call for the control 65535.
    EXPECT_EQ(calls[2].command, HELP_CONTEXTPOPUP);
    EXPECT_EQ(calls[2].data, 6050u);
    // The same list that got a popup in the first call now goes through the table, because the
    // list id was 0 by then.
    EXPECT_EQ(calls[3].command, HELP_WM_HELP);
    EXPECT_EQ(calls[4].command, HELP_CONTENTS);
    EXPECT_EQ(calls[5].command, HELP_CONTEXT);
    EXPECT_EQ(calls[5].data, 16016u);
    ResetHyperTextForTest();
}

// ---- Helpers of every setup dialog ----

std::vector<WPARAM> g_commands;
// The list box's own procedure, kept at file level because a window procedure has no parameter to
// receive it through.
WNDPROC g_savedListProc = nullptr;

LRESULT CALLBACK TestListSubclass(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    return HandleListBoxKeys(list, message, wParam, lParam, g_savedListProc, 6025);
}

INT_PTR CALLBACK CommandProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    // Keeps just the low word, the command or control id, so list box notifications are recorded
    // alongside the key commands.
    if (message == WM_COMMAND) g_commands.push_back(LOWORD(wParam));
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

TEST(DialogHelpers, ListKeysSendDeleteAndCancelAndPassTheRestOn) {
    ScriptedUi ui;
    ResetHyperTextForTest();
    RegisterHyperTextClass(ProgramInstance());
    g_commands.clear();
    HWND dialog = CreateDialogIndirectParamA(ProgramInstance(), &kFieldDialog, nullptr, CommandProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, kScopeListId);
    for (const char* row : {"a", "b", "c"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    // The call returns the procedure it replaces, which the subclass needs for passing on the keys
    // it does not handle.
    g_savedListProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TestListSubclass)));
    g_commands.clear();  // the notices of the dialog's opening
    EXPECT_EQ(SendMessageA(list, WM_KEYDOWN, VK_DELETE, 0), 0);
    EXPECT_EQ(SendMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0), 0);
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{6025, IDCANCEL}));
    // Any other key reaches the list box itself.
    SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    // Counts are used here instead of comparing the whole list, since moving the selection in an
    // LBS_NOTIFY list box can add notifications of its own.
    EXPECT_EQ(std::count(g_commands.begin(), g_commands.end(), WPARAM{6025}), 1);
    EXPECT_EQ(std::count(g_commands.begin(), g_commands.end(), WPARAM{IDCANCEL}), 1);
    DestroyWindow(dialog);
    ResetHyperTextForTest();
}

TEST(DialogHelpers, ContextsAreZeroedAndMessagesTitled) {
    ScriptedUi ui;
    const int before = LiveLocalBlocks();
    auto* block = static_cast<unsigned char*>(AllocDialogContext(300));
    ASSERT_NE(block, nullptr);
    // Callers can rely on zeroed memory, so fields they do not set start as 0 or null.
    EXPECT_EQ(std::vector<unsigned char>(block, block + 300), std::vector<unsigned char>(300, 0));
    FreeDialogContext(block);
    FreeDialogContext(nullptr);
    EXPECT_EQ(LiveLocalBlocks(), before);
    FailAllocationAfter(1);
    EXPECT_EQ(AllocDialogContext(16), nullptr);

    // The answer is queued before the box opens, because the call that shows it returns only once
    // it has been answered. The caller passes just text and buttons; the caption comes from the
    // helper.
    ScriptAnswerBox("Noctivue Message", IDOK);
    EXPECT_EQ(ShowNoctivueMessage(nullptr, "Saved", MB_OK), IDOK);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].text, "Saved");
}

}  // namespace
