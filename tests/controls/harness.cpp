/*
 * Builds the windows the controls tests use and keeps a list of messages their parent received.
 * The window MakeParent creates has a procedure that appends to the one list behind Received;
 * ReceivedOf copies out the entries of a single message. MakeParent empties that list, so call it
 * before the messages under test are sent.
 */
#include "tests/controls/harness.h"

#include "resources/program.h"

namespace ferrimo::test {

namespace {

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The private range ends below WM_APP, so 0x0400 to 0x7FFF is recorded. Recorded messages
    // still get their default handling.
    if (message == WM_COMMAND || message == WM_KILLFOCUS || (message >= WM_USER && message < WM_APP))
        Received().push_back(Sent{hwnd, message, wParam, lParam});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

std::vector<Sent>& Received() {
    static std::vector<Sent> received;
    return received;
}

std::vector<Sent> ReceivedOf(UINT message) {
    std::vector<Sent> out;
    for (const Sent& s : Received())
        if (s.message == message) out.push_back(s);
    return out;
}

HWND MakeParent(int width, int height) {
    WNDCLASSEXA wc{};
    if (!GetClassInfoExA(ProgramInstance(), "CtlTestParent", &wc)) {
        wc = WNDCLASSEXA{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = ProgramInstance();
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = "CtlTestParent";
        RegisterClassExA(&wc);
    }
    // Cleared before the window is created, so whatever is recorded during creation stays in the
    // list.
    Received().clear();
    return CreateWindowExA(0, "CtlTestParent", "Controls", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           ProgramInstance(), nullptr);
}

HWND MakeChild(const char* className, const char* text, DWORD style, int x, int y, int width, int height, HWND parent,
               int id) {
    return CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ProgramInstance(), nullptr);
}

void Repaint(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
}

}  // namespace ferrimo::test
