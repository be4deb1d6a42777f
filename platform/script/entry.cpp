#include "platform/script/entry.h"

#include "platform/script/script.h"

int RunProgram(int argc, char** argv, WinMainProc winMain, HINSTANCE instance) {
    if (!winMain) return 2;
    if (argc > 1 && argv[1] && !ScriptLoadFile(argv[1])) return 2;
    char commandLine[] = "";
    int result = winMain(instance, nullptr, commandLine, SW_SHOWDEFAULT);
    return ScriptFinish() ? result : 2;
}
