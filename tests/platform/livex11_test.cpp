// The live display's reading of X input that needs no display: keysyms to
// our virtual keys, and which press is a second click.
#include <gtest/gtest.h>

#if FERRIMO_HAVE_X11

#include <X11/keysym.h>

#include "platform/livex11.h"
#include "platform/win.h"

namespace {

TEST(LiveKeys, KeysymsBecomeOurVirtualKeys) {
    struct Case {
        unsigned long base, typed;
        bool known;
        UINT vk;
        bool byCharacter, shift;
        const char* packet = "";
    } cases[] = {
        {XK_a, XK_a, true, 'A', false, false},
        {XK_a, XK_A, true, 'A', false, false},  // Shift is a key of its own
        {XK_7, XK_ampersand, true, '7', false, false},
        {XK_Tab, XK_ISO_Left_Tab, true, VK_TAB, false, false},
        {XK_Return, XK_Return, true, VK_RETURN, false, false},
        {XK_KP_Enter, XK_KP_Enter, true, VK_RETURN, false, false},
        {XK_BackSpace, XK_BackSpace, true, VK_BACK, false, false},
        {XK_Delete, XK_Delete, true, VK_DELETE, false, false},
        {XK_Next, XK_Next, true, VK_NEXT, false, false},
        {XK_F1, XK_F1, true, VK_F1, false, false},
        {XK_F12, XK_F12, true, VK_F12, false, false},
        {XK_Shift_R, XK_Shift_R, true, VK_SHIFT, false, false},
        {XK_Control_L, XK_Control_L, true, VK_CONTROL, false, false},
        {XK_Alt_L, XK_Alt_L, true, VK_MENU, false, false},
        // Punctuation goes by its character, with the Shift our keyboard needs.
        {XK_period, XK_period, true, VK_OEM_PERIOD, true, false},
        {XK_slash, XK_slash, true, VK_OEM_2, true, false},
        {XK_semicolon, XK_colon, true, VK_OEM_1, true, true},
        {XK_asciitilde, XK_asciitilde, true, VK_OEM_3, true, true},
        // Characters beyond ASCII are typed as their UTF-8 bytes.
        {XK_adiaeresis, XK_adiaeresis, true, VK_PACKET, true, false, "\xC3\xA4"},
        {XK_udiaeresis, XK_Udiaeresis, true, VK_PACKET, true, false, "\xC3\x9C"},  // with Shift: the capital
        {0x10020AC, 0x10020AC, true, VK_PACKET, true, false, "\xE2\x82\xAC"},      // the euro sign's Unicode keysym
        // Keys we have no character or virtual key for are ignored.
        {XK_dead_acute, XK_dead_acute, false, 0, false, false},
        {XK_F13, XK_F13, false, 0, false, false},
        {XK_Cyrillic_a, XK_Cyrillic_a, false, 0, false, false},
        {XK_Multi_key, XK_Multi_key, false, 0, false, false},
    };
    for (const Case& c : cases) {
        LiveKey key;
        ASSERT_EQ(LiveKeyOf(c.base, c.typed, &key), c.known) << std::hex << c.base;
        if (!c.known) continue;
        EXPECT_EQ(key.vk, c.vk) << std::hex << c.base;
        EXPECT_EQ(key.byCharacter, c.byCharacter) << std::hex << c.base;
        EXPECT_EQ(key.shift, c.shift) << std::hex << c.base;
        EXPECT_EQ(key.packet, c.packet) << std::hex << c.base;
    }
}

TEST(LiveClicks, ASecondPressNearAndSoonIsASecondClick) {
    struct Press {
        unsigned button;
        unsigned long time;
        int x, y;
        bool second;
    };
    const Press presses[] = {
        {1, 1000, 100, 100, false}, {1, 1500, 104, 96, true},  // 500 ms and 4 pixels: still a second click
        {1, 1600, 104, 96, false},                             // a third press starts again
        {1, 2101, 104, 96, false},                             // 501 ms after the last
        {1, 2200, 109, 96, false},                             // 5 pixels away
        {3, 2300, 109, 96, false},                             // another button
        {1, 2400, 109, 96, false},  {1, 0xFFFFFF00ul, 109, 96, false},
        {1, 0x40, 109, 96, true},  // the server's clock wrapped
    };
    ClickCounter clicks;
    for (const Press& p : presses) EXPECT_EQ(clicks.Press(p.button, p.time, p.x, p.y), p.second) << p.time;
}

}  // namespace

#endif
