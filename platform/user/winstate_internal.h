// Private state of the window manager, shared by its modules (windows,
// messages, menus, the scripted user). Nothing outside these modules uses it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/window_internal.h"

namespace winstate {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtraBytes = 0;
    int wndExtraBytes = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH brush = nullptr;
    std::string menuName;
    std::vector<LONG_PTR> extra;  // 4-byte slots, each a full LONG_PTR
};

struct Window {
    uint32_t id = 0;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR ctrlId = 0;  // child id, or the menu handle of a top-level window
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;       // child windows only
    HWND owner = nullptr;        // top-level windows only
    std::vector<HWND> children;  // z-order, top first (creation order)
    std::string text;
    RECT rect{};  // window rectangle: parent client coordinates (child), screen (top-level)
    std::vector<LONG_PTR> extra;
    LONG_PTR userData = 0;
    bool destroying = false;
    bool minimized = false;
    bool maximized = false;
    LRESULT pressedCaptionButton = 0;  // the caption box a button-down hit (HTCLOSE, ...), until the button-up
    RECT normalRect{};
    RECT update{};  // client coordinates; empty = nothing to paint
    bool updateErase = false;
    int paintRepeats = 0;  // WM_PAINT sent without the window validating
    std::string templateName;
};

using WindowPtr = std::shared_ptr<Window>;

// The live window of a handle, nullptr for an invalid or destroyed one.
Window* Find(HWND hwnd);
WindowPtr FindShared(HWND hwnd);
HWND Handle(const Window* w);
HWND Desktop();
bool IsDesktop(HWND hwnd);

// Top-level windows, z-order, topmost first.
const std::vector<HWND>& TopLevel();
void RaiseTopLevel(HWND hwnd);

// Calls the window's procedure with the window kept alive for the call.
LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Screen position of the client area's origin.
POINT ClientOrigin(const Window* w);
RECT ClientRectOf(const Window* w);  // (0, 0, width, height)
bool ShownOnScreen(const Window* w);
bool EnabledForInput(const Window* w);  // the window and every ancestor enabled

// Keys, buttons and the pointer (updated as input messages are retrieved).
void SetKeyDown(UINT vk, bool down);
bool KeyDown(UINT vk);
POINT& CursorPos();

// Input queued by the player (the scripted user, a live display). For
// WM_MOUSEWHEEL `vk` is the wheel's turn, a signed multiple of WHEEL_DELTA
// (positive away from the user).
void QueueInput(UINT message, POINT pt, UINT vk);
void MarkNextDownAsSecondClick();
bool CharToKey(char c, UINT* vk, bool* shift);
// The key of a VK_PACKET press that types the byte (QueueInput's `vk`).
inline UINT PacketKey(unsigned char byte) { return VK_PACKET | (static_cast<UINT>(byte) << 8); }

// A top-level window dragged by its caption (SC_MOVE): it follows the
// pointer until the left button comes up; Escape puts it back where it was,
// Return leaves it where it is. While the drag lasts the mouse and the keys
// go to it (TrackWindowMoveInput) and to no window.
void BeginWindowMove(HWND hwnd, POINT screen);
bool WindowMoveActive();
void TrackWindowMoveInput(UINT message, POINT screen, UINT vk);

// Painting: the next window that needs WM_PAINT, or nullptr.
HWND NextWindowToPaint();

// Message queue.
void ClearQueue();
bool QueueIdle();  // no posted or input message, no quit, nothing to paint, no timer due
// Milliseconds until the next timer is due (0 when one is), -1 without timers.
long MillisecondsToNextTimer();
void ResetWindows();  // destroys every window, unregisters the classes
void ResetMenus();
void ResetResources();
void ResetRecorders();
void ResetMessages();

// Modal interactions open at the moment (message boxes, popup menus), for the dump.
std::vector<std::string>& OpenModals();

}  // namespace winstate
