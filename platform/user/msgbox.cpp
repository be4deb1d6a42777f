// Message boxes, beeps and the help engine: recorded for tests; a box asks
// the interaction hooks for its answer.
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/interaction.h"
#include "platform/user/winstate_internal.h"
#include "platform/user/winuser_inspect.h"

namespace {

std::vector<MessageBoxRecord> g_boxes;
std::vector<HelpRecord> g_help;
std::vector<UINT> g_beeps;
void (*g_boxObserver)(const MessageBoxRecord& box) = nullptr;

// Keeps the answered box and shows it to the observer.
void RecordBox(const MessageBoxRecord& rec) {
    g_boxes.push_back(rec);
    if (g_boxObserver) g_boxObserver(rec);
}

// The answer a box gives when it is closed without a choice.
int CancelAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK: return IDOK;
        case MB_YESNO: return IDNO;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDCANCEL;
    }
}

}  // namespace

bool MessageBoxHasButton(UINT type, int answer) {
    switch (type & MB_TYPEMASK) {
        case MB_OK: return answer == IDOK;
        case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
        case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
        case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
        case MB_YESNO: return answer == IDYES || answer == IDNO;
        case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
        default: return answer == IDOK;
    }
}

namespace winstate {
void ResetRecorders() {
    g_boxes.clear();
    g_help.clear();
    g_beeps.clear();
}
}  // namespace winstate

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR title, UINT flags) {
    MessageBoxRecord rec{owner, text ? text : "", title ? title : "Error", flags, 0};
    int answer = CancelAnswer(flags);
    if (!LayerResetting()) {
        ModalRequest request;
        request.kind = ModalKind::MessageBox;
        request.what = "message box \"" + rec.title + "\": \"" + rec.text + "\"";
        request.owner = owner;
        request.title = rec.title;
        request.text = rec.text;
        request.flags = flags;
        ModalAnswer reply;
        winstate::OpenModals().push_back(request.what);
        bool answered = AskModal(request, &reply);
        winstate::OpenModals().pop_back();
        // An answer that is none of the box's buttons closes it as cancel.
        if (answered && MessageBoxHasButton(flags, reply.button)) answer = reply.button;
    }
    rec.answer = answer;
    RecordBox(rec);
    return answer;
}

BOOL WINAPI MessageBeep(UINT type) {
    g_beeps.push_back(type);
    return TRUE;
}

BOOL WINAPI WinHelpA(HWND owner, LPCSTR helpFile, UINT command, ULONG_PTR data) {
    if (!helpFile && command != HELP_QUIT) return FALSE;
    HelpRecord rec{owner, helpFile ? helpFile : "", command, data, {}};
    if ((command == HELP_WM_HELP || command == HELP_CONTEXTMENU) && data) {
        // The table: pairs of control id and context number, ended by a zero id.
        const DWORD* table = reinterpret_cast<const DWORD*>(data);
        for (int i = 0; i < 2048 && table[2 * i] != 0; ++i) {
            rec.table.push_back(table[2 * i]);
            rec.table.push_back(table[2 * i + 1]);
        }
    }
    g_help.push_back(rec);
    // The help engine opens the file for what it shows; it tells the user when
    // the file is not there (or cannot be shown by this layer, which has no
    // help viewer) and still reports the request as taken, as the real one does.
    const bool shows = command != HELP_QUIT && command != HELP_SETINDEX && command != HELP_SETCONTENTS;
    if (shows && helpFile) {
        std::string name = helpFile;
        std::size_t cut = name.find_last_of("\\/:");
        if (cut != std::string::npos) name = name.substr(cut + 1);
        const bool there = GetFileAttributesA(helpFile) != INVALID_FILE_ATTRIBUTES;
        TellHelpUnavailable(owner, there ? "Cannot show the " + name + " file: this build has no help viewer."
                                         : "Cannot find the " + name + " file.");
    }
    return TRUE;
}

const std::vector<MessageBoxRecord>& RecordedMessageBoxes() { return g_boxes; }
void SetMessageBoxObserver(void (*observer)(const MessageBoxRecord& box)) { g_boxObserver = observer; }
const std::vector<HelpRecord>& RecordedHelpCalls() { return g_help; }
const std::vector<UINT>& RecordedBeeps() { return g_beeps; }

void ClearRecords() {
    winstate::ResetRecorders();
    winstate::ResetResources();
}
