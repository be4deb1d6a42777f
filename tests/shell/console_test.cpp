// The program's entry as a person meets it at the terminal: the usage for
// "--help" and for a missing script, and each box and log line printed on
// one line as it comes.
#include "shell/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "shell/importlog/importlog.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/testdir.h"

namespace {

// Runs ProgramMain once per case with both streams captured, then compares the exit code and the
// start of each stream.
TEST(ProgramMain, HelpAndAMissingScriptPrintTheUsage) {
    struct Case {
        std::vector<std::string> args;
        int code;
        // With both flags false the usage must start neither stream.
        bool usageOnStdout, usageOnStderr;
        std::string before = "";  // on standard error before the usage
    };
    const Case cases[] = {
        {{"--help"}, 0, true, false},
        {{"-h"}, 0, true, false},
        {{}, 2, false, true},
        {{""}, 2, false, true},
        {{"one.txt", "two.txt"}, 2, false, true},
        {{"no such script.txt"}, 2, false, false},  // the script reader says what is wrong
        // An unknown option is no script name.
        {{"--bogus"}, 2, false, true, "ferrimo: unknown option --bogus\n"},
        {{"demo.txt", "-x"}, 2, false, true, "ferrimo: unknown option -x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("no argument") : c.args[0]);
        ferrimo::test::ScriptedUi ui;
        // The missing script is the one case without usage text. Its failure is announced to the
        // fixture beforehand, and the last branch below checks that one was recorded.
        if (!c.usageOnStdout && !c.usageOnStderr) ui.ExpectFailures();
        // Built like a real argument vector: program name first, null pointer last, and the null
        // left out of the count. Two script names give four entries and a count of 3. The pointers
        // refer to the strings in c.args, which outlive the call.
        std::vector<char*> argv{const_cast<char*>("ferrimo")};
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int code = ProgramMain(static_cast<int>(argv.size()) - 1, argv.data());
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.code);
        // rfind with position 0 can match only at the start, so this is a prefix test. Comparing
        // it with the flag also fails when the usage turns up where it should not.
        EXPECT_EQ(out.rfind("usage: ferrimo <script.txt>\n", 0) == 0, c.usageOnStdout) << out;
        EXPECT_EQ(err.rfind(c.before + "usage: ferrimo <script.txt>\n", 0) == 0, c.usageOnStderr) << err;
        // Whichever stream carries the usage, it must name the environment variables, the folder
        // defaults and the refusals.
        if (c.usageOnStdout || c.usageOnStderr) {
            const std::string& usage = c.usageOnStdout ? out : err;
            for (const char* part :
                 {"FERRIMO_DRIVES", "FERRIMO_RUNTIME_DIR", "FERRIMO_DISPLAY=live", "Exit codes",
                  // the runtime folder's default and the refusals that end with 2
                  "$XDG_RUNTIME_DIR/ferrimo", "/tmp/ferrimo-<uid>",
                  "another Ferrimo of this user runs on the same runtime folder", "the runtime folder cannot be used",
                  "another Ferrimo works in the same\n     working folder", "interrupted change"})
                EXPECT_NE(usage.find(part), std::string::npos) << part;
        } else {
            EXPECT_FALSE(ui.Failures().empty());
        }
        // Clears both hooks so that neither carries over into the next case.
        SetMessageBoxObserver(nullptr);
        SetImportLogEcho(nullptr);
    }
}

// FERRIMO_DISPLAY=live takes no script; without an X display the program
// says so in one line and ends with 1 before it makes a window.
TEST(ProgramMain, TheLiveWindowWithoutADisplayOrWithAScript) {
    // Saves an environment variable when constructed and puts it back when destroyed, however the
    // test ends. The flag keeps a variable that was unset apart from one that was empty, so the
    // first is removed again and the second restored as empty. The value is copied because later
    // changes to the environment may invalidate what getenv returned.
    struct Setting {
        const char* name;
        std::string old;
        bool had;
        explicit Setting(const char* n) : name(n), had(std::getenv(n) != nullptr) {
            if (had) old = std::getenv(n);
        }
        ~Setting() {
            if (had)
                setenv(name, old.c_str(), 1);
            else
                unsetenv(name);
        }
    } display("DISPLAY"), mode("FERRIMO_DISPLAY");
    // Must come after the two Setting objects, which have to record the old values first.
    unsetenv("DISPLAY");
    setenv("FERRIMO_DISPLAY", "live", 1);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;  // the start of standard error
    } cases[] = {
        {{}, 1, "ferrimo: no X display for the live window ("},
        {{"demo_script.txt"}, 2, "usage: ferrimo <script.txt>\n"},
    };
    // With no arguments the live mode gets as far as looking for a display and ends with 1; with a
    // script name it ends with 2 and the usage.
    for (const Case& c : cases) {
        ferrimo::test::ScriptedUi ui;
        std::vector<char*> argv{const_cast<char*>("/usr/local/bin/ferrimo")};
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        testing::internal::CaptureStderr();
        int code = ProgramMain(static_cast<int>(argv.size()) - 1, argv.data());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
        // Exactly one newline means the message is a single line; the usage of the other case is
        // longer.
        if (c.code == 1) {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
        int windows = 0;
        // The callback counts through the pointer passed as LPARAM; the comma expression
        // increments and then yields TRUE, which keeps the enumeration going.
        EnumWindows([](HWND, LPARAM n) { return ++*reinterpret_cast<int*>(n), TRUE; },
                    reinterpret_cast<LPARAM>(&windows));
        EXPECT_EQ(windows, 0);
        SetMessageBoxObserver(nullptr);
        SetImportLogEcho(nullptr);
    }
}

TEST(ProgramMain, EachBoxAndLogLineIsPrintedWithItsPrefixAsItComes) {
    ferrimo::test::TempWorkDir dir;
    ferrimo::test::ScriptedUi ui;
    // Nobody is there to press OK, so the message box below must return by itself.
    ScriptSetAutoOk(true);
    ASSERT_EQ(OpenImportLog(), 1);
    // The echo has to be in place before the first write, since the expected output starts with
    // that line.
    EchoBoxesAndLogLines();
    testing::internal::CaptureStdout();
    WriteImportLog("Location: error adding new location\n");
    // A log line of several lines (an entry not imported) prints each with the prefix.
    WriteImportLog("\n**** Log Entry not imported:\nDate/time: 2000 10  4 02:12:00\n");
    MessageBoxA(nullptr,
                "An error occurred during import. See the ferrimo.log file for details.\r\nImported 0 of 1, 0 skipped",
                "Ferrimo Message", MB_OK);
    // The leading newline of the second log text gives a prefixed empty line, while its final
    // newline adds none. In the box text the line break "\r\n" becomes one space, so title and
    // text stay on one line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[log] Location: error adding new location\n"
              "[log] \n"
              "[log] **** Log Entry not imported:\n"
              "[log] Date/time: 2000 10  4 02:12:00\n"
              "[box] Ferrimo Message: An error occurred during import. See the ferrimo.log file for details. "
              "Imported 0 of 1, 0 skipped\n");
    SetMessageBoxObserver(nullptr);
    ResetImportLog();
}

}  // namespace
