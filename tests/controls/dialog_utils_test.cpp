// The window utilities on dialogs built from templates: control rectangles,
// anchors and control tooltips.
#include <gtest/gtest.h>

#include "controls/fonts.h"
#include "controls/winutil.h"
#include "platform/comctl/commonctl.h"
#include "platform/comctl/commonctl_inspect.h"
#include "platform/user/dialog.h"
#include "tests/fixtures/scripted.h"

namespace {

const DialogItemTemplate kItems[] = {
    {"Button", 1001, "OK", 0, 10, 10, 50, 14},
    {"Edit", 1002, "", WS_BORDER, 10, 40, 120, 12},
};
const DialogTemplate kDialog = {
    "UtilDlg", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 200, 100, "Utilities", "MS Sans Serif", 8, kItems, 2};

// The control's rectangle in the dialog's client coordinates, as the window manager knows it.
RECT ClientRectOf(HWND dialog, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, dialog, p, 2);
    return RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}

TEST(DialogUtilities, ControlRectanglesAndAnchors) {
    ferrimo::test::ScriptedUi ui;
    HWND dialog = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    HWND button = GetDlgItem(dialog, 1001);
    HWND edit = GetDlgItem(dialog, 1002);
    ASSERT_NE(button, nullptr);

    // Placed at (10, 20) pixels, the control is found there.
    MoveWindow(button, 10, 20, 60, 22, FALSE);
    RECT r{};
    ASSERT_EQ(GetControlRectInDialog(dialog, 1001, &r), 1);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 70);
    EXPECT_EQ(r.bottom, 42);
    // A control placed by the template, in dialog units.
    ASSERT_EQ(GetControlRectInDialog(dialog, 1002, &r), 1);
    RECT expected = ClientRectOf(dialog, edit);
    EXPECT_EQ(r.left, expected.left);
    EXPECT_EQ(r.top, expected.top);
    EXPECT_EQ(r.right, expected.right);
    EXPECT_EQ(r.bottom, expected.bottom);

    // Anchored to the right edge, the edit keeps its gap when the dialog grows.
    RECT client;
    GetClientRect(dialog, &client);
    AnchorRecord anchor{};
    RecordAnchor(edit, &anchor, client.right, 0, 0, 0, kAnchorKeepRightGap | kAnchorKeepX);
    EXPECT_EQ(anchor.x, expected.left);
    EXPECT_EQ(anchor.rightGap, client.right - expected.right);
    MoveWindow(dialog, 0, 0, 600, 400, TRUE);
    GetClientRect(dialog, &client);
    EXPECT_TRUE(ApplyAnchors(&anchor, client.right, client.bottom));
    RECT moved = ClientRectOf(dialog, edit);
    EXPECT_EQ(moved.left, expected.left);
    EXPECT_EQ(moved.top, expected.top);
    EXPECT_EQ(client.right - moved.right, anchor.rightGap);
    DestroyWindow(dialog);
}

TEST(DialogUtilities, AddControlTooltip) {
    ferrimo::test::ScriptedUi ui;
    HWND dialog = CreateDialogIndirectParamA(nullptr, &kDialog, nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    HINSTANCE toolValue = HandleFromId<HINSTANCE>(0x777);
    EXPECT_EQ(AddControlTooltip(dialog, toolValue, 1002), TRUE);
    HWND tooltip = FindWindowA(TOOLTIPS_CLASSA, nullptr);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(GetWindow(tooltip, GW_OWNER), dialog);
    EXPECT_TRUE(GetWindowLongA(tooltip, GWL_STYLE) & TTS_ALWAYSTIP);
    std::vector<ToolInfo> tools = InspectTooltip(tooltip);
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0].flags & (TTF_IDISHWND | TTF_SUBCLASS), static_cast<UINT>(TTF_IDISHWND | TTF_SUBCLASS));
    EXPECT_EQ(tools[0].hwnd, dialog);
    EXPECT_EQ(tools[0].id, reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, 1002)));
    EXPECT_EQ(tools[0].hinst, toolValue);
    EXPECT_TRUE(tools[0].textCallback);
    DestroyWindow(dialog);
    EXPECT_FALSE(IsWindow(tooltip));  // owned windows go with their owner
}

}  // namespace
