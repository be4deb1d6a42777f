// The interaction seam: every modal interaction asks the one answering hook
// with its request and applies the answer only when it fits (a refused answer
// counts as cancel); the idle message loop waits through its hook; faults and
// the absence of any player give a clear result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/comdlg/commdlg.h"
#include "platform/comdlg/shellfolder.h"
#include "platform/kernel/interaction.h"
#include "platform/kernel/memory.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "platform/win.h"

namespace {

// A stand-in player: gives the answer the test set and keeps what it was asked.
struct Player {
    // False stands for a user who closes the window without choosing. Answer still copies the
    // prepared answer out in that case, so the code under test has to go by the return value.
    bool answers = true;
    ModalAnswer answer;
    std::vector<ModalRequest> requests;
    std::vector<std::string> refused;
    std::vector<std::string> faults;
    int waits = 0;
    bool postOnWait = false;
};
// The hook functions take no context argument, so they find the running test's player through this
// pointer. It is valid only between SetUp and TearDown.
Player* g_player = nullptr;

bool Answer(const ModalRequest& request, ModalAnswer* answer) {
    g_player->requests.push_back(request);
    *answer = g_player->answer;
    return g_player->answers;
}
void Refused(const std::string& why) { g_player->refused.push_back(why); }
void Fault(const std::string& message) { g_player->faults.push_back(message); }
// False tells the message loop that no input will come. With postOnWait set, one WM_APP message
// with wParam 7 is queued first; clearing the flag makes the next wait return false, which ends
// the loop.
bool Wait() {
    ++g_player->waits;
    if (!g_player->postOnWait) return false;
    g_player->postOnWait = false;
    PostMessageA(nullptr, WM_APP, 7, 0);
    return true;
}

class InteractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetForTest();
        // The pointer is set before the hooks go in because each of them dereferences it without a
        // check.
        g_player = &player;
        InteractionHooks hooks;
        hooks.answerModal = Answer;
        hooks.answerRefused = Refused;
        hooks.waitForInput = Wait;
        hooks.reportFault = Fault;
        SetInteractionHooks(hooks);
    }
    void TearDown() override {
        ResetForTest();
        g_player = nullptr;
        InstallScriptedUser();
    }
    HWND Owner() {
        return CreateWindowExA(0, "Static", "owner", WS_POPUP, 0, 0, 40, 20, nullptr, nullptr, nullptr, nullptr);
    }
    Player player;
};

TEST_F(InteractionTest, MessageBoxesTakeTheAnswerWhenItIsOneOfTheirButtons) {
    struct Case {
        UINT flags;
        bool answers;
        int button;
        // A Yes/No box has no Cancel button and reports its cancel as IDNO, so the misfit IDOK in
        // the second case gives IDNO, not IDCANCEL.
        int expected;
    } cases[] = {
        {MB_YESNO, true, IDYES, IDYES},
        {MB_YESNO, true, IDOK, IDNO},          // not a button of the box: closed as cancel
        {MB_OKCANCEL, false, IDOK, IDCANCEL},  // closed without a choice
        {MB_OK, true, IDOK, IDOK},
    };
    for (const Case& c : cases) {
        player.requests.clear();
        player.answers = c.answers;
        player.answer.button = c.button;
        EXPECT_EQ(MessageBoxA(nullptr, "Save the list?", "Lists", c.flags), c.expected) << c.flags << " " << c.button;
        ASSERT_EQ(player.requests.size(), 1u);
        const ModalRequest& r = player.requests[0];
        EXPECT_EQ(r.kind, ModalKind::MessageBox);
        EXPECT_EQ(r.title, "Lists");
        EXPECT_EQ(r.text, "Save the list?");
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.what, "message box \"Lists\": \"Save the list?\"");
    }
    // The misfit button leaves no refusal behind: a message box turns it into cancel quietly,
    // unlike the menu and the dialogs tested below.
    EXPECT_TRUE(player.refused.empty());
}

TEST_F(InteractionTest, APopupMenuAppliesOnlyAnItemThatCanBeChosen) {
    HWND owner = Owner();
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 101, "&Open");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 102, "Gone");
    struct Case {
        // Minus one means the answer names no position. The item is then looked up by text when
        // menuByText is set, otherwise by id. The third case gives position 0 with id 0 and still
        // yields 101, the id of "&Open"; the second shows that the text match ignores case and the
        // ampersand.
        int position;
        const char* text;
        UINT id;
        UINT expected;
        const char* refusal;  // part of the refusal, or null
    } cases[] = {
        {-1, nullptr, 101, 101, nullptr},
        {-1, "open", 0, 101, nullptr},
        {0, nullptr, 0, 101, nullptr},
        {1, nullptr, 0, 0, "has no such item"},  // the separator
        {-1, nullptr, 999, 0, "has no such item"},
        {-1, nullptr, 102, 0, "\"Gone\" is disabled"},
    };
    for (const Case& c : cases) {
        player.refused.clear();
        player.answer = ModalAnswer{};
        player.answer.menuPosition = c.position;
        player.answer.menuByText = c.text != nullptr;
        player.answer.menuText = c.text ? c.text : "";
        player.answer.menuId = c.id;
        // TPM_RETURNCMD makes the return value the chosen command id, with 0 for no choice, which
        // is why the refused cases expect 0.
        BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 5, 6, 0, owner, nullptr);
        EXPECT_EQ(static_cast<UINT>(chosen), c.expected) << c.position << " " << c.id;
        if (c.refusal) {
            ASSERT_EQ(player.refused.size(), 1u);
            EXPECT_NE(player.refused[0].find(c.refusal), std::string::npos) << player.refused[0];
        } else {
            EXPECT_TRUE(player.refused.empty());
        }
    }
    ASSERT_FALSE(player.requests.empty());
    EXPECT_EQ(player.requests[0].kind, ModalKind::PopupMenu);
    EXPECT_EQ(player.requests[0].menu, menu);
    EXPECT_EQ(player.requests[0].owner, owner);
    DestroyMenu(menu);
}

// The refusals are not cleared between the dialogs: the indexes 0, 1 and 2 below rely on one
// refusal each from print setup, font and folder, and on the accepted print setup adding none.
TEST_F(InteractionTest, CommonDialogsRefuseWhatTheyDoNotOffer) {
    AddFakePrinter(FakePrinter{});
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_PRINTSETUP;
    player.answer.printer = "No Such Printer";
    player.answer.orientation = DMORIENT_PORTRAIT;
    EXPECT_FALSE(PrintDlgA(&pd));
    ASSERT_EQ(player.refused.size(), 1u);
    EXPECT_EQ(player.refused[0], "the printer \"No Such Printer\" is not installed");
    ASSERT_EQ(player.requests.size(), 1u);
    EXPECT_EQ(player.requests[0].kind, ModalKind::PrintSetup);
    EXPECT_EQ(player.requests[0].startPrinter, "Fake Printer");

    // The printer is matched without regard to case, and the record holds the installed printer's
    // own spelling.
    player.answer.printer = "fake printer";
    player.answer.orientation = DMORIENT_LANDSCAPE;
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(RecordedCommonDialogs().back().answer, "Fake Printer, landscape");
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);

    LOGFONTA lf{};
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    player.answer.face = "No Such Face";
    player.answer.points = 10;
    player.answer.weight = FW_NORMAL;
    EXPECT_FALSE(ChooseFontA(&cf));
    ASSERT_EQ(player.refused.size(), 2u);
    EXPECT_EQ(player.refused[1], "the font dialog does not offer the face \"No Such Face\"");

    // Filled beforehand so that a refused browse which still wrote a folder name would show.
    char name[MAX_PATH] = "unchanged";
    BROWSEINFOA bi{};
    bi.lpszTitle = "Select a folder";
    bi.pszDisplayName = name;
    player.answer.path = "Z:\\no\\such\\folder";
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
    ASSERT_EQ(player.refused.size(), 3u);
    EXPECT_EQ(player.refused[2], "the folder browser cannot choose \"Z:\\no\\such\\folder\": no such folder");
    EXPECT_EQ(player.requests.back().kind, ModalKind::BrowseFolder);
    EXPECT_EQ(player.requests.back().title, "Select a folder");
    EXPECT_STREQ(name, "unchanged");
}

TEST_F(InteractionTest, TheIdleLoopWaitsThroughTheHookAndFaultsAreReported) {
    MSG msg{};
    player.postOnWait = true;
    // The queue is empty, so GetMessageA calls Wait, which posts WM_APP and returns true; the loop
    // then finds that message. On the second call Wait returns false and GetMessageA gives
    // WM_QUIT. These are the two waits counted below.
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));  // the player queued input while the loop waited
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));  // no input comes: the loop ends
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(player.waits, 2);

    HGLOBAL block = GlobalAlloc(GHND, 8);
    // A block marked as held is not freed: GlobalFree hands the handle back, its way of saying it
    // failed, and a fault is reported. The mark has to come off before the final free.
    ASSERT_TRUE(SetGlobalBlockHeldBySystem(block, true));
    EXPECT_EQ(GlobalFree(block), block);
    ASSERT_EQ(player.faults.size(), 1u);
    EXPECT_NE(player.faults[0].find("clipboard holds"), std::string::npos);
    SetGlobalBlockHeldBySystem(block, false);
    GlobalFree(block);
}

TEST_F(InteractionTest, WithoutAPlayerBoxesAreCancelledAndTheLoopEnds) {
    // Default hooks replace the ones from SetUp, so nothing reaches the player. The box is still
    // recorded, and the waiting calls return false instead of blocking.
    SetInteractionHooks(InteractionHooks{});
    EXPECT_EQ(MessageBoxA(nullptr, "Delete?", "Lists", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(RecordedMessageBoxes().back().answer, IDCANCEL);
    MSG msg{};
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_FALSE(WaitMessage());
    EXPECT_FALSE(PollInput());
}

}  // namespace
