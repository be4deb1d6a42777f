// Window words: the 16-bit view of a window's extra bytes, for classes with
// an odd layout (2 bytes, words at 2 and 6, a long split across slots).
#include <gtest/gtest.h>

#include "platform/win.h"
#include "tests/fixtures/scripted.h"

namespace {

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

HWND Make(const char* name, int extra) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Plain;
    wc.cbWndExtra = extra;
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
    return CreateWindowExA(0, name, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(WindowWords, TwoByteClassesHoldOneWord) {
    ferrimo::test::ScriptedUi ui;
    HWND h = Make("TwoBytes", 2);
    ASSERT_TRUE(h);
    EXPECT_EQ(SetWindowWord(h, 0, 20), 0);
    EXPECT_EQ(GetWindowWord(h, 0), 20);
    EXPECT_EQ(SetWindowWord(h, 2, 1), 0);  // past the two bytes
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(GetWindowLongA(h, 0), 0);  // no room for a long
}

TEST(WindowWords, WordsAndLongsShareTheBytes) {
    ferrimo::test::ScriptedUi ui;
    HWND h = Make("TwentyFour", 24);
    SetWindowWord(h, 4, 0x1111);
    SetWindowWord(h, 6, 0x2222);
    SetWindowWord(h, 8, 0x3333);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(h, 4)), 0x22221111u);
    EXPECT_EQ(GetWindowWord(h, 8), 0x3333);
    SetWindowLongA(h, 4, 0x0A0B0C0D);
    EXPECT_EQ(GetWindowWord(h, 4), 0x0C0D);
    EXPECT_EQ(GetWindowWord(h, 6), 0x0A0B);
    EXPECT_EQ(GetWindowWord(h, 3), 0);  // odd indexes are refused
    EXPECT_EQ(GetWindowWord(nullptr, 0), 0);
}

}  // namespace
