// The live user's windows, driven here by the scripted user as a person
// would drive them: each modal interaction's window gives the answer a
// script step would give (or none when it is closed), and the pages of ended
// print jobs are saved as pictures.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/comdlg/commdlg.h"
#include "platform/comdlg/spooler.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/printdc.h"
#include "platform/liveuser.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "tests/fixtures/png_reader.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::ScriptedUi;
namespace fs = std::filesystem;

// A step that runs test code when the program waits (to look at an open
// window, or to post input the plain steps cannot name).
class CodeStep : public ScriptStep {
public:
    bool Perform(std::string*) override {
        run();
        return true;
    }
    std::function<void()> run;
};

// Queues the code behind the steps added so far; it runs later, while a modal window waits.
// Anything captured by reference must therefore live until the AnswerModalLive call that follows
// has returned.
void Then(std::function<void()> run) {
    auto step = std::make_unique<CodeStep>();
    step->run = std::move(run);
    step->text = "code";
    ScriptAdd(std::move(step));
}

// The messages are queued, not handled here, so the effect of a click can be looked at only in a
// later step. The move puts the pointer in place before the button goes down.
void ClickScreen(POINT p) {
    ScriptPostMouse(WM_MOUSEMOVE, p);
    ScriptPostMouse(WM_LBUTTONDOWN, p);
    ScriptPostMouse(WM_LBUTTONUP, p);
}

ModalRequest Request(ModalKind kind) {
    ModalRequest r;
    r.kind = kind;
    r.what = "live window";
    return r;
}

ModalRequest BoxRequest(const std::string& text, UINT flags) {
    ModalRequest r = Request(ModalKind::MessageBox);
    r.title = "Ferrimo Message";
    r.text = text;
    r.flags = flags;
    return r;
}

// --- Message box ---------------------------------------------------------

TEST(LiveMessageBox, OffersTheButtonsOfItsTypeAndGivesTheOneClicked) {
    struct Case {
        UINT flags;
        std::vector<int> buttons;
        const char* icon;
        int click;
    } cases[] = {
        {MB_OK, {IDOK}, "", IDOK},
        {MB_OKCANCEL | MB_ICONASTERISK, {IDOK, IDCANCEL}, "Information", IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, "Question", IDNO},
        {MB_YESNO | MB_ICONEXCLAMATION, {IDYES, IDNO}, "Warning", IDYES},
        {MB_ABORTRETRYIGNORE | MB_ICONHAND, {IDABORT, IDRETRY, IDIGNORE}, "Error", IDIGNORE},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, "", IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ScriptedUi ui;
        // The steps are queued first because AnswerModalLive returns only once the box has closed;
        // they run in this order while it waits. The click comes last, since it ends the box the
        // others inspect.
        ScriptExpect("LIVEBOX", kLiveBoxText, "text", "Imported 3 of 3, 0 skipped");
        ScriptExpect("LIVEBOX", kLiveBoxIcon, "text", c.icon);
        ScriptExpect("LIVEBOX", kNoControl, "caption", "Ferrimo Message");
        for (int id : c.buttons) ScriptExpect("LIVEBOX", id, "visible");
        Then([&] {
            // No button beyond the type's.
            HWND box = FindScriptDialog("LIVEBOX");
            int buttons = 0;
            // Counts the box's direct children whose window class is "Button". The text and the
            // icon must be of other classes for the count to fit: a Yes/No/Cancel box has to give
            // 3.
            for (HWND h = GetWindow(box, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
                char cls[16] = "";
                GetClassNameA(h, cls, sizeof cls);
                buttons += std::strcmp(cls, "Button") == 0;
            }
            EXPECT_EQ(buttons, static_cast<int>(c.buttons.size()));
        });
        ScriptClick("LIVEBOX", c.click);
        ModalAnswer a;
        EXPECT_TRUE(AnswerModalLive(BoxRequest("Imported 3 of 3, 0 skipped", c.flags), &a));
        EXPECT_EQ(a.button, c.click);
    }
}

TEST(LiveMessageBox, KeysAndTheCloseBox) {
    {
        // Escape on a box with OK alone gives OK.
        ScriptedUi ui;
        ScriptKey("LIVEBOX", "escape");
        ModalAnswer a;
        EXPECT_TRUE(AnswerModalLive(BoxRequest("Done.", MB_OK), &a));
        EXPECT_EQ(a.button, IDOK);
    }
    {
        // A box without Cancel stays open on Escape; Return takes the default
        // button, the second here.
        ScriptedUi ui;
        ScriptExpect("LIVEBOX", IDNO, "focus");
        ScriptKey("LIVEBOX", "escape");
        // This step tells the two keys apart. Were Escape to close the box with No, the final IDNO
        // alone would look the same as the one Return gives.
        ScriptExpect("LIVEBOX", kNoControl, "open");
        ScriptKey("LIVEBOX", "return");
        ModalAnswer a;
        EXPECT_TRUE(AnswerModalLive(BoxRequest("Replace it?", MB_YESNO | MB_DEFBUTTON2), &a));
        EXPECT_EQ(a.button, IDNO);
    }
    {
        ScriptedUi ui;
        ScriptClose("LIVEBOX");
        ModalAnswer a;
        EXPECT_TRUE(AnswerModalLive(BoxRequest("Save first?", MB_YESNOCANCEL), &a));
        EXPECT_EQ(a.button, IDCANCEL);
    }
}

TEST(LiveMessageBox, LongTextWrapsAndTheBoxHoldsItOnTheScreen) {
    ScriptedUi ui;
    std::string text;
    // The sentence is 32 characters long, so forty copies make 1280 characters without a line
    // break, and a single forced break follows. The label can get its several lines only by
    // wrapping.
    for (int i = 0; i < 40; ++i) text += "The 1.x file could not be read. ";
    text += "\r\nLast line.";
    Then([] {
        HWND box = FindScriptDialog("LIVEBOX");
        RECT wr, client, label;
        GetWindowRect(box, &wr);
        GetClientRect(box, &client);
        GetWindowRect(GetDlgItem(box, kLiveBoxText), &label);
        EXPECT_LE(wr.right - wr.left, ScreenWidth());
        EXPECT_GE(wr.left, 0);
        // The tolerance of 1 covers integer halving: a box 301 wide on a screen 1024 wide starts
        // at 361 and ends at 662, whose middle comes out as 511, not 512.
        EXPECT_NEAR((wr.left + wr.right) / 2, ScreenWidth() / 2, 1);  // centred
        EXPECT_GT(label.bottom - label.top, 60);                      // several lines
        POINT origin{0, 0};
        // GetClientRect counts from the client corner and GetWindowRect from the screen corner.
        // Adding the box's client origin puts both on one scale: with origin.x 100 and a client
        // width of 400 the label may reach 500.
        ClientToScreen(box, &origin);
        EXPECT_LE(label.right, origin.x + client.right);
        RECT ok;
        GetWindowRect(GetDlgItem(box, IDOK), &ok);
        EXPECT_GE(ok.top, label.bottom);  // the button below the text
    });
    ScriptClick("LIVEBOX", IDOK);
    ModalAnswer a;
    EXPECT_TRUE(AnswerModalLive(BoxRequest(text, MB_OK | MB_ICONHAND), &a));
}

// The Help box (help that cannot be shown) and the other boxes draw their
// icon, not its word: the icon's square holds the icon's colours and no
// text. FERRIMO_PICTURE_DIR keeps a picture of each box there.
TEST(LiveMessageBox, TheIconIsDrawnNotNamed) {
    struct Case {
        UINT flags;
        COLORREF colour;  // the icon's own
        const char* picture;
    } cases[] = {
        {MB_OK | MB_ICONEXCLAMATION, RGB(250, 204, 20), "help-box.png"},
        {MB_OK | MB_ICONHAND, RGB(200, 32, 32), "error-box.png"},
        {MB_OK | MB_ICONASTERISK, RGB(32, 88, 200), "information-box.png"},
        {MB_YESNO | MB_ICONQUESTION, RGB(32, 88, 200), "question-box.png"},
    };
    const char* keep = std::getenv("FERRIMO_PICTURE_DIR");
    ferrimo::test::TempWorkDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        ScriptedUi ui;
        // The lambda takes the case by reference, which holds because the modal call ends within
        // the same pass of the loop. A failed ASSERT leaves only the lambda, so the click queued
        // after it still closes the box.
        Then([&c, keep] {
            HWND box = FindScriptDialog("LIVEBOX");
            const std::string path = keep && *keep ? std::string(keep) + "/" + c.picture : std::string(c.picture);
            ASSERT_NE(SaveWindowPng(box, path.c_str()), 0);
            ferrimo::test::DecodedPng png = ferrimo::test::ReadStoredPng(ferrimo::test::ReadFileBytes(path));
            ASSERT_TRUE(png.ok) << png.error;
            RECT wr, icon;
            GetWindowRect(box, &wr);
            GetWindowRect(GetDlgItem(box, kLiveBoxIcon), &icon);
            EXPECT_EQ(icon.right - icon.left, 32);
            EXPECT_EQ(icon.bottom - icon.top, 32);
            int own = 0, text = 0;
            // Both rectangles are in screen coordinates, while the picture starts at the window's
            // corner, so that corner is subtracted: an icon at 212 in a window at 200 starts in
            // column 12. The pixels lie row by row.
            for (LONG y = icon.top - wr.top; y < icon.bottom - wr.top; ++y)
                for (LONG x = icon.left - wr.left; x < icon.right - wr.left; ++x) {
                    const COLORREF p =
                        png.pixels[static_cast<std::size_t>(y) * png.width + static_cast<std::size_t>(x)];
                    own += p == c.colour;
                    // The second condition is false for the yellow warning icon, so its count of
                    // text pixels stays 0 and the colour count alone judges that box.
                    text += p == GetSysColor(COLOR_BTNTEXT) && c.colour != RGB(250, 204, 20);
                }
            EXPECT_GT(own, 200);  // a disc or a triangle, not a word
            EXPECT_EQ(text, 0);
        });
        // Testing one bit is enough for this table: MB_OK is 0 and the icon flags do not overlap
        // MB_YESNO.
        ScriptClick("LIVEBOX", c.flags & MB_YESNO ? IDYES : IDOK);
        ModalAnswer a;
        ModalRequest request = BoxRequest("Cannot find the ferrimo.hlp file.", c.flags);
        request.title = "Help";
        EXPECT_TRUE(AnswerModalLive(request, &a));
    }
}

// --- Popup menu ----------------------------------------------------------

class LiveMenu : public ::testing::Test {
protected:
    void SetUp() override {
        owner = CreateWindowExA(0, "Static", "owner", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
        SetActiveWindow(owner);
        sub = CreatePopupMenu();
        AppendMenuA(sub, MF_STRING, 77, "Deep");
        // The tests count on this order of rows: 0 is Open, 1 the separator, 2 the greyed item and
        // 3 the submenu. kTopRows has to be changed along with it.
        menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 11, "&Open\tCtrl+O");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING | MF_GRAYED, 12, "Greyed");
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    }
    // Opens the menu and stays in it until an item is chosen or the menu is closed, so the steps
    // must be queued first. False means nothing was chosen.
    bool Track(ModalAnswer* a) {
        ModalRequest r = Request(ModalKind::PopupMenu);
        r.owner = owner;
        r.menu = menu;
        r.x = 100;
        r.y = 120;
        return AnswerModalLive(r, a);
    }
    ScriptedUi ui;
    HWND owner = nullptr;
    HMENU menu = nullptr, sub = nullptr;
};

// The screen point of a row of the menu level that is the nth popup of ours
// (0 the menu itself): rows are equal but separators, 8 pixels high.
POINT Row(int level, int row, const std::vector<bool>& separators) {
    std::vector<HWND> popups;
    for (HWND h = FindWindowA(kLiveMenuClass, nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        char cls[32] = "";
        GetClassNameA(h, cls, sizeof cls);
        // The walk goes down the window order from the top, where a submenu lies above its parent.
        // Inserting at the front turns this round, so index 0 is the menu itself. The class is
        // compared because GetWindow steps through windows of other classes too.
        if (std::strcmp(cls, kLiveMenuClass) == 0 && IsWindowVisible(h)) popups.insert(popups.begin(), h);
    }
    EXPECT_GT(static_cast<int>(popups.size()), level);
    // EXPECT_GT records the failure but does not stop the function, so this return keeps the index
    // in range.
    if (static_cast<int>(popups.size()) <= level) return POINT{0, 0};
    HWND h = popups[static_cast<std::size_t>(level)];
    RECT client;
    GetClientRect(h, &client);
    int seps = 0;
    for (bool s : separators) seps += s;
    // The height left after the separators is shared evenly by the other rows. With kTopRows and a
    // client height of 68 that is (68 - 8) / 3 = 20; row 2 then starts at 20 + 8 = 28 and its
    // middle is 38, while the separator's middle is 20 + 4 = 24.
    int rowHeight = (client.bottom - 8 * seps) / static_cast<int>(separators.size() - seps);
    int y = 0;
    for (int i = 0; i < row; ++i) y += separators[static_cast<std::size_t>(i)] ? 8 : rowHeight;
    POINT p{client.right / 2, y + (separators[static_cast<std::size_t>(row)] ? 4 : rowHeight / 2)};
    ClientToScreen(h, &p);
    return p;
}

const std::vector<bool> kTopRows = {false, true, false, false};

TEST_F(LiveMenu, AClickOnAnItemChoosesItByPosition) {
    Then([] { ClickScreen(Row(0, 0, kTopRows)); });
    ModalAnswer a;
    ASSERT_TRUE(Track(&a));
    EXPECT_EQ(a.menuPosition, 0);
    EXPECT_EQ(FindWindowA(kLiveMenuClass, nullptr), nullptr);  // the popup is gone
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(LiveMenu, GreyedItemsSeparatorsAndClicksOutside) {
    // A greyed item and a separator choose nothing; a click outside closes.
    Then([] { ClickScreen(Row(0, 2, kTopRows)); });
    // Row fails the test when no popup is open, so this step also shows that the click on the
    // greyed item left the menu up.
    Then([] { ClickScreen(Row(0, 1, kTopRows)); });
    Then([] { ClickScreen(POINT{5, 5}); });
    ModalAnswer a;
    EXPECT_FALSE(Track(&a));
}

TEST_F(LiveMenu, TheReleaseOfTheOpeningClickChoosesNothing) {
    // The menu opens under the pointer; the button comes up there.
    Then([] { ScriptPostMouse(WM_LBUTTONUP, Row(0, 0, kTopRows)); });
    // A release that chose the row would end the menu with position 0 and a true result. Here the
    // menu is still open, and Escape closes it without a choice.
    ScriptKey("owner", "escape");
    ModalAnswer a;
    EXPECT_FALSE(Track(&a));
}

// With the keys, three Downs go from no row to 0, over the separator to 2, the greyed item, and on
// to 3, "More"; a greyed row can be highlighted, though not chosen. One Up reaches "More"
// directly, because it starts from the bottom.
TEST_F(LiveMenu, SubmenusByMouseAndByKeys) {
    {
        // Pointing at "More" opens its submenu; a click there gives the command id.
        Then([] { ScriptPostMouse(WM_MOUSEMOVE, Row(0, 3, kTopRows)); });
        // This is a step of its own because the submenu appears only after the posted move has
        // been handled. The list has one entry for the submenu's single row.
        Then([] { ClickScreen(Row(1, 0, {false})); });
        ModalAnswer a;
        ASSERT_TRUE(Track(&a));
        // A position counts rows of the top menu alone, so it stays -1 here and the id names the
        // item.
        EXPECT_EQ(a.menuPosition, -1);
        EXPECT_EQ(a.menuId, 77u);
    }
    {
        // Down steps over the separator, Right opens, Return chooses.
        for (const char* key : {"down", "down", "down", "right", "return"}) ScriptKey("owner", key);
        ModalAnswer a;
        ASSERT_TRUE(Track(&a));
        EXPECT_EQ(a.menuId, 77u);
    }
    {
        // Escape closes the submenu first, then the menu.
        for (const char* key : {"up", "right", "escape", "escape"}) ScriptKey("owner", key);
        ModalAnswer a;
        EXPECT_FALSE(Track(&a));
    }
}

// --- Print setup ---------------------------------------------------------

TEST(LivePrintSetup, ThePrintersAndTheOrientationsTheyOffer) {
    ScriptedUi ui;
    FakePrinter label;
    label.name = "Label Printer";
    label.orientation = DMORIENT_LANDSCAPE;
    label.orientationSupported = false;
    AddFakePrinter(label);
    ModalRequest r = Request(ModalKind::PrintSetup);
    r.startPrinter = "fake printer";  // found ignoring case
    r.startOrientation = DMORIENT_LANDSCAPE;
    ScriptExpect("LIVEPRINT", kLivePrinterList, "rows", "", 2);
    ScriptExpect("LIVEPRINT", kLivePrinterList, "selected", "Fake Printer");
    ScriptExpect("LIVEPRINT", kLiveLandscape, "checked");
    ScriptExpect("LIVEPRINT", kLivePortrait, "enabled");
    // A printer without a choice shows its own orientation, greyed.
    ScriptSelectRow("LIVEPRINT", kLivePrinterList, 1);
    ScriptExpect("LIVEPRINT", kLiveLandscape, "checked");
    ScriptExpect("LIVEPRINT", kLivePortrait, "disabled");
    // Going back to the first printer must make the choice available again; the check on Portrait
    // then replaces the requested Landscape in the answer.
    ScriptSelectRow("LIVEPRINT", kLivePrinterList, 0);
    ScriptCheck("LIVEPRINT", kLivePortrait);
    ScriptClick("LIVEPRINT", IDOK);
    ModalAnswer a;
    ASSERT_TRUE(AnswerModalLive(r, &a));
    EXPECT_EQ(a.printer, "Fake Printer");
    EXPECT_EQ(a.orientation, DMORIENT_PORTRAIT);

    ScriptClick("LIVEPRINT", IDCANCEL);
    EXPECT_FALSE(AnswerModalLive(r, &a));
}

// --- Font dialog ---------------------------------------------------------

TEST(LiveFont, StartsAtTheFontAndOffersOnlyTheSizesAllowed) {
    ScriptedUi ui;
    const std::string face = BuiltInFontFaces().back().face;
    ModalRequest r = Request(ModalKind::ChooseFont);
    r.flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE;
    r.startFace = face;
    r.startPoints = 10;
    r.startWeight = FW_BOLD;
    r.startItalic = true;
    r.sizeMin = 8;
    r.sizeMax = 12;
    ScriptExpect("LIVEFONT", kLiveFaceList, "rows", "", static_cast<int>(BuiltInFontFaces().size()));
    ScriptExpect("LIVEFONT", kLiveFaceList, "selected", face);
    ScriptExpect("LIVEFONT", kLiveSize, "text", "10");
    ScriptExpect("LIVEFONT", kLiveWeight, "selected", "Bold");
    ScriptExpect("LIVEFONT", kLiveItalic, "checked");
    // A size outside the limits keeps the dialog open.
    ScriptType("LIVEFONT", kLiveSize, "20");
    ScriptClick("LIVEFONT", IDOK);
    ScriptExpect("LIVEFONT", kNoControl, "open");
    ScriptType("LIVEFONT", kLiveSize, "12");
    ScriptSelectRowText("LIVEFONT", kLiveWeight, "Regular");
    ScriptCheck("LIVEFONT", kLiveItalic, false);
    ScriptClick("LIVEFONT", IDOK);
    // Nothing has run yet, as the steps are only queued, so this is the count from before the
    // dialog. The one further beep comes from OK with 20, which lies above the limit of 12.
    const std::size_t beeps = RecordedBeeps().size();
    ModalAnswer a;
    ASSERT_TRUE(AnswerModalLive(r, &a));
    EXPECT_EQ(RecordedBeeps().size(), beeps + 1);
    EXPECT_EQ(a.face, face);
    EXPECT_EQ(a.points, 12);
    EXPECT_EQ(a.weight, FW_NORMAL);
    EXPECT_FALSE(a.italic);
}

TEST(LiveFont, TrueTypeOnlyLeavesTheOtherFacesOut) {
    ScriptedUi ui;
    int trueType = 0;
    for (const FontFaceInfo& f : BuiltInFontFaces()) trueType += f.trueType;
    ASSERT_LT(trueType, static_cast<int>(BuiltInFontFaces().size()));  // the case needs a face that is not
    ModalRequest r = Request(ModalKind::ChooseFont);
    r.flags = CF_SCREENFONTS | CF_TTONLY;
    ScriptExpect("LIVEFONT", kLiveFaceList, "rows", "", static_cast<int>(trueType));
    // No start face is requested, so no row is selected, and OK is accepted all the same with the
    // size at 10.
    ScriptExpect("LIVEFONT", kLiveFaceList, "selection", "", 0);
    ScriptExpect("LIVEFONT", kLiveSize, "text", "10");
    ScriptClick("LIVEFONT", IDOK);
    ModalAnswer a;
    ASSERT_TRUE(AnswerModalLive(r, &a));
    EXPECT_EQ(a.points, 10);
}

// --- Folder browser ------------------------------------------------------

TEST(LiveFolder, ListsSubfoldersOpensThemAndTakesOnlyAFolder) {
    ferrimo::test::TempWorkDir dir;
    ScriptedUi ui;
    fs::create_directories(dir.path() / "beta" / "gamma");
    fs::create_directories(dir.path() / "alpha");
    fs::create_directories(dir.path() / ".hidden");
    ferrimo::test::WriteFileBytes(dir.path() / "note.txt", "not a folder");
    const std::string here = fs::current_path().string();
    ModalRequest r = Request(ModalKind::BrowseFolder);
    r.title = "Select Noctivue 1.x Path";
    ScriptExpect("LIVEFOLDER", kLiveFolderTitle, "text", r.title);
    ScriptExpect("LIVEFOLDER", kLiveFolderEdit, "text", here);
    // The rows are "..", "alpha" and "beta": the dot folder and the plain file are left out.
    ScriptExpect("LIVEFOLDER", kLiveFolderList, "rows", "", 3);
    ScriptExpect("LIVEFOLDER", kLiveFolderList, "row", "..", 0);
    ScriptExpect("LIVEFOLDER", kLiveFolderList, "row", "alpha", 1);
    ScriptExpect("LIVEFOLDER", kLiveFolderList, "row", "beta", 2);
    // A double click opens a folder; a click names one.
    ScriptDoubleClickRowText("LIVEFOLDER", kLiveFolderList, "beta");
    ScriptExpect("LIVEFOLDER", kLiveFolderList, "rows", "", 2);
    ScriptSelectRowText("LIVEFOLDER", kLiveFolderList, "gamma");
    ScriptExpect("LIVEFOLDER", kLiveFolderEdit, "text", here + "/beta/gamma");
    // Up again through "..".
    ScriptDoubleClickRow("LIVEFOLDER", kLiveFolderList, 0);
    ScriptExpect("LIVEFOLDER", kLiveFolderEdit, "text", here);
    ScriptExpect("LIVEFOLDER", kLiveFolderList, "rows", "", 3);
    // A path that is no folder keeps the browser open; a typed folder is listed.
    ScriptType("LIVEFOLDER", kLiveFolderEdit, "note.txt");
    // The name exists, so OK is turned down because it is a file and not because nothing is there.
    ScriptClick("LIVEFOLDER", IDOK);
    ScriptExpect("LIVEFOLDER", kNoControl, "open");
    ScriptType("LIVEFOLDER", kLiveFolderEdit, "beta");
    // Typing alone refreshes the list, before OK is clicked: "gamma" stands after ".." at row 1.
    ScriptExpect("LIVEFOLDER", kLiveFolderList, "row", "gamma", 1);
    ScriptClick("LIVEFOLDER", IDOK);
    ModalAnswer a;
    ASSERT_TRUE(AnswerModalLive(r, &a));
    // The answer is the text as typed, not made absolute, so it has meaning only against the
    // current directory.
    EXPECT_EQ(a.path, "beta");

    ScriptClick("LIVEFOLDER", IDCANCEL);
    EXPECT_FALSE(AnswerModalLive(r, &a));
}

// A trailing slash does not count as a level. "E:\Data" goes up to "E:\" with its backslash, since
// "E:" alone means the drive's current directory. Relative paths go on upwards, from "v1" to ".",
// then ".." and "../..", instead of ending at an empty parent.
TEST(LiveFolder, ParentAndJoinedPaths) {
    struct Case {
        const char* path;
        const char* parent;  // "" for a root
    } cases[] = {
        {"/tmp/demo/work", "/tmp/demo"},
        {"/tmp/demo/work/", "/tmp/demo"},
        {"/tmp", "/"},
        {"/", ""},
        {"E:\\Data\\v1", "E:\\Data"},
        {"E:\\Data", "E:\\"},
        {"E:\\", ""},
        {"E:", ""},
        {"v1", "."},
        {".", ".."},
        {"..", "../.."},
        {"a/b", "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParentFolderPath(c.path), c.parent) << c.path;
    // The joined path takes the separator style of its folder: a backslash for a drive path,
    // otherwise a slash. A folder that already ends in one, such as "/", gets no second.
    EXPECT_EQ(JoinFolderPath("/tmp/demo", "v1"), "/tmp/demo/v1");
    EXPECT_EQ(JoinFolderPath("/", "tmp"), "/tmp");
    EXPECT_EQ(JoinFolderPath("E:\\Data", "v1"), "E:\\Data\\v1");
    EXPECT_EQ(JoinFolderPath("E:", "Data"), "E:\\Data");
    EXPECT_EQ(JoinFolderPath("work", "user"), "work/user");
}

// --- Printed pages -------------------------------------------------------

TEST(LivePrinting, TheEndedJobsPagesAreSavedOnce) {
    ferrimo::test::TempWorkDir dir;
    ScriptedUi ui;
    std::set<int> saved;
    // With end true the device context is already deleted when its handle is returned, so that
    // handle must not be used; with end false the caller still has to call EndDoc and DeleteDC.
    auto print = [](int pages, bool end) {
        HDC dc = CreateDCA("winspool", "Fake Printer", "LPT1:", nullptr);
        DOCINFOA di{};
        di.cbSize = sizeof di;
        di.lpszDocName = "Report";
        int id = StartDocA(dc, &di);
        for (int p = 0; p < pages; ++p) {
            StartPage(dc);
            TextOutA(dc, 10, 10, "page", 4);
            EndPage(dc);
        }
        if (end) {
            EndDoc(dc);
            DeleteDC(dc);
        }
        return std::make_pair(id, dc);
    };
    auto [first, firstDc] = print(2, true);
    (void)firstDc;
    auto [open, openDc] = print(1, false);  // still printing
    // Three pages have been printed by now, but the open job's page does not count until that job
    // has ended, so the result is 2.
    EXPECT_EQ(SaveEndedPrintJobs("printed", &saved), 2);
    for (int page : {1, 2}) {
        fs::path file = dir.path() / "printed" /
                        ("job" + std::to_string(first) + "-page" + std::to_string(page) + ".png");
        ferrimo::test::DecodedPng png = ferrimo::test::ReadStoredPng(ferrimo::test::ReadFileBytes(file));
        EXPECT_TRUE(png.ok) << file << ": " << png.error;
        EXPECT_EQ(png.width, 850u);  // the page at the printer's resolution
    }
    EXPECT_EQ(SaveEndedPrintJobs("printed", &saved), 0);  // saved already
    EndDoc(openDc);
    DeleteDC(openDc);
    // Only the job just ended is new, with its one page; page numbers start at 1 again for it.
    EXPECT_EQ(SaveEndedPrintJobs("printed", &saved), 1);
    EXPECT_TRUE(fs::exists(dir.path() / "printed" / ("job" + std::to_string(open) + "-page1.png")));
}

}  // namespace
