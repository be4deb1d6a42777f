// Fonts: creation, descriptions, point sizes, fitting, line height and
// control rectangles in dialogs.
#include "controls/fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/gdi_inspect.h"
#include "tests/fixtures/scripted.h"

namespace {

// Copies a font's description out of GDI. The record starts zeroed, so a handle GetObjectA rejects
// yields an all-zero description rather than stack leftovers.
LOGFONTA Describe(HFONT font) {
    LOGFONTA lf{};
    GetObjectA(font, sizeof(lf), &lf);
    return lf;
}

TEST(Fonts, CreateAppFontAndMakeLogFont) {
    ferrimo::test::ScriptedUi ui;
    // A negative height asks for a character height, a positive one, like the 20 further down, for
    // a cell height; the sign must come back unchanged. The last argument picks the character set
    // and face: 0 gives ANSI_CHARSET with an empty face, 1 gives SYMBOL_CHARSET with "Symbol".
    HFONT font = CreateAppFont(-13, FF_SWISS | VARIABLE_PITCH, FW_BOLD, 0);
    ASSERT_NE(font, nullptr);
    LOGFONTA lf = Describe(font);
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfPitchAndFamily, FF_SWISS | VARIABLE_PITCH);
    EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, "");
    EXPECT_EQ(lf.lfItalic, 0);
    DeleteObject(font);

    font = CreateAppFont(20, 0, FW_NORMAL, 1);
    lf = Describe(font);
    EXPECT_EQ(lf.lfCharSet, SYMBOL_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, "Symbol");
    DeleteObject(font);

    // MakeLogFont fills the record; the font it makes is gone at once.
    long created = GdiCreatedFontCount();
    LOGFONTA out;
    // The filler makes any field that MakeLogFont leaves untouched visible: the zero width and
    // italic flag expected below can only come from the call itself.
    std::memset(&out, 0x5A, sizeof(out));
    EXPECT_EQ(MakeLogFont(&out, nullptr, "Tahoma", -11, FF_SWISS, FW_NORMAL, 1), &out);
    EXPECT_EQ(out.lfHeight, -11);
    EXPECT_EQ(out.lfWidth, 0);
    EXPECT_EQ(out.lfItalic, 0);
    EXPECT_EQ(out.lfCharSet, SYMBOL_CHARSET);
    EXPECT_STREQ(out.lfFaceName, "Tahoma");  // the face replaces "Symbol"
    EXPECT_EQ(GdiCreatedFontCount(), created + 1);
    // Both earlier fonts were deleted above, so a count of zero proves that the one font
    // MakeLogFont created was released as well.
    EXPECT_EQ(GdiLiveObjects().fonts, 0);

    MakeLogFont(&out, nullptr, nullptr, 8, FF_ROMAN, FW_LIGHT, 0);
    EXPECT_STREQ(out.lfFaceName, "");
    EXPECT_EQ(out.lfCharSet, ANSI_CHARSET);
    // A face longer than the field is cut with its NUL inside.
    std::string longFace(40, 'F');
    // lfFaceName holds 32 characters, so 31 of the 40 remain in front of the terminator.
    MakeLogFont(&out, nullptr, longFace.c_str(), 8, 0, 0, 0);
    EXPECT_EQ(std::string(out.lfFaceName), std::string(31, 'F'));
}

TEST(Fonts, DescribeFontStyle) {
    struct Case {
        LONG weight;
        BYTE italic;
        const char* text;
    };
    // The weight goes to the nearest hundred, and a tie goes to the lower one: 550 is Medium while
    // 551 is Semibold. Values beyond the ends are held at Thin and Black. Zero is the exception:
    // it counts as normal and gives no name, although 50 and -20 are Thin. The italic suffix
    // carries its own leading space, which is why normal italic reads " Italic".
    const Case cases[] = {
        {100, 0, "Thin"},         {200, 0, "Extralight"},  {300, 0, "Light"},    {400, 0, ""},
        {500, 0, "Medium"},       {600, 0, "Semibold"},    {700, 0, "Bold"},     {800, 0, "Extrabold"},
        {900, 0, "Black"},        {700, 1, "Bold Italic"}, {400, 1, " Italic"},  {0, 0, ""},
        {0, 1, " Italic"},        {550, 0, "Medium"},      {551, 0, "Semibold"}, {450, 0, ""},
        {350, 1, "Light Italic"}, {50, 0, "Thin"},         {-20, 0, "Thin"},     {1000, 1, "Black Italic"},
    };
    for (const Case& c : cases) {
        LOGFONTA lf{};
        lf.lfWeight = c.weight;
        lf.lfItalic = c.italic;
        EXPECT_STREQ(DescribeFontStyle(&lf), c.text) << c.weight << " " << int(c.italic);
    }
    // Repeated calls start again each time.
    LOGFONTA lf{};
    lf.lfWeight = 350;
    lf.lfItalic = 1;
    const char* first = DescribeFontStyle(&lf);
    EXPECT_STREQ(first, "Light Italic");
    EXPECT_STREQ(DescribeFontStyle(&lf), "Light Italic");
    EXPECT_STREQ(DescribeFontStyle(&lf), "Light Italic");
    // The buffer is reused, so a caller that needs two descriptions at once must copy the first
    // before asking for the second.
    EXPECT_EQ(DescribeFontStyle(&lf), first);  // one shared buffer
    EXPECT_STREQ(DescribeFontStyle(nullptr), "");
}

TEST(Fonts, ConvertHeightToPoints) {
    ferrimo::test::ScriptedUi ui;
    // The screen has 96 pixels per inch.
    const std::pair<int32_t, int32_t> cases[] = {{-16, 12}, {16, 12},  {0, 0},    {-17, 13},
                                                 {-15, 11}, {-14, 11}, {-13, 10}, {INT32_MIN, 1610612736}};
    // Points are the absolute height times 72 / 96, rounded to nearest with halves going up: -14
    // gives 10.5 and so 11, -13 gives 9.75 and so 10. INT32_MIN has no positive 32-bit
    // counterpart, so its row needs wider arithmetic to reach 2147483648 * 3 / 4 = 1610612736.
    for (auto [height, points] : cases) EXPECT_EQ(ConvertHeightToPoints(nullptr, height), points) << height;
    EXPECT_EQ(GdiLiveObjects().dcs, 0);
}

TEST(Fonts, FitFontHeightCreatesAtMostThreeFonts) {
    ferrimo::test::ScriptedUi ui;
    HDC dc = CreateCompatibleDC(nullptr);
    // Taken after the memory DC exists, so the DC is part of the baseline and a higher count later
    // means a leaked font.
    int start = GdiLiveObjectCount();
    struct Case {
        int32_t width;
        uint32_t chars;
    };
    const Case cases[] = {{200, 20}, {600, 10}, {120, 30}, {1000, 3}, {50, 40}, {0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " / " << c.chars);
        long created = GdiCreatedFontCount();
        int32_t height = FitFontHeight(dc, c.width, c.chars, FF_SWISS, FW_NORMAL);
        EXPECT_LE(GdiCreatedFontCount() - created, 3);
        EXPECT_GE(GdiCreatedFontCount() - created, 1);
        EXPECT_EQ(GdiLiveObjectCount(), start);
        // The result is what one more round from the previous height would give,
        // or the third round's value: either way a font of it fits about the width.
        HFONT font = CreateAppFont(height, FF_SWISS, FW_NORMAL, 0);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // The old font goes back first, because a font should not be deleted while it is selected
        // into a DC.
        SelectObject(dc, old);
        DeleteObject(font);
        // Widths under 4 pixels per character are checked only for font count and leaks. 120 / 30
        // is exactly 4 and still measured; 50 / 40 and 0 / 10 are not.
        if (c.width >= 4 * static_cast<int32_t>(c.chars)) {
            EXPECT_GT(height, 0);
            // Average widths are whole pixels and the search is short, hence the wide tolerance:
            // for 200 / 20 the line may come out between 130 and 270, an average width of 7 to 13.
            EXPECT_NEAR(static_cast<double>(tm.tmAveCharWidth) * c.chars, c.width, c.width * 0.35);
        }
    }
    // Nothing to divide by: the starting height, after one measurement.
    long created = GdiCreatedFontCount();
    EXPECT_EQ(FitFontHeight(dc, 300, 0, FF_SWISS, FW_NORMAL), 20);
    EXPECT_EQ(GdiCreatedFontCount() - created, 1);
    EXPECT_EQ(GdiLiveObjectCount(), start);
    DeleteDC(dc);
}

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST(Fonts, LineHeightAndControlRectangle) {
    ferrimo::test::ScriptedUi ui;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "FontsTestWindow";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    // The caption and the 40, 30 origin keep the dialog's client area away from both its window
    // corner and the screen origin, so a rectangle left in the wrong coordinates cannot match by
    // chance.
    HWND dialog = CreateWindowExA(0, "FontsTestWindow", "Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, 40, 30, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    HWND control = CreateWindowExA(0, "FontsTestWindow", "", WS_CHILD | WS_VISIBLE, 10, 20, 50, 14, dialog,
                                   reinterpret_cast<HMENU>(static_cast<intptr_t>(1001)), nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    RECT r{};
    EXPECT_EQ(GetControlRectInDialog(dialog, 1001, &r), 1);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 60);
    EXPECT_EQ(r.bottom, 34);
    // An unknown id returns 0 and also clears the rectangle, which still held right = 60 from the
    // call before.
    EXPECT_EQ(GetControlRectInDialog(dialog, 1002, &r), 0);
    EXPECT_EQ(r.right, 0);

    HDC dc = GetDC(dialog);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ReleaseDC(dialog, dc);
    EXPECT_EQ(GetLineHeight(dialog), tm.tmHeight + tm.tmExternalLeading);
    EXPECT_GT(GetLineHeight(dialog), 0);
    EXPECT_EQ(GdiLiveObjects().dcs, 0);
}

}  // namespace
