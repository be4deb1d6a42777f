// The seam between the platform layer and whoever plays its user: the
// scripted user in tests and the demo (platform/script), or a person at a
// live display (platform/livex11). The layer's parts never call the player directly. A modal
// interaction (a message box, a popup menu, a common dialog, the folder
// browser) describes its request and asks here for the answer; the message
// loop says here that its queue is empty; faults of the program's use of the
// layer are reported here, and so are help that cannot be shown and a window
// dragged by its caption. The player registers its hooks once at start; a
// hook left null gives the answer of a user who is not there (cancel, quit,
// nothing queued) and faults go to standard error.
#pragma once

#include <string>

#include "platform/kernel/wintypes.h"

enum class ModalKind { MessageBox, PopupMenu, PrintSetup, ChooseFont, BrowseFolder };

// What a modal interaction asks. `what` describes it for messages and window
// dumps ("message box \"Error\": \"...\""); the other fields are those of its
// kind.
struct ModalRequest {
    ModalKind kind = ModalKind::MessageBox;
    std::string what;
    HWND owner = nullptr;
    std::string title;     // message box, folder browser
    std::string text;      // message box
    UINT flags = 0;        // message box (MB_...), font dialog (CF_...)
    HMENU menu = nullptr;  // popup menu, opened at (x, y) of the screen
    int x = 0;
    int y = 0;
    std::string startPrinter;  // print setup: where the dialog starts
    int startOrientation = 0;
    // Font dialog: the font it starts at (face empty: none) and, with
    // CF_LIMITSIZE in flags, the sizes it offers.
    std::string startFace;
    int startPoints = 0;
    int startWeight = 0;
    bool startItalic = false;
    int sizeMin = 0;
    int sizeMax = 0;
};

// The answer. The part that asked checks that it can apply it; an answer it
// cannot apply is refused (RefuseModalAnswer) and taken as cancel.
struct ModalAnswer {
    int button = 0;  // message box: IDOK, IDCANCEL, ...
    // Popup menu: the item at a position (>= 0), or found by its text
    // (through submenus, ignoring '&' and case), or by command id.
    int menuPosition = -1;
    bool menuByText = false;
    std::string menuText;
    UINT menuId = 0;
    std::string printer;  // print setup, with orientation
    int orientation = 0;
    std::string face;  // font dialog, with points, weight and italic
    int points = 0;
    int weight = 0;
    bool italic = false;
    std::string path;  // folder browser
};

struct InteractionHooks {
    // Answers a modal request; false when it is closed without a choice.
    bool (*answerModal)(const ModalRequest& request, ModalAnswer* answer) = nullptr;
    // The answer just given cannot be applied, for the reason given.
    void (*answerRefused)(const std::string& why) = nullptr;
    // The message loop (GetMessageA, WaitMessage) has nothing to do: wait for
    // input. True when input was queued; false ends the loop (WM_QUIT).
    bool (*waitForInput)() = nullptr;
    // PeekMessageA found nothing: input may be queued now, without waiting.
    // True when some was.
    bool (*pollInput)() = nullptr;
    // A print job ended (completed, aborted or left unfinished).
    void (*printJobEnded)() = nullptr;
    // A fault of the program's use of the layer (a message loop that runs
    // away, a window that never validates, ...).
    void (*reportFault)(const std::string& message) = nullptr;
    // The help engine cannot show what the program asked for (its help file
    // is missing): the player is told the text, the box the help engine
    // shows over `owner`.
    void (*helpUnavailable)(HWND owner, const std::string& text) = nullptr;
    // A top-level window is dragged by its caption from a point of the screen
    // (the left button is down there). True when the player moves it itself
    // (a live display's window manager); false leaves the drag to the layer,
    // which moves the window with the pointer.
    bool (*moveWindow)(HWND hwnd, POINT screen) = nullptr;
    // The program tells its user something that needs no answer (TellUser).
    void (*tellUser)(HWND owner, const std::string& title, const std::string& text) = nullptr;
    // The program ends before its windows for this reason (TellProgramEnding).
    void (*programEnding)(const std::string& why) = nullptr;
    // ResetForTest: the player forgets its state.
    void (*reset)() = nullptr;
};
void SetInteractionHooks(const InteractionHooks& hooks);

// --- For the program ----------------------------------------------------------

// Something the user must be told that needs no answer and no step of a
// script (the import log cannot be written, ...): a box over owner that a
// person closes at a live display; headless, a line on standard error.
void TellUser(HWND owner, const std::string& title, const std::string& text);
// Why the program ends before it shows a window (another instance runs, ...):
// a line on standard error, and the scripted user names it when steps of its
// script were left unused.
void TellProgramEnding(const std::string& why);
// Whether the program said it ends before its windows (TellProgramEnding),
// for an exit code that tells a caller it never ran.
bool ProgramEndedBeforeWindows();

// --- For the layer's parts ---------------------------------------------------

// Nobody is asked while the layer is being reset (windows torn down by
// ResetForTest): modal requests are cancelled and the loop does not wait.
void SetLayerResetting(bool on);
bool LayerResetting();

bool AskModal(const ModalRequest& request, ModalAnswer* answer);
void RefuseModalAnswer(const std::string& why);
bool WaitForInput();
bool PollInput();
void NotifyPrintJobEnded();
void ReportPlatformFault(const std::string& message);
void TellHelpUnavailable(HWND owner, const std::string& text);
bool PlayerMovesWindow(HWND hwnd, POINT screen);
void ResetInteraction();
