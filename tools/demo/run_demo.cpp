// Runs the program on the demo folders of make_demo under the scripted user:
// drive E is the data disc <dir>/disc, the program file is
// <dir>/work/ferrimo.exe, and the demo's script (tools/demo/demo_script.txt,
// the example script of the program) shows every screen, saving a picture of
// each as <dir>/NN-name.png. Every message box and every line of
// "ferrimo.log" is printed as it comes, as the program prints them. Exits with
// WinMain's result, or 2 when the script could not be read or met something
// it did not expect (the window dump is on stderr), or when the program was
// refused before its windows (another Ferrimo runs).
//
// run_demo <dir> <final>: <dir> is a fresh folder that make_demo wrote for
// this run. Once the program has run, its folders and pictures take the
// place of those of <final> (work, disc, v1 and the pictures, as make_demo
// writes them; nothing else there is touched) and <dir> goes; a program
// refused before its windows leaves <final> as it was, and <dir> goes. While
// another program works in <final>/work (it holds that folder's lock),
// run_demo runs nothing, leaves <final> as it was, removes <dir> and ends
// with status 2; from then on it holds that lock itself until the demo is
// in place, so that no program starts there in between.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/kernel/fileio.h"
#include "platform/kernel/interaction.h"
#include "platform/kernel/winbase.h"
#include "platform/script/script.h"
#include "resources/program.h"
#include "shell/console.h"
#include "tools/writers/demo_hold.h"

namespace fs = std::filesystem;

namespace {

// What make_demo writes into a demo folder: its three folders and the
// pictures of the run.
bool IsDemoPart(const fs::path& path) {
    const std::string name = path.filename().string();
    return name == "work" || name == "disc" || name == "v1" || path.extension() == ".png";
}

// Moves the demo parts of dir into final, each in place of the one of that
// name, then removes dir (which then holds nothing else of the run). 1 or 0.
bool MoveDemoIntoPlace(const fs::path& dir, const fs::path& final) {
    std::error_code ec;
    fs::create_directories(final, ec);
    if (ec) return false;
    for (const auto& entry : fs::directory_iterator(final, ec))
        if (IsDemoPart(entry.path())) fs::remove_all(entry.path(), ec);
    std::vector<fs::path> parts;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (IsDemoPart(entry.path())) parts.push_back(entry.path());
    if (ec) return false;
    for (const fs::path& part : parts) {
        fs::rename(part, final / part.filename(), ec);
        if (ec) return false;
    }
    fs::remove_all(dir, ec);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: run_demo <dir> [<final>]\n");
        return 1;
    }
    std::error_code ec;
    const fs::path dir = fs::absolute(argv[1], ec);
    const fs::path final = argc == 3 ? fs::absolute(argv[2], ec) : fs::path();
    if (ec || !fs::is_directory(dir / "work", ec)) {
        std::fprintf(stderr, "run_demo: %s holds no demo (run make_demo first)\n", argv[1]);
        return 1;
    }
    // The demo in place of one that a program works in would be removed
    // under it: nothing runs.
    DemoWorkHold hold;
    std::string refusal;
    if (!final.empty() &&
        !hold.Hold(final, "run_demo", "give run_demo another folder than " + final.string(), &refusal)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        fs::remove_all(dir, ec);
        return 2;
    }
    if (!SetDriveFolder('E', (dir / "disc").string().c_str())) {
        std::fprintf(stderr, "run_demo: cannot map drive E\n");
        return 1;
    }
    SetModuleFileNameForTest((dir / "work" / "ferrimo.exe").string().c_str());
    fs::current_path(dir / "work", ec);
    if (ec) {
        std::fprintf(stderr, "run_demo: cannot enter %s\n", (dir / "work").string().c_str());
        return 1;
    }
    EchoBoxesAndLogLines();

    ScriptClear();
    if (!ScriptLoadFile((fs::path(FERRIMO_SOURCE_DIR) / "tools" / "demo" / "demo_script.txt").string())) return 2;
    char commandLine[] = "";
    int result = WinMain(ProgramInstance(), nullptr, commandLine, SW_SHOWDEFAULT);
    const bool finished = ScriptFinish();
    if (!final.empty()) {
        fs::current_path(dir.parent_path(), ec);
        if (ProgramEndedBeforeWindows()) {
            // Nothing ran: the last demo and its pictures stay.
            fs::remove_all(dir, ec);
            std::fprintf(stderr, "run_demo: the program did not start; %s is left as it was\n", final.string().c_str());
        } else if (!MoveDemoIntoPlace(dir, final)) {
            std::fprintf(stderr, "run_demo: cannot move the demo from %s into %s\n", dir.string().c_str(),
                         final.string().c_str());
            return 1;
        }
    }
    if (!finished) return 2;
    return result;
}
