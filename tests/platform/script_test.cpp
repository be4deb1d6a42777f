// The scripted user: message boxes and popup menus answered by steps, failures
// that never hang, the plain-text form, and a small program run end to end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script/entry.h"
#include "platform/script/script.h"
#include "platform/user/stdctl_internal.h"
#include "platform/user/window_internal.h"
#include "platform/user/winuser_inspect.h"
#include "tests/fixtures/program_run.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::RunMessageLoop;

// --- A small program: a main window with one push button; pressing it asks
// whether to go on and then says it is done; the main window then closes. ---

constexpr int kButtonId = 100;
// Records in which order the handlers ran; the tests compare it as a whole, so one event too many
// also fails them.
std::vector<std::string> g_trace;

// A minimal push button. The press is remembered in the window's user data and the mouse is
// captured, so the release arrives here even outside the button. Only a release inside, after a
// press, sends WM_COMMAND to the parent.
LRESULT CALLBACK ButtonProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case WM_LBUTTONDOWN:
            SetCapture(h);
            SetWindowLongPtrA(h, GWLP_USERDATA, 1);
            return 0;
        case WM_LBUTTONUP: {
            // Read and cleared before the command is sent, because the parent may open boxes or
            // destroy this window while SendMessageA runs.
            bool pressed = GetWindowLongPtrA(h, GWLP_USERDATA) != 0;
            SetWindowLongPtrA(h, GWLP_USERDATA, 0);
            ReleaseCapture();
            RECT r;
            GetClientRect(h, &r);
            // With the mouse captured the position can be left of or above the button, so the
            // coordinates must be read as signed numbers.
            POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            // The right and bottom edges are already outside: in a client area 80 wide, x runs
            // from 0 to 79.
            if (pressed && p.x >= 0 && p.y >= 0 && p.x < r.right && p.y < r.bottom)
                SendMessageA(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), 0), reinterpret_cast<LPARAM>(h));
            return 0;
        }
        default: return DefWindowProcA(h, m, w, l);
    }
}

// The main window of the sample. A click runs through both message boxes inside one WM_COMMAND;
// after "no" the window stays open and can be clicked again, after "yes" it closes and ends the
// message loop.
LRESULT CALLBACK MainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case WM_CREATE:
            // For a child window the menu parameter carries the control id, which comes back in
            // the low word of WM_COMMAND.
            CreateWindowExA(0, "SampleButton", "Start", WS_CHILD | WS_VISIBLE, 20, 30, 80, 24, h,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(kButtonId)),
                            reinterpret_cast<CREATESTRUCTA*>(l)->hInstance, nullptr);
            return 0;
        case WM_COMMAND:
            if (LOWORD(w) == kButtonId) {
                g_trace.push_back("clicked");
                if (MessageBoxA(h, "Start the import now?", "Sample", MB_YESNO | MB_ICONQUESTION) == IDYES) {
                    g_trace.push_back("yes");
                    MessageBoxA(h, "Imported 3 of 3, 0 skipped", "Sample", MB_OK);
                    // Comes after the second box, so the window still exists as that box's owner.
                    DestroyWindow(h);
                } else {
                    g_trace.push_back("no");
                }
            }
            if (LOWORD(w) == 901) g_trace.push_back("menu 901");
            return 0;
        case WM_RBUTTONUP: {
            HMENU menu = CreatePopupMenu();
            AppendMenuA(menu, MF_STRING, 901, "&First");
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(menu, MF_STRING | MF_GRAYED, 902, "Second");
            POINT p;
            // The menu needs screen coordinates, while the mouse message carries client ones.
            GetCursorPos(&p);
            TrackPopupMenu(menu, TPM_LEFTALIGN, p.x, p.y, 0, h, nullptr);
            // The command has not arrived yet: it is posted.
            g_trace.push_back("menu returned");
            // Destroying the menu now is fine although its command is still in the queue, since
            // the message carries only the id.
            DestroyMenu(menu);
            return 0;
        }
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcA(h, m, w, l);
    }
}

class ScriptTest : public ::testing::Test {
protected:
    // Registers both window classes, using one structure twice with another procedure and name. A
    // test that resets the platform in the middle has to call this again before it can open the
    // sample window.
    void SetUp() override {
        g_trace.clear();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ButtonProc;
        wc.lpszClassName = "SampleButton";
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        ASSERT_NE(RegisterClassExA(&wc), 0);
        wc.lpfnWndProc = MainProc;
        wc.lpszClassName = "SampleMain";
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }
    // The button covers x 20 to 99 and y 30 to 53 of the client area. The tests click it at 30, 40
    // and use 150, 100 for the bare window, where a right click opens the menu.
    HWND Main() {
        return CreateWindowExA(0, "SampleMain", "Sample window", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 50, 60, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
    }
    ferrimo::test::ScriptedUi ui;
};

TEST_F(ScriptTest, SampleProgramRunsEndToEndFromAScriptFile) {
    ferrimo::test::TempWorkDir dir;
    // The script also mixes what the reader must accept: a comment, an empty line, and one line
    // that ends in CR LF among others ending in LF.
    ASSERT_TRUE(ferrimo::test::WriteFileBytes("sample.txt",
                                              "# press the button, decline, press again and accept\n"
                                              "mouse \"Sample window\" 30 40\n"
                                              "box \"Sample\" contains \"import now\" no\n"
                                              "mouse \"Sample window\" 30 40\r\n"
                                              "box \"Sample\" yes\n"
                                              "\n"
                                              "box \"Sample\" contains \"Imported 3 of 3\" ok\n"));
    ASSERT_TRUE(ScriptLoadFile("sample.txt"));
    ASSERT_NE(Main(), nullptr);
    EXPECT_EQ(RunMessageLoop(), 0);
    // The first click is declined, which leaves the window open for the second; the steps are used
    // strictly in the order written.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"clicked", "no", "clicked", "yes"}));
    ASSERT_EQ(RecordedMessageBoxes().size(), 3u);
    EXPECT_EQ(RecordedMessageBoxes()[2].text, "Imported 3 of 3, 0 skipped");
    // The three boxes are the question answered no, the question answered yes, and the closing
    // message.
    EXPECT_EQ(RecordedMessageBoxes()[1].answer, IDYES);
    EXPECT_EQ(ScriptStepsLeft(), 0u);
    EXPECT_TRUE(ScriptFinish());
}

TEST_F(ScriptTest, PopupMenuPostsItsCommandAfterItReturns) {
    HWND h = Main();
    ScriptMouse("Sample window", 150, 100, MouseAction::Right);
    ScriptChooseMenuText("first");  // ignoring '&' and case
    ScriptMouse("Sample window", 150, 100, MouseAction::Right);
    // Position 0 is the item "First", so this choice gives the same command 901 as the text did.
    ScriptChooseMenuPosition(0);
    ScriptMouse("Sample window", 150, 100, MouseAction::Right);
    // A dismissed menu returns but posts no command, so the third "menu returned" in the trace has
    // no "menu 901" after it.
    ScriptDismissMenu();
    ScriptMouse("Sample window", 30, 40);
    ScriptAnswerBox("Sample", IDYES);
    ScriptAnswerBox("Sample", IDOK);
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(g_trace, (std::vector<std::string>{"menu returned", "menu 901", "menu returned", "menu 901",
                                                 "menu returned", "clicked", "yes"}));
}

TEST_F(ScriptTest, DisabledMenuItemAndUnexpectedBoxFailInsteadOfHanging) {
    ui.ExpectFailures();
    Main();
    ScriptMouse("Sample window", 150, 100, MouseAction::Right);
    // A disabled item cannot be chosen by a user, so the script must not be able to choose it
    // either.
    ScriptChooseMenu(902);           // grayed
    EXPECT_EQ(RunMessageLoop(), 0);  // the failure aborts the script; the loop gets WM_QUIT
    ASSERT_EQ(ui.Failures().size(), 1u);
    EXPECT_NE(ui.Failures()[0].find("disabled"), std::string::npos);
    EXPECT_NE(ui.Failures()[0].find("Sample window"), std::string::npos);  // the dump of the windows

    // Starts over within one test: the reset removes the registered classes, so SetUp runs again
    // by hand and failures have to be expected anew.
    ResetForTest();
    SetUp();
    ui.ExpectFailures();
    Main();
    ScriptMouse("Sample window", 30, 40);  // opens a box the script does not answer
    // This step is next in line when the box opens, and a mouse step cannot answer a box. It is
    // not carried out either: the trace holds a single click.
    ScriptMouse("Sample window", 30, 40);
    EXPECT_EQ(RunMessageLoop(), 0);
    ASSERT_GE(ui.Failures().size(), 1u);
    EXPECT_NE(ui.Failures()[0].find("unexpected message box \"Sample\""), std::string::npos);
    EXPECT_NE(ui.Failures()[0].find("open: message box \"Sample\": \"Start the import now?\""), std::string::npos);
    // The box answered "no" (its cancel answer) and the handler went on.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"clicked", "no"}));
}

// A handler that runs a modal loop of its own, as a modal dialog does; inside
// it an unexpected box fails the run, and both loops unwind.
LRESULT CALLBACK ModalOwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The loop ends when GetMessageA takes WM_QUIT. That removes the message from the queue, so
    // the outer loop would not see it without the new post below.
    if (m == WM_USER) {
        g_trace.push_back("modal loop");
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        PostQuitMessage(static_cast<int>(msg.wParam));  // the quit goes on to the outer loop
        g_trace.push_back("modal loop ended");
        return 0;
    }
    if (m == WM_USER + 1) {
        MessageBoxA(h, "Not in the script", "Surprise", MB_OK);
        return 0;
    }
    // Other messages get the sample window's behaviour, so this window has a start button too.
    return MainProc(h, m, w, l);
}

TEST_F(ScriptTest, FailureInsideANestedLoopUnwindsEveryLoop) {
    ui.ExpectFailures();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ModalOwnerProc;
    wc.lpszClassName = "ModalOwner";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND h = CreateWindowExA(0, "ModalOwner", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
    // Both messages are queued before a loop runs. The outer loop dispatches the first, whose
    // handler starts the inner loop, and that one takes the second and opens the box while two
    // loops are active.
    PostMessageA(h, WM_USER, 0, 0);
    PostMessageA(h, WM_USER + 1, 0, 0);  // taken by the inner loop
    // The step waits for a box titled "Other", but the one that opens is titled "Surprise".
    ScriptAnswerBox("Other", IDOK);
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"modal loop", "modal loop ended"}));
    ASSERT_GE(ui.Failures().size(), 1u);
    EXPECT_NE(ui.Failures()[0].find("the script expects another message box"), std::string::npos);
    // The abort state is still set after both loops have ended.
    EXPECT_TRUE(ScriptAborting());
}

TEST_F(ScriptTest, LoopWaitingWithNoStepLeftFails) {
    ui.ExpectFailures();
    // An open window and an empty script: no input can arrive, so the wait would last forever if
    // it were not turned into a failure.
    Main();
    EXPECT_EQ(RunMessageLoop(), 0);
    ASSERT_EQ(ui.Failures().size(), 1u);
    EXPECT_NE(ui.Failures()[0].find("no step left"), std::string::npos);
}

TEST_F(ScriptTest, BoxAnswersAreCheckedAgainstTheBox) {
    ui.ExpectFailures();
    ScriptAnswerBox("Ferrimo Message", IDYES);
    // The box has only an OK button. The wrong step is recorded as a failure, yet the call still
    // returns an answer the box really offers, so its caller can go on.
    EXPECT_EQ(MessageBoxA(nullptr, "Imported 1 of 1, 0 skipped", "Ferrimo Message", MB_OK), IDOK);
    ASSERT_EQ(ui.Failures().size(), 1u);
    EXPECT_NE(ui.Failures()[0].find("has no button \"yes\""), std::string::npos);
}

TEST_F(ScriptTest, AutoOkAnswersOkOnlyBoxesWithoutSteps) {
    // The only step is for the question. The first box has just an OK button and is answered by
    // the option, so the step is still there for the second.
    ASSERT_TRUE(ScriptLoadText("option auto-ok on\nbox \"Question\" yes\n", "auto.txt"));
    EXPECT_EQ(MessageBoxA(nullptr, "Done", "Error", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Question", MB_YESNO), IDYES);
    EXPECT_EQ(RecordedMessageBoxes().size(), 2u);
}

TEST_F(ScriptTest, StepsLeftOverFailTheRun) {
    ui.ExpectFailures();
    ScriptAnswerBox("Never", IDOK);
    // The answer is for a box that never opened; finishing reports it and returns false.
    EXPECT_FALSE(ScriptFinish());
    ASSERT_EQ(ui.Failures().size(), 1u);
    EXPECT_NE(ui.Failures()[0].find("1 script step(s) were not used"), std::string::npos);
}

TEST_F(ScriptTest, BadScriptLinesAndMissingWindowsNameTheLine) {
    ui.ExpectFailures();
    // A bad script and a part of the message it must produce.
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"box \"T\" ok\nclik \"W\" 1 2\n", "bad.txt:2: \"clik \\\"W\\\" 1 2\": unknown step \"clik\""},
        {"mouse \"W\" 1\n", "bad.txt:1:"},
        {"box \"T\" perhaps\n", "unknown answer \"perhaps\""},
        {"key \"W\" shift+nokey\n", "unknown key"},
        {"text \"W\" \"unclosed\n", "not closed"},
        {"option auto-ok maybe\n", "option auto-ok on|off"},
    };
    for (const Case& c : cases) {
        // Drops the failures of the case before, so that the count of one below belongs to this
        // case alone.
        ScriptClear();
        EXPECT_FALSE(ScriptLoadText(c.text, "bad.txt")) << c.text;
        ASSERT_EQ(ScriptFailures().size(), 1u) << c.text;
        EXPECT_NE(ScriptFailures()[0].find(c.expected), std::string::npos) << ScriptFailures()[0];
        // The first case shows it: its first line is good, but the bad second line makes the
        // reader drop both.
        EXPECT_EQ(ScriptStepsLeft(), 0u);  // nothing of a bad script is kept
    }
    ScriptClear();
    ASSERT_TRUE(ScriptLoadText("\n\nmouse \"No such window\" 1 2\n", "run.txt"));
    MSG msg;
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    ASSERT_EQ(ScriptFailures().size(), 1u);
    EXPECT_NE(ScriptFailures()[0].find("run.txt:3:"), std::string::npos);
    EXPECT_NE(ScriptFailures()[0].find("no open window \"No such window\""), std::string::npos);
}

TEST_F(ScriptTest, TextIsTypedAsItsUtf8BytesAndWhatCannotBeTypedIsRefused) {
    HWND h = Main();
    HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 20, h,
                                nullptr, nullptr, nullptr);
    // Typed text goes to the control with the focus, so the edit field must have it before the
    // step runs.
    SetFocus(edit);
    // A letter beyond ASCII goes in as the bytes of its UTF-8 form, as a path on the host names it.
    ASSERT_TRUE(ScriptLoadText("text \"Sample window\" \"Noctiv\xC3\xBC 1.x\"\n", "type.txt"));
    std::string typed;
    // Queued behind the text step, so the typing is done when it runs. The text is read here
    // because destroying the window takes the edit field with it; the same call also ends the
    // loop.
    ferrimo::test::ScriptCall([&] {
        typed = WindowTextOf(edit);
        DestroyWindow(h);
    });
    RunMessageLoop();
    EXPECT_EQ(typed, "Noctiv\xC3\xBC 1.x");
    MSG msg;
    ScriptClear();
    // A control character, and bytes that are not UTF-8: the line is refused as it is read.
    ui.ExpectFailures();
    // In order: a control character, a byte that UTF-8 never uses, a lead byte without its second
    // byte, an overlong form, and a surrogate.
    for (const char* bad : {"ab\x07", "\xFFz", "\xC3", "\xE0\x80\x80", "\xED\xA0\x80"}) {
        SCOPED_TRACE(bad);
        ScriptClear();
        // The good characters before the bad ones check that the line is refused as a whole.
        EXPECT_FALSE(ScriptLoadText(std::string("type \"D\" 5 \"ok") + bad + "\"\n", "bad.txt"));
        ASSERT_EQ(ScriptFailures().size(), 1u);
        const std::string& failure = ScriptFailures()[0];
        EXPECT_NE(failure.find("bad.txt:1:"), std::string::npos) << failure;
        EXPECT_TRUE(failure.find("it is not UTF-8") != std::string::npos ||
                    failure.find("cannot type the control character U+0007") != std::string::npos)
            << failure;
        std::string error;
        // The same text given directly, without the script reader, is refused by the posting call
        // as well.
        EXPECT_FALSE(ScriptPostText(std::string("ok") + bad, &error));
        // An empty queue shows that the text is checked before its first character is posted.
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // nothing was posted
    }
}

TEST_F(ScriptTest, ArbitraryBytesNeverCrashTheScriptReader) {
    ui.ExpectFailures();
    // A fixed seed gives the same 300 texts in each run, so a failing one can be reproduced.
    uint32_t seed = 12345;
    // Characters are picked one at a time; the words just make their letters likely. Quotes, a
    // backslash, line ends, a control character and a byte that is not UTF-8 reach the reader's
    // special cases.
    const char alphabet[] = "box menu mouse key text snapshot option \"\\#\r\n\t 0123456789-+abc\x01\xff";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // The unsigned product wraps around at 32 bits, which is well defined and part of the
        // generator. The length comes out as 0 to 119.
        seed = seed * 1103515245u + 12345u;
        int length = static_cast<int>(seed % 120);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short cycles, so the index is taken
            // from the upper half. The minus one leaves out the string's terminator.
            text += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        ScriptClear();
        bool ok = ScriptLoadText(text, "random.txt");
        // Either every line was read or nothing was kept, with one failure naming the line.
        if (!ok) {
            EXPECT_EQ(ScriptStepsLeft(), 0u);
            ASSERT_EQ(ScriptFailures().size(), 1u);
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            EXPECT_EQ(ScriptFailures()[0].rfind("random.txt:", 0), 0u) << ScriptFailures()[0];
        }
    }
    ScriptClear();
}

TEST_F(ScriptTest, KeysNeedTheFocusInTheNamedWindow) {
    ui.ExpectFailures();
    HWND h = Main();
    CreateWindowExA(0, "SampleMain", "Other", WS_CAPTION | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                    nullptr);  // now active, with the focus
    (void)h;
    // The window exists but "Other" has the focus, so a key meant for this one is refused instead
    // of going to the wrong window.
    ScriptKey("Sample window", "return");
    EXPECT_EQ(RunMessageLoop(), 0);
    ASSERT_GE(ui.Failures().size(), 1u);
    EXPECT_NE(ui.Failures()[0].find("keyboard focus is not in window \"Sample window\""), std::string::npos);
}

// Two boxes inside one handler, the second opened from the answer to the first,
// take the next two steps in order; a modal loop inside a handler would do the
// same with input steps, since steps are only taken when a loop waits.
TEST_F(ScriptTest, SecondModalBoxInsideAHandlerTakesTheNextStep) {
    ScriptAnswerBox("First", IDYES);
    ScriptAnswerBox("Second", IDCANCEL, "nested");
    int first = MessageBoxA(nullptr, "one", "First", MB_YESNO);
    // The second box opens only after the expected first answer; 0 is no button's id and makes the
    // check below fail.
    int second = first == IDYES ? MessageBoxA(nullptr, "a nested box", "Second", MB_OKCANCEL) : 0;
    EXPECT_EQ(first, IDYES);
    EXPECT_EQ(second, IDCANCEL);
}

TEST_F(ScriptTest, HoverShowsTheClassCursorAndSnapshotsAreWritten) {
    ferrimo::test::TempWorkDir dir;
    Main();
    ScriptMouse("Sample window", 30, 40, MouseAction::Move);  // over the button
    // Taken before the click, so no box is open yet when the picture is written.
    ScriptSnapshot("Sample window", "shot.png");
    ScriptMouse("Sample window", 30, 40);
    // Declining keeps the main window open, so the loop goes on waiting after the last step.
    ScriptAnswerBox("Sample", IDNO);
    ui.ExpectFailures();  // the loop ends waiting for a step: that is how this test stops
    EXPECT_EQ(RunMessageLoop(), 0);
    ASSERT_EQ(ui.Failures().size(), 1u);
    EXPECT_NE(ui.Failures()[0].find("no step left"), std::string::npos);
    ASSERT_FALSE(RecordedCursors().empty());
    // The arrow comes from the class of the window under the mouse, since neither procedure sets a
    // cursor itself.
    EXPECT_EQ(CursorName(RecordedCursors().back()), "IDC_ARROW");
    std::string png = ferrimo::test::ReadFileBytes("shot.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

}  // namespace

namespace {

// The sample as a whole program. It registers its own classes, because no fixture does it here,
// and adds 5 to the loop's exit code so that the caller can tell its result from a plain zero.
int WINAPI SampleWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int /*show*/) {
    EXPECT_EQ(previous, nullptr);
    EXPECT_STREQ(commandLine, "");
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ButtonProc;
    wc.hInstance = instance;
    wc.lpszClassName = "SampleButton";
    RegisterClassExA(&wc);
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = "SampleMain";
    RegisterClassExA(&wc);
    CreateWindowExA(0, "SampleMain", "Sample window", WS_CAPTION | WS_VISIBLE, 50, 60, 300, 200, nullptr, nullptr,
                    instance, nullptr);
    return RunMessageLoop() + 5;
}

TEST(ProgramEntry, RunsWinMainUnderTheScriptFile) {
    ferrimo::test::ScriptedUi ui;
    ferrimo::test::TempWorkDir dir;
    ASSERT_TRUE(ferrimo::test::WriteFileBytes("run.txt",
                                              "mouse \"Sample window\" 30 40\nbox \"Sample\" yes\n"
                                              "box \"Sample\" ok\n"));
    // The arguments are arrays and not literals, since argv points to characters that may be
    // changed.
    char name[] = "ferrimo", script[] = "run.txt";
    char* argv[] = {name, script};
    // The loop ends with 0, so the program returns 0 + 5. The script's name is taken from the
    // arguments and does not reach WinMain, which checks for an empty command line.
    EXPECT_EQ(RunProgram(2, argv, SampleWinMain, HandleFromId<HINSTANCE>(0x400000)), 5);
    ui.ExpectFailures();
    char missing[] = "missing.txt";
    char* argv2[] = {name, missing};
    // The result is 2 and not WinMain's 5, so a script that cannot be read is told apart from a
    // finished run.
    EXPECT_EQ(RunProgram(2, argv2, SampleWinMain, nullptr), 2);
    // A folder is no script, and is named as such.
    ScriptClear();
    ui.ExpectFailures();
    char folder[] = ".";
    char* argv3[] = {name, folder};
    EXPECT_EQ(RunProgram(2, argv3, SampleWinMain, nullptr), 2);
    ASSERT_EQ(ScriptFailures().size(), 1u);
    EXPECT_NE(ScriptFailures()[0].find("the script file \".\" is a folder"), std::string::npos) << ScriptFailures()[0];
}

}  // namespace
