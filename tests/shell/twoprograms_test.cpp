// Two programs at once, as processes of their own: the program (in a child
// of the test, on the demo's steps, held at its path dialog) and, beside it,
// the program file on the same working folder with another runtime folder,
// and the demo runner of `make run` on another folder with the same runtime
// folder. Each of the two ends at once and says why; the first then imports
// the whole demo, and its folder equals that of one clean run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/change/storechange.h"
#include "files/disk/folderlock.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"
#include "platform/script/script.h"
#include "resources/program.h"
#include "shell/winmain.h"
#include "tests/fixtures/program_run.h"
#include "tools/writers/testdir.h"

namespace {

namespace fs = std::filesystem;
using ferrimo::test::ReadFileBytes;
using ferrimo::test::SourceDir;
using ferrimo::test::TempWorkDir;
using ferrimo::test::WriteFileBytes;

// The programs of the build beside this test program.
fs::path BuildProgram(const char* name) {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / name;
}

fs::path DemoScript() { return SourceDir() / "tools" / "demo" / "demo_script.txt"; }

struct Ended {
    int code = -1;  // the exit code, -1 when it did not exit by itself
    std::string out;
    std::string err;
};

// Runs a program in folder with these settings (the others of the test are
// kept, FERRIMO_DISPLAY dropped); its output is collected.
Ended RunProgramFile(const std::vector<std::string>& argv, const fs::path& folder,
                     const std::map<std::string, std::string>& settings) {
    const fs::path out = fs::absolute("out.txt");
    const fs::path err = fs::absolute("err.txt");
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        unsetenv("FERRIMO_DISPLAY");
        for (const auto& [name, value] : settings) setenv(name.c_str(), value.c_str(), 1);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0) _exit(127);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    Ended ended;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) ended.code = WEXITSTATUS(status);
    ended.out = ReadFileBytes(out);
    ended.err = ReadFileBytes(err);
    return ended;
}

// Every file below folder, by its relative path, with its bytes (of the
// folder's identifier, which each folder draws for itself, only that it is
// there).
std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        files[name] = entry.is_directory()         ? "<folder>"
                      : name == kStoreFolderIdPath ? "<identifier>"
                                                   : ReadFileBytes(entry.path());
    }
    return files;
}

bool ReadByte(int fd, char* c) { return read(fd, c, 1) == 1; }

TEST(TwoPrograms, TheSecondOnAFolderOrARuntimeFolderInUseEndsAtOnceAndSaysWhy) {
    const fs::path ferrimo = BuildProgram("ferrimo");
    const fs::path makeDemo = BuildProgram("make_demo");
    const fs::path runDemo = BuildProgram("run_demo");
    for (const fs::path& program : {ferrimo, makeDemo, runDemo}) ASSERT_TRUE(fs::exists(program)) << program;
    TempWorkDir dir;
    const fs::path here = fs::current_path();
    for (const char* demo : {"first", "clean", "beside"})
        ASSERT_EQ(RunProgramFile({makeDemo.string(), (here / demo).string()}, here, {}).code, 0) << demo;
    const std::map<std::string, std::string> drives = {{"FERRIMO_DRIVES", "E=../disc"}};

    // One clean run of the demo's steps, in a runtime folder of its own.
    std::map<std::string, std::string> clean = drives;
    clean["FERRIMO_RUNTIME_DIR"] = (here / "runtime-clean").string();
    const Ended cleanRun = RunProgramFile({ferrimo.string(), DemoScript().string()}, here / "clean" / "work", clean);
    ASSERT_EQ(cleanRun.code, 0) << cleanRun.err;

    // The first program, held once its path dialog is up: it says where its
    // runtime folder is, then waits for the test.
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t first = fork();
    if (first == 0) {
        close(ready[0]);
        close(go[1]);
        if (chdir((here / "first" / "work").c_str()) != 0) _exit(3);
        ResetForTest();  // a runtime folder of this process's own
        SetDriveFolder('E', (here / "first" / "disc").c_str());
        SetModuleFileNameForTest((here / "first" / "work" / "ferrimo.exe").c_str());
        ScriptClear();
        ferrimo::test::ScriptCall([&] {
            const std::string runtime = std::string(GetKernelRuntimeFolder()) + "\n";
            char c = 0;
            if (write(ready[1], runtime.data(), runtime.size()) != static_cast<ssize_t>(runtime.size()) ||
                !ReadByte(go[0], &c))
                _exit(4);
        });
        if (!ScriptLoadFile(DemoScript().string())) _exit(5);
        char commandLine[] = "";
        const int result = WinMain(ProgramInstance(), nullptr, commandLine, SW_SHOWDEFAULT);
        _exit(ScriptFinish() ? result : 6);
    }
    ASSERT_GT(first, 0);
    close(ready[1]);
    close(go[0]);
    std::string runtime;
    for (char c = 0; ReadByte(ready[0], &c) && c != '\n';) runtime += c;
    EXPECT_FALSE(runtime.empty()) << "the first program did not start";

    // The program file on the same working folder, another runtime folder:
    // exit code 2 before it reads or writes anything there.
    std::map<std::string, std::string> other = drives;
    other["FERRIMO_RUNTIME_DIR"] = (here / "runtime-other").string();
    const Ended second = RunProgramFile({ferrimo.string(), DemoScript().string()}, here / "first" / "work", other);
    EXPECT_EQ(second.code, 2);
    EXPECT_NE(second.err.find("(the program ended at once: ferrimo: another Ferrimo is working in the folder " +
                              (here / "first" / "work").string() +
                              " (another program of this user or of another user holds its lock file ferrimo.lock); "
                              "this one ends before it reads or "
                              "changes the folder's files)"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(second.out, "");

    // `make run` (the demo runner) on another folder, the first program's
    // runtime folder: it ends at once too, and its report says why.
    std::map<std::string, std::string> same;
    same["FERRIMO_RUNTIME_DIR"] = runtime;
    const Ended demo = RunProgramFile({runDemo.string(), (here / "beside").string()}, here, same);
    EXPECT_EQ(demo.code, 2);
    EXPECT_NE(demo.err.find("script step(s) were not used (the program ended at once: ferrimo: another Ferrimo of "
                            "this user is running (its single-instance lock is held in the runtime folder " +
                            runtime +
                            "); this one ends. To run a second one, set FERRIMO_RUNTIME_DIR to another "
                            "folder)"),
              std::string::npos)
        << demo.err;
    EXPECT_EQ(FolderFiles(here / "beside" / "work").count("ferrimo.log"), 0u);

    // The first goes on with the whole demo.
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto got = FolderFiles(here / "first" / "work");
    const auto want = FolderFiles(here / "clean" / "work");
    EXPECT_EQ(got.size(), want.size());
    for (const auto& [name, bytes] : want) {
        auto it = got.find(name);
        if (it == got.end()) {
            ADD_FAILURE() << name << " is missing";
            continue;
        }
        EXPECT_TRUE(it->second == bytes) << name << " differs from the clean run's";
    }
}

// The demo tools beside a program that works in a demo's working folder
// (here a process that holds the folder's lock, as every program does for
// its whole run): make_demo and run_demo change nothing there, end with
// status 2 and say which folder and the way out; run_demo removes its own
// fresh folder. Once the program has ended, make_demo writes the demo anew.
TEST(TwoPrograms, TheDemoToolsLeaveAWorkingFolderInUseAsItIs) {
    const fs::path makeDemo = BuildProgram("make_demo");
    const fs::path runDemo = BuildProgram("run_demo");
    for (const fs::path& program : {makeDemo, runDemo}) ASSERT_TRUE(fs::exists(program)) << program;
    TempWorkDir dir;
    const fs::path here = fs::current_path();
    const fs::path work = here / "held" / "work";
    ASSERT_EQ(RunProgramFile({makeDemo.string(), (here / "held").string()}, here, {}).code, 0);
    ASSERT_TRUE(WriteFileBytes(work / "user" / "mine.txt", "the user's own"));

    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        close(go[1]);
        if (chdir(work.c_str()) != 0) _exit(3);
        StoreFolderLock lock;
        if (lock.Take() != kStoreFolderLockTaken) _exit(4);
        char c = 0;
        if (write(ready[1], "r", 1) != 1 || !ReadByte(go[0], &c)) _exit(5);
        _exit(0);
    }
    ASSERT_GT(holder, 0);
    close(ready[1]);
    close(go[0]);
    char c = 0;
    ASSERT_TRUE(ReadByte(ready[0], &c)) << "the folder's lock was not taken";
    const auto before = FolderFiles(here / "held");

    const std::string inUse = "a program works in " + work.string() +
                              " (another program of this user or of another user holds its lock file ferrimo.lock), "
                              "so the folder is left as it is: close that program, or ";
    const Ended made = RunProgramFile({makeDemo.string(), (here / "held").string()}, here, {});
    EXPECT_EQ(made.code, 2);
    EXPECT_EQ(made.err, "make_demo: " + inUse + "write the demo into another folder\n");
    ASSERT_EQ(RunProgramFile({makeDemo.string(), (here / "fresh").string()}, here, {}).code, 0);
    const Ended ran = RunProgramFile({runDemo.string(), (here / "fresh").string(), (here / "held").string()}, here,
                                     {{"FERRIMO_RUNTIME_DIR", (here / "runtime").string()}});
    EXPECT_EQ(ran.code, 2);
    EXPECT_EQ(ran.err, "run_demo: " + inUse + "give run_demo another folder than " + (here / "held").string() + "\n");
    EXPECT_EQ(ran.out, "");
    EXPECT_FALSE(fs::exists(here / "fresh"));
    EXPECT_TRUE(FolderFiles(here / "held") == before);

    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(RunProgramFile({makeDemo.string(), (here / "held").string()}, here, {}).code, 0);
    EXPECT_FALSE(fs::exists(work / "user" / "mine.txt"));
}

}  // namespace
