// The program's resources through the platform calls, menus built in code,
// help and beep recorders, and global and local memory.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/memory.h"
#include "platform/kernel/resources.h"
#include "platform/user/window_internal.h"
#include "platform/user/winuser_inspect.h"
#include "resources/program.h"
#include "tests/fixtures/scripted.h"

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    ferrimo::test::ScriptedUi ui;
};

TEST_F(ResourcesTest, StringsComeFromTheProgramTable) {
    HINSTANCE inst = ProgramInstance();
    EXPECT_EQ(ProgramInstance(), inst);  // one module, one handle
    char text[128];
    // The result is the length without the terminator.
    EXPECT_EQ(LoadStringA(inst, 9131, text, sizeof text), 5);
    EXPECT_STREQ(text, "Titan");
    char small[4];
    // Four bytes hold three characters and the terminator, and the result counts what was copied,
    // not the full length.
    EXPECT_EQ(LoadStringA(inst, 8459, small, sizeof small), 3);  // "Earth Shadow", cut
    EXPECT_STREQ(small, "Ear");
    EXPECT_EQ(LoadStringA(inst, 8099, text, sizeof text), 0);  // not in the table
    EXPECT_STREQ(text, "");
    // The same number was found above; with another module handle it is not.
    EXPECT_EQ(LoadStringA(HandleFromId<HINSTANCE>(12345), 9131, text, sizeof text), 0);
}

TEST_F(ResourcesTest, CursorsIconsAndBitmapsByNameOrNumber) {
    HINSTANCE inst = ProgramInstance();
    HCURSOR press = LoadCursorA(inst, "PressCur");
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(LoadCursorA(inst, "PRESSCUR"), press);  // names ignore case; the same handle each time
    EXPECT_NE(LoadCursorA(inst, "CometCur"), nullptr);
    EXPECT_EQ(LoadCursorA(inst, "NoSuchCur"), nullptr);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_EQ(CursorName(arrow), "IDC_ARROW");
    SetCursor(press);
    EXPECT_EQ(GetCursor(), press);
    EXPECT_EQ(CursorName(RecordedCursors().back()), "PRESSCUR");
    EXPECT_NE(LoadIconA(inst, MAKEINTRESOURCEA(kProgramIconId)), nullptr);
    // A name of '#' and decimal digits means the resource with that number.
    EXPECT_NE(LoadIconA(inst, "#1"), nullptr);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);

    const BYTE* dib = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(FindBitmapResource(inst, MAKEINTRESOURCEA(kCheckBitmapId), &dib, &size));
    int32_t width, height;
    uint16_t bits;
    // The resource begins with the BITMAPINFOHEADER, without a file header: width at 4, height at
    // 8, bits per pixel at 14. The fields are copied out because the byte pointer need not be
    // aligned for them.
    std::memcpy(&width, dib + 4, 4);
    std::memcpy(&height, dib + 8, 4);
    std::memcpy(&bits, dib + 14, 2);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 15);
    EXPECT_EQ(bits, 4);
    // 40 bytes of header, 16 palette entries of 4 bytes, and 15 rows. A row of 10 pixels at 4 bits
    // is 5 bytes, padded to a multiple of four: 8. Together 40 + 64 + 120 = 224.
    EXPECT_EQ(size, 40u + 64u + 8u * 15u);
    // The background is the key colour, pure green: palette entry of the top-left pixel.
    BYTE topLeft = dib[104 + 8 * 14] >> 4;
    // Palette entries are in the order blue, green, red, reserved, so green is at offset 1.
    EXPECT_EQ(dib[40 + 4 * topLeft + 1], 0xFF);
    EXPECT_EQ(dib[40 + 4 * topLeft + 0], 0x00);
    EXPECT_EQ(dib[40 + 4 * topLeft + 2], 0x00);
    EXPECT_TRUE(FindBitmapResource(inst, MAKEINTRESOURCEA(kHyperTextBitmapId), &dib, &size));
    EXPECT_FALSE(FindBitmapResource(inst, MAKEINTRESOURCEA(1), &dib, &size));

    // The drawing part loads them as bitmaps: the check mark's corner is the key colour.
    HBITMAP check = LoadBitmapA(inst, MAKEINTRESOURCEA(kCheckBitmapId));
    ASSERT_NE(check, nullptr);
    BITMAP bm{};
    ASSERT_NE(GetObjectA(check, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 10);
    EXPECT_EQ(bm.bmHeight, 15);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, check);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 0, 6), RGB(0, 0, 0));  // the left end of the tick
    // The bitmap must leave the DC before DeleteObject can free it.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(check);
}

TEST_F(ResourcesTest, MonthMenuFromResourcesAndMenusBuiltInCode) {
    HMENU bar = LoadMenuA(ProgramInstance(), "CDMonthPopup");
    ASSERT_NE(bar, nullptr);
    // The loaded menu is only a holder; the popup with the months is its first item.
    HMENU months = GetSubMenu(bar, 0);
    ASSERT_NE(months, nullptr);
    EXPECT_EQ(GetMenuItemCount(months), 12);
    // Positions count from 0, so 1 is the second month, and the ids fit 900 plus the month: 902
    // here, 912 for December.
    EXPECT_EQ(GetMenuItemID(months, 1), 902u);
    char text[16];
    EXPECT_EQ(GetMenuStringA(bar, 912, text, sizeof text, MF_BYCOMMAND), 8);  // found through the submenu
    EXPECT_STREQ(text, "December");
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(months));  // submenus go with their menu

    HMENU popup = CreatePopupMenu();
    for (int i = 0; i < 3; ++i) AppendMenuA(popup, MF_STRING, 5000 + i, ("preset " + std::to_string(i)).c_str());
    AppendMenuA(popup, MF_STRING, 5003, "Enter Value");
    EXPECT_EQ(GetMenuItemCount(popup), 4);
    EXPECT_EQ(GetMenuStringA(popup, 3, text, sizeof text, MF_BYPOSITION), 11);
    // The result is the earlier state, here unchecked. MF_BYCOMMAND is zero, so without
    // MF_BYPOSITION the number is taken as an id.
    EXPECT_EQ(CheckMenuItem(popup, 5001, MF_CHECKED), 0u);
    EXPECT_EQ(GetMenuState(popup, 5001, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuStringA(popup, 4711, text, sizeof text, MF_BYCOMMAND), 0);
    DestroyMenu(popup);
    // A second destroy of the same handle must fail, not free it again.
    EXPECT_FALSE(DestroyMenu(popup));
}

TEST_F(ResourcesTest, HelpCallsAndBeepsAreRecorded) {
    // Pairs of control id and help topic, closed by a pair of zeros. The recorder keeps the pairs
    // and leaves out the end mark.
    const DWORD table[] = {1101, 110, 1100, 111, 0, 0};
    WinHelpA(nullptr, "C:\\prog\\ferrimo.hlp", HELP_CONTEXT, 100);
    WinHelpA(nullptr, "C:\\prog\\ferrimo.hlp", HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(table));
    WinHelpA(nullptr, "C:\\prog\\ferrimo.hlp", HELP_QUIT, 0);
    MessageBeep(0);
    const auto& help = RecordedHelpCalls();
    ASSERT_EQ(help.size(), 3u);
    EXPECT_EQ(help[0].data, 100u);
    EXPECT_EQ(help[1].table, (std::vector<DWORD>{1101, 110, 1100, 111}));
    EXPECT_EQ(help[2].command, static_cast<UINT>(HELP_QUIT));
    EXPECT_EQ(RecordedBeeps(), (std::vector<UINT>{0}));
}

TEST_F(ResourcesTest, MemoryBlocksAreCountedAndFailuresInjected) {
    // GHND asks for a moveable block filled with zeros, so its memory is reached through
    // GlobalLock only.
    HGLOBAL moveable = GlobalAlloc(GHND, 16);
    ASSERT_NE(moveable, nullptr);
    auto* p = static_cast<BYTE*>(GlobalLock(moveable));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[15], 0);  // zeroed
    p[0] = 42;
    // FALSE is the good result here: the lock count has fallen to zero.
    EXPECT_FALSE(GlobalUnlock(moveable));  // unlocked now
    // The block may move and the handle may change, so the result replaces the handle and the old
    // pointer is not used again. Contents are kept, and the added bytes are zero.
    moveable = GlobalReAlloc(moveable, 64, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(moveable, nullptr);
    p = static_cast<BYTE*>(GlobalLock(moveable));
    EXPECT_EQ(p[0], 42);
    EXPECT_EQ(p[63], 0);
    EXPECT_EQ(GlobalSize(moveable), 64u);
    GlobalUnlock(moveable);
    HLOCAL fixed = LocalAlloc(LPTR, 8);
    ASSERT_NE(fixed, nullptr);
    static_cast<char*>(fixed)[7] = 'x';  // a fixed block's handle is its address
    EXPECT_EQ(LiveGlobalBlocks(), 1);
    EXPECT_EQ(LiveLocalBlocks(), 1);

    // Counted from here: the first allocation works, the second fails and the third works again.
    // With the moveable block that makes three live global blocks.
    FailAllocationAfter(2);
    HGLOBAL first = GlobalAlloc(GMEM_FIXED, 4);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 4), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // This handle is not kept, so the block is the one still live at the end, until ResetForTest
    // drops it.
    EXPECT_NE(GlobalAlloc(GMEM_FIXED, 4), nullptr);  // only the n-th fails
    EXPECT_EQ(LiveGlobalBlocks(), 3);

    EXPECT_EQ(GlobalFree(moveable), nullptr);
    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(moveable), moveable);  // twice: the handle comes back as failure
    EXPECT_EQ(LocalFree(fixed), nullptr);
    EXPECT_EQ(GlobalFree(first), nullptr);
    EXPECT_EQ(LiveLocalBlocks(), 0);
    EXPECT_EQ(LiveGlobalBlocks(), 1);
    ResetForTest();
    EXPECT_EQ(LiveGlobalBlocks(), 0);
}

TEST_F(ResourcesTest, BlocksHeldByTheSystemAreNotLeaksAndCannotBeFreed) {
    ui.ExpectFailures();
    HGLOBAL block = GlobalAlloc(GHND, 8);
    // While the mark is set the block is not counted as live, and an attempt to free it is refused
    // and recorded as a failure. Once the mark is cleared the owner can free it as usual.
    ASSERT_TRUE(SetGlobalBlockHeldBySystem(block, true));
    EXPECT_EQ(LiveGlobalBlocks(), 0);
    EXPECT_EQ(GlobalFree(block), block);
    ASSERT_EQ(ui.Failures().size(), 1u);
    EXPECT_NE(ui.Failures()[0].find("clipboard"), std::string::npos);
    SetGlobalBlockHeldBySystem(block, false);
    EXPECT_EQ(GlobalFree(block), nullptr);
    // A freed block can no longer be marked.
    EXPECT_FALSE(SetGlobalBlockHeldBySystem(block, true));
}

}  // namespace
