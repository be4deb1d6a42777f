// The value chooser: preset menu, in-place edit, commit.
#include "controls/valuechooser.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "astro/anglefmt.h"
#include "astro/textparse.h"
#include "controls/fonts.h"
#include "controls/hypertext.h"
#include "files/fields.h"

namespace {

constexpr double kUnreadable = 2147483647.0;  // ParseAngleText: the text does not read
constexpr int kFormatBytes = 64;
constexpr int kEntryChars = 63;      // typed text is read up to this many characters
constexpr int kMenuTextChars = 127;  // a menu item's text is read up to this many characters
constexpr UINT kLastMenuId = 0xFFFF;

// One chooser at a time.
HWND g_edit = nullptr;
WNDPROC g_editProc = nullptr;  // the edit's own procedure while it is subclassed
HMENU g_menu = nullptr;
int g_presetCount = 0;
double g_minimum = 0.0;
double g_maximum = 0.0;
int g_kind = kValueInteger;
int g_fieldId = 0;
char g_format[kFormatBytes] = "";
void* g_variable = nullptr;
bool g_closing = false;     // the edit lost the focus
bool g_destroying = false;  // the chooser is destroying its own edit

// Double to integer, truncated toward zero, saturating at the i32 limits.
int32_t SaturateToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

float SaturateToFloat(double v) {
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

// Checks that a format holds at most one conversion and that it takes the
// value as passed: d i u o x X (optionally with l) for an integer, f F e E g
// G a A (optionally with l) for a double; no '*' widths. *isLong tells
// whether the integer conversion wants a long.
bool FormatTakes(const char* format, bool integer, bool* isLong) {
    *isLong = false;
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        bool l = false;
        if (*p == 'l') {
            l = true;
            ++p;
        }
        if (!*p) return false;
        if (integer ? !std::strchr("diuoxX", *p) : !std::strchr("fFeEgGaA", *p)) return false;
        if (++conversions > 1) return false;
        if (integer) *isLong = l;
    }
    return true;
}

// The caller's format applied to the value, into out (bounded).
void FormatNumber(char* out, std::size_t size, const char* format, bool integer, double value) {
    bool isLong = false;
    if (!FormatTakes(format, integer, &isLong)) {
        format = integer ? "%d" : "%g";
        isLong = false;
    }
    if (integer) {
        int32_t i = SaturateToInt(value);
        if (isLong)
            std::snprintf(out, size, format, static_cast<long>(i));
        else
            std::snprintf(out, size, format, static_cast<int>(i));
    } else {
        std::snprintf(out, size, format, value);
    }
}

// The field text of a value, by kind.
void FieldText(char* out, std::size_t size, double value) {
    char buffer[32];
    switch (g_kind) {
        case kValueInteger: FormatNumber(out, size, g_format, true, value); return;
        case kValueClockHours:
        case kValueFloatClock: std::snprintf(out, size, "%s", FormatClockHM(buffer, value)); return;
        case kValueDegrees: std::snprintf(out, size, "%s", FormatDegMinSec(buffer, value)); return;
        default: FormatNumber(out, size, g_format, false, value); return;
    }
}

void StoreValue(double value) {
    if (!g_variable) return;
    switch (g_kind) {
        case kValueInteger: *static_cast<int32_t*>(g_variable) = SaturateToInt(value); return;
        case kValueFloatClock: *static_cast<float*>(g_variable) = SaturateToFloat(value); return;
        default: *static_cast<double*>(g_variable) = value; return;
    }
}

void DestroyChooserMenu() {
    if (g_menu) DestroyMenu(g_menu);
    g_menu = nullptr;
}

void EnableField(HWND dialog, BOOL enable) {
    if (HWND field = GetDlgItem(dialog, g_fieldId)) EnableWindow(field, enable);
}

// Destroys the edit with the destroying flag set, so that the focus loss the
// destruction causes is not taken for the user leaving the edit.
void DestroyOwnEdit(HWND edit) {
    g_destroying = true;
    DestroyWindow(edit);
    g_destroying = false;
    if (g_edit == edit) g_edit = nullptr;
}

void OpenValueEdit(HWND dialog) {
    HWND field = GetDlgItem(dialog, g_fieldId);
    RECT rc{};
    GetControlRectInDialog(dialog, g_fieldId, &rc);
    if (field) EnableWindow(field, FALSE);

    // The sample text of the widest value sets the edit's width.
    char sample[64];
    char buffer[32];
    switch (g_kind) {
        case kValueInteger:
            FormatNumber(sample, sizeof sample, g_format, true, g_maximum > 0 ? g_maximum + 0.5 : g_maximum - 0.5);
            break;
        case kValueClockHours:
        case kValueFloatClock: std::snprintf(sample, sizeof sample, "%s", FormatClockHM(buffer, 0.0)); break;
        case kValueDegrees: std::snprintf(sample, sizeof sample, "%s", FormatDegMinSec(buffer, 0.0)); break;
        default: FormatNumber(sample, sizeof sample, g_format, false, g_maximum); break;
    }
    SIZE size{};
    if (HDC hdc = GetDC(field)) {
        GetTextExtentPoint32A(hdc, sample, static_cast<int>(std::strlen(sample)), &size);
        ReleaseDC(field, hdc);
    }

    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    HWND edit = CreateWindowExA(0, "edit", "", WS_CHILD | ES_MULTILINE | ES_WANTRETURN, rc.left, rc.top, size.cx,
                                rc.bottom - rc.top + 1, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kValueEditId)), instance, nullptr);
    if (!edit) {
        if (field) EnableWindow(field, TRUE);
        return;
    }
    g_edit = edit;
    g_editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ValueEditSubclassProc)));
    SendMessageA(edit, WM_SETFONT, static_cast<WPARAM>(SendMessageA(dialog, WM_GETFONT, 0, 0)), 0);
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);
}

}  // namespace

void ShowValueChooser(HWND dialog, int fieldId, const char (*presets)[kPresetTextBytes], int32_t presetCount,
                      double minimum, double maximum, const char* format, int32_t kind, void* variable) {
    if (g_edit) return;
    g_minimum = minimum;
    g_maximum = maximum;
    g_kind = kind;
    g_fieldId = fieldId;
    // The caller may pass our own copy back in (reopening): copy through a local.
    char copy[kFormatBytes];
    std::snprintf(copy, sizeof copy, "%s", format ? format : "");
    std::memcpy(g_format, copy, sizeof g_format);
    g_closing = false;
    g_destroying = false;
    g_variable = variable;
    DestroyChooserMenu();
    g_presetCount = 0;

    if (presetCount > 0 && presets) {
        // Menu ids are 16 bits: at most this many presets fit behind 5000.
        int32_t n = presetCount;
        if (n > static_cast<int32_t>(kLastMenuId - kValueChooserFirstPreset))
            n = kLastMenuId - kValueChooserFirstPreset;
        g_menu = CreatePopupMenu();
        if (!g_menu) return;
        g_presetCount = n;
        for (int32_t i = 0; i < n; ++i) {
            char text[kPresetTextBytes + 1];
            ferrimo::CopyFullWidthField(text, presets[i]);
            AppendMenuA(g_menu, MF_STRING, kValueChooserFirstPreset + static_cast<UINT>(i), text);
        }
        AppendMenuA(g_menu, MF_STRING, kValueChooserFirstPreset + static_cast<UINT>(n), "Enter Value");
        POINT pt{};
        GetCursorPos(&pt);
        TrackPopupMenu(g_menu, 0, pt.x, pt.y, 0, dialog, nullptr);
        return;
    }
    OpenValueEdit(dialog);
}

int HandleValueChooserCommand(HWND dialog, uint16_t commandId, LPARAM /*lParam*/, uint32_t* fieldId) {
    if (!g_menu || commandId < kValueChooserFirstPreset ||
        commandId > kValueChooserFirstPreset + static_cast<UINT>(g_presetCount))
        return 0;
    int i = commandId - static_cast<int>(kValueChooserFirstPreset);
    if (i == g_presetCount) {
        // "Enter Value": the same field, limits, format, kind and variable, as an edit.
        DestroyChooserMenu();
        char format[kFormatBytes];
        std::memcpy(format, g_format, sizeof format);
        ShowValueChooser(dialog, g_fieldId, nullptr, 0, g_minimum, g_maximum, format, g_kind, g_variable);
        if (fieldId) *fieldId = 0;
        return 0;
    }
    char text[kMenuTextChars + 1] = "";
    GetMenuStringA(g_menu, commandId, text, sizeof text, MF_BYCOMMAND);
    DestroyChooserMenu();
    SetDlgItemTextA(dialog, g_fieldId, text);
    if (fieldId) *fieldId = static_cast<uint32_t>(g_fieldId);
    if (i == 0) return 1;  // the first preset only sets the text
    StoreValue(ParseAngleText(text));
    SendMessageA(dialog, kValueChosenMessage, static_cast<WPARAM>(g_fieldId), 0);
    return 0;
}

void CommitEnteredValue(HWND edit) {
    if (!edit || edit != g_edit) return;
    HWND dialog = GetParent(edit);
    char text[kEntryChars + 1] = "";
    GetWindowTextA(edit, text, sizeof text);
    double value = ParseAngleText(text);
    if (value == kUnreadable || std::isnan(value) || value < g_minimum || value > g_maximum) {
        if (!g_closing) {
            MessageBeep(0);
            return;
        }
        EnableField(dialog, TRUE);
        DestroyOwnEdit(edit);
        return;
    }
    StoreValue(value);
    char fieldText[128];
    FieldText(fieldText, sizeof fieldText, value);
    EnableField(dialog, TRUE);
    SetDlgItemTextA(dialog, g_fieldId, fieldText);
    SendMessageA(dialog, kValueChosenMessage, static_cast<WPARAM>(g_fieldId), 0);
    if (IsWindow(edit)) DestroyOwnEdit(edit);
}

LRESULT CALLBACK ValueEditSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC own = g_editProc;
    switch (message) {
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                CommitEnteredValue(hwnd);
                if (!g_edit) SetFocus(nullptr);  // accepted: the edit is gone
                return 0;
            }
            if (wParam == VK_ESCAPE) {
                EnableField(GetParent(hwnd), TRUE);
                DestroyOwnEdit(hwnd);
                SetFocus(nullptr);
                return 0;
            }
            break;
        case WM_CHAR:
            // Enter and Escape were handled as keys; their characters would
            // put a line break into a kept entry.
            if (wParam == '\r' || wParam == '\n' || wParam == 27) return 0;
            break;
        case WM_GETDLGCODE: {
            // The dialog keyboard leaves Escape to the edit (it closes the
            // edit, not the dialog); Enter reaches it through want-return.
            LRESULT code = own ? CallWindowProcA(own, hwnd, message, wParam, lParam) : 0;
            const MSG* m = reinterpret_cast<const MSG*>(lParam);
            if (m && m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE) code |= DLGC_WANTALLKEYS;
            return code;
        }
        case WM_KILLFOCUS:
            if (g_destroying) return 0;
            g_closing = true;
            CommitEnteredValue(hwnd);
            return 0;
        case WM_DESTROY:
            DestroyChooserMenu();
            if (own) SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
            g_editProc = nullptr;
            if (g_edit == hwnd) g_edit = nullptr;
            return own ? CallWindowProcA(own, hwnd, message, wParam, lParam)
                       : DefWindowProcA(hwnd, message, wParam, lParam);
        default: break;
    }
    return own ? CallWindowProcA(own, hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

void CloseValueEdit() {
    if (g_edit) DestroyOwnEdit(g_edit);
    g_edit = nullptr;
}

void ResetValueChooserForTest() {
    CloseValueEdit();
    DestroyChooserMenu();
    g_editProc = nullptr;
    g_presetCount = 0;
    g_minimum = g_maximum = 0.0;
    g_kind = kValueInteger;
    g_fieldId = 0;
    g_format[0] = 0;
    g_variable = nullptr;
    g_closing = g_destroying = false;
}
