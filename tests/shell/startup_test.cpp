// The program from start to end under the scripted user: start-up failures,
// the path dialog, the main window with its tabs, and the shut-down.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogs/access.h"
#include "events/satellites.h"
#include "files/change/storechange.h"
#include "files/change/storefile.h"
#include "files/disk/faultdisk.h"
#include "files/disk/folderlock.h"
#include "platform/comctl/commonctl.h"
#include "platform/comctl/commonctl_inspect.h"
#include "platform/comdlg/shellfolder.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/winbase.h"
#include "platform/script/commdlg_script.h"
#include "platform/script/commonctl_script.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "resources/dialogs.h"
#include "resources/program.h"
#include "resources/shell_dialogs.h"
#include "resources/stringtable.h"
#include "shell/console.h"
#include "shell/importlog/importlog.h"
#include "shell/pathdlg.h"
#include "shell/window/mainwnd.h"
#include "shell/winmain.h"
#include "tests/fixtures/fault_table.h"
#include "tests/fixtures/holding_child.h"
#include "tests/fixtures/planted_fifo.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/nv2_seed.h"
#include "tools/writers/program_data.h"
#include "tools/writers/testdir.h"

namespace {

namespace fs = std::filesystem;
using ferrimo::test::ReadFileBytes;
using ferrimo::test::ScriptedUi;
using ferrimo::test::TempWorkDir;
using ferrimo::test::WriteFileBytes;

// Compared whole, the "\r\n" included, with the box of each data-folder failure below, so a change
// of the program's wording has to be made here too.
const char kNoDataText[] = "Noctivue cannot find the database files.\r\nInsert the Noctivue 2 CDROM and try again.";
// The text a scripted answer expects of the box that follows OK on a folder that is refused.
const char kNotFoundText[] = "Noctivue 1.x files not found. Check your path and try again.";

// A step that runs checks of the test when the loop reaches it.
class CallStep : public ScriptStep {
public:
    // Runs inside Run(), long after the statement that queued it. Handles shared between two calls
    // are therefore static variables in the tests, and strings are captured by value.
    std::function<void()> call;
    // Returns true even when a check inside the call failed: gtest records the failure itself and
    // the script goes on to its next step. An ASSERT in the call leaves just that call, not the
    // test.
    bool Perform(std::string*) override {
        call();
        return true;
    }
};
// Queues the call among the clicks and typed texts; its place in the script decides when it runs.
// A call queued after a click therefore sees the windows as that click left them.
void ScriptCall(std::function<void()> call) {
    auto step = std::make_unique<CallStep>();
    step->text = "call";
    step->call = std::move(call);
    ScriptAdd(std::move(step));
}

// Another program holding the working folder's lock until the object goes.
struct AnotherProgramInFolder : HoldingChild {
    // The lock object is allocated and not deleted, so it outlives the lambda, whose result says
    // just whether Take() got the lock. Tests read that result through Holds().
    AnotherProgramInFolder() : HoldingChild([] { return (new StoreFolderLock)->Take() == kStoreFolderLockTaken; }) {}
};

// Counts the windows still standing after a run; the tests expect 0, which shows that each way out
// of the program destroyed what it had created.
int CountTopLevelWindows() {
    int count = 0;
    // EnumWindows takes a plain function pointer, so the lambda captures nothing and reaches the
    // counter through the LPARAM.
    EnumWindows(
        [](HWND, LPARAM p) -> BOOL {
            ++*reinterpret_cast<int*>(p);
            // TRUE asks for the next window; FALSE would stop the count at one.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// Reads the labels back from the control itself, not from the program's table of tabs, so the test
// sees what a user would see.
std::vector<std::string> TabLabels(HWND mainWindow) {
    HWND tabs = GetDlgItem(mainWindow, kMainTabControlId);
    std::vector<std::string> labels;
    int n = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // Emptied anew for each tab, so a request that writes nothing yields an empty label and
        // not the one before it.
        char text[64] = "";
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        // The size counts the terminating zero, so a label of up to 63 characters fits.
        item.cchTextMax = sizeof text;
        SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        labels.push_back(text);
    }
    return labels;
}

// A working folder with its data disc (mapped to E) and a 1.x folder "v1".
class Startup : public ::testing::Test {
protected:
    // The member dir_ is built before this body runs, so the relative paths here already lie in
    // the test's own folder.
    Startup() {
        ferrimo::test::Nv2SeedOptions seed;
        // Gives the satellite tables known contents: the period 1.76914 of entry (1, 0) is what
        // the tests look for to tell loaded tables from freed ones.
        seed.satelliteValues = ferrimo::test::SatelliteTableValues();
        EXPECT_TRUE(ferrimo::test::WriteNv2WorkFolder(".", seed));
        EXPECT_TRUE(ferrimo::test::WriteDataFolders(".", "disc"));
        // The one file put into "v1", and enough for the program to accept that folder. Its two
        // zero bytes are not examined by these tests.
        EXPECT_TRUE(WriteFileBytes("v1/charts.bin", std::string(2, '\0')));
    }
    // The shell's values, the tab rows, the catalog folders and the box observer are global to the
    // process. Without these resets a test would hand its state to the next one.
    ~Startup() override {
        ResetShellState();
        ResetTabRows();
        ResetCatalogFolders();
        SetMessageBoxObserver(nullptr);
    }
    // After the platform was reset (each ScriptedUi does that): the drive,
    // the program file and the shell's values.
    static void Prepare() {
        // Needed between runs inside one test as well: the loops below start the program several
        // times, and V1Folder or the tab rows would carry over from one turn to the next.
        ResetShellState();
        ResetTabRows();
        // The drive letter stands in for the '#' of "noctivue.ini": "#:/nv2/cat0/" becomes
        // "E:/nv2/cat0/". Without the mapping the start ends with the box about missing database
        // files.
        ASSERT_TRUE(SetDriveFolder('E', fs::absolute("disc").string().c_str()));
        // The program derives its help paths from the folder of this name, hence
        // "C:\nv\ferrimo.hlp" and "C:\nv\noctivue2.hlp" in the checks below.
        SetModuleFileNameForTest("C:\\nv\\ferrimo.exe");
    }
    // Returns when the program has ended, so the whole script has to be queued before the call.
    // Checks to be made while windows exist go into ScriptCall.
    static int Run(HINSTANCE instance = ProgramInstance()) {
        // An array and not a literal, because WinMain takes a pointer to writable characters.
        char commandLine[] = "";
        return WinMain(instance, nullptr, commandLine, SW_SHOWDEFAULT);
    }
    // Types the 1.x folder and presses OK.
    static void ScriptAccept(const std::string& folder = "v1") {
        ScriptType("PathDlg", kPathEditId, folder);
        ScriptClick("PathDlg", IDOK);
    }
    TempWorkDir dir_;
};

// Each row spoils one thing the start needs, runs the program and compares the boxes shown, in
// order. The exit code is 0 in every row, so the boxes and the state of the satellite tables are
// what tell the rows apart.
TEST_F(Startup, FailuresEndTheProgramWithZero) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::pair<std::string, std::string>> boxes;  // title, text
        // 0 means that the box carries no icon flag; the data-folder failures show the stop icon.
        UINT icon = 0;
        bool tablesLeftLoaded = false;  // the data-folder failures leave them to the process end
    };
    const std::string goodIni = ReadFileBytes("noctivue.ini");
    // The inner lambda copies the text, since the parameter is gone by the time the row's arrange
    // is called.
    auto ini = [](const std::string& text) { return [text] { WriteFileBytes("noctivue.ini", text); }; };
    // The first row expects no box at all: a second instance ends silently. Of the two spoiled
    // files, the short one has two lines, while the other has its eight lines with the second one
    // empty, so a right count of lines does not suffice.
    const Case cases[] = {
        {"another instance runs", [] { CreateMutexA(nullptr, TRUE, "Ferrimo"); }, {}},
        {"class registered beforehand",
         [] {
             // Takes the class name the program is about to register. Both its RegisterClassEx and
             // its fall-back RegisterClass then fail, which gives the two boxes of this row in
             // that order.
             WNDCLASSEXA wc{};
             wc.cbSize = sizeof wc;
             wc.lpfnWndProc = DefWindowProcA;
             wc.hInstance = ProgramInstance();
             wc.lpszClassName = "Ferrimo";
             RegisterClassExA(&wc);
         },
         {{"Error", "RegisterClassEx Failed"}, {"Error", "RegisterClass Failed Too"}}},
        {"noctivue.ini missing",
         [] { fs::remove("noctivue.ini"); },
         {{"Noctivue 2 Error", kNoDataText}},
         MB_ICONSTOP,
         true},
        {"noctivue.ini short",
         ini("#:/nv2/cat0/\n#:/nv2/cat1/\n"),
         {{"Noctivue 2 Error", kNoDataText}},
         MB_ICONSTOP,
         true},
        {"an empty line",
         ini("#:/nv2/cat0/\n\n#:/nv2/cat2/\n#:/nv2/sec0/\n#:/nv2/sec1/\n#:/nv2/sec2/\n#:/nv2/mp/\n#:/nv2/mpel/\n"),
         {{"Noctivue 2 Error", kNoDataText}},
         MB_ICONSTOP,
         true},
        {"'#' and no disc",
         [] { SetDriveFolder('E', nullptr); },
         {{"Noctivue 2 Error", kNoDataText}},
         MB_ICONSTOP,
         true},
        {"main window not created", [] { FailWindowCreation("Ferrimo"); }, {{"Error", "CreateDlg failed"}}},
        {"path dialog not created",
         [] { FailWindowCreation("Ferrimo (version 1.1)"); },
         {{"Error", "CreateDlg failed"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put back before each row, because earlier rows remove or overwrite the file.
        WriteFileBytes("noctivue.ini", goodIni);
        ScriptedUi ui;
        Prepare();
        // No step is queued to answer the boxes, so they are answered with OK by themselves;
        // otherwise the run would wait at the first one.
        ScriptSetAutoOk(true);
        // Has to follow the ScriptedUi, whose reset of the platform would drop the mutex, the
        // class or the planned window failure, and Prepare(), which would map drive E again in the
        // row without a disc.
        c.arrange();
        EXPECT_EQ(Run(), 0);
        const auto& boxes = RecordedMessageBoxes();
        // An ASSERT, since the loop below indexes both lists with the same counter.
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].title, c.boxes[i].first);
            EXPECT_EQ(boxes[i].text, c.boxes[i].second);
            // The boxes have no owner, even in the rows that fail after the window class was
            // registered.
            EXPECT_EQ(boxes[i].owner, nullptr);
            // The masks split the flags into the set of buttons and the icon, so other bits, such
            // as a default button, are not checked.
            EXPECT_EQ(boxes[i].flags & MB_TYPEMASK, static_cast<UINT>(MB_OK));
            EXPECT_EQ(boxes[i].flags & MB_ICONMASK, c.icon);
        }
        EXPECT_EQ(CountTopLevelWindows(), 0);  // no window is left behind
        EXPECT_EQ(GetSatellitePeriod(1, 0), c.tablesLeftLoaded ? 1.76914 : kSatelliteNoValue);
        EXPECT_FALSE(fs::exists("ferrimo.log"));
        // Frees what the data-folder rows leave loaded. Otherwise a later row that expects
        // kSatelliteNoValue would find the tables of an earlier one.
        FreeSatelliteTables();
    }
}

// Here just the newer call fails, unlike the row above where the name is taken and both fail. One
// box appears, the older call registers the class and the path dialog opens as usual.
TEST_F(Startup, OlderClassRegistrationCarriesOn) {
    ScriptedUi ui;
    Prepare();
    FailClassRegistration("Ferrimo", kFailRegisterClassEx);
    ScriptAnswerBox("Error", IDOK, "RegisterClassEx Failed");
    ScriptClick("PathDlg", IDCANCEL);
    EXPECT_EQ(Run(), 0);
    // Exactly one box shows that "RegisterClass Failed Too" did not follow.
    EXPECT_EQ(RecordedMessageBoxes().size(), 1u);
}

TEST_F(Startup, AWrongFolderKeepsTheDialogOpen) {
    ScriptedUi ui;
    Prepare();
    // Static, so that the calls can use it without a capture. It is set to null separately because
    // a static keeps its value when the test is repeated in one process.
    static HWND pathDialog;
    pathDialog = nullptr;
    // Queued before the first OK, to record the handle that the later calls compare: the refused
    // folder must leave this very window open, not open a second one.
    ScriptCall([] { pathDialog = PathDialog; });
    ScriptAccept("nowhere");
    ScriptAnswerBox("Ferrimo Message", IDOK, kNotFoundText);
    // V1Folder takes the typed text before the folder is checked, so it holds "nowhere" even
    // though that folder was refused.
    ScriptCall([] {
        EXPECT_STREQ(V1Folder, "nowhere");
        EXPECT_EQ(PathDialog, pathDialog);
        EXPECT_TRUE(IsWindowVisible(pathDialog));
        EXPECT_EQ(ControlText("PathDlg", kPathEditId), "nowhere");
        EXPECT_FALSE(IsWindowVisible(MainWindow));
    });
    // The dialog still shows "nowhere", and this text replaces it.
    ScriptAccept("v1");
    ScriptCall([] {
        EXPECT_STREQ(V1Folder, "v1");
        EXPECT_EQ(PathDialog, nullptr);
        EXPECT_FALSE(IsWindow(pathDialog));
        EXPECT_TRUE(IsWindowVisible(MainWindow));
    });
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    // The handle is compared as a value; its window is long destroyed by now.
    EXPECT_EQ(RecordedMessageBoxes()[0].owner, pathDialog);
    // The file holds the bare text with no line end, and the refused "nowhere" is not in it.
    EXPECT_EQ(ReadFileBytes("ferrimo.ini"), "v1");
}

// Presses OK without typing, so the text offered from the file is also the text the program takes
// over; it is checked once in the edit and once in V1Folder.
TEST_F(Startup, TheIniFileGivesTheEditText) {
    struct Case {
        const char* what;
        const char* ini;  // nullptr: no file
        std::string text;
    };
    // Has to outlive the table, whose row keeps a pointer into it.
    const std::string longLine(1500, 'a');
    // Two rows show how the text is changed on its way: "v1\r\n" loses its carriage return and
    // keeps the line feed, and 1500 characters are cut to 1023, which with the terminating zero
    // make 1024.
    const Case cases[] = {
        {"missing", nullptr, kDefaultV1FolderText},
        {"empty", "", kDefaultV1FolderText},
        {"remembered", "v1", "v1"},
        {"a line end typed in", "v1\r\n", "v1\n"},
        {"longer than 1023", longLine.c_str(), longLine.substr(0, 1023)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row without a file needs it gone, and an accepted folder in an earlier row may have
        // written it.
        fs::remove("ferrimo.ini");
        if (c.ini) WriteFileBytes("ferrimo.ini", c.ini);
        ScriptedUi ui;
        Prepare();
        std::string expected = c.text;
        ScriptCall([expected] { EXPECT_EQ(ControlText("PathDlg", kPathEditId), expected); });
        ScriptClick("PathDlg", IDOK);
        // Just this row names a folder that exists as written; even "v1\n" is refused. The choice
        // hangs on the row's label, so renaming the label sends the row down the wrong script.
        bool accepted = std::string(c.what) == "remembered";
        if (accepted) {
            ScriptClick("FERRIMO", IDOK);
        } else {
            ScriptAnswerBox("Ferrimo Message", IDOK, kNotFoundText);
            ScriptClick("PathDlg", IDCANCEL);
        }
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(std::string(V1Folder), expected);
    }
}

// "ferrimo.ini" is replaced through a temporary file: a failing write, sync,
// close or rename leaves the old file whole (or none, when there was none).
class RememberedFolder : public ferrimo::test::StoreTest {
protected:
    // SetV1Folder changes a global value, which this fixture has to undo itself, as it does not
    // derive from Startup.
    ~RememberedFolder() override { ResetShellState(); }
};

// Calls RememberV1Folder directly, without windows, and compares the whole state of the file
// around each planned failure. The second row arranges nothing, so there the state to be kept is
// that no file exists.
TEST_F(RememberedFolder, AFailedRewriteLeavesTheOldFileWhole) {
    SetV1Folder("D:\\astro\\noctivue");
    auto state = [] { return ferrimo::test::WholeFileState("ferrimo.ini"); };
    ferrimo::test::RunFaultTable({
        {"rewrite", [] { WriteFileBytes("ferrimo.ini", "C:\\older\\folder of a longer name"); }, RememberV1Folder,
         state, true},
        {"first write", [] {}, RememberV1Folder, state, true},
    });
}

TEST_F(Startup, AFolderIsAcceptedWhenTheIniCannotBeRewritten) {
    // Contents other than "v1", so that a rewrite could not go unnoticed.
    WriteFileBytes("ferrimo.ini", "older");
    ScriptedUi ui;
    Prepare();
    ScriptAccept("v1");
    ScriptCall([] { EXPECT_TRUE(IsWindowVisible(MainWindow)); });
    ScriptClick("FERRIMO", IDOK);
    // Every write from here on fails, as on a full disk.
    StoreFaultReset();
    // Armed after the files are prepared and just before the run, so the first write it meets is
    // one of the program's own.
    StoreFaultArm(1, kStoreFaultCrash, 0);
    EXPECT_EQ(Run(), 0);
    // Proves that the program did try to write. Without this check an unchanged "ferrimo.ini"
    // could also mean that it had not tried.
    EXPECT_TRUE(StoreFaultFired());
    // Disarmed before the test goes on, so that the planned failure does not reach the fixture's
    // end or the next test.
    StoreFaultReset();
    EXPECT_STREQ(V1Folder, "v1");
    EXPECT_EQ(ReadFileBytes("ferrimo.ini"), "older");
    // The failed attempt leaves no temporary file behind either.
    EXPECT_FALSE(fs::exists("ferrimo.ini.tmp"));
}

// What stands at "ferrimo.ini" or at its temporary file and keeps the folder
// from being remembered is named in the log, with what to do, and left as
// it is; the folder is accepted all the same.
TEST_F(Startup, AnIniThatCannotBeRewrittenIsLoggedWithWhatStandsInTheWay) {
    struct Case {
        const char* what;
        const char* path;
        // Null in the row with the FIFO, which is made from the row's path by a PlantedFifo
        // instead.
        std::function<void()> make;
        std::string log;
    };
    // A log line is put together from this opening, the obstacle and the remedy, as in "... for
    // the next run: ferrimo.ini is a link (move it out of the working folder, ...)".
    const std::string unwritten =
        "Path: ferrimo.ini was not written, so the 1.x folder is not remembered for the next run: ";
    const std::string remedy = " (move it out of the working folder, and the folder accepted next is remembered)\n";
    // The folder at "ferrimo.ini" gives two lines, since reading fails before writing does. The
    // link gives one: its target "elsewhere" does not exist, so there is nothing to read and no
    // complaint about it.
    const Case cases[] = {
        {"a link at the file", "ferrimo.ini", [] { fs::create_symlink("elsewhere", "ferrimo.ini"); },
         unwritten + "ferrimo.ini is a link" + remedy},
        {"a folder at the file", "ferrimo.ini", [] { fs::create_directory("ferrimo.ini"); },
         "Path: ferrimo.ini was not read (Is a directory), so the 1.x folder of the last run was not offered\n" +
             unwritten + "ferrimo.ini is a folder" + remedy},
        {"a link at its temporary file", "ferrimo.ini.tmp", [] { fs::create_symlink("elsewhere", "ferrimo.ini.tmp"); },
         unwritten + "ferrimo.ini.tmp is a link" + remedy},
        {"a FIFO at its temporary file", "ferrimo.ini.tmp", nullptr, unwritten + "ferrimo.ini.tmp is a FIFO" + remedy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The program appends to its log, so the lines of an earlier row would spoil the
        // comparison of the whole file.
        fs::remove("ferrimo.log");
        std::unique_ptr<PlantedFifo> fifo;
        if (c.make)
            c.make();
        else
            fifo = std::make_unique<PlantedFifo>(c.path);
        // symlink_status looks at the link itself. With status the dangling link would be reported
        // as not found, both before and after the run.
        const fs::file_status before = fs::symlink_status(c.path);
        {
            ScriptedUi ui;
            Prepare();
            ScriptAccept("v1");
            ScriptCall([] { EXPECT_TRUE(IsWindowVisible(MainWindow)); });
            ScriptClick("FERRIMO", IDOK);
            EXPECT_EQ(Run(), 0);
        }
        EXPECT_STREQ(V1Folder, "v1");
        EXPECT_EQ(ReadFileBytes("ferrimo.log"), c.log);
        // Shows that the obstacle was neither replaced nor removed: a link is still a link and a
        // folder still a folder.
        EXPECT_EQ(fs::symlink_status(c.path).type(), before.type());
        fifo.reset();
        // Removes a link and not its target, and a folder because it is empty, so the next row
        // starts without an obstacle.
        fs::remove(c.path);
    }
}

// The folder is checked with either separator at its end, yet the file keeps the three characters
// as typed, so the next run offers the same text again.
TEST_F(Startup, ATrailingSeparatorIsAcceptedAndStoredAsTyped) {
    for (const char* folder : {"v1/", "v1\\"}) {
        SCOPED_TRACE(folder);
        ScriptedUi ui;
        Prepare();
        ScriptAccept(folder);
        ScriptClick("FERRIMO", IDOK);
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(RecordedMessageBoxes().size(), 0u);
        EXPECT_EQ(ReadFileBytes("ferrimo.ini"), folder);
    }
}

TEST_F(Startup, AFileOrALongTextIsNotA1xFolder) {
    // An existing path is not enough: this file exists, and so does "v1/charts.bin" in the list
    // below, but neither is a folder.
    WriteFileBytes("afile", "x");
    // The two long texts lie on either side of the limit: 1023 characters still fit and 1500 do
    // not. Both must end in the ordinary box.
    for (const std::string& folder :
         {std::string("afile"), std::string("v1/charts.bin"), std::string(1023, 'v'), std::string(1500, 'w')}) {
        SCOPED_TRACE(folder.substr(0, 20));
        ScriptedUi ui;
        Prepare();
        ScriptAccept(folder);
        ScriptAnswerBox("Ferrimo Message", IDOK, kNotFoundText);
        ScriptClick("PathDlg", IDCANCEL);
        EXPECT_EQ(Run(), 0);
        // Checks just the bound, which also holds for the short names. How the long text is cut is
        // checked in the test of the ini file.
        EXPECT_LE(std::string(V1Folder).size(), 1023u);
    }
}

TEST_F(Startup, BrowseHelpAndEnterInThePathDialog) {
    ScriptedUi ui;
    Prepare();
    const std::string chosen = fs::absolute("v1").string();
    // The click opens the folder chooser, and the browseFolder line after it tells how that
    // chooser is answered; the two belong together and in this order.
    ScriptClick("PathDlg", kPathBrowseId);
    browseFolder("Select Noctivue 1.x Path").answer(chosen);
    ScriptCall([chosen] { EXPECT_EQ(ControlText("PathDlg", kPathEditId), chosen); });
    // A second visit that is cancelled must leave the text of the first in place.
    ScriptClick("PathDlg", kPathBrowseId);
    browseFolder("Select Noctivue 1.x Path").cancel();
    ScriptCall([chosen] { EXPECT_EQ(ControlText("PathDlg", kPathEditId), chosen); });
    // F1 asks for no help here (the window does not answer it); the Help
    // button does.
    ScriptPress("PathDlg", kPathEditId, "f1");
    ScriptCall([] { EXPECT_TRUE(RecordedHelpCalls().empty()); });
    ScriptClick("PathDlg", IDHELP);
    // Filled in by the next call and read in the one after Enter, when PathDialog itself may no
    // longer hold the handle.
    static HWND pathDialog;
    ScriptCall([] {
        pathDialog = PathDialog;
        const auto& help = RecordedHelpCalls();
        // Guards help[0]; on failure it leaves this call, and the script still runs on.
        ASSERT_EQ(help.size(), 1u);
        EXPECT_EQ(help[0].file, "C:\\nv\\ferrimo.hlp");
        EXPECT_EQ(help[0].command, static_cast<UINT>(HELP_CONTEXT));
        EXPECT_EQ(help[0].data, 100u);
        EXPECT_EQ(help[0].owner, PathDialog);
    });
    ScriptPress("PathDlg", kPathEditId, "return");  // Enter presses OK
    ScriptCall([] {
        EXPECT_FALSE(IsWindow(pathDialog));
        EXPECT_TRUE(IsWindowVisible(MainWindow));
    });
    // The count stays at 1, the call made by the Help button before, so F1 asks for no help in the
    // main window either.
    ScriptPress("FERRIMO", kMainTabControlId, "f1");
    ScriptCall([] { EXPECT_EQ(RecordedHelpCalls().size(), 1u); });
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(Run(), 0);
    // The folder from the chooser is stored as the absolute path it returned.
    EXPECT_EQ(ReadFileBytes("ferrimo.ini"), chosen);
}

// The Cancel button and the close box must lead to the same end: exit code 0, no files written, no
// window left and the satellite tables freed.
TEST_F(Startup, CancelEndsTheProgramWithoutTheLog) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close" : "Cancel");
        ScriptedUi ui;
        Prepare();
        if (closeBox)
            ScriptClose("PathDlg");
        else
            ScriptClick("PathDlg", IDCANCEL);
        EXPECT_EQ(Run(), 0);
        EXPECT_FALSE(fs::exists("ferrimo.log"));
        EXPECT_FALSE(fs::exists("ferrimo.ini"));
        EXPECT_EQ(CountTopLevelWindows(), 0);
        EXPECT_EQ(GetSatellitePeriod(1, 0), kSatelliteNoValue);
    }
}

TEST_F(Startup, AChangeThatACrashInterruptedIsRolledBackBeforeAnyStoreIsRead) {
    // The contents a rollback has to bring back; the change below replaces them with "a1".
    ASSERT_TRUE(WriteFileBytes("user/a.bin", "a0"));
    StoreFaultReset();
    {
        StoreChange change;
        ASSERT_EQ(StoreReplaceWith("user/a.bin", "a1", 2), 1);
        // Armed while the change is still open. When the scope ends with the change unfinished,
        // putting the old file back would need writes, and these now fail, so "a1" and the journal
        // both stay.
        StoreFaultArm(1, kStoreFaultCrash, 0);  // the crash: nothing goes back
    }
    // The program started below must be able to write, or it could not roll back.
    StoreFaultReset();
    // Makes sure that the interrupted state really exists; otherwise the checks after the run
    // would pass without a rollback.
    ASSERT_EQ(ReadFileBytes("user/a.bin"), "a1");
    ASSERT_TRUE(fs::exists(kStoreJournalPath));
    ScriptedUi ui;
    Prepare();
    // Cancelling at once is enough: the rollback happens before the dialog, whatever the user then
    // chooses.
    ScriptClick("PathDlg", IDCANCEL);
    // The rollback is printed as every line of the log is, and said once.
    EchoBoxesAndLogLines();
    // Both streams are captured because they carry different things: log lines go to the standard
    // output and notices to the standard error output.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 0);
    const std::string told = testing::internal::GetCapturedStderr();
    const std::string printed = testing::internal::GetCapturedStdout();
    // The observer and the echo are global, so they are taken away as soon as the output has been
    // collected.
    SetMessageBoxObserver(nullptr);
    SetImportLogEcho(nullptr);
    EXPECT_EQ(ReadFileBytes("user/a.bin"), "a0");
    EXPECT_FALSE(fs::exists(kStoreJournalPath));
    // The log exists although the run was cancelled, unlike after an ordinary cancel, because the
    // rollback had something to report.
    EXPECT_EQ(ReadFileBytes("ferrimo.log"), "Journal: an interrupted change of 2 files was rolled back\n");
    EXPECT_EQ(printed, "[log] Journal: an interrupted change of 2 files was rolled back\n");
    EXPECT_EQ(told, "[notice] Noctivue 2: An interrupted change of the user database in " +
                        fs::current_path().string() +
                        " was rolled back: the files it changed are as they were before it began, so what it was "
                        "storing is not in the database (run that import again).\n");
}

// A journal that cannot be used (here one that is no journal at all) ends
// the start with a notice naming the file kept and what to do, before any
// store is read, at every start until the user has moved the kept file
// aside; then the program starts as before.
TEST_F(Startup, AJournalThatCannotBeUsedEndsEveryStartUntilItIsMovedAside) {
    // No start may touch this file: it still reads "half" at the end, since with a useless journal
    // nobody but the user can restore it.
    ASSERT_TRUE(WriteFileBytes("user/a.bin", "half"));
    ASSERT_TRUE(WriteFileBytes(kStoreJournalPath, "junk"));
    const std::string folder = fs::current_path().string();
    struct Start {
        const char* what;
        std::string problem;
    };
    // The order matters and nothing is tidied between the turns. The first start finds the journal
    // and renames it to "ferrimo.jnl.bad"; the second finds no journal but stops at that kept
    // file.
    const Start starts[] = {
        {"the start that finds the journal", "ferrimo.jnl is damaged (not a journal of this program)"},
        {"a start after it", "ferrimo.jnl.bad was kept from an earlier start"},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        ScriptedUi ui;
        // The program ends before the queued Cancel is used, which the scripted user reports as a
        // failure. Here that report is expected and examined.
        ui.ExpectFailures();
        Prepare();
        ScriptClick("PathDlg", IDCANCEL);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(), kUnusableJournalExitCode);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find("[notice] Noctivue 2 Error: The user database in " + folder +
                            " was being changed when a program working in it stopped, and that change cannot be "
                            "rolled back: " +
                            start.problem +
                            ".  The file is kept as \"ferrimo.jnl.bad\". The files in \"user\" may be half "
                            "changed: restore them from a backup (or check them), then move \"ferrimo.jnl.bad\" out "
                            "of the folder and start Ferrimo again. Until then nothing is imported into this "
                            "folder.\n"),
                  std::string::npos)
            << told;
        // False because the Cancel step is left over; the single report below also gives the
        // reason why the program ended.
        EXPECT_FALSE(ScriptFinish());
        ASSERT_EQ(ui.Failures().size(), 1u);
        EXPECT_NE(ui.Failures()[0].find("(the program ended at once: ferrimo: the interrupted change in the folder " +
                                        folder + " could not be rolled back (" + start.problem +
                                        "); nothing is imported there)"),
                  std::string::npos)
            << ui.Failures()[0];
        EXPECT_EQ(CountTopLevelWindows(), 0);
        EXPECT_EQ(ReadFileBytes("user/a.bin"), "half");
        EXPECT_EQ(ReadFileBytes("ferrimo.jnl.bad"), "junk");
        EXPECT_FALSE(fs::exists(kStoreJournalPath));
    }
    // One line after two starts: the first logs what it did with the journal, and the second adds
    // nothing.
    EXPECT_EQ(ReadFileBytes("ferrimo.log"),
              "Journal: ferrimo.jnl is damaged (not a journal of this program); no file was changed, and it is "
              "kept as ferrimo.jnl.bad\n");
    // Moved aside: the program starts.
    fs::rename("ferrimo.jnl.bad", "user.jnl.seen");
    ScriptedUi ui;
    Prepare();
    ScriptClick("PathDlg", IDCANCEL);
    EXPECT_EQ(Run(), 0);
    // True this time: the Cancel step was used, so the program did reach its dialog.
    EXPECT_TRUE(ScriptFinish());
    EXPECT_EQ(ReadFileBytes("user/a.bin"), "half");
}

// A journal the start cannot roll back for a cause the layer knows (a lock
// file that is no plain file of this user; a step that no start could apply
// to what stands at its path now; the folder's identifier gone) ends the start with a notice that names
// the cause and the path, and says what to do about that cause, not the
// advice for a folder that cannot be written.
TEST_F(Startup, AJournalThatCannotBeRolledBackForAKnownCauseSaysWhatToDo) {
    const std::string folder = fs::current_path().string();
    const std::string opening = "[notice] Noctivue 2 Error: The user database in " + folder +
                                " was being changed when a program working in it stopped, and that change ";
    // The notice and the log are worded differently, so each row gives both texts. They are
    // searched for within the output, not compared with the whole of it.
    struct Case {
        const char* what;
        std::function<bool()> make;  // beside a journal that would remove "user/x"
        std::string told;
        std::string logged;  // a line of "ferrimo.log"
    };
    // The end of the log line, shared by the two lock-file rows. The notice says the same with a
    // capital letter and goes on differently, so it is spelled out in each row.
    const std::string moveIt =
        "move \"ferrimo.lock\" out of the folder (it is no file that Ferrimo made; Ferrimo makes a new one)\n";
    const Case cases[] = {
        {"a lock file that is a FIFO",
         [] {
             // mkfifo fails when something already stands at the path, so an earlier lock file has
             // to go first.
             fs::remove(kStoreFolderLockPath);
             return mkfifo(kStoreFolderLockPath, 0600) == 0;
         },
         opening +
             "could not be rolled back: the working folder is not locked (its lock file ferrimo.lock is a FIFO).  "
             "The journal \"ferrimo.jnl\" is kept; nothing was imported. Move \"ferrimo.lock\" out of the folder "
             "(it is no file that Ferrimo made; Ferrimo makes a new one) and start Ferrimo again: the change is then "
             "rolled back. Until then nothing is imported into this folder.\n",
         "\nJournal: the working folder is not locked (its lock file ferrimo.lock is a FIFO): " + moveIt},
        {"a lock file that is a link",
         [] {
             // As with the FIFO, symlink does not replace an existing file.
             fs::remove(kStoreFolderLockPath);
             return symlink("user/x", kStoreFolderLockPath) == 0;
         },
         opening +
             "could not be rolled back: the working folder is not locked (its lock file ferrimo.lock is a link).  "
             "The journal \"ferrimo.jnl\" is kept; nothing was imported. Move \"ferrimo.lock\" out of the folder "
             "(it is no file that Ferrimo made; Ferrimo makes a new one) and start Ferrimo again: the change is then "
             "rolled back. Until then nothing is imported into this folder.\n",
         "\nJournal: the working folder is not locked (its lock file ferrimo.lock is a link): " + moveIt},
        {"a folder where the change made a file", [] { return fs::remove("user/x") && fs::create_directory("user/x"); },
         opening +
             "cannot be rolled back: ferrimo.jnl cannot be used (a step cannot be applied: user/x is a folder now, "
             "where its change made a file).  The file is kept as \"ferrimo.jnl.bad\". The files in \"user\" may be "
             "half changed: restore them from a backup (or check them), then move \"ferrimo.jnl.bad\" out of the "
             "folder and start Ferrimo again. Until then nothing is imported into this folder.\n",
         "Journal: ferrimo.jnl cannot be used (a step cannot be applied: user/x is a folder now, where its change "
         "made a file); it was rolled back only up to that step, and it is kept as ferrimo.jnl.bad\n"},
        {"the folder's identifier gone", [] { return fs::remove(kStoreFolderIdPath); },
         opening +
             "cannot be rolled back: ferrimo.jnl cannot be used (ferrimo.id is missing: it names no file it kept "
             "whose times would prove it this folder's).  The file is kept as \"ferrimo.jnl.bad\". Put the "
             "folder's own \"ferrimo.id\" back in place of what stands at that name now (from a backup or a copy of "
             "this folder: it is the only file needed), rename \"ferrimo.jnl.bad\" to \"ferrimo.jnl\" and start "
             "Ferrimo again: the change is then rolled back. Otherwise, the files in \"user\" may be half changed: "
             "restore them from a backup (or check them), then move \"ferrimo.jnl.bad\" out of the folder and start "
             "Ferrimo again. Until then nothing is imported into this folder.\n",
         "Journal: ferrimo.jnl cannot be used (ferrimo.id is missing: it names no file it kept whose times would "
         "prove it this folder's); no file was changed, and it is kept as ferrimo.jnl.bad\nJournal: what to do: put "
         "the folder's own \"ferrimo.id\" back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all, because an earlier row may have left a folder at this path where the next
        // needs a file.
        fs::remove_all("user/x");
        fs::remove(kStoreFolderLockPath);
        // A kept journal from an earlier row would end the next start for that reason and not for
        // the cause under test.
        fs::remove("ferrimo.jnl.bad");
        ASSERT_TRUE(WriteFileBytes("user/x", "new"));
        // A step saying that "user/x" did not exist before the change; to undo it is to remove the
        // file.
        const StoreJournalStep made{kJournalFileAbsent, "user/x", {}, 0, {}};
        // Written before c.make() is called, since the head is taken from the folder as it is now,
        // and the last row then removes the folder's identifier.
        ASSERT_TRUE(WriteFileBytes(kStoreJournalPath, StoreJournalBytes(StoreJournalHeadHere(), {made})));
        ASSERT_TRUE(c.make());
        StoreChangeForgetFolder();
        ScriptedUi ui;
        ui.ExpectFailures();
        Prepare();
        ScriptClick("PathDlg", IDCANCEL);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(), kUnusableJournalExitCode);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        // This advice belongs to a folder that cannot be written and would mislead the user in all
        // four rows.
        EXPECT_EQ(told.find("Make the folder writable"), std::string::npos) << told;
        EXPECT_FALSE(ScriptFinish());
        // The log's line of the start says the cause with what to do too.
        const std::string log = ReadFileBytes("ferrimo.log");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // Each row searches the log for its line, so lines of an earlier row must not remain to be
        // found.
        fs::remove("ferrimo.log");
    }
}

// A journal in a folder that cannot be written (its "user" can): without
// the folder's lock nothing is put back, and the start ends with a notice
// before any store is read, the journal kept for a start that can roll it
// back. Modes count only for a user without root's rights: the program runs
// in a child that has dropped them.
TEST_F(Startup, AJournalInAFolderThatCannotBeWrittenEndsTheStartWithANotice) {
    ASSERT_TRUE(WriteFileBytes("user/a.bin", "a0"));
    StoreFaultReset();
    {
        StoreChange change;
        ASSERT_EQ(StoreReplaceWith("user/a.bin", "a1", 2), 1);
        StoreFaultArm(1, kStoreFaultCrash, 0);
    }
    StoreFaultReset();
    StoreChangeForgetFolder();
    ASSERT_TRUE(fs::exists(kStoreJournalPath));
    // Kept to show afterwards that the failed start left the journal unchanged to the byte.
    const std::string journal = ReadFileBytes(kStoreJournalPath);
    const std::string folder = fs::current_path().string();
    // Opens everything inside the folder to other users, so that the folder itself is the one
    // obstacle left for the child.
    for (const auto& entry : fs::recursive_directory_iterator("."))
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all
                                                           : fs::perms::all & ~fs::perms::owner_exec &
                                                                 ~fs::perms::group_exec & ~fs::perms::others_exec);
    // Without the file the start has to create it, and that is what the mode of the folder forbids
    // to the child.
    fs::remove("ferrimo.lock");
    // Mode 0755: others may enter and list the folder but not create a file in it, while "user"
    // below stays open to them.
    fs::permissions(".", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    // Output still in the buffers would be copied by fork and printed by both processes.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // do it. The exit code 77 tells the parent to skip the test.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        // The notice goes to a file for the parent to read. It lies in "user", where the child can
        // still create files; the code 78 reports that even this failed.
        if (!freopen("user/err.txt", "w", stderr)) _exit(78);
        int code = 0;
        {
            ScriptedUi ui;
            ui.ExpectFailures();
            Prepare();
            ScriptClick("PathDlg", IDCANCEL);
            code = Run();
            // Gtest failures in the child would not reach the parent, so a wrong report is turned
            // into the code 79, which fails the comparison of the exit codes.
            const bool finished = ScriptFinish();
            if (finished || ui.Failures().size() != 1 ||
                ui.Failures()[0].find("(the program ended at once: ferrimo: the interrupted change in the folder ") ==
                    std::string::npos)
                code = 79;
        }
        // _exit does not write out the stdio buffers, so the notice could be missing from the file
        // without this.
        std::fflush(nullptr);
        // Not a return: the child would otherwise go on with the test, clear the shared folder in
        // the fixture and run the remaining tests a second time.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Given back before the first check that can end the test, so that the parent can write in the
    // folder whatever the outcome.
    fs::permissions(".", fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "the rights could not be dropped";
    EXPECT_EQ(WEXITSTATUS(status), kUnusableJournalExitCode);
    const std::string told = ReadFileBytes("user/err.txt");
    EXPECT_NE(told.find("[notice] Noctivue 2 Error: The user database in " + folder +
                        " was being changed when a program working in it stopped, and that change could not be "
                        "rolled back: the working folder is not locked (its lock file ferrimo.lock cannot be made or "
                        "opened for writing (Permission denied)).  The journal \"ferrimo.jnl\" is kept; nothing was "
                        "imported. Make the folder writable (or free space on its disk) and start Ferrimo again: the "
                        "change is then rolled back. Until then nothing is imported into this folder.\n"),
              std::string::npos)
        << told;
    // Nothing was put back or read: the store as the crash left it.
    EXPECT_EQ(ReadFileBytes("user/a.bin"), "a1");
    // Equal bytes mean that a later start can still use the journal, as the run below shows.
    EXPECT_EQ(ReadFileBytes(kStoreJournalPath), journal);
    // A start that can write the folder rolls the change back.
    fs::remove("user/err.txt");
    // The same journal and the same files, now with a folder that can be written: the rollback
    // that was refused to the child succeeds.
    ScriptedUi ui;
    Prepare();
    ScriptClick("PathDlg", IDCANCEL);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadFileBytes("user/a.bin"), "a0");
    EXPECT_FALSE(fs::exists(kStoreJournalPath));
}

// A second program ends before its windows and says why: in place of the
// unused steps alone, the scripted user's report names the cause.
TEST_F(Startup, ASecondProgramSaysWhyItEnds) {
    struct Case {
        const char* what;
        // One pointer type for two kinds of holder; a null pointer means that the lock could not
        // be taken and ends the test.
        std::function<std::shared_ptr<void>()> hold;  // the first program's lock
        int result;
        std::string cause;
    };
    // The mutex handle is no allocated object, so its deleter does nothing. The other program
    // keeps its own deleter inside the shared_ptr<void>, and so lets go of the folder at the end
    // of the turn.
    const Case cases[] = {
        {"the same runtime folder",
         [] { return std::shared_ptr<void>(CreateMutexA(nullptr, TRUE, "Ferrimo"), [](void*) {}); }, 0,
         "another Ferrimo of this user is running (its single-instance lock is held in the runtime folder "},
        {"the same working folder",
         [] {
             auto other = std::make_shared<AnotherProgramInFolder>();
             return other->Holds() ? std::shared_ptr<void>(other) : nullptr;
         },
         kFolderInUseExitCode,
         "another Ferrimo is working in the folder " + fs::current_path().string() +
             " (another program of this user or of another user holds its lock file ferrimo.lock); this one ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUi ui;
        ui.ExpectFailures();
        Prepare();
        // Taken after the ScriptedUi was made, as its reset of the platform would drop the mutex
        // of the first row.
        const std::shared_ptr<void> held = c.hold();
        ASSERT_NE(held, nullptr);
        // Two steps, and the click after them makes three; that is the "3 script step(s)" of the
        // report, none of them used.
        ScriptAccept();
        ScriptClick("FERRIMO", IDOK);
        // The two causes differ in their exit code: 0 for the same runtime folder,
        // kFolderInUseExitCode for the same working folder.
        EXPECT_EQ(Run(), c.result);
        EXPECT_FALSE(ScriptFinish());
        ASSERT_EQ(ui.Failures().size(), 1u);
        const std::string& report = ui.Failures()[0];
        EXPECT_NE(report.find("3 script step(s) were not used (the program ended at once: ferrimo: "),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find(c.cause), std::string::npos) << report;
        EXPECT_EQ(CountTopLevelWindows(), 0);
        EXPECT_EQ(RecordedMessageBoxes().size(), 0u);
        // Nothing of the folder was read or written: not even the tables of the whole run.
        EXPECT_EQ(GetSatellitePeriod(1, 0), kSatelliteNoValue);
        EXPECT_FALSE(fs::exists("ferrimo.log"));
    }
}

// A runtime folder that others can write to holds no lock of this user's:
// the program ends at once, naming the folder, what is wrong and the setting
// that names another.
TEST_F(Startup, ARuntimeFolderOthersCanWriteToEndsTheProgramAndSaysWhy) {
    ScriptedUi ui;
    ui.ExpectFailures();
    Prepare();
    // An absolute path, since it is given to the platform and is also expected word for word in
    // the report.
    const std::string folder = (fs::current_path() / "shared-runtime").string();
    fs::create_directory(folder);
    // Set separately, because the mode of a newly created folder is reduced by the process's umask
    // and might not let others write.
    fs::permissions(folder, fs::perms::all);
    // Has to come after the ScriptedUi and before Run(), which takes the single-instance lock
    // first of all.
    SetKernelRuntimeFolderForTest(folder.c_str());
    ScriptAccept();
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(ScriptFinish());
    ASSERT_EQ(ui.Failures().size(), 1u);
    const std::string& report = ui.Failures()[0];
    EXPECT_NE(report.find("ferrimo: the runtime folder " + folder +
                          " cannot be used: other users can write to it, so the single-instance lock cannot be "
                          "held; this one ends (set FERRIMO_RUNTIME_DIR to a folder of your own that only you can "
                          "write to)"),
              std::string::npos)
        << report;
    EXPECT_EQ(CountTopLevelWindows(), 0);
    EXPECT_FALSE(fs::exists("ferrimo.log"));
    // The lock of the mutex "Ferrimo" would be this file; the folder is refused before it is made.
    EXPECT_FALSE(fs::exists(folder + "/mutex-Ferrimo.lock"));
}

// The working folder is locked for the whole run and let go at its end:
// another program cannot take the lock while the program runs, and can
// after it.
TEST_F(Startup, TheWorkingFolderIsLockedWhileTheProgramRuns) {
    ScriptedUi ui;
    Prepare();
    // Tried while the path dialog is open. The temporary object is gone at the end of the
    // statement, so it does not disturb the rest of the run.
    ScriptCall([] { EXPECT_FALSE(AnotherProgramInFolder().Holds()); });
    ScriptClick("PathDlg", IDCANCEL);
    EXPECT_EQ(Run(), 0);
    // The counterpart of the check during the run: it shows that the lock can be had at all, and
    // so that the earlier refusal came from the running program.
    EXPECT_TRUE(AnotherProgramInFolder().Holds());
}

// A start in a folder that is not a working folder (it has no
// "noctivue.ini") ends with its box and leaves no lock file there.
TEST_F(Startup, AStartOutsideAWorkingFolderLeavesNoLockFile) {
    fs::remove("noctivue.ini");
    // Removed as well, so that a lock file found at the end could have come from this start alone.
    fs::remove(kStoreFolderLockPath);
    ScriptedUi ui;
    Prepare();
    ScriptSetAutoOk(true);
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].title, "Noctivue 2 Error");
    EXPECT_FALSE(fs::exists(kStoreFolderLockPath));
    // A start that fails for want of its data folders leaves the tables loaded, as in the table of
    // failures above.
    FreeSatelliteTables();
}

TEST_F(Startup, MainWindowTabsLogHelpAndClose) {
    // An earlier line in the log shows at the end that the program appends and does not start the
    // file anew.
    WriteFileBytes("ferrimo.log", "earlier line\n");
    ScriptedUi ui;
    Prepare();
    // Keeps the handle for the checks after the run, when the window no longer exists.
    static HWND mainWindow;
    ScriptAccept();
    ScriptCall([] {
        mainWindow = MainWindow;
        EXPECT_TRUE(IsWindowVisible(MainWindow));
        EXPECT_EQ(TabLabels(MainWindow),
                  (std::vector<std::string>{"Locations", "Instruments", "Observing Lists", "Logs"}));
        EXPECT_EQ(SendDlgItemMessageA(MainWindow, kMainTabControlId, TCM_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(CurrentTab, 0);
        EXPECT_NE(ImportLog, nullptr);
        WriteImportLog("new line %d\n", 2);
        // The main window's font is its Close button's, the template's.
        LRESULT font = SendMessageA(MainWindow, WM_GETFONT, 0, 0);
        EXPECT_NE(font, 0);
        EXPECT_EQ(font, SendDlgItemMessageA(MainWindow, IDOK, WM_GETFONT, 0, 0));
        EXPECT_EQ(GetSatellitePeriod(1, 0), 1.76914);  // loaded for the run
        EXPECT_STREQ(GetCatalogFolder(0), "E:/nv2/cat0/");
        EXPECT_STREQ(ProductHelpPath, "C:\\nv\\noctivue2.hlp");
    });
    ScriptClick("FERRIMO", IDHELP);
    ScriptClick("FERRIMO", IDOK);
    EXPECT_EQ(Run(), 0);

    const auto& help = RecordedHelpCalls();
    // One call comes from the Help button and two from closing: each of the two help files is told
    // to quit, the product's before the program's own.
    ASSERT_EQ(help.size(), 3u);
    EXPECT_EQ(help[0].command, static_cast<UINT>(HELP_CONTENTS));
    EXPECT_EQ(help[0].file, "C:\\nv\\ferrimo.hlp");
    EXPECT_EQ(help[1].command, static_cast<UINT>(HELP_QUIT));
    EXPECT_EQ(help[1].file, "C:\\nv\\noctivue2.hlp");
    EXPECT_EQ(help[2].command, static_cast<UINT>(HELP_QUIT));
    EXPECT_EQ(help[2].file, "C:\\nv\\ferrimo.hlp");
    // Compared as values; the help calls on closing name the main window as owner too.
    for (const auto& h : help) EXPECT_EQ(h.owner, mainWindow);
    EXPECT_EQ(ImportLog, nullptr);
    EXPECT_EQ(ReadFileBytes("ferrimo.log"), "earlier line\nnew line 2\n");
    EXPECT_EQ(GetSatellitePeriod(1, 0), kSatelliteNoValue);
    EXPECT_EQ(CountTopLevelWindows(), 0);
    EXPECT_EQ(RecordedMessageBoxes().size(), 0u);
}

// A module with the program's templates and strings and one child of a test.
const DialogItemTemplate kChildItems[] = {{"Static", 5, "child", SS_LEFT, 4, 4, 40, 8}};
// A child window, as it is placed inside the tab control. The closing 1 is the number of items and
// has to agree with kChildItems.
const DialogTemplate kChildTemplate = {"TESTCHILD", WS_CHILD | WS_VISIBLE, 2, 14, 240, 130, "", nullptr,
                                       0,           kChildItems,           1};
const DialogTemplate* const kChildTemplates[] = {&kChildTemplate};
// Looks for the test's template first and then among the program's, so the path dialog and the
// main window are still found when the program runs on this module.
const void* FindTestDialog(LPCSTR name) {
    const void* found = FindDialogTemplate(kChildTemplates, 1, name);
    return found ? found : FindProgramDialog(name);
}
const IconResource kTestIcons[] = {{1, nullptr, 32, 32}};
HINSTANCE TestInstance() {
    // Static, because the module is registered by its address and has to stay in place after this
    // function returns.
    static const ModuleResources module = {
        "shelltest", FindStringResource, nullptr, 0, kTestIcons, 1, nullptr, 0, nullptr, 0, FindTestDialog};
    return RegisterModuleResources(&module);
}

// Counts how often a child was filled, which tells a newly built child from one that was kept. The
// test sets it to 0 before its run.
int g_fills = 0;
// FALSE leaves each message to the default handling of dialogs.
INT_PTR CALLBACK TestChildProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
void FillTestChild(HWND) { ++g_fills; }

TEST_F(Startup, TabSwitchesRebuildTheChild) {
    ScriptedUi ui;
    Prepare();
    g_fills = 0;
    // After Prepare(), which resets the rows. The first two share a template and a fill function,
    // so just the handle and the count tell their children apart; the third has no template and so
    // no child.
    SetTabRowForTest(0, {"Locations", "TESTCHILD", TestChildProc, FillTestChild, {nullptr, nullptr}});
    SetTabRowForTest(1, {"Instruments", "TESTCHILD", TestChildProc, FillTestChild, {nullptr, nullptr}});
    SetTabRowForTest(2, {"Observing Lists", nullptr, nullptr, nullptr, {nullptr, nullptr}});
    static HWND first, second;
    ScriptAccept();
    ScriptCall([] {
        first = TabChild;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(GetParent(first), GetDlgItem(MainWindow, kMainTabControlId));
        // The first tab is opened along with the main window, which is the first fill.
        EXPECT_EQ(g_fills, 1);
        // Selecting the tab that is already open must not rebuild it, or a user's entries in the
        // child would be lost.
        SelectTab(MainWindow, 0, 0);  // the open tab again: the same child
        EXPECT_EQ(TabChild, first);
        EXPECT_EQ(g_fills, 1);
    });
    ScriptSelectTab("FERRIMO", kMainTabControlId, 1);
    ScriptCall([] {
        second = TabChild;
        EXPECT_EQ(CurrentTab, 1);
        EXPECT_NE(second, nullptr);
        // The child of the tab that was left is destroyed, not hidden.
        EXPECT_FALSE(IsWindow(first));
        EXPECT_EQ(g_fills, 2);
    });
    ScriptSelectTab("FERRIMO", kMainTabControlId, 0);
    ScriptCall([] {
        EXPECT_NE(TabChild, nullptr);
        EXPECT_FALSE(IsWindow(second));
        // Back on the first tab a third child is built: fills go 1, 2, 3 with the changes of tab.
        // IsWindow on the old handle is checked instead of comparing handles, whose values could
        // be used again.
        EXPECT_EQ(g_fills, 3);
    });
    ScriptSelectTab("FERRIMO", kMainTabControlId, 2);  // a row with no child
    ScriptCall([] {
        EXPECT_EQ(TabChild, nullptr);
        EXPECT_EQ(CurrentTab, 2);
        // An index beyond the four tabs, given while no child is open; it must not create one.
        SelectTab(MainWindow, 7, 0);  // outside the tabs: nothing opens
        EXPECT_EQ(TabChild, nullptr);
    });
    ScriptClick("FERRIMO", IDOK);
    // Runs on the test's module, since the program's own has no template called "TESTCHILD".
    EXPECT_EQ(Run(TestInstance()), 0);
}

}  // namespace
