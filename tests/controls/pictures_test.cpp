// The controls' program data: every picture written by the generator loads
// back through the bitmap loader, and the clock frames drive "animDIB".
#include <gtest/gtest.h>

#include <string>

#include "controls/animdib.h"
#include "controls/dib.h"
#include "controls/dibcontrol.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/user/winuser_inspect.h"
#include "resources/program.h"
#include "tests/controls/harness.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/control_pictures.h"
#include "tools/writers/program_data.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::test;

namespace {

class ControlPictures : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAnimDibForTest();
        ASSERT_TRUE(WriteProgramData("."));  // the generator of the working folder
    }
    void TearDown() override { ResetAnimDibForTest(); }
    ScriptedUi ui;
    TempWorkDir dir;
};

TEST_F(ControlPictures, EveryPictureLoadsBack) {
    std::vector<std::string> files;
    for (const std::string& name : ControlPictureNames()) {
        files.push_back("bin/" + name + ".bmp");
        files.push_back("bin/" + name + "d.bmp");
    }
    for (int i = 0; i < 4; ++i) files.push_back("bin/clock_" + std::to_string(i) + ".bmp");
    HDC dc = GetDC(nullptr);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        PictureBlock block{};
        HBITMAP bitmap = LoadBitmapFile(dc, file.c_str(), &block);
        ASSERT_TRUE(bitmap);
        EXPECT_GT(GetBitmapWidth(bitmap), 0);
        bool paletteVariant = file.size() > 5 && file.compare(file.size() - 5, 5, "d.bmp") == 0;
        EXPECT_EQ(block.palette != nullptr, paletteVariant);  // only the 8-bit variants have one
        FreeLoadedDib(&bitmap, &block);
    }
    ReleaseDC(nullptr, dc);
}

TEST_F(ControlPictures, ClockFramesPointTheHandRound) {
    ASSERT_NE(RegisterAnimDibClass(ProgramInstance()), 0);
    HWND parent = MakeParent();
    HWND clock = MakeChild("animDIB", "", 0, 0, 0, 32, 32, parent, 1);
    // The hand's tip lies 8 pixels from the centre: up, right, down, left.
    const POINT tips[4] = {{16, 8}, {24, 16}, {16, 24}, {8, 16}};
    for (int step = 0; step < 4; ++step) {
        if (step > 0) SetWindowTextA(clock, "t");
        InvalidateRect(clock, nullptr, TRUE);
        UpdateWindow(clock);
        int frame = AnimDibFrameIndex();
        for (int k = 0; k < 4; ++k) {
            COLORREF expected = k == frame ? 0x000000u : 0xFFFFFFu;
            EXPECT_EQ(WindowPixel(clock, tips[k].x, tips[k].y), expected) << "frame " << frame << " tip " << k;
        }
        // Outside the face the green key shows the button face.
        EXPECT_EQ(WindowPixel(clock, 0, 0), GetSysColor(COLOR_BTNFACE));
    }
    DestroyWindow(clock);
}

TEST_F(ControlPictures, SetupPicturesShowThroughTheirKey) {
    RegisterDibClass(ProgramInstance());
    HWND parent = MakeParent();
    for (bool palette : {false, true}) {
        SCOPED_TRACE(palette ? "palette display" : "true colour");
        SetPaletteDisplayForTest(palette);
        HWND dib = MakeChild("Dib", "scope", kDibNaturalSize | kDibTransparent, 0, 0, 70, 40, parent, 2);
        InvalidateRect(dib, nullptr, TRUE);
        UpdateWindow(dib);
        EXPECT_EQ(WindowPixel(dib, 0, 0), GetSysColor(COLOR_WINDOW));  // the key
        EXPECT_EQ(WindowPixel(dib, 4, 22), 0u);                        // the tube's end
        DestroyWindow(dib);
    }
    SetPaletteDisplayForTest(false);
}

}  // namespace
