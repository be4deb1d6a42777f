// The scripted user: one ordered script of steps that drives the program's
// windows as a person would. The message loop (GetMessageA) takes the next
// step when the queue and the paints are done and turns it into the input
// messages the real platform would send (posted, so a modal loop opened inside
// a handler consumes the following steps by itself). Modal interactions (a
// message box, a popup menu, and those the dialog part adds: common dialogs)
// take their own kind of step when they open.
//
// Failures never hang: a message box or modal interaction that the script does
// not expect, a loop waiting with no step left, a step whose window does not
// exist, all report a failure with a dump of the open windows and put the
// script into abort mode: modal interactions answer "cancel" at once and
// GetMessageA returns WM_QUIT whenever it would wait, so every loop unwinds
// (a modal dialog loop that gets WM_QUIT ends its dialog and posts the quit
// again). Steps left over at ScriptFinish fail the test too.
//
// Plain-text form (one step a line; blank lines and lines starting with '#'
// are ignored; words are separated by blanks; a word with blanks is written in
// double quotes, with \" and \\ inside). A <window> is a visible top-level
// window named by its dialog template (ignoring case) or its caption (exact),
// in double quotes; "screen" means screen coordinates; "focus" (for keys and
// text) the window that has the keyboard focus, wherever it is.
//
//   box "<title>" [contains "<part of text>"] <answer>
//        answers the next message box; answer: ok cancel yes no abort retry ignore
//   menu <id> | menu "<item text>" | menu item <position> | menu dismiss
//        chooses in the next popup menu by command id or by item text (searched
//        through submenus, ignoring '&' and case), or the item at a position of
//        the menu (from 0, separators counted), or closes it without a choice
//   mouse <window> <x> <y> [left|right|double|move]
//        a mouse action at a point of the window's client area (default left:
//        button down and up); double is a full double click
//   key <window> <key>      a key press: a, 0, return, escape, tab, space, back,
//                           delete, left, right, up, down, home, end, prior,
//                           next, f1..f12; modifiers joined by '+': shift+tab, ctrl+c
//   text <window> "<characters>"   types the characters, one key press each (a line end is
//                           Enter, a tab Tab, a character beyond ASCII its UTF-8 bytes)
//   snapshot <window> "<file.png>" saves a picture of the window (or the screen)
//   option auto-ok on|off   (a directive, not a step) answer OK-only boxes with
//                           IDOK without a step; they are still recorded
//
// The scripted user answers the layer through its interaction hooks
// (platform/kernel/interaction.h), which it registers when the program
// starts. The other parts' steps (dialogs and controls by id, common
// controls, common dialogs, printing) are registered with the built-in ones.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win.h"

// One step. A step added from C++ gets its text from the helper that made it;
// one read from a script file carries its line and origin ("demo.txt:12").
class ScriptStep {
public:
    virtual ~ScriptStep() = default;
    // nullptr for an input step, taken by the idle loop, which calls Perform.
    // Otherwise the name of the modal interaction that takes it ("box", "menu", ...).
    virtual const char* Consumer() const { return nullptr; }
    // Posts the step's input. On failure fills *error (without the line; the
    // core adds it) and returns false.
    virtual bool Perform(std::string* error) {
        *error = "this step cannot be performed as input";
        return false;
    }
    std::string text;    // the step as written
    std::string origin;  // "file:line", or "" for steps added in code
};

// Parses the words of one line after its keyword into a step; on failure
// returns nullptr and fills *error.
using ScriptStepParser = std::unique_ptr<ScriptStep> (*)(const std::vector<std::string>& words, std::string* error);
void RegisterScriptStep(const char* keyword, ScriptStepParser parser);

// --- Building and checking a script (tests, the demo runner) --------------

// Registers the scripted user's interaction hooks (done at start; a test that
// plays the user itself calls it to hand the seam back).
void InstallScriptedUser();

void ScriptClear();  // no steps, no failures, not aborting, auto-ok off
void ScriptAdd(std::unique_ptr<ScriptStep> step);
// Appends every step of a text (all or nothing). A malformed line fails the run
// with a message naming the line; returns false then.
bool ScriptLoadText(std::string_view text, const std::string& sourceName);
bool ScriptLoadFile(const std::string& path);
std::size_t ScriptStepsLeft();
// Reports the steps left over as a failure, with the reason the program gave
// when it ended before its windows (TellProgramEnding); without steps left
// that reason is printed on standard error. True when the script ran without
// failures.
bool ScriptFinish();
void ScriptSetAutoOk(bool on);

// Failures: each is reported to the handler (tests install one that fails the
// test; the default writes to stderr) and kept.
void SetScriptFailureHandler(void (*handler)(const std::string& message));
const std::vector<std::string>& ScriptFailures();
bool ScriptAborting();

// Step helpers for C++ tests (the same steps as the plain-text form).
void ScriptAnswerBox(const std::string& title, int answer, const std::string& textPart = "");
void ScriptChooseMenu(UINT id);
void ScriptChooseMenuText(const std::string& itemText);
void ScriptChooseMenuPosition(int position);
void ScriptDismissMenu();
enum class MouseAction { Left, Right, Double, Move };
void ScriptMouse(const std::string& window, int x, int y, MouseAction action = MouseAction::Left);
void ScriptKey(const std::string& window, const std::string& key);  // "shift+tab"
void ScriptText(const std::string& window, const std::string& characters);
void ScriptSnapshot(const std::string& window, const std::string& path);

// --- For the parts that add steps and modal interactions -------------------

// Reports a failure (with the step's origin and text when given, and a dump of
// the open windows) and enters abort mode.
void ScriptFail(const std::string& message, const ScriptStep* step = nullptr);
// Takes the next step for a modal interaction. `what` describes the interaction
// for the failure message ("message box \"Error\": \"...\""). Returns nullptr
// (after reporting the failure and aborting) when the next step is for another
// consumer or no step is left; the caller then answers "cancel". The returned
// step stays valid until the next step is taken.
ScriptStep* ScriptTakeModalStep(const char* consumer, const std::string& what);
// The next step without taking it, and the next step whatever it is for
// (nullptr when none is left). The printing part uses them for the steps
// marked whilePrinting, which run inside a print job's abort procedure.
const ScriptStep* ScriptPeekStep();
ScriptStep* ScriptTakeNextStep();
// Before taking a modal step: dispatch what is queued (posted messages, paints)
// so the program has settled, as the real modal loop would.
void ScriptPumpPending();

// Finds a visible top-level window by template name (ignoring case) or caption
// (exact), the topmost first; nullptr and *error when there is none.
HWND ScriptFindWindow(const std::string& ref, std::string* error);
// Input as the hardware would queue it; the target window is decided when the
// message is retrieved (capture, the window under the point, the focus).
void ScriptPostMouse(UINT message, POINT screen);
void ScriptPostKey(UINT vk, bool down);
// Parses "shift+tab", "a", "f1", ... into a virtual key and modifiers.
bool ScriptParseKey(const std::string& name, UINT* vk, bool* shift, bool* ctrl, bool* alt);
// Posts the key presses that type one character (with shift where needed);
// a byte beyond ASCII is a VK_PACKET press that gives that byte.
bool ScriptPostCharacter(char c);
// Posts the key presses that type a text: its characters, a line end as
// Enter, a tab as Tab, and a character beyond ASCII as the bytes of its
// UTF-8 form, one character message each (the program's text holds bytes,
// and its paths are the host's, UTF-8). False with *error for a control
// character or a text that is not UTF-8, and nothing of it is posted.
bool ScriptPostText(std::string_view text, std::string* error);
// Whether a text can be typed so (the step parsers check it on reading).
bool ScriptCheckText(std::string_view text, std::string* error);
// Splits a plain-text line into words (quotes and escapes as described above).
bool ScriptSplitLine(std::string_view line, std::vector<std::string>* words, std::string* error);
// Helpers for step parsers and dumps: the whole word as a decimal number (false
// and *out untouched when it is not one), a word in lower case, and text in
// double quotes with " and \ escaped by a backslash.
bool ScriptParseNumber(const std::string& word, long* out);
std::string ScriptLower(std::string s);
std::string ScriptQuote(const std::string& s);
