// The program when files cannot be read or written: a 1.x file that exists
// but cannot be read (each tab), and an import log that cannot be written.
// Modes count only for a user without root's rights: those cases run the
// program in a child process that has dropped them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/winbase.h"
#include "platform/script/commonctl_script.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "resources/shell_dialogs.h"
#include "shell/importlog/importlog.h"
#include "shell/listtab/listdlg.h"
#include "shell/pathdlg.h"
#include "shell/state/appstate.h"
#include "shell/winmain.h"
#include "tests/fixtures/planted_fifo.h"
#include "tests/fixtures/program_run.h"
#include "tests/fixtures/scripted.h"
#include "tests/shell/import_fixture.h"
#include "tools/writers/record_bytes.h"
#include "tools/writers/v1_demo.h"

namespace {

namespace fs = std::filesystem;
using namespace ferrimo::test;

constexpr const char kError[] = "An error occurred during import. See the ferrimo.log file for details.\r\n";

// What the program showed: the rows of the tab's Table when it opened, then
// each box as "<title>: <text>".
using Shown = std::vector<std::string>;

// The demo's 1.x folder and a working folder with an instrument store.
class Troubles : public ::testing::Test {
protected:
    Troubles() {
        Fresh();
        EXPECT_TRUE(WriteDemoV1Folder("v1"));
    }
    // The working folder as before the first import.
    static void Fresh() {
        fs::remove_all("user");
        fs::remove_all("ferrimo.log");
        Nv2SeedOptions seed;
        seed.userInstruments = true;
        EXPECT_TRUE(WriteProgramFolders(seed));
    }
    ~Troubles() override { EndProgramRun(); }

public:
    // The script: the 1.x folder accepted, the tab opened (its rows noted),
    // its Import pressed when asked, Close. Boxes are answered OK as they come.
    static void Script(int tab, bool import, Shown* shown) {
        ScriptSetAutoOk(true);
        ScriptAcceptV1Folder();
        if (tab != 0) ScriptSelectTab("FERRIMO", kMainTabControlId, tab);
        ScriptCall([shown] {
            if (!TabChild || !GetDlgItem(TabChild, kListTableId)) return;
            HWND list = GetDlgItem(GetDlgItem(TabChild, kListTableId), kTableListId);
            const int rows = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < rows; ++i) {
                char text[128] = "";
                SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                shown->push_back(text);
            }
        });
        if (import) ScriptClick(tab == 3 ? "LogDlg" : "ListDlg", 101);
        ScriptClick("FERRIMO", IDOK);
    }

protected:
    static void NoteBoxes(Shown* shown) {
        for (const MessageBoxRecord& box : RecordedMessageBoxes()) shown->push_back(box.title + ": " + box.text);
    }
    TempWorkDir dir_;
};

// Runs the program on the script in a child without root's rights, after
// arrange (as root) has set the modes; what it showed comes back through a
// file. False (the test skipped) when the rights cannot be dropped.
bool RunWithoutRights(int tab, bool import, const std::function<void()>& arrange, Shown* shown, int* result) {
    for (const auto& entry : fs::recursive_directory_iterator("."))
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all
                                                           : fs::perms::all & ~fs::perms::owner_exec &
                                                                 ~fs::perms::group_exec & ~fs::perms::others_exec);
    fs::permissions(".", fs::perms::all);
    arrange();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        ResetForTest();
        PrepareProgramRun();
        Shown seen;
        Troubles::Script(tab, import, &seen);
        const int code = RunFerrimo();
        const bool ran = ScriptFinish();
        for (const MessageBoxRecord& box : RecordedMessageBoxes()) seen.push_back(box.title + ": " + box.text);
        std::string out;
        for (const std::string& line : seen) out += line + '\0';
        FILE* file = std::fopen("user/shown.bin", "wb");
        if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) _exit(78);
        fs::remove_all(GetKernelRuntimeFolder());
        _exit(ran ? code : 79);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
    *result = WEXITSTATUS(status);
    if (*result == 77) return false;
    const std::string bytes = ReadFileBytes("user/shown.bin");
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        shown->push_back(bytes.substr(start, end - start));
    fs::remove("user/shown.bin");
    return true;
}

// Each line is in "ferrimo.log", after the one before it.
void ExpectLogLinesInOrder(const std::vector<std::string>& lines) {
    const std::string log = ReadFileBytes("ferrimo.log");
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "in\n" << log;
        if (found != std::string::npos) at = found + line.size();
    }
}

TEST_F(Troubles, A1xFileThatCannotBeReadIsLoggedWithItsReasonAndTheBoxSaysAnErrorHappened) {
    const auto none = fs::perms::none;
    struct Case {
        const char* what;
        const char* path;  // made unreadable
        int tab;
        bool import;
        Shown shown;
        std::vector<std::string> lines;  // in the log, in this order
    };
    const std::string listBox = "Ferrimo Message: " + std::string(kError);
    const Case cases[] = {
        {"loc.bin",
         "v1/loc.bin",
         0,
         true,
         {listBox + "Imported 0 of 0, 0 skipped"},
         // Once, though the table and the import both met it.
         {"Location: error reading v1/loc.bin: Permission denied\n"}},
        {"instr.bin",
         "v1/instr.bin",
         1,
         true,
         {listBox + "Imported 0 of 0, 0 skipped"},
         {"Instrument: error reading v1/instr.bin: Permission denied\n"}},
        {"obs.idx",
         "v1/obs.idx",
         2,
         true,
         {listBox + "Imported 0 of 0, 0 lists skipped, 0 objects skipped"},
         {"Observing List: error reading v1/obs.idx: Permission denied\n",
          "Observing List: Unable to open V1.x observing list index\n"}},
        {"a list file",
         "v1/obs.002",
         2,
         true,
         {"Autumn Showpieces\t   4", listBox + "Imported 1 of 1, 0 lists skipped, 0 objects skipped"},
         {"Observing List: error reading v1/obs.002: Permission denied\n"}},
        {"the user comets",
         "v1/comet.bin",
         2,
         true,
         // A 1.x file of the list's objects that cannot be read costs that
         // object only, and the line says why.
         {"Autumn Showpieces\t   4", "My Objects\t   4",
          listBox + "Imported 2 of 2, 0 lists skipped, 1 objects skipped"},
         {"Observing List: Error reading the user comet with id 1 for My Objects -> 1 of 4: v1/comet.bin: "
          "Permission denied (skipped)\n"}},
        {"the log folder",
         "v1/log",
         3,
         false,
         {"Noctivue 2 Log Import: An error occurred during import. See the ferrimo.log file for details."},
         {"Logs: error opening index file -> 0\n", "Logs: error reading v1/log/class.0: Permission denied\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shown shown;
        int result = -1;
        if (!RunWithoutRights(
                c.tab, c.import, [&c, none] { fs::permissions(c.path, none); }, &shown, &result))
            GTEST_SKIP() << "cannot drop root's rights";
        fs::permissions(c.path, fs::perms::all);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(shown, c.shown);
        ExpectLogLinesInOrder(c.lines);
        Fresh();
    }
}

// A FIFO at a file the program reads by name (the settings, the folder list,
// the journal, each 1.x file, a store) is refused with its path and why,
// and left where it stands: nothing waits at it for a writer. The FIFO's
// guard lets a reader that waits at it through to an empty file, so that a
// reader that does not refuse it fails the case instead of hanging it.
TEST_F(Troubles, AFifoAtAFileThatIsReadIsRefusedWithItsPathAndNeverWaitedAt) {
    const std::string folder = fs::current_path().string();
    struct Case {
        const char* path;  // where the FIFO stands
        int tab;
        bool import;
        std::vector<std::string> lines;  // in the log, in this order
        std::string told;                // on standard error, when the program ends before its windows
        const char* keptAs;              // where the FIFO stands afterwards (nullptr: at path)
        const char* box = nullptr;       // the last box, when it is checked
    };
    const Case cases[] = {
        {"ferrimo.ini",
         0,
         false,
         {"Path: ferrimo.ini was not read (not a plain file), so the 1.x folder of the last run was not offered\n"},
         "",
         ""},
        {"noctivue.ini",
         0,
         false,
         {},
         "[notice] Noctivue 2 Error: \"noctivue.ini\" in " + folder +
             " cannot be read (not a plain file): put the data folder list of Noctivue 2 there as a plain file that "
             "Ferrimo may read, and start Ferrimo again.\n",
         nullptr},
        {"ferrimo.jnl",
         0,
         false,
         {"Journal: ferrimo.jnl is damaged (it cannot be read: not a plain file); no file "
          "was changed, and it is kept as ferrimo.jnl.bad\n"},
         "[notice] Noctivue 2 Error: The user database in " + folder +
             " was being changed when a program working in it stopped, and that change cannot be rolled back: "
             "ferrimo.jnl is damaged (it cannot be read: not a plain file).",
         "ferrimo.jnl.bad"},
        {"v1/loc.bin", 0, true, {"Location: error reading v1/loc.bin: not a plain file\n"}, "", nullptr},
        {"v1/instr.bin", 1, true, {"Instrument: error reading v1/instr.bin: not a plain file\n"}, "", nullptr},
        {"user/instr.bin",
         1,
         true,
         {"Instrument: cannot open user/instr.bin: not a plain file\n",
          "Instrument: opening user/instr.bin: something other than a plain file stands at that name (move it "
          "away)\n"},
         "",
         nullptr},
        {"v1/obs.idx", 2, true, {"Observing List: error reading v1/obs.idx: not a plain file\n"}, "", nullptr},
        {"v1/obs.002", 2, true, {"Observing List: error reading v1/obs.002: not a plain file\n"}, "", nullptr},
        {"v1/comet.bin",
         2,
         true,
         {"Observing List: Error reading the user comet with id 1 for My Objects -> 1 of 4: v1/comet.bin: not a "
          "plain file (skipped)\n"},
         "",
         nullptr,
         "Ferrimo Message: An error occurred during import. See the ferrimo.log file for details.\r\nImported 2 of 2, "
         "0 lists skipped, 1 objects skipped"},
        // The index of the user stars is not made over it: the star file
        // gives the stars.
        {"v1/us_pid.bin",
         2,
         true,
         {"Observing List: Warning: cannot read v1/us_pid.bin (not a plain file); the user stars are read from "
          "stellar.bin instead\n"},
         "",
         nullptr,
         "Ferrimo Message: Imported 2 of 2, 0 lists skipped, 0 objects skipped"},
        {"v1/log/class.0", 3, false, {"Logs: error reading v1/log/class.0: not a plain file\n"}, "", nullptr},
        {"v1/log/cE/00000001.bin",
         3,
         false,
         {"Logs: error reading v1/log/cE/00000001.bin: not a plain file\n"},
         "",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fs::remove(c.path);
        if (std::string(c.path) == "ferrimo.jnl") fs::remove("ferrimo.jnl.bad");
        PlantedFifo fifo(c.path);
        ASSERT_TRUE(fifo.Planted());
        {
            ScriptedUi ui;
            if (!c.told.empty()) ui.ExpectFailures();  // the script's steps are left unused
            PrepareProgramRun();
            Shown shown;
            Script(c.tab, c.import, &shown);
            testing::internal::CaptureStderr();
            RunFerrimo();
            const std::string told = testing::internal::GetCapturedStderr();
            if (!c.told.empty()) {
                EXPECT_NE(told.find(c.told), std::string::npos) << told;
            }
            ScriptFinish();
            if (c.box) {
                NoteBoxes(&shown);
                EXPECT_EQ(shown.back(), c.box);
            }
        }
        ExpectLogLinesInOrder(c.lines);
        if (c.keptAs && !*c.keptAs) {
            // The file written at the accepted folder's OK stands in its place.
            EXPECT_EQ(ReadFileBytes(c.path), "v1");
        } else {
            EXPECT_TRUE(fs::is_fifo(c.keptAs ? c.keptAs : c.path));
        }
        fs::remove(c.keptAs && *c.keptAs ? c.keptAs : c.path);
        Fresh();
        EXPECT_TRUE(WriteDemoV1Folder("v1"));
    }
}

// A working folder that is read-only (its "user" folder is not): the log
// cannot be made there, and the boxes do not send the user to it.
TEST_F(Troubles, InAReadOnlyWorkingFolderNoBoxPointsToTheLog) {
    Shown shown;
    int result = -1;
    auto arrange = [] {
        fs::permissions("v1/loc.bin", fs::perms::none);
        fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    };
    const bool ran = RunWithoutRights(0, true, arrange, &shown, &result);
    fs::permissions(".", fs::perms::all);
    fs::permissions("v1/loc.bin", fs::perms::all);
    if (!ran) GTEST_SKIP() << "cannot drop root's rights";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shown, (Shown{"Ferrimo Message: An error occurred during import.\r\nImported 0 of 0, 0 skipped"}));
    EXPECT_FALSE(fs::exists("ferrimo.log"));
}

// The names and bytes of every file below a folder, one "name: bytes" each.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path().generic_string() + ": " + ReadFileBytes(entry.path().string()));
    std::sort(files.begin(), files.end());
    return files;
}

// In a read-only working folder (its "user" folder is not) the folder cannot
// be locked, so the Logs tab's scan begins no change: it writes no site and
// no store, and its box says that it stopped on an error.
TEST_F(Troubles, InAReadOnlyWorkingFolderTheLogScanWritesNothing) {
    const std::vector<std::string> before = FilesBelow("user");
    Shown shown;
    int result = -1;
    auto arrange = [] {
        fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    };
    const bool ran = RunWithoutRights(3, false, arrange, &shown, &result);
    fs::permissions(".", fs::perms::all);
    if (!ran) GTEST_SKIP() << "cannot drop root's rights";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shown, (Shown{"Noctivue 2 Log Import: An error occurred during import."}));
    EXPECT_EQ(FilesBelow("user"), before);
    EXPECT_FALSE(fs::exists("ferrimo.lock"));
}

// An import log that cannot be written: the user is told once where it was
// looked for and why, and no box sends the user to it.
TEST_F(Troubles, ALogThatCannotBeWrittenIsToldOnceAndTheBoxesDoNotPointToIt) {
    fs::create_directory("ferrimo.log");  // no file can be opened under that name
    fs::remove("v1/obs.idx");             // the lists' import ends with an error
    ScriptedUi ui;
    PrepareProgramRun();
    Shown shown;
    ScriptSetAutoOk(true);
    ScriptAcceptV1Folder();
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptSelectTab("FERRIMO", kMainTabControlId, 2);
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptClick("FERRIMO", IDOK);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunFerrimo(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    NoteBoxes(&shown);
    EXPECT_EQ(shown, (Shown{"Ferrimo Message: Imported 4 of 4, 0 skipped",
                            "Ferrimo Message: An error occurred during import.\r\n"
                            "Imported 0 of 0, 0 lists skipped, 0 objects skipped"}));
    const std::string told = "[notice] Ferrimo Message: The import log \"" + (dir_.path() / "ferrimo.log").string() +
                             "\" cannot be written (Is a directory): the warnings and errors of the imports are "
                             "not kept.\n";
    EXPECT_EQ(err, told);
    EXPECT_TRUE(fs::is_directory("ferrimo.log"));
}

}  // namespace

namespace {

// Runs the program on the script (tab opened, Import pressed, Close) and
// returns what it showed: the rows, then each box.
Shown RunTab(int tab, bool import = true) {
    ScriptedUi ui;
    PrepareProgramRun();
    Shown shown;
    Troubles::Script(tab, import, &shown);
    EXPECT_EQ(RunFerrimo(), 0);
    for (const MessageBoxRecord& box : RecordedMessageBoxes()) shown.push_back(box.title + ": " + box.text);
    return shown;
}

std::size_t CountLines(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// A 1.x "instr.bin" of random bytes: every damaged record is passed over
// with its line, the run of those lines cut after its first 20, no
// instrument stored, and the box in its error form.
TEST_F(Troubles, AnInstrumentFileOfRandomBytesGivesACutRunOfLinesAndTheErrorBox) {
    std::string bytes(64 * 1024, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    bytes[2] = '\x30';  // a count of 0x..30 records, far more than the file holds
    bytes[3] = '\x75';
    ASSERT_TRUE(WriteFileBytes("v1/instr.bin", bytes));
    const std::string before = ReadFileBytes("user/instr.bin");
    testing::internal::CaptureStdout();
    const Shown shown = RunTab(1);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(shown.empty());
    // Every damaged record counts as skipped.
    EXPECT_EQ(shown.back(), "Ferrimo Message: " + std::string(kError) + "Imported 0 of 38, 38 skipped");
    EXPECT_EQ(shown.size(), 1u);  // no row listed
    const std::string log = ReadFileBytes("ferrimo.log");
    EXPECT_LE(CountLines(log), 25u) << log;
    EXPECT_NE(log.find("Instrument: error reading v1/instr.bin, record 0: its "), std::string::npos) << log;
    EXPECT_NE(log.find(" more lines like the one above\n"), std::string::npos) << log;
    for (char c : log) EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)) << log;
    EXPECT_EQ(ReadFileBytes("user/instr.bin"), before);
}

// A "loc.bin" whose count is negative, and one of no bytes: one line each
// (the table and the import meet them both), and the error box.
TEST_F(Troubles, RefusedCountsAreLoggedOnceWithTheirReason) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* line;
    };
    const Case cases[] = {
        {"negative count", std::string("\xfe\xff", 2),
         "Location: error reading v1/loc.bin: its count -2 is negative\n"},
        {"no bytes", "", "Location: error reading v1/loc.bin: it ends after 0 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        ASSERT_TRUE(WriteFileBytes("v1/loc.bin", c.bytes));
        const Shown shown = RunTab(0);
        EXPECT_EQ(shown, (Shown{"Ferrimo Message: " + std::string(kError) + "Imported 0 of 0, 0 skipped"}));
        EXPECT_EQ(ReadFileBytes("ferrimo.log"), c.line);
        EndProgramRun();
    }
}

// A list whose user comet cannot be read (a comet file that ends inside the
// comet's element sets) costs that comet only: the list is made without it,
// none of its sets is added, the box takes the error form and the line names
// the object, the file, the record and the cause.
TEST_F(Troubles, AListWhoseCometCannotBeReadIsMadeWithoutIt) {
    const std::string comets = ReadFileBytes("v1/comet.bin");
    ASSERT_GT(comets.size(), 4u + 101u);
    // The count says two records; the file ends inside the second.
    std::string cut = comets.substr(0, 4 + 101 + 50);
    cut[0] = 2;
    cut[1] = 0;
    ASSERT_TRUE(WriteFileBytes("v1/comet.bin", cut));
    const Shown first = RunTab(2);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(),
              "Ferrimo Message: " + std::string(kError) + "Imported 2 of 2, 0 lists skipped, 1 objects skipped");
    const std::string log = ReadFileBytes("ferrimo.log");
    EXPECT_NE(log.find("Observing List: Error reading the user comet with id 1 for My Objects -> 1 of 4: "
                       "v1/comet.bin, record 1: it ends after 155 bytes (skipped)\n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists("user/comet.bin") && GetU16(ReadFileBytes("user/comet.bin"), 0) != 0);
}

}  // namespace

namespace {

// A working folder that cannot be written (its "user" folder can): the
// import cannot begin its change, since neither the folder's lock file nor
// the journal can be made there, so it writes nothing; with no log to keep
// the line the notice on the screen names the file and the cause.
TEST_F(Troubles, AChangeThatCannotBeginIsToldOnTheScreenWhenTheLogCannotBeWritten) {
    Shown shown;
    int result = -1;
    auto arrange = [] {
        fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    };
    std::fflush(nullptr);
    const int saved = dup(2);
    FILE* err = std::fopen((fs::temp_directory_path() / ("ferrimo-u2-err-" + std::to_string(getpid()))).c_str(), "w+");
    ASSERT_NE(err, nullptr);
    dup2(fileno(err), 2);
    const bool ran = RunWithoutRights(0, true, arrange, &shown, &result);
    std::fflush(nullptr);
    dup2(saved, 2);
    close(saved);
    std::string told;
    std::rewind(err);
    for (int c; (c = std::fgetc(err)) != EOF;) told += static_cast<char>(c);
    std::fclose(err);
    fs::remove(fs::temp_directory_path() / ("ferrimo-u2-err-" + std::to_string(getpid())));
    fs::permissions(".", fs::perms::all);
    if (!ran) GTEST_SKIP() << "cannot drop root's rights";
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(shown.empty());
    // The four checked sites are counted, none imported.
    EXPECT_EQ(shown.back(), "Ferrimo Message: An error occurred during import.\r\nImported 0 of 4, 4 skipped");
    EXPECT_NE(told.find("[notice] Ferrimo Message: Location: "), std::string::npos) << told;
    EXPECT_NE(told.find("ferrimo.lock"), std::string::npos) << told;
    EXPECT_NE(told.find("Permission denied"), std::string::npos) << told;
    // Each notice says what to do: make the folder writable.
    const std::string folder = fs::current_path().string();
    EXPECT_NE(told.find("cannot be written (Permission denied): the warnings and errors of the imports are not kept. "
                        "To keep them, make the folder " +
                        folder + " writable.\n"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("(Permission denied)); make the folder " + folder + " writable\n"), std::string::npos) << told;
}

}  // namespace

namespace {

// A 1.x folder that is there but cannot be read: the path dialog's box stays
// as it is, and the log says why.
TEST_F(Troubles, AnUnreadable1xFolderIsLoggedWithItsReason) {
    fs::permissions(".", fs::perms::all);
    fs::permissions("v1", fs::perms::none);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        SetV1Folder("v1");
        const int logged = LogV1FolderTrouble();
        CloseImportLog();
        if (logged != 1) _exit(access("v1/charts.bin", R_OK) == 0 ? 77 : 3);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::permissions("v1", fs::perms::all);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop root's rights";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileBytes("ferrimo.log"), "Path: error reading v1/charts.bin: Permission denied\n");
    // A folder that is not there is what the box says: no line.
    fs::remove("ferrimo.log");
    SetV1Folder("nowhere");
    EXPECT_EQ(LogV1FolderTrouble(), 0);
    CloseImportLog();
    EXPECT_FALSE(fs::exists("ferrimo.log"));
}

}  // namespace

namespace {

// The user stars' name index "user/us_alpha.bin" there but not readable
// while a list's user star goes into the user stars: the star is not lost.
// Either the store makes the index anew and takes the star, or the list is
// an error (not made, the next run imports it) whose line names the file
// and the cause; never a list kept without the star.
TEST_F(Troubles, AnUnreadableUserStarIndexLosesNoStar) {
    Shown shown;
    int result = -1;
    auto arrange = [] {
        ASSERT_TRUE(WriteFileBytes("user/us_alpha.bin", std::string(4, '\0')));
        fs::permissions("user/us_alpha.bin", fs::perms::none);
    };
    if (!RunWithoutRights(2, true, arrange, &shown, &result)) GTEST_SKIP() << "cannot drop root's rights";
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(shown.empty());
    const std::string log = ReadFileBytes("ferrimo.log");
    const bool listError = shown.back().find("An error occurred") != std::string::npos;
    if (listError) {
        // The cause is the index the change that makes "user/stellar.bin"
        // could not keep.
        EXPECT_NE(log.find("Observing List: Error adding the user star \"My Variable\" to user/stellar.bin for My "
                           "Objects -> 0 of 4: opening user/us_alpha.bin: Permission denied\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(ReadFileBytes("user/lists/obs.idx").find("My Objects"), std::string::npos);
    } else {
        EXPECT_EQ(shown.back(), "Ferrimo Message: Imported 2 of 2, 0 lists skipped, 0 objects skipped") << log;
    }
    EXPECT_EQ(log.find("No object PID for My Objects"), std::string::npos) << log;
}

}  // namespace
