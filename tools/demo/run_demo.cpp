// Runs the program on the demo folders of make_demo under the scripted user:
// drive E is the data disc <dir>/disc, the program file is
// <dir>/work/ferrimo.exe, and the demo's script (tools/demo/demo_script.txt,
// the example script of the program) shows every screen, saving a picture of
// each as <dir>/NN-name.png. Every message box and every line of
// "ferrimo.log" is printed as it comes, as the program prints them. Exits with
// WinMain's result, or 2 when the script could not be read or met something
// it did not expect (the window dump is on stderr).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"
#include "platform/script/script.h"
#include "resources/program.h"
#include "shell/console.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: run_demo <dir>\n");
        return 1;
    }
    std::error_code ec;
    const fs::path dir = fs::absolute(argv[1], ec);
    if (ec || !fs::is_directory(dir / "work", ec)) {
        std::fprintf(stderr, "run_demo: %s holds no demo (run make_demo first)\n", argv[1]);
        return 1;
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
    if (!ScriptFinish()) return 2;
    return result;
}
