// "HyperText", the clickable text label of the dialogs: it draws its window
// text on a flat background (optionally after a small arrow bitmap), resizes
// itself to its text, and reports clicks, the space key and, on request, the
// pointer entering and leaving to its parent as WM_COMMAND notices.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win.h"

// Window styles of a HyperText (low bits of the window style).
constexpr DWORD kHyperTextLink = 0x1;    // text in the link colour while enabled
constexpr DWORD kHyperTextHover = 0x2;   // pointer entered / left notices
constexpr DWORD kHyperTextBitmap = 0x4;  // bitmap 512 before the text; 15 pixels wider

// Messages and notice codes.
constexpr UINT kHyperTextSetBackground = 1527;  // lParam COLORREF: background of the next paints
constexpr UINT kValueChosenMessage = 1724;      // to the dialog: wParam field id, a bound variable changed
constexpr WORD kHyperTextClicked = 0;           // WM_COMMAND code: click or space key
constexpr WORD kHyperTextPointerEntered = 0x5F8;
constexpr WORD kHyperTextPointerLeft = 0x5F9;

// The bitmap prefix and the room it takes before the text.
constexpr WORD kHyperTextPrefixBitmap = 512;
constexpr int kHyperTextPrefixWidth = 15;

#pragma pack(push, 1)
// Per-window state (heap, zeroed at creation, freed at destruction).
struct HyperTextState {
    uint8_t link;        // 0: link style (0x1)
    uint8_t unused;      // 1
    uint8_t hover;       // 2: hover notices (0x2)
    uint8_t bitmap;      // 3: bitmap prefix (0x4)
    uint8_t focused;     // 4: has the keyboard focus
    uint16_t enabled;    // 5: enabled flag (1 at creation; unaligned)
    uint8_t buttonDown;  // 7: the left button went down on the control
    uint8_t inside;      // 8: the pointer is inside (capture held for hover tracking)
};
#pragma pack(pop)
static_assert(sizeof(HyperTextState) == 9);
static_assert(offsetof(HyperTextState, hover) == 2);
static_assert(offsetof(HyperTextState, bitmap) == 3);
static_assert(offsetof(HyperTextState, focused) == 4);
static_assert(offsetof(HyperTextState, enabled) == 5);
static_assert(offsetof(HyperTextState, buttonDown) == 7);
static_assert(offsetof(HyperTextState, inside) == 8);

// Registers the class "HyperText" for the module (own DC, redraw on size,
// the module's "PressCur" cursor, window background). No result.
void RegisterHyperTextClass(HINSTANCE instance);

LRESULT CALLBACK HyperTextWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Sets the link colour and the underline flag of every HyperText.
void SetLinkStyle(COLORREF linkColor, int underline);

// Tests: the link colour back to blue, no underline, no module remembered.
void ResetHyperTextForTest();
