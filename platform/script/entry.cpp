#include "platform/script/entry.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/interaction.h"
#include "platform/script/script.h"
#if FERRIMO_HAVE_X11
#include "platform/livex11.h"
#endif

namespace {

// The program's file name without its folder, for the messages.
std::string ProgramName(char** argv) {
    std::string name = argv && argv[0] && *argv[0] ? argv[0] : "program";
    std::size_t cut = name.find_last_of('/');
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

bool LiveAsked() {
    const char* mode = std::getenv("FERRIMO_DISPLAY");
    return mode && std::strcmp(mode, "live") == 0;
}

int RunLive(char** argv, WinMainProc winMain, HINSTANCE instance) {
    std::string why;
#if FERRIMO_HAVE_X11
    const bool started = StartLiveDisplay(&why);
#else
    const bool started = false;
    why = "this build has no X display support";
#endif
    if (!started) {
        std::fprintf(stderr, "%s: no X display for the live window (%s)\n", ProgramName(argv).c_str(), why.c_str());
        return 1;
    }
    char commandLine[] = "";
    int result = winMain(instance, nullptr, commandLine, SW_SHOWDEFAULT);
    // Windows left when WinMain returns (the display was lost under them) end
    // as the session's end takes them: their WM_DESTROY runs (the program's
    // main window closes its log there).
    std::vector<HWND> left;
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&left));
    for (HWND hwnd : left)
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
#if FERRIMO_HAVE_X11
    if (LiveDisplayLost()) return 1;
#endif
    // It ended before its windows (it said why on standard error): no one
    // saw a window, so the caller is told it did not run.
    return ProgramEndedBeforeWindows() ? kEndedBeforeWindowsExitCode : result;
}

}  // namespace

int RunProgram(int argc, char** argv, WinMainProc winMain, HINSTANCE instance) {
    if (!winMain) return 2;
    if (argc > 1 && argv[1] && !ScriptLoadFile(argv[1])) return 2;
    char commandLine[] = "";
    int result = winMain(instance, nullptr, commandLine, SW_SHOWDEFAULT);
    if (!ScriptFinish()) return 2;
    return ProgramEndedBeforeWindows() ? kEndedBeforeWindowsExitCode : result;
}

int RunProgramForUser(int argc, char** argv, WinMainProc winMain, HINSTANCE instance, void (*usage)(FILE* out)) {
    const bool live = LiveAsked();
    const bool fits = live ? argc <= 1 : argc == 2 && argv[1] && *argv[1];
    if (!fits) {
        if (usage) usage(stderr);
        return 2;
    }
    if (!winMain) return 2;
    return live ? RunLive(argv, winMain, instance) : RunProgram(argc, argv, winMain, instance);
}
