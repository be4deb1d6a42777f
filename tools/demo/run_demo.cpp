// Runs the program on the demo folders of make_demo under the scripted user:
// drive E is the data disc <dir>/disc, the program file is
// <dir>/work/ferrimo.exe, and the default script shows every screen, saving a
// picture of each as <dir>/NN-name.png. Every message box and every line of
// "ferrimo.log" is printed as it comes. Exits with WinMain's result, or 2 when
// the script met something it did not expect (the window dump is on stderr).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/comctl/commonctl_inspect.h"
#include "platform/kernel/fileio.h"
#include "platform/kernel/winbase.h"
#include "platform/script/commonctl_script.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "resources/program.h"
#include "resources/shell_dialogs.h"
#include "shell/importlog.h"
#include "shell/listdlg.h"

namespace fs = std::filesystem;

namespace {

void PrintBox(const MessageBoxRecord& box) {
    std::string text;
    for (char c : box.text)
        if (c != '\r') text += c == '\n' ? ' ' : c;
    std::printf("[box] %s: %s\n", box.title.c_str(), text.c_str());
    std::fflush(stdout);
}

void PrintLogLine(const char* line) {
    std::string text = line ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::printf("[log] %s\n", text.c_str());
    std::fflush(stdout);
}

// The default script: the path dialog, the 1.x folder typed and accepted,
// each tab in turn (the sites and the instruments imported, each box
// answered and the tab pictured again), Close.
void AddDefaultScript(const fs::path& dir) {
    auto picture = [&](const char* name) { return (dir / name).string(); };
    ScriptSnapshot("PathDlg", picture("01-path-dialog.png"));
    ScriptType("PathDlg", kPathEditId, "../v1");
    ScriptClick("PathDlg", IDOK);
    ScriptSnapshot("FERRIMO", picture("02-locations.png"));
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptSnapshot("FERRIMO", picture("03-locations-imported.png"));
    ScriptSelectTab("FERRIMO", kMainTabControlId, 1);
    ScriptSnapshot("FERRIMO", picture("04-instruments.png"));
    ScriptClick("ListDlg", kImportCheckedId);
    ScriptAnswerBox("Ferrimo Message", IDOK);
    ScriptSnapshot("FERRIMO", picture("05-instruments-imported.png"));
    ScriptSelectTab("FERRIMO", kMainTabControlId, 2);
    ScriptSnapshot("FERRIMO", picture("06-observing-lists.png"));
    ScriptSelectTab("FERRIMO", kMainTabControlId, 3);
    ScriptSnapshot("FERRIMO", picture("07-logs.png"));
    ScriptClick("FERRIMO", IDOK);
}

}  // namespace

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
    SetMessageBoxObserver(PrintBox);
    SetImportLogEcho(PrintLogLine);

    ScriptClear();
    AddDefaultScript(dir);
    char commandLine[] = "";
    int result = WinMain(ProgramInstance(), nullptr, commandLine, SW_SHOWDEFAULT);
    if (!ScriptFinish()) return 2;
    return result;
}
