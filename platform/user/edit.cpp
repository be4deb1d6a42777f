// The "Edit" control (see edit.h).
#include "platform/user/edit.h"

#include "platform/user/clipboard.h"
#include "platform/user/scrollbar.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Implements a text-entry control: the text, selection and scroll position of each window live in
// a map, and painting works from that state. EditProc looks the state up and passes keys and
// characters to KeyDown and Char, and mouse points to CharFromPoint. Edits of the selection meet
// in ReplaceSelection, which applies the limits and finishes in Changed, while WM_SETTEXT swaps
// the whole text on its own. Line work starts from DisplayLines, computed afresh on each call.
// RegisterEditClass must run before such a window can be created.
constexpr int kMargin = 2;
// Holds until EM_LIMITTEXT sets another limit; a limit of 0 there means the largest one, not this
// default.
constexpr int kDefaultLimit = 32767;

// State of one edit window. Anchor and caret are byte offsets kept within 0..Len(s), and either
// may be the smaller, so readers go through SelMin and SelMax.
struct EditState {
    std::string text;
    int anchor = 0;  // selection: anchor and caret (the caret is where typing goes)
    int caret = 0;
    int limit = kDefaultLimit;
    int firstVisible = 0;  // single-line: first visible character; multi-line: first visible line
    int wheel = 0;         // the wheel's turn not yet scrolled (a part of a notch)
    bool focused = false;
    // True from a button press until the release or the loss of the capture; mouse moves extend
    // the selection only meanwhile.
    bool tracking = false;
    // Set by Changed, cleared by WM_SETTEXT, and readable and writable through EM_GETMODIFY and
    // EM_SETMODIFY.
    bool modified = false;
    // Borrowed from whoever sent WM_SETFONT and not deleted here; null means the system font.
    HFONT font = nullptr;
};
// Owns the states: an entry is made in WM_NCCREATE and freed in WM_NCDESTROY, so an EditState
// pointer dies with its window.
std::map<HWND, std::unique_ptr<EditState>> g_edits;

// Gives null for a window that has no entry, which EditProc and DescribeEdit rely on.
EditState* StateOf(HWND hwnd) {
    auto it = g_edits.find(hwnd);
    return it == g_edits.end() ? nullptr : it->second.get();
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
bool Multi(HWND hwnd) { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }
int SelMin(const EditState* s) { return std::min(s->anchor, s->caret); }
int SelMax(const EditState* s) { return std::max(s->anchor, s->caret); }
int Len(const EditState* s) { return static_cast<int>(s->text.size()); }

// Lines of a multi-line text: start offsets and lengths (without the line end).
struct Line {
    int start;
    int length;
};
// Splits at '\n' and leaves a '\r' just before it out of the length; a '\r' alone does not end a
// line. "ab\r\nc" gives {0,2} and {4,1}. The result has at least one line, even for an empty text,
// so callers may index it without a check for empty.
std::vector<Line> Lines(const std::string& text) {
    std::vector<Line> lines;
    int start = 0;
    int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        if (text[static_cast<std::size_t>(i)] == '\n') {
            // i > start keeps the look back inside this line, and so also inside the text when it
            // begins with '\n'.
            int end = (i > start && text[static_cast<std::size_t>(i - 1)] == '\r') ? i - 1 : i;
            lines.push_back(Line{start, end - start});
            start = i + 1;
        }
    }
    // The last line has no line end; after a trailing '\n' it is an empty line, where the caret
    // can stand.
    lines.push_back(Line{start, n - start});
    return lines;
}

int LineOf(const std::vector<Line>& lines, int index) {
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
        if (index >= lines[static_cast<std::size_t>(i)].start) return i;
    return 0;
}

// Declared early because DisplayLines needs it before its definition.
int ClientWidth(HWND hwnd);

// The lines as shown: a multi-line edit without ES_AUTOHSCROLL wraps its lines
// at the last blank that fits the width (a word wider than the edit is cut);
// the blanks after a break stay at the end of the line.
std::vector<Line> DisplayLines(HWND hwnd, const EditState* s) {
    std::vector<Line> hard = Lines(s->text);
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    if (!(style & ES_MULTILINE) || (style & ES_AUTOHSCROLL)) return hard;
    int avail = ClientWidth(hwnd) - 2 * kMargin;
    // Without any width there is nothing to wrap to, so the lines stay as the text has them.
    if (avail <= 0) return hard;
    // A screen DC is enough for measuring; it must carry the same font that Paint selects, or the
    // breaks would not match the drawing.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, s->font ? s->font : SystemFont());
    std::vector<Line> out;
    for (const Line& l : hard) {
        int pos = l.start, end = l.start + l.length;
        // An empty line is passed on here because the loop below would produce nothing for it, and
        // blank lines would vanish.
        if (pos == end) {
            out.push_back(l);
            continue;
        }
        while (pos < end) {
            int fit = 0;
            SIZE size{};
            // Sets fit to the number of characters, from pos on, that go into avail pixels.
            GetTextExtentExPointA(dc, s->text.c_str() + pos, end - pos, avail, &fit, nullptr, &size);
            if (fit >= end - pos) {
                out.push_back(Line{pos, end - pos});
                break;
            }
            // Looks back from the last fitting character for a blank. In "hello world" with 8
            // fitting, k stops at 6, so the line is "hello " and the next starts at "world". With
            // 5 fitting there is no blank, cut stays 5 and the blank after it is then taken in,
            // giving the same break. A cut of at least 1 guarantees that the loop moves on, even
            // when not one character fits.
            int cut = fit;
            int k = cut;
            while (k > 0 && s->text[static_cast<std::size_t>(pos + k - 1)] != ' ') --k;
            if (k > 0)
                cut = k;
            else if (cut <= 0)
                cut = 1;
            while (pos + cut < end && s->text[static_cast<std::size_t>(pos + cut)] == ' ') ++cut;
            out.push_back(Line{pos, cut});
            pos += cut;
        }
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return out;
}

// Updates the window text kept by the default procedure. It calls DefWindowProcA directly, since a
// WM_SETTEXT sent to the window would come back to EditProc and reset caret, scroll position and
// modified flag.
void SyncWindowText(HWND hwnd, const EditState* s) {
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s->text.c_str()));
}

int ClientWidth(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r.right - r.left;
}

int ClientHeight(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r.bottom - r.top;
}

// Pixel width of a part of the text; an empty or negative count measures as 0, so callers need not
// test for it.
int Width(const EditState* s, int from, int count) {
    if (count <= 0) return 0;
    return TextWidth(s->font, s->text.c_str() + from, count);
}

// Keeps the caret in view.
void ScrollToCaret(HWND hwnd, EditState* s) {
    if (Multi(hwnd)) {
        auto lines = DisplayLines(hwnd, s);
        int line = LineOf(lines, s->caret);
        // Both max calls matter: one avoids a division by zero, the other counts a control lower
        // than one line as one row.
        int rows = std::max(1, ClientHeight(hwnd) / std::max(1, FontHeight(s->font)));
        if (line < s->firstVisible) s->firstVisible = line;
        if (line >= s->firstVisible + rows) s->firstVisible = line - rows + 1;
        return;
    }
    int avail = std::max(1, ClientWidth(hwnd) - 2 * kMargin);
    if (s->caret < s->firstVisible) s->firstVisible = s->caret;
    // Drops characters at the left until the stretch up to the caret fits; it ends at the caret at
    // the latest, where the width is 0.
    while (s->firstVisible < s->caret && Width(s, s->firstVisible, s->caret - s->firstVisible) > avail)
        ++s->firstVisible;
    // Scroll back when the text before fits again (after deletions).
    while (s->firstVisible > 0 && Width(s, s->firstVisible - 1, Len(s) - s->firstVisible + 1) <= avail)
        --s->firstVisible;
}

// Scrolls a multi-line edit to show `line` first (kept between the first
// line and the one that shows the last line at the bottom).
void ScrollToLine(HWND hwnd, EditState* s, int line) {
    const int lines = static_cast<int>(DisplayLines(hwnd, s).size());
    const int rows = std::max(1, ClientHeight(hwnd) / std::max(1, FontHeight(s->font)));
    // With 20 lines and 5 rows the first line can be 15 at most; when all lines fit it is 0. The
    // caret is not moved, so it may end up out of view.
    line = std::clamp(line, 0, std::max(0, lines - rows));
    if (line == s->firstVisible) return;
    s->firstVisible = line;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// WM_VSCROLL of a multi-line edit, from its scroll bar or a caller.
void VerticalScroll(HWND hwnd, EditState* s, int code, int pos) {
    // The end of a scroll action carries no new position.
    if (code == SB_ENDSCROLL) return;
    const int rows = std::max(1, ClientHeight(hwnd) / std::max(1, FontHeight(s->font)));
    const int lines = static_cast<int>(DisplayLines(hwnd, s).size());
    ScrollToLine(hwnd, s, ScrolledPosition(code, pos, s->firstVisible, rows, lines));
}

// Finishes an edit of the text. The window text is brought up to date before the parent hears of
// the change, so a handler that reads it gets the new text. The notifications come last because a
// handler may destroy the window and with it s; callers must not use s after this returns.
void Changed(HWND hwnd, EditState* s) {
    s->modified = true;
    SyncWindowText(hwnd, s);
    ScrollToCaret(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyParent(hwnd, EN_UPDATE);
    if (IsWindow(hwnd)) NotifyParent(hwnd, EN_CHANGE);
}

// Replaces the selection with text. User input respects the limit and, for a
// single-line edit without ES_AUTOHSCROLL, the width of the control; then the
// edit refuses what does not fit and tells the parent (EN_MAXTEXT).
bool ReplaceSelection(HWND hwnd, EditState* s, std::string insert, bool user) {
    int from = SelMin(s);
    int to = SelMax(s);
    // Length of the text that stays, outside the selection.
    int keep = Len(s) - (to - from);
    bool cut = false;
    // This limit applies whatever `user` says; only the width test below depends on it. With a
    // limit of 10, 8 characters of which 3 are selected, and 6 to insert, keep is 5, room is 5,
    // and the last character is dropped.
    if (keep + static_cast<int>(insert.size()) > s->limit) {
        int room = std::max(0, s->limit - keep);
        insert.resize(static_cast<std::size_t>(room));
        cut = true;
    }
    // Builds the text as it would become and takes characters off the end of the insertion until
    // the whole fits between the margins.
    if (user && !Multi(hwnd) && !(StyleOf(hwnd) & ES_AUTOHSCROLL)) {
        std::string next = s->text.substr(0, static_cast<std::size_t>(from)) + insert +
                           s->text.substr(static_cast<std::size_t>(to));
        int avail = ClientWidth(hwnd) - 2 * kMargin;
        while (!insert.empty() && TextWidth(s->font, next.c_str(), static_cast<int>(next.size())) > avail) {
            insert.pop_back();
            next = s->text.substr(0, static_cast<std::size_t>(from)) + insert +
                   s->text.substr(static_cast<std::size_t>(to));
            cut = true;
        }
    }
    if (cut) NotifyParent(hwnd, EN_MAXTEXT);
    // The EN_MAXTEXT handler may have destroyed the window, and then s is gone.
    if (!IsWindow(hwnd)) return false;
    // Nothing to put in and nothing selected: the text stays as it is and no change is reported.
    // An empty insertion over a selection goes on and deletes it.
    if (insert.empty() && from == to) return false;
    s->text.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), insert);
    // The selection collapses to a caret behind the inserted text.
    s->anchor = s->caret = from + static_cast<int>(insert.size());
    Changed(hwnd, s);
    return true;
}

// The cast is needed because isalnum is undefined for negative values, which a char above 127 can
// have.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The character index nearest to a client point.
int CharFromPoint(HWND hwnd, EditState* s, POINT p) {
    int lineStart = 0, lineLength = Len(s), x0 = kMargin;
    if (Multi(hwnd)) {
        auto lines = DisplayLines(hwnd, s);
        int h = std::max(1, FontHeight(s->font));
        int line = std::clamp(s->firstVisible + static_cast<int>(p.y) / h, 0, static_cast<int>(lines.size()) - 1);
        lineStart = lines[static_cast<std::size_t>(line)].start;
        lineLength = lines[static_cast<std::size_t>(line)].length;
    } else {
        lineStart = s->firstVisible;
        lineLength = Len(s) - s->firstVisible;
        DWORD align = StyleOf(hwnd) & (ES_CENTER | ES_RIGHT);
        int w = Width(s, 0, Len(s));
        int avail = ClientWidth(hwnd) - 2 * kMargin;
        // Must match the alignment in Paint, or clicks would land beside the drawn characters.
        // Alignment counts only while the text is unscrolled and narrower than the control.
        if (s->firstVisible == 0 && w < avail) {
            if (align == ES_RIGHT)
                x0 = kMargin + avail - w;
            else if (align == ES_CENTER)
                x0 = kMargin + (avail - w) / 2;
        }
    }
    int best = lineStart;
    int bestDistance = 1 << 30;
    // Runs up to and including lineLength, so the place behind the last character can be hit. Only
    // a smaller distance wins: with edges at 2, 8 and 14 a click at 11 is 3 from both 8 and 14 and
    // takes 8.
    for (int i = 0; i <= lineLength; ++i) {
        int x = x0 + Width(s, lineStart, i);
        int d = std::abs(x - static_cast<int>(p.x));
        if (d < bestDistance) {
            bestDistance = d;
            best = lineStart + i;
        }
    }
    return best;
}

// Clamps the target, so callers may pass one step beyond either end. With `extend` the anchor
// stays and the selection grows or shrinks; otherwise it collapses to the caret.
void MoveCaret(HWND hwnd, EditState* s, int to, bool extend) {
    to = std::clamp(to, 0, Len(s));
    s->caret = to;
    if (!extend) s->anchor = to;
    ScrollToCaret(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Copies the selection to the clipboard as text; false when there is none or
// the clipboard refuses.
bool CopySelection(HWND hwnd, EditState* s) {
    int from = SelMin(s), to = SelMax(s);
    if (from == to || !OpenClipboard(hwnd)) return false;
    bool done = false;
    EmptyClipboard();
    // The extra byte holds the terminating zero that CF_TEXT requires.
    if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(to - from) + 1)) {
        if (char* p = static_cast<char*>(GlobalLock(mem))) {
            s->text.copy(p, static_cast<std::size_t>(to - from), static_cast<std::size_t>(from));
            p[to - from] = 0;
            GlobalUnlock(mem);
            done = SetClipboardData(CF_TEXT, mem) != nullptr;
        }
        // Once SetClipboardData succeeds the clipboard owns the block; only a block it did not
        // take is freed here.
        if (!done) GlobalFree(mem);
    }
    CloseClipboard();
    return done;
}

void Paste(HWND hwnd, EditState* s) {
    // Read-only is tested first so that the clipboard is not opened on a path that would not close
    // it.
    if ((StyleOf(hwnd) & ES_READONLY) || !OpenClipboard(hwnd)) return;
    std::string text;
    if (HANDLE mem = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
            // Stops at the terminating zero or at the end of the block, whichever comes first. The
            // block still belongs to the clipboard and is not freed.
            text.assign(p, strnlen(p, GlobalSize(mem)));
            GlobalUnlock(mem);
        }
    }
    // Closed before the text changes, so the clipboard is not held while the parent handles the
    // notifications.
    CloseClipboard();
    if (!Multi(hwnd)) {
        // A single-line edit takes the first line only.
        std::size_t end = text.find_first_of("\r\n");
        if (end != std::string::npos) text.resize(end);
    }
    // When nothing is left to paste, the selection stays instead of being deleted.
    if (!text.empty()) ReplaceSelection(hwnd, s, text, true);
}

void KeyDown(HWND hwnd, EditState* s, WPARAM vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool multi = Multi(hwnd);
    auto lines = DisplayLines(hwnd, s);
    int line = LineOf(lines, s->caret);
    // A valid index, because DisplayLines returns at least one line and LineOf stays within it.
    const Line& here = lines[static_cast<std::size_t>(line)];
    switch (vk) {
        // Without shift, a selection collapses to its left end instead of moving one step. A
        // "\r\n" is crossed as one: in "ab\r\nc" the caret goes from 4 to 2.
        case VK_LEFT: {
            int to = s->caret - 1;
            if (!shift && s->anchor != s->caret)
                to = SelMin(s);
            else if (to > 0 && s->text[static_cast<std::size_t>(to)] == '\n' &&
                     s->text[static_cast<std::size_t>(to - 1)] == '\r')
                --to;
            MoveCaret(hwnd, s, to, shift);
            break;
        }
        // The mirror of VK_LEFT: a selection collapses to its right end, and in "ab\r\nc" the
        // caret goes from 2 to 4.
        case VK_RIGHT: {
            int to = s->caret + 1;
            if (!shift && s->anchor != s->caret)
                to = SelMax(s);
            else if (s->caret < Len(s) && s->text[static_cast<std::size_t>(s->caret)] == '\r' &&
                     s->caret + 1 < Len(s) && s->text[static_cast<std::size_t>(s->caret + 1)] == '\n')
                ++to;
            MoveCaret(hwnd, s, to, shift);
            break;
        }
        case VK_HOME: MoveCaret(hwnd, s, (!multi || ctrl) ? 0 : here.start, shift); break;
        case VK_END: MoveCaret(hwnd, s, (!multi || ctrl) ? Len(s) : here.start + here.length, shift); break;
        case VK_UP:
        case VK_DOWN: {
            // A single line has no line above or below, so up and down step one character back or
            // forward.
            if (!multi) {
                MoveCaret(hwnd, s, vk == VK_UP ? s->caret - 1 : s->caret + 1, shift);
                break;
            }
            int target = vk == VK_UP ? line - 1 : line + 1;
            if (target < 0 || target >= static_cast<int>(lines.size())) break;
            int column = s->caret - here.start;
            const Line& t = lines[static_cast<std::size_t>(target)];
            // The column is counted in characters, not pixels, and cut to the target line: column
            // 7 on a line of 3 lands at 3. It is not remembered, so the next step starts from
            // column 3.
            MoveCaret(hwnd, s, t.start + std::min(column, t.length), shift);
            break;
        }
        case VK_DELETE: {
            if (StyleOf(hwnd) & ES_READONLY) break;
            // Without a selection, the next character is selected first, a "\r\n" as a whole, and
            // then deleted like any selection.
            if (s->anchor == s->caret) {
                if (s->caret >= Len(s)) break;
                int end = s->caret + 1;
                if (s->text[static_cast<std::size_t>(s->caret)] == '\r' && end < Len(s) &&
                    s->text[static_cast<std::size_t>(end)] == '\n')
                    ++end;
                s->anchor = end;
            }
            ReplaceSelection(hwnd, s, std::string(), true);
            break;
        }
        default: break;
    }
}

void Char(HWND hwnd, EditState* s, char c) {
    DWORD style = StyleOf(hwnd);
    bool multi = (style & ES_MULTILINE) != 0;
    // Ctrl+A and ctrl+C come before the read-only test because they do not change the text and
    // must work in a read-only edit too.
    if (c == 1) {  // ctrl+A: select everything
        s->anchor = 0;
        MoveCaret(hwnd, s, Len(s), true);
        return;
    }
    if (c == 3) {  // ctrl+C
        CopySelection(hwnd, s);
        return;
    }
    if (style & ES_READONLY) return;
    if (c == 22) {  // ctrl+V
        Paste(hwnd, s);
        return;
    }
    if (c == 24) {  // ctrl+X
        // The text is deleted only after the copy succeeded, so it is not lost when the clipboard
        // refuses.
        if (CopySelection(hwnd, s)) ReplaceSelection(hwnd, s, std::string(), true);
        return;
    }
    // Without a selection, the anchor goes back over the previous character, or over both parts of
    // a "\r\n", and that selection is deleted. At the start of the text nothing happens.
    if (c == '\b') {
        if (s->anchor == s->caret) {
            if (s->caret == 0) return;
            int from = s->caret - 1;
            if (from > 0 && s->text[static_cast<std::size_t>(from)] == '\n' &&
                s->text[static_cast<std::size_t>(from - 1)] == '\r')
                --from;
            s->anchor = from;
        }
        ReplaceSelection(hwnd, s, std::string(), true);
        return;
    }
    // Enter is stored as "\r\n", the pair that the caret and delete keys treat as one step; a
    // single-line edit ignores it.
    if (c == '\r' || c == '\n') {
        if (multi) ReplaceSelection(hwnd, s, "\r\n", true);
        return;
    }
    if (c == '\t') {
        if (multi) ReplaceSelection(hwnd, s, "\t", true);
        return;
    }
    // Drops the remaining control characters. Without the cast, characters above 127 could be
    // negative and would be dropped too.
    if (static_cast<unsigned char>(c) < 32) return;
    // Tests typed characters only; Paste goes to ReplaceSelection without passing here.
    if ((style & ES_NUMBER) && !std::isdigit(static_cast<unsigned char>(c))) {
        MessageBeep(0);
        return;
    }
    if (style & ES_UPPERCASE) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ReplaceSelection(hwnd, s, std::string(1, c), true);
}

// Draws one run of a line, highlighted when it is selected; returns the x after it.
int DrawRun(HDC dc, EditState* s, int x, int y, int from, int count, bool selected) {
    if (count <= 0) return x;
    int w = Width(s, from, count);
    // Opaque mode makes TextOutA fill the highlight colour behind the characters. The old mode and
    // colours are put back because the next run of the line is drawn with them.
    if (selected) {
        COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        int oldMode = SetBkMode(dc, OPAQUE);
        TextOutA(dc, x, y, s->text.c_str() + from, count);
        SetBkMode(dc, oldMode);
        SetBkColor(dc, oldBk);
        SetTextColor(dc, oldText);
    } else {
        TextOutA(dc, x, y, s->text.c_str() + from, count);
    }
    return x + w;
}

void DrawLine(HDC dc, EditState* s, int x, int y, int start, int length, bool showSel) {
    int a = showSel ? SelMin(s) : 0, b = showSel ? SelMax(s) : 0;
    int end = start + length;
    // Clamping the selection to the line splits it into up to three runs. For a line from 10 to 20
    // and a selection from 5 to 13, p1 is 10 and p2 is 13: no plain run, 3 characters highlighted,
    // 7 plain. When the selection is hidden both points fall on the start and the whole line is
    // plain.
    int p1 = std::clamp(a, start, end), p2 = std::clamp(b, start, end);
    x = DrawRun(dc, s, x, y, start, p1 - start, false);
    x = DrawRun(dc, s, x, y, p1, p2 - p1, true);
    DrawRun(dc, s, x, y, p2, end - p2, false);
}

void Paint(HWND hwnd, EditState* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    DWORD style = StyleOf(hwnd);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    bool readOnly = (style & ES_READONLY) != 0;
    HGDIOBJ oldFont = SelectObject(dc, s->font ? s->font : SystemFont());
    HBRUSH bg = ControlColors(hwnd, dc, (readOnly || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    if (bg) FillRect(dc, &r, bg);
    // Must follow ControlColors, so that the grey replaces a text colour set there.
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    int h = FontHeight(s->font);
    // Without the focus the selection is kept but not shown, unless ES_NOHIDESEL asks for it.
    bool showSel = s->focused || (style & ES_NOHIDESEL);
    // -1 means that the caret is on none of the lines drawn.
    int caretX = -1, caretY = 0;
    if (style & ES_MULTILINE) {
        auto lines = DisplayLines(hwnd, s);
        // The scroll bar is set on each paint, so changes of text, size or position reach it
        // through the repaint they cause. The page is the number of whole rows.
        if (style & WS_VSCROLL) {
            SCROLLINFO si{sizeof si,
                          SIF_ALL,
                          0,
                          std::max(0, static_cast<int>(lines.size()) - 1),
                          static_cast<UINT>(std::max(1, static_cast<int>(r.bottom) / std::max(1, h))),
                          s->firstVisible,
                          0};
            SetScrollInfo(hwnd, SB_VERT, &si, FALSE);
        }
        int y = 1;
        for (int i = s->firstVisible; i < static_cast<int>(lines.size()) && y < r.bottom; ++i, y += h) {
            const Line& l = lines[static_cast<std::size_t>(i)];
            DrawLine(dc, s, kMargin, y, l.start, l.length, showSel);
            // At a wrap the caret's offset is both the end of one line and the start of the next.
            // The later line overwrites the earlier one, in agreement with LineOf.
            if (s->caret >= l.start && s->caret <= l.start + l.length) {
                caretX = kMargin + Width(s, l.start, s->caret - l.start);
                caretY = y;
            }
        }
    } else {
        // Centres the single line vertically; a control lower than the font starts it at the top.
        int y = std::max(0, (static_cast<int>(r.bottom) - h) / 2);
        int avail = r.right - 2 * kMargin;
        int w = Width(s, 0, Len(s));
        int x = kMargin;
        DWORD align = style & (ES_CENTER | ES_RIGHT);
        // In a client width of 100, avail is 96; a text 40 wide starts at 58 when right-aligned
        // and at 30 when centred. CharFromPoint repeats this sum.
        if (s->firstVisible == 0 && w < avail) {
            if (align == ES_RIGHT)
                x = kMargin + avail - w;
            else if (align == ES_CENTER)
                x = kMargin + (avail - w) / 2;
        }
        DrawLine(dc, s, x, y, s->firstVisible, Len(s) - s->firstVisible, showSel);
        if (s->caret >= s->firstVisible) caretX = x + Width(s, s->firstVisible, s->caret - s->firstVisible);
        caretY = y;
    }
    // The caret is part of the painting, a pen line shown only with the focus and without a
    // selection, so each move of it needs a repaint.
    if (s->focused && caretX >= 0 && s->anchor == s->caret) {
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        MoveToEx(dc, caretX, caretY, nullptr);
        LineTo(dc, caretX, caretY + h);
        SelectObject(dc, oldPen);
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    EditState* s = StateOf(hwnd);
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY have no state to work on.
    if (!s && message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_NCCREATE: {
            auto st = std::make_unique<EditState>();
            const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            // A resource ordinal in the name is not a pointer to text and must not be read as one.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) st->text = cs->lpszName;
            g_edits[hwnd] = std::move(st);
            return DefWindowProcA(hwnd, message, wParam, lParam);
        }
        case WM_NCDESTROY: g_edits.erase(hwnd); return DefWindowProcA(hwnd, message, wParam, lParam);
        // Claims characters and arrow keys from the dialog keyboard. Enter is claimed only by a
        // multi-line edit with ES_WANTRETURN; otherwise it is left to the dialog. lParam may be
        // null when no particular message is asked about.
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            const MSG* m = reinterpret_cast<const MSG*>(lParam);
            bool enter = m && ((m->message == WM_KEYDOWN && m->wParam == VK_RETURN) ||
                               (m->message == WM_CHAR && m->wParam == '\r'));
            if (enter && (StyleOf(hwnd) & ES_MULTILINE) && (StyleOf(hwnd) & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
            return code;
        }
        case WM_SETFONT:
            s->font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
        // Unlike Changed this clears the modified flag and puts caret and view at the start; the
        // limit is not applied. The parent is still told, with the same check that the first
        // handler left the window alive.
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            s->text = text ? text : "";
            s->anchor = s->caret = 0;
            s->firstVisible = 0;
            s->modified = false;
            SyncWindowText(hwnd, s);
            InvalidateRect(hwnd, nullptr, TRUE);
            NotifyParent(hwnd, EN_UPDATE);
            if (IsWindow(hwnd)) NotifyParent(hwnd, EN_CHANGE);
            return TRUE;
        }
        case WM_GETTEXT: {
            char* out = reinterpret_cast<char*>(lParam);
            if (!out || wParam == 0) return 0;
            // wParam counts the terminating zero: for "hello" and a size of 5 the caller gets
            // "hell" and the result 4.
            std::size_t n = std::min(s->text.size(), static_cast<std::size_t>(wParam) - 1);
            s->text.copy(out, n);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: return Len(s);
        case WM_CHAR: Char(hwnd, s, static_cast<char>(wParam)); return 0;
        case WM_VSCROLL:
            if (Multi(hwnd)) VerticalScroll(hwnd, s, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
            return 0;
        case WM_MOUSEWHEEL:
            // A multi-line edit scrolls its lines; a single line leaves the wheel to its parent.
            if (!Multi(hwnd)) return DefWindowProcA(hwnd, message, wParam, lParam);
            if (int lines = WheelLines(wParam, &s->wheel)) ScrollToLine(hwnd, s, s->firstVisible + lines);
            return 0;
        case WM_KEYDOWN: KeyDown(hwnd, s, wParam); return 0;
        case WM_LBUTTONDOWN: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // SetFocus runs other handlers, which may destroy the window, so the state is looked
            // up again.
            if (!(s = StateOf(hwnd))) return 0;
            // The coordinates are signed: during a drag with the capture the mouse can be left of
            // or above the control.
            POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            MoveCaret(hwnd, s, CharFromPoint(hwnd, s, p), (wParam & MK_SHIFT) != 0);
            s->tracking = true;
            // The capture keeps the moves and the release coming when the mouse leaves the
            // control.
            SetCapture(hwnd);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (s->tracking) {
                POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
                MoveCaret(hwnd, s, CharFromPoint(hwnd, s, p), true);
            }
            return 0;
        case WM_LBUTTONUP:
            if (s->tracking) {
                s->tracking = false;
                // Releases the capture only while this window holds it, so as not to take it from
                // another one.
                if (GetCapture() == hwnd) ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
        case WM_CANCELMODE: s->tracking = false; return 0;
        // Grows both ways from the caret that the first click placed: in "foo bar_1" with the
        // caret at 5 the selection becomes 4 to 9. It needs CS_DBLCLKS on the class.
        case WM_LBUTTONDBLCLK: {
            int a = s->caret, b = s->caret;
            while (a > 0 && IsWordChar(s->text[static_cast<std::size_t>(a - 1)])) --a;
            while (b < Len(s) && IsWordChar(s->text[static_cast<std::size_t>(b)])) ++b;
            s->anchor = a;
            MoveCaret(hwnd, s, b, true);
            return 0;
        }
        case WM_SETFOCUS:
            s->focused = true;
            // Caret and selection look different with and without the focus, hence the repaint
            // here and in WM_KILLFOCUS.
            InvalidateRect(hwnd, nullptr, TRUE);
            NotifyParent(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s->focused = false;
            InvalidateRect(hwnd, nullptr, TRUE);
            NotifyParent(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_CLEAR:
            if (!(StyleOf(hwnd) & ES_READONLY)) ReplaceSelection(hwnd, s, std::string(), false);
            return 0;
        case WM_COPY: CopySelection(hwnd, s); return 0;
        case WM_CUT:
            if (!(StyleOf(hwnd) & ES_READONLY) && CopySelection(hwnd, s))
                ReplaceSelection(hwnd, s, std::string(), false);
            return 0;
        case WM_PASTE: Paste(hwnd, s); return 0;
        case EM_GETSEL: {
            DWORD a = static_cast<DWORD>(SelMin(s)), b = static_cast<DWORD>(SelMax(s));
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
            // The packed result holds 16 bits for each end, so larger offsets are cut: 10 to 70000
            // returns 10 and 65535. The pointers receive the full values.
            return MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
        }
        case EM_SETSEL: {
            int a = static_cast<int>(static_cast<INT_PTR>(wParam));
            int b = static_cast<int>(lParam);
            if (a < 0) {
                s->anchor = s->caret;  // -1: no selection, the caret stays
            } else {
                // A negative or too large end means the end of the text, so 0 and -1 select
                // everything. An end before the start is kept that way, with the caret in front of
                // the anchor.
                if (b < 0 || b > Len(s)) b = Len(s);
                a = std::min(a, Len(s));
                s->anchor = a;
                s->caret = b;
            }
            ScrollToCaret(hwnd, s);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case EM_REPLACESEL: {
            const char* text = reinterpret_cast<const char*>(lParam);
            // Not treated as user input, so the width of the control does not restrict it; a null
            // text deletes the selection.
            ReplaceSelection(hwnd, s, text ? text : "", false);
            return 0;
        }
        case EM_LIMITTEXT:
            // The cap keeps the limit a positive int. A text that is already longer is not
            // shortened.
            s->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
            return 0;
        case EM_GETLIMITTEXT: return s->limit;
        case EM_SETREADONLY: {
            DWORD style = StyleOf(hwnd);
            style = wParam ? (style | ES_READONLY) : (style & ~static_cast<DWORD>(ES_READONLY));
            // The style bit is the only record of read-only; it is read again at each use, so the
            // change takes effect at once.
            SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style));
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case EM_GETMODIFY: return s->modified ? TRUE : FALSE;
        case EM_SETMODIFY: s->modified = wParam != 0; return 0;
        // No undo history is kept, so both answer that there is nothing to undo.
        case EM_CANUNDO:
        case EM_UNDO: return FALSE;
        case EM_EMPTYUNDOBUFFER: return 0;
        case EM_SCROLLCARET:
            ScrollToCaret(hwnd, s);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case EM_GETFIRSTVISIBLELINE: return s->firstVisible;
        case EM_GETLINECOUNT: return Multi(hwnd) ? static_cast<LRESULT>(DisplayLines(hwnd, s).size()) : 1;
        case EM_LINEINDEX: {
            auto lines = DisplayLines(hwnd, s);
            int line = static_cast<int>(static_cast<INT_PTR>(wParam));
            // A negative line number asks for the line with the caret.
            if (line < 0) line = LineOf(lines, s->caret);
            if (line >= static_cast<int>(lines.size())) return -1;
            return lines[static_cast<std::size_t>(line)].start;
        }
        case EM_LINEFROMCHAR: {
            auto lines = DisplayLines(hwnd, s);
            int index = static_cast<int>(static_cast<INT_PTR>(wParam));
            return LineOf(lines, index < 0 ? s->caret : index);
        }
        // wParam is a character index, not a line number; a negative one means the caret. The line
        // end is not counted.
        case EM_LINELENGTH: {
            auto lines = DisplayLines(hwnd, s);
            int index = static_cast<int>(static_cast<INT_PTR>(wParam));
            return lines[static_cast<std::size_t>(LineOf(lines, index < 0 ? s->caret : index))].length;
        }
        case EM_GETLINE: {
            auto lines = DisplayLines(hwnd, s);
            char* out = reinterpret_cast<char*>(lParam);
            int line = static_cast<int>(wParam);
            if (!out || line < 0 || line >= static_cast<int>(lines.size())) return 0;
            WORD size = 0;
            // The caller puts the buffer's size in its first WORD. It must be read before the text
            // overwrites it; memcpy does so whatever the alignment. No terminating zero is added:
            // a size of 4 for the line "hello" gives "hell" and returns 4.
            std::memcpy(&size, out, sizeof size);
            const Line& l = lines[static_cast<std::size_t>(line)];
            int n = std::min<int>(size, l.length);
            s->text.copy(out, static_cast<std::size_t>(n), static_cast<std::size_t>(l.start));
            return n;
        }
        case EM_GETRECT: {
            RECT* out = reinterpret_cast<RECT*>(lParam);
            if (out) {
                GetClientRect(hwnd, out);
                out->left += kMargin;
                out->right -= kMargin;
            }
            return 0;
        }
        case WM_PAINT: Paint(hwnd, s); return 0;
        // Paint fills the background itself, so erasing is reported as done.
        case WM_ERASEBKGND: return 1;
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// Also drops all edit states, so it must not run while edit windows are in use.
void RegisterEditClass() {
    g_edits.clear();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = EditProc;
    wc.cbWndExtra = 8;
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wc.lpszClassName = "Edit";
    RegisterClassExA(&wc);
}

// Gives, for example, "edit sel=2-5 read-only" for a read-only single line, and an empty string
// for a window without an edit state.
std::string DescribeEdit(HWND hwnd) {
    EditState* s = StateOf(hwnd);
    if (!s) return std::string();
    char text[96];
    std::snprintf(text, sizeof text, "edit sel=%d-%d%s%s", SelMin(s), SelMax(s),
                  (StyleOf(hwnd) & ES_READONLY) ? " read-only" : "",
                  (StyleOf(hwnd) & ES_MULTILINE) ? " multi-line" : "");
    return text;
}
