// The scripted user's core: the ordered steps, its hooks into the layer's
// interaction seam (the idle message loop, the answers to modal requests,
// faults), failures with the dump of the open windows, the plain-text form
// and its parsers, and the steps of this part (boxes, menus, mouse, keys,
// text, snapshots). It registers its hooks when the program starts. The
// other parts' steps and answers come from the parts list above it
// (platform/script/parts.cpp, SetScriptParts).
#include <strings.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/kernel/interaction.h"
#include "platform/kernel/layerinit.h"
#include "platform/kernel/textcopy.h"
#include "platform/script/script_internal.h"
#include "platform/user/winstate_internal.h"

namespace {

// The front is the next step. The queue owns its steps until one is taken, when ownership passes
// to g_current.
std::deque<std::unique_ptr<ScriptStep>> g_steps;
// Keeps the step taken last alive while it is performed or its answer is applied. The raw pointers
// from ScriptTakeModalStep and ScriptTakeNextStep point into it, so they hold only until the next
// step is taken or the script is reset.
std::unique_ptr<ScriptStep> g_current;
std::vector<std::string> g_failures;
// Set by ScriptFail and cleared only by ResetScript. While it is set no step is handed out, so the
// first failure is not followed by a row of others from steps that no longer fit.
bool g_aborting = false;
std::string g_programEnd;  // why the program ended before its windows, if it said
void (*g_handler)(const std::string&) = nullptr;
// Keyed by the keyword in lower case; both registration and lookup fold the case.
std::map<std::string, ScriptStepParser> g_parsers;
bool g_builtInsRegistered = false;
// Set by the parts list's start, before any other start runs a step.
constinit ScriptParts g_parts{};
// When on, message boxes whose only button is OK are answered without using a step.
bool g_autoOk = false;

// Records the failure before passing it on, so ScriptFinish sees it whatever the handler does. It
// does not stop the script; ScriptFail does that.
void Report(const std::string& message) {
    g_failures.push_back(message);
    if (g_handler)
        g_handler(message);
    else
        std::fprintf(stderr, "scripted user: %s\n", message.c_str());
}

// Key messages go wherever the focus is, so a step that names a window must first prove that the
// focus lies in it. The name "focus" skips that proof and accepts whichever window has it.
bool FocusInWindow(const std::string& window, std::string* error) {
    if (window == "focus") {
        if (!GetFocus() && !GetActiveWindow()) {
            *error = "no window has the keyboard focus";
            return false;
        }
        return true;
    }
    HWND hwnd = ScriptFindWindow(window, error);
    if (!hwnd) return false;
    HWND focus = GetFocus();
    // Without a focus window the active window stands in. The named window itself or one of its
    // descendants will do, so a step may name a dialog while an edit control in it has the focus.
    HWND target = focus ? focus : GetActiveWindow();
    if (!target || (target != hwnd && !IsChild(hwnd, target))) {
        char text[96];
        std::snprintf(text, sizeof text, "the keyboard focus is not in window %s (it is in 0x%08x)",
                      ScriptQuote(window).c_str(), IdFromHandle(target));
        *error = text;
        return false;
    }
    return true;
}

// --- Parsers of this part's steps ----------------------------------------

std::unique_ptr<ScriptStep> ParseBox(const std::vector<std::string>& w, std::string* error) {
    auto s = std::make_unique<BoxStep>();
    // The words come without the keyword: box "Save" yes gives two, box "Save" contains "file" yes
    // gives four. The answer is the last word in both forms.
    if (w.size() == 2) {
        s->title = w[0];
    } else if (w.size() == 4 && w[1] == "contains") {
        s->title = w[0];
        s->textPart = w[2];
    } else {
        *error = "expected: box \"<title>\" [contains \"<text>\"] <answer>";
        return nullptr;
    }
    s->answer = BoxAnswerFromName(w.back());
    // 0 is what BoxAnswerFromName returns for a name it does not know.
    if (!s->answer) {
        *error = "unknown answer \"" + w.back() + "\" (ok cancel yes no abort retry ignore)";
        return nullptr;
    }
    return s;
}

// The quotes are gone by now, so a lone word is tried as dismiss, then as an id, and only then as
// item text. An item whose text is "12" or "dismiss" therefore has to be chosen by id or position.
std::unique_ptr<ScriptStep> ParseMenu(const std::vector<std::string>& w, std::string* error) {
    auto s = std::make_unique<MenuStep>();
    long id = 0;
    // Tried before the word count is checked, since this is the one form with two words. A
    // negative position falls through to the error below.
    if (w.size() == 2 && w[0] == "item" && ScriptParseNumber(w[1], &id) && id >= 0) {
        s->position = static_cast<int>(id);
        return s;
    }
    if (w.size() != 1) {
        *error = "expected: menu <id> | menu \"<item text>\" | menu item <position> | menu dismiss";
        return nullptr;
    }
    if (w[0] == "dismiss")
        s->dismiss = true;
    else if (ScriptParseNumber(w[0], &id) && id >= 0)
        s->id = static_cast<UINT>(id);
    else {
        s->byText = true;
        s->itemText = w[0];
    }
    return s;
}

std::unique_ptr<ScriptStep> ParseMouse(const std::vector<std::string>& w, std::string* error) {
    long x = 0, y = 0;
    // Both coordinates may be negative, which is a point left of or above the window's client
    // area. With three words the step keeps its default action.
    if ((w.size() != 3 && w.size() != 4) || !ScriptParseNumber(w[1], &x) || !ScriptParseNumber(w[2], &y)) {
        *error = "expected: mouse <window> <x> <y> [left|right|double|move]";
        return nullptr;
    }
    auto s = std::make_unique<MouseStep>();
    s->window = w[0];
    s->x = static_cast<int>(x);
    s->y = static_cast<int>(y);
    if (w.size() == 4) {
        std::string a = ScriptLower(w[3]);
        if (a == "left")
            s->action = MouseAction::Left;
        else if (a == "right")
            s->action = MouseAction::Right;
        else if (a == "double")
            s->action = MouseAction::Double;
        else if (a == "move")
            s->action = MouseAction::Move;
        else {
            *error = "unknown mouse action \"" + w[3] + "\"";
            return nullptr;
        }
    }
    return s;
}

std::unique_ptr<ScriptStep> ParseKey(const std::vector<std::string>& w, std::string* error) {
    UINT vk;
    bool shift, ctrl, alt;
    if (w.size() != 2) {
        *error = "expected: key <window> <key>";
        return nullptr;
    }
    // Parsed only so that a misspelt key fails when the script is loaded. The step keeps the name,
    // and ScriptPostKeyChord parses it again when it is performed.
    if (!ScriptParseKey(w[1], &vk, &shift, &ctrl, &alt)) {
        *error = "unknown key \"" + w[1] + "\"";
        return nullptr;
    }
    auto s = std::make_unique<KeyStep>();
    s->window = w[0];
    s->key = w[1];
    return s;
}

std::unique_ptr<ScriptStep> ParseText(const std::vector<std::string>& w, std::string* error) {
    if (w.size() != 2) {
        *error = "expected: text <window> \"<characters>\"";
        return nullptr;
    }
    // Refuses text that cannot be typed while the line's origin is still at hand for the message,
    // rather than in the middle of a run.
    if (!ScriptCheckText(w[1], error)) return nullptr;
    auto s = std::make_unique<TextStep>();
    s->window = w[0];
    s->characters = w[1];
    return s;
}

std::unique_ptr<ScriptStep> ParseSnapshot(const std::vector<std::string>& w, std::string* error) {
    if (w.size() != 2 || w[1].empty()) {
        *error = "expected: snapshot <window> \"<file.png>\"";
        return nullptr;
    }
    auto s = std::make_unique<SnapshotStep>();
    s->window = w[0];
    s->path = w[1];
    return s;
}

void EnsureBuiltIns() {
    if (g_builtInsRegistered) return;
    // Set before the parts register: their RegisterScriptStep calls come back into this function
    // and would otherwise recurse without end.
    g_builtInsRegistered = true;
    g_parsers["box"] = ParseBox;
    g_parsers["menu"] = ParseMenu;
    g_parsers["mouse"] = ParseMouse;
    g_parsers["key"] = ParseKey;
    g_parsers["text"] = ParseText;
    g_parsers["snapshot"] = ParseSnapshot;
    // The steps of the other parts: dialogs and their controls, the common
    // controls, the common dialogs and the folder browser, printing.
    if (g_parts.registerSteps) g_parts.registerSteps();
}

// For steps made from C++. They get the plain-text form as their text but no origin, so a failure
// names the step without a file and line.
template <class Step>
void AddWithText(std::unique_ptr<Step> step, const std::string& text) {
    step->text = text;
    ScriptAdd(std::move(step));
}

}  // namespace

// --- Step behaviour ----------------------------------------------------------

int BoxAnswerFromName(const std::string& name) {
    std::string n = ScriptLower(name);
    if (n == "ok") return IDOK;
    if (n == "cancel") return IDCANCEL;
    if (n == "yes") return IDYES;
    if (n == "no") return IDNO;
    if (n == "abort") return IDABORT;
    if (n == "retry") return IDRETRY;
    if (n == "ignore") return IDIGNORE;
    // The button ids from IDOK to IDNO are 1 to 7, so 0 is free to mean "no such answer".
    return 0;
}

// The reverse of BoxAnswerFromName, for messages and step texts. ScriptAnswerBox takes a plain
// int, so a value outside the list must still give a printable name.
const char* BoxAnswerName(int answer) {
    switch (answer) {
        case IDOK: return "ok";
        case IDCANCEL: return "cancel";
        case IDYES: return "yes";
        case IDNO: return "no";
        case IDABORT: return "abort";
        case IDRETRY: return "retry";
        case IDIGNORE: return "ignore";
        default: return "?";
    }
}

// Queues the input and returns; the program handles it when its message loop next runs. The window
// is looked up now and not when the script is read, because it may not have been open then.
bool MouseStep::Perform(std::string* error) {
    POINT pt{x, y};
    if (window != "screen") {
        HWND hwnd = ScriptFindWindow(window, error);
        if (!hwnd) return false;
        // Points are relative to the client area of the named window; for "screen" they are used
        // as they stand.
        ClientToScreen(hwnd, &pt);
    }
    // The pointer arrives before a button goes down, as with a real mouse. For the move action
    // this is the whole step.
    ScriptPostMouse(WM_MOUSEMOVE, pt);
    switch (action) {
        case MouseAction::Move: break;
        case MouseAction::Left:
            ScriptPostMouse(WM_LBUTTONDOWN, pt);
            ScriptPostMouse(WM_LBUTTONUP, pt);
            break;
        case MouseAction::Right:
            ScriptPostMouse(WM_RBUTTONDOWN, pt);
            ScriptPostMouse(WM_RBUTTONUP, pt);
            break;
        case MouseAction::Double:
            ScriptPostMouse(WM_LBUTTONDOWN, pt);
            ScriptPostMouse(WM_LBUTTONUP, pt);
            // Called between the two clicks, so that it concerns the second button press and not
            // the first.
            winstate::MarkNextDownAsSecondClick();
            ScriptPostMouse(WM_LBUTTONDOWN, pt);
            ScriptPostMouse(WM_LBUTTONUP, pt);
            break;
    }
    return true;
}

// The focus is checked before anything is queued, so a failing step leaves no stray keys behind.
bool KeyStep::Perform(std::string* error) {
    if (!FocusInWindow(window, error)) return false;
    return ScriptPostKeyChord(key, error);
}

bool TextStep::Perform(std::string* error) {
    if (!FocusInWindow(window, error)) return false;
    return ScriptPostText(characters, error);
}

bool SnapshotStep::Perform(std::string* error) {
    // For "screen" the handle stays null and is passed on like that to the snapshot hook.
    HWND hwnd = nullptr;
    if (window != "screen") {
        hwnd = ScriptFindWindow(window, error);
        if (!hwnd) return false;
    }
    // The drawing part is reached through a hook, so a program without it still links and only the
    // snapshot step fails.
    const PaintHooks& hooks = GetPaintHooks();
    if (!hooks.saveSnapshot) {
        *error = "snapshots need the drawing part, which is not installed";
        return false;
    }
    if (!hooks.saveSnapshot(hwnd, path.c_str())) {
        *error = "the snapshot could not be written to " + ScriptQuote(path);
        return false;
    }
    return true;
}

// --- Core ---------------------------------------------------------------------

namespace {

// Drops what belongs to one script. The parsers, the parts and the failure handler stay, as they
// belong to the program and serve the next script too.
void ResetScript() {
    g_programEnd.clear();
    g_steps.clear();
    g_current.reset();
    g_failures.clear();
    g_aborting = false;
    g_autoOk = false;
}

// The message loop has nothing to do: the next step, which must be input.
bool ScriptIdle() {
    // After a failure, or while the layer is being reset, the idle loop gets no more input and no
    // further failure is reported.
    if (g_aborting || LayerResetting()) return false;
    if (g_steps.empty()) {
        ScriptFail("the program waits for input and the script has no step left");
        return false;
    }
    // A step with a consumer answers a request. Meeting one here means the program went back to
    // waiting without opening what the step answers, so the step is reported and left in the
    // queue.
    if (const char* consumer = g_steps.front()->Consumer()) {
        ScriptFail(std::string("the program waits for input, but this step is for a ") +
                       (std::strcmp(consumer, "box") == 0 ? "message box" : consumer) + " that is not open",
                   g_steps.front().get());
        return false;
    }
    // The step leaves the queue before it runs, and g_current keeps it alive so that ScriptFail
    // can still quote it.
    g_current = std::move(g_steps.front());
    g_steps.pop_front();
    std::string error;
    if (!g_current->Perform(&error)) {
        ScriptFail(error, g_current.get());
        return false;
    }
    return true;
}

// A message box or popup menu: the next step must be for it.
bool AnswerModal(const ModalRequest& request, ModalAnswer* answer) {
    switch (request.kind) {
        case ModalKind::MessageBox: {
            if (g_aborting) return false;
            // The mask strips the icon and default-button bits: MB_OK with MB_ICONERROR is 0x10,
            // and 0x10 & 0x0F is 0, which is MB_OK. This comes before a step is taken, so a box
            // step written for such a box would stay in the queue.
            if (g_autoOk && (request.flags & MB_TYPEMASK) == MB_OK) {
                answer->button = IDOK;
                return true;
            }
            // The box's own loop lets what is queued run before the user answers.
            ScriptPumpPending();
            ScriptStep* step = ScriptTakeModalStep("box", request.what);
            auto* box = dynamic_cast<BoxStep*>(step);
            // ScriptTakeModalStep has already reported why there is no step, so nothing is added
            // here.
            if (!box) return false;
            // The title must match exactly, including case. The text needs only to contain the
            // given part, and an empty part accepts any text.
            if (box->title != request.title ||
                (!box->textPart.empty() && request.text.find(box->textPart) == std::string::npos)) {
                ScriptFail("the script expects another message box than " + request.what, step);
                return false;
            }
            // Catches an answer the user could not give, such as "yes" for a box with only OK and
            // Cancel.
            if (!MessageBoxHasButton(request.flags, box->answer)) {
                ScriptFail(std::string("the ") + request.what + " has no button \"" + BoxAnswerName(box->answer) + "\"",
                           step);
                return false;
            }
            answer->button = box->answer;
            return true;
        }
        case ModalKind::PopupMenu: {
            ScriptPumpPending();
            auto* choice = dynamic_cast<MenuStep*>(ScriptTakeModalStep("menu", request.what));
            // Dismissing the menu and having no fitting step both return false with no choice
            // filled in; only the second has reported a failure.
            if (!choice || choice->dismiss) return false;
            answer->menuPosition = choice->position;
            answer->menuByText = choice->byText;
            answer->menuText = choice->itemText;
            answer->menuId = choice->id;
            return true;
        }
        // Other kinds of request go to the parts, and stay unanswered when no part is set.
        default: return g_parts.answerModal && g_parts.answerModal(request, answer);
    }
}

// The message loop found nothing to do: the parts' steps that are due now
// (a step marked to run while a job prints).
bool PollParts() { return g_parts.pollInput && g_parts.pollInput(); }

// A print job ended: the parts check the steps that waited for it.
void PrintJobEnded() {
    if (g_parts.printJobEnded) g_parts.printJobEnded();
}

// The layer could not apply the answer of the step just taken.
void AnswerRefused(const std::string& why) { ScriptFail(why, g_current.get()); }

void ReportFault(const std::string& message) { ScriptFail(message); }

// What the program tells its user without asking needs no step: a line of
// its own on standard error (the line ends of the text become blanks).
void TellUserLine(HWND, const std::string& title, const std::string& text) {
    // Carriage returns are dropped and line feeds become blanks, so "a\r\nb" prints as "a b" with
    // a single blank.
    std::string line;
    for (char c : text)
        if (c != '\r') line += c == '\n' ? ' ' : c;
    std::fprintf(stderr, "[notice] %s: %s\n", EscapeControlBytes(title).c_str(), EscapeControlBytes(line).c_str());
    std::fflush(stderr);
}

// The program ends before its windows: ScriptFinish says so.
void ProgramEnding(const std::string& why) { g_programEnd = why; }

// Help that cannot be shown needs no step: the scripted user says what the
// help engine would have told a person, on a line of its own.
void HelpUnavailable(HWND, const std::string& text) {
    std::printf("[help] %s\n", text.c_str());
    std::fflush(stdout);
}

}  // namespace

// Ties the layer's hooks to the functions above. From then on the message loop pulls steps through
// ScriptIdle, and boxes and menus pull their answers through AnswerModal.
void InstallScriptedUser() {
    InteractionHooks hooks;
    hooks.answerModal = AnswerModal;
    hooks.answerRefused = AnswerRefused;
    hooks.waitForInput = ScriptIdle;
    hooks.pollInput = PollParts;
    hooks.printJobEnded = PrintJobEnded;
    hooks.reportFault = ReportFault;
    hooks.helpUnavailable = HelpUnavailable;
    hooks.tellUser = TellUserLine;
    hooks.programEnding = ProgramEnding;
    hooks.reset = ResetScript;
    SetInteractionHooks(hooks);
}

namespace {
// The scripted user plays the layer's user from the start of the program.
[[maybe_unused]] const bool g_installed = (InstallScriptedUser(), true);
}  // namespace

// May run before this file's own start-up, as C++ sets no order between files; g_parts is
// constant-initialised, so that start-up does not wipe it. It must come before the first
// EnsureBuiltIns, which asks the parts for their steps only once.
void SetScriptParts(const ScriptParts& parts) { g_parts = parts; }

void RegisterScriptStep(const char* keyword, ScriptStepParser parser) {
    // The built-in parsers go in first, so a later registration under the same keyword replaces
    // the built-in one.
    EnsureBuiltIns();
    if (keyword && parser) g_parsers[ScriptLower(keyword)] = parser;
}

void ScriptClear() { ResetScript(); }

void ScriptAdd(std::unique_ptr<ScriptStep> step) {
    if (step) g_steps.push_back(std::move(step));
}

// Escapes quotes and backslashes as ScriptSplitLine reads them: a"b becomes "a\"b". Line breaks
// are left as they are.
std::string ScriptQuote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string ScriptLower(std::string s) {
    // The cast matters for bytes from 0x80 up: where char is signed they are negative, and tolower
    // is undefined for such values.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ScriptParseInt(const std::string& word, int* out) {
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    // The whole word must be a number, so "12x" fails. A number too big for long comes back from
    // strtol as its limit, which the range test refuses as well.
    if (word.empty() || *end != 0 || v < -1000000 || v > 1000000) return false;
    *out = static_cast<int>(v);
    return true;
}

// Like ScriptParseInt it accepts only a whole decimal word, but it sets no range of its own, so
// callers that need one test the value.
bool ScriptParseNumber(const std::string& s, long* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (!end || *end) return false;
    *out = v;
    return true;
}

// A quote opens a quoted word only at the start of a word, and the closing quote ends that word at
// once: "a"b gives the two words a and b. An empty pair of quotes gives an empty word.
bool ScriptSplitLine(std::string_view line, std::vector<std::string>* words, std::string* error) {
    words->clear();
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                // \n, \r and \t become control characters and another escaped character stands for
                // itself. A backslash in a path must therefore be doubled: in "dir\new" the \n
                // would turn into a line break.
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    word += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    word += d;
                }
            }
            if (!closed) {
                *error = "a quoted word is not closed";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words->push_back(word);
    }
    return true;
}

bool ScriptLoadText(std::string_view text, const std::string& sourceName) {
    // The other parts register their steps when the layer initialises; a
    // script may be read before the first window call.
    EnsurePlatformInitialised();
    EnsureBuiltIns();
    // Steps are collected here and queued only when the whole text has parsed, so a script with an
    // error adds none of its steps.
    std::vector<std::unique_ptr<ScriptStep>> parsed;
    bool autoOk = false, autoOkSet = false;
    std::size_t start = 0;
    int lineNumber = 0;
    // start may equal the size: in "a\n", of size 2, an empty last line begins at 2 and is skipped
    // as blank. Empty text passes through the loop once in the same way.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        ++lineNumber;
        start = end + 1;
        std::string origin = sourceName + ":" + std::to_string(lineNumber);
        std::vector<std::string> words;
        std::string error;
        std::size_t first = line.find_first_not_of(" \t\r");
        // A # marks a comment only as the first character after blanks; further along it is part
        // of a word.
        if (first == std::string_view::npos || line[first] == '#') {
            if (end == text.size()) break;
            continue;
        }
        std::string lineText(line.substr(first));
        while (!lineText.empty() && (lineText.back() == '\r' || lineText.back() == ' ')) lineText.pop_back();
        if (!ScriptSplitLine(line, &words, &error)) {
            ScriptFail(origin + ": " + ScriptQuote(lineText) + ": " + error);
            return false;
        }
        // The first word exists: blank lines were skipped above, by the same blanks that
        // ScriptSplitLine skips.
        std::string keyword = ScriptLower(words[0]);
        std::vector<std::string> rest(words.begin() + 1, words.end());
        if (keyword == "option") {
            if (rest.size() == 2 && ScriptLower(rest[0]) == "auto-ok" && (rest[1] == "on" || rest[1] == "off")) {
                autoOk = rest[1] == "on";
                autoOkSet = true;
            } else {
                ScriptFail(origin + ": " + ScriptQuote(lineText) + ": expected: option auto-ok on|off");
                return false;
            }
        } else {
            auto it = g_parsers.find(keyword);
            if (it == g_parsers.end()) {
                ScriptFail(origin + ": " + ScriptQuote(lineText) + ": unknown step \"" + words[0] + "\"");
                return false;
            }
            std::unique_ptr<ScriptStep> step = it->second(rest, &error);
            if (!step) {
                ScriptFail(origin + ": " + ScriptQuote(lineText) + ": " + error);
                return false;
            }
            step->text = lineText;
            step->origin = origin;
            parsed.push_back(std::move(step));
        }
        if (end == text.size()) break;
    }
    // The steps go behind those already queued, so several scripts, or a script and steps added
    // from C++, play one after the other.
    for (auto& s : parsed) g_steps.push_back(std::move(s));
    // The option holds for the run from loading on, not from its line on, and the last such line
    // wins. A script without one leaves the current setting alone.
    if (autoOkSet) g_autoOk = autoOk;
    return true;
}

bool ScriptLoadFile(const std::string& path) {
    std::error_code ec;
    // Tested first because opening a folder as a stream can succeed, and it would then read as an
    // empty script. The form with an error code does not throw on a path it cannot examine.
    if (std::filesystem::is_directory(path, ec)) {
        ScriptFail("the script file " + ScriptQuote(path) + " is a folder");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ScriptFail("cannot read the script file " + ScriptQuote(path));
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ScriptLoadText(ss.str(), path);
}

std::size_t ScriptStepsLeft() { return g_steps.size(); }

// Steps left over mean the program did not go the way the script says, so they count as a failure.
// The call returns true only when no failure was recorded since the last reset.
bool ScriptFinish() {
    if (!g_steps.empty()) {
        const ScriptStep& next = *g_steps.front();
        std::string where = next.origin.empty() ? "" : next.origin + ": ";
        // A program that ended before its windows said why: that is the cause.
        std::string cause = g_programEnd.empty() ? "" : " (the program ended at once: " + g_programEnd + ")";
        Report(std::to_string(g_steps.size()) + " script step(s) were not used" + cause + "; the first is " + where +
               next.text);
        // Cleared so that a second call does not report the same steps again; the recorded failure
        // still makes it return false.
        g_steps.clear();
    } else if (!g_programEnd.empty()) {
        // With no step left over, an early end is not a failure of the script, and its reason is
        // only printed.
        std::fprintf(stderr, "%s\n", EscapeControlBytes(g_programEnd).c_str());
    }
    g_programEnd.clear();
    return g_failures.empty();
}

void ScriptSetAutoOk(bool on) { g_autoOk = on; }
void SetScriptFailureHandler(void (*handler)(const std::string& message)) { g_handler = handler; }
const std::vector<std::string>& ScriptFailures() { return g_failures; }
bool ScriptAborting() { return g_aborting; }

void ScriptFail(const std::string& message, const ScriptStep* step) {
    std::string full;
    // With an origin the message begins like run.txt:4: step "menu 7": and then gives the reason.
    // The window list below shows what was open at the moment of failure.
    if (step) {
        if (!step->origin.empty()) full += step->origin + ": ";
        full += "step " + ScriptQuote(step->text) + ": ";
    }
    full += message;
    full += "\nOpen windows:\n" + DumpWindows();
    // Set before Report calls the handler, so ScriptAborting is already true there.
    g_aborting = true;
    Report(full);
}

// Called when something opens that needs an answer. The front step must name the same consumer; if
// it does not, the run fails and the step stays in the queue. The returned step belongs to
// g_current and must not be deleted.
ScriptStep* ScriptTakeModalStep(const char* consumer, const std::string& what) {
    if (g_aborting || LayerResetting()) return nullptr;  // windows torn down by ResetForTest ask nobody
    if (g_steps.empty()) {
        ScriptFail("unexpected " + what + ": the script has no step left");
        return nullptr;
    }
    const char* next = g_steps.front()->Consumer();
    if (!next || std::strcmp(next, consumer) != 0) {
        ScriptFail("unexpected " + what + "; the next step is not for it", g_steps.front().get());
        return nullptr;
    }
    g_current = std::move(g_steps.front());
    g_steps.pop_front();
    return g_current.get();
}

const ScriptStep* ScriptPeekStep() { return g_aborting || g_steps.empty() ? nullptr : g_steps.front().get(); }

// Does not look at the step's consumer, so the caller has to check that the step is input, as
// PrintingIdleStep does.
ScriptStep* ScriptTakeNextStep() {
    if (g_aborting || g_steps.empty()) return nullptr;
    g_current = std::move(g_steps.front());
    g_steps.pop_front();
    return g_current.get();
}

void ScriptPumpPending() {
    MSG msg;
    // The limit ends the loop when handlers keep posting new messages. It is tested before
    // PeekMessageA, so no message is removed and then lost when it is reached.
    for (int n = 0; n < 200000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        if (msg.message == WM_QUIT) {
            // The peek has removed WM_QUIT, so it is posted again; otherwise the program's own
            // loop would never see it and would go on running.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void ScriptPostMouse(UINT message, POINT screen) { winstate::QueueInput(message, screen, 0); }
void ScriptPostKey(UINT vk, bool down) {
    // A key event carries the present cursor position, since it does not move the mouse.
    winstate::QueueInput(down ? WM_KEYDOWN : WM_KEYUP, winstate::CursorPos(), vk);
}

bool ScriptPostCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
        // A byte of a character beyond ASCII: a key press of its own that
        // gives that byte as a character message.
        ScriptPostKey(winstate::PacketKey(byte), true);
        ScriptPostKey(winstate::PacketKey(byte), false);
        return true;
    }
    UINT vk = 0;
    bool shift = false;
    // A character without a key returns false before anything is queued, so no Shift is left held
    // down.
    if (!winstate::CharToKey(c, &vk, &shift)) return false;
    if (shift) ScriptPostKey(VK_SHIFT, true);
    ScriptPostKey(vk, true);
    ScriptPostKey(vk, false);
    if (shift) ScriptPostKey(VK_SHIFT, false);
    return true;
}

namespace {

// The length of the UTF-8 sequence at text[at], 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    // A sequence cut off by the end of the text is refused here, which also keeps the reads below
    // within the text.
    if (n == 0 || at + n > text.size()) return 0;
    // Continuation bytes have the top bits 10: 0xA9 & 0xC0 is 0x80 and passes, while 0x41 & 0xC0
    // is 0x40 and fails.
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    // These leads allow only part of the range for their second byte. E0 9F BF, for one, would be
    // U+07FF, which already fits in two bytes. The second byte exists, as n is at least 2 here.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90))
        return 0;
    return n;
}

}  // namespace

// Only looks and queues nothing. The parser uses it to refuse a bad line early, and ScriptPostText
// uses it so that a text is typed whole or not at all.
bool ScriptCheckText(std::string_view text, std::string* error) {
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t n = Utf8Length(text, i);
            if (n == 0) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", byte);
                *error = std::string("cannot type the byte ") + hex + " at " + std::to_string(i) +
                         " of the text: it is not UTF-8, which the program's paths are";
                return false;
            }
            i += n;
            continue;
        }
        UINT vk = 0;
        bool shift = false;
        // Line ends and tabs are let through before the control test, because ScriptPostText sends
        // them as the Enter and Tab keys. The key found by CharToKey is not used here; only
        // whether there is one counts.
        if (c != '\r' && c != '\n' && c != '\t' &&
            (byte < 0x20 || byte == 0x7F || !winstate::CharToKey(c, &vk, &shift))) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", byte);
            *error = std::string("cannot type the control character ") + code;
            return false;
        }
        ++i;
    }
    return true;
}

bool ScriptPostText(std::string_view text, std::string* error) {
    if (!ScriptCheckText(text, error)) return false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // A line end is the Enter key, a tab the Tab key.
        if (c == '\r' || c == '\n' || c == '\t') {
            const UINT vk = c == '\t' ? VK_TAB : VK_RETURN;
            ScriptPostKey(vk, true);
            ScriptPostKey(vk, false);
            // "\r\n" is one line end and gives one Enter; a lone "\r" or "\n" gives one each.
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        // The result can be ignored, as ScriptCheckText has shown that each ASCII character left
        // has a key. A character beyond ASCII goes out byte by byte, one key press per byte.
        ScriptPostCharacter(c);
        ++i;
    }
    return true;
}

bool ScriptPostKeyChord(const std::string& key, std::string* error) {
    UINT vk;
    bool shift, ctrl, alt;
    if (!ScriptParseKey(key, &vk, &shift, &ctrl, &alt)) {
        *error = "unknown key " + ScriptQuote(key);
        return false;
    }
    // Modifiers go down in the order Ctrl, Alt, Shift and come up in reverse, so they are held
    // around the whole key press and none stays down afterwards.
    if (ctrl) ScriptPostKey(VK_CONTROL, true);
    if (alt) ScriptPostKey(VK_MENU, true);
    if (shift) ScriptPostKey(VK_SHIFT, true);
    ScriptPostKey(vk, true);
    ScriptPostKey(vk, false);
    if (shift) ScriptPostKey(VK_SHIFT, false);
    if (alt) ScriptPostKey(VK_MENU, false);
    if (ctrl) ScriptPostKey(VK_CONTROL, false);
    return true;
}

namespace {
HWND FindIn(HWND h, const std::string& ref) {
    winstate::Window* w = winstate::Find(h);
    // A hidden window ends the search of its branch, so its children are not found even when they
    // are marked visible themselves.
    if (!w || !(w->style & WS_VISIBLE)) return nullptr;
    // The template name is compared without case, the caption exactly. A window is tested before
    // its children, so a parent wins over a child of the same name.
    if ((!w->templateName.empty() && strcasecmp(w->templateName.c_str(), ref.c_str()) == 0) || w->text == ref) return h;
    for (HWND c : w->children)
        if (HWND found = FindIn(c, ref)) return found;
    return nullptr;
}
}  // namespace

HWND ScriptFindWindow(const std::string& ref, std::string* error) {
    // The first match in the order of the top-level list wins when several open windows share a
    // name.
    for (HWND h : winstate::TopLevel())
        if (HWND found = FindIn(h, ref)) return found;
    // Unlike in the step functions, error may be null here, so a caller can simply probe for a
    // window.
    if (error) *error = "no open window " + ScriptQuote(ref);
    return nullptr;
}

bool ScriptParseKey(const std::string& name, UINT* vk, bool* shift, bool* ctrl, bool* alt) {
    *shift = *ctrl = *alt = false;
    std::string n = ScriptLower(name);
    std::size_t plus;
    // A plus at the very end is the key and not a separator: "ctrl++" takes off "ctrl" and leaves
    // "+", and a lone "+" does not enter the loop.
    while ((plus = n.find('+')) != std::string::npos && plus + 1 < n.size()) {
        std::string mod = n.substr(0, plus);
        if (mod == "shift")
            *shift = true;
        else if (mod == "ctrl" || mod == "control")
            *ctrl = true;
        else if (mod == "alt")
            *alt = true;
        else
            return false;
        n = n.substr(plus + 1);
    }
    static const std::map<std::string, UINT> kNames = {
        {"return", VK_RETURN}, {"enter", VK_RETURN}, {"escape", VK_ESCAPE},  {"esc", VK_ESCAPE},    {"tab", VK_TAB},
        {"space", VK_SPACE},   {"back", VK_BACK},    {"backspace", VK_BACK}, {"delete", VK_DELETE}, {"del", VK_DELETE},
        {"insert", VK_INSERT}, {"left", VK_LEFT},    {"right", VK_RIGHT},    {"up", VK_UP},         {"down", VK_DOWN},
        {"home", VK_HOME},     {"end", VK_END},      {"prior", VK_PRIOR},    {"pageup", VK_PRIOR},  {"next", VK_NEXT},
        {"pagedown", VK_NEXT}, {"shift", VK_SHIFT},  {"ctrl", VK_CONTROL},   {"alt", VK_MENU},
    };
    auto it = kNames.find(n);
    if (it != kNames.end()) {
        *vk = it->second;
        return true;
    }
    // The digit test lets a lone "f" go on to the letters below. "f5" gives VK_F1 + 4, and "f13"
    // is refused.
    if (n.size() >= 2 && n[0] == 'f' && std::isdigit(static_cast<unsigned char>(n[1]))) {
        long f = 0;
        if (ScriptParseNumber(n.substr(1), &f) && f >= 1 && f <= 12) {
            *vk = static_cast<UINT>(VK_F1 + f - 1);
            return true;
        }
        return false;
    }
    if (n.size() == 1) {
        char c = n[0];
        // The name was put in lower case, so "A" and "a" both mean the key without Shift; a
        // capital needs "shift+a". The virtual-key code of a letter is its upper-case ASCII code.
        if (c >= 'a' && c <= 'z') {
            *vk = static_cast<UINT>(c - 'a' + 'A');
            return true;
        }
        bool needShift = false;
        // Other characters may need Shift themselves, which is added to the modifiers already read
        // and never takes one away.
        if (winstate::CharToKey(c, vk, &needShift)) {
            *shift = *shift || needShift;
            return true;
        }
    }
    return false;
}

// --- Helpers for C++ tests -----------------------------------------------

void ScriptAnswerBox(const std::string& title, int answer, const std::string& textPart) {
    // The answer is not checked here; AnswerModal compares it with the buttons of the box that
    // opens.
    auto s = std::make_unique<BoxStep>();
    s->title = title;
    s->textPart = textPart;
    s->answer = answer;
    std::string text = "box " + ScriptQuote(title) + (textPart.empty() ? "" : " contains " + ScriptQuote(textPart)) +
                       " " + BoxAnswerName(answer);
    AddWithText(std::move(s), text);
}

void ScriptChooseMenu(UINT id) {
    auto s = std::make_unique<MenuStep>();
    s->id = id;
    AddWithText(std::move(s), "menu " + std::to_string(id));
}

void ScriptChooseMenuText(const std::string& itemText) {
    auto s = std::make_unique<MenuStep>();
    // The text is marked as text outright, so an item called "12" or "dismiss" can be chosen here,
    // which the plain-text form would read differently.
    s->byText = true;
    s->itemText = itemText;
    AddWithText(std::move(s), "menu " + ScriptQuote(itemText));
}

void ScriptChooseMenuPosition(int position) {
    auto s = std::make_unique<MenuStep>();
    s->position = position;
    AddWithText(std::move(s), "menu item " + std::to_string(position));
}

void ScriptDismissMenu() {
    auto s = std::make_unique<MenuStep>();
    // AnswerModal uses this step up and returns no choice, which is how the menu closes without a
    // command.
    s->dismiss = true;
    AddWithText(std::move(s), "menu dismiss");
}

void ScriptMouse(const std::string& window, int x, int y, MouseAction action) {
    auto s = std::make_unique<MouseStep>();
    s->window = window;
    s->x = x;
    s->y = y;
    s->action = action;
    // Indexed by the value of MouseAction, so the names must stay in the order of that
    // enumeration.
    static const char* kNames[] = {"left", "right", "double", "move"};
    AddWithText(std::move(s), "mouse " + ScriptQuote(window) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                                  kNames[static_cast<int>(action)]);
}

// The key name is not parsed here, so an unknown one fails only when the step is performed.
void ScriptKey(const std::string& window, const std::string& key) {
    auto s = std::make_unique<KeyStep>();
    s->window = window;
    s->key = key;
    AddWithText(std::move(s), "key " + ScriptQuote(window) + " " + key);
}

// Text that cannot be typed is likewise found when the step is performed, not when it is added.
void ScriptText(const std::string& window, const std::string& characters) {
    auto s = std::make_unique<TextStep>();
    s->window = window;
    s->characters = characters;
    AddWithText(std::move(s), "text " + ScriptQuote(window) + " " + ScriptQuote(characters));
}

// The window is looked up when the step's turn comes, so the picture shows the state after the
// steps before it. "screen" is accepted as a name too.
void ScriptSnapshot(const std::string& window, const std::string& path) {
    auto s = std::make_unique<SnapshotStep>();
    s->window = window;
    s->path = path;
    AddWithText(std::move(s), "snapshot " + ScriptQuote(window) + " " + ScriptQuote(path));
}
