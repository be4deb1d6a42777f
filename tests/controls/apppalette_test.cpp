// The application palette shared by the controls.
#include "controls/apppalette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/gdi_inspect.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/program_data.h"
#include "tools/writers/testdir.h"

namespace {

// The palette is one shared handle, so the test resets it first and then follows its whole life:
// no file, creation, replacement, realizing on a DC, deletion, and a second deletion that returns
// FALSE.
TEST(AppPalette, CreateRealizeAndDelete) {
    ferrimo::test::ScriptedUi ui;
    ferrimo::test::TempWorkDir dir;
    ResetAppPaletteForTest();
    EXPECT_EQ(GetAppPalette(), nullptr);
    EXPECT_EQ(CreateAppPalette(), nullptr);  // no "bin/nv.pal"
    EXPECT_EQ(GetAppPalette(), nullptr);

    // The folder "." is the temporary working folder, where the writer puts "bin/nv.pal".
    ASSERT_TRUE(ferrimo::test::WriteAppPaletteFile("."));
    HPALETTE palette = CreateAppPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetAppPalette(), palette);
    EXPECT_EQ(GdiLiveObjects().palettes, 1);
    // Made again, the older palette goes.
    HPALETTE again = CreateAppPalette();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GdiLiveObjects().palettes, 1);

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ standard = GetCurrentObject(dc, OBJ_PAL);
    EXPECT_EQ(RealizeAppPalette(dc), standard);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), again);
    // The DC must let go of the palette first, because GDI refuses to delete a palette that is
    // still selected.
    SelectPalette(dc, static_cast<HPALETTE>(standard), FALSE);
    DeleteDC(dc);

    EXPECT_TRUE(DeleteAppPalette());
    EXPECT_EQ(GetAppPalette(), nullptr);
    EXPECT_EQ(GdiLiveObjects().palettes, 0);
    EXPECT_FALSE(DeleteAppPalette());
}

}  // namespace
