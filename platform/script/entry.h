// The process entry of the program: shell/main.cpp's main calls RunProgram
// with the program's WinMain and instance. Headless, the program runs under the
// scripted user; an optional first argument names a script file (plain-text
// form, platform/script/script.h).
#pragma once

#include "platform/win.h"

using WinMainProc = int (*)(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

// Loads the script named by argv[1] (if any), calls winMain with the instance,
// no previous instance and an empty command line, and checks that the script
// was used up. Returns WinMain's result, or 2 when the script could not be read
// or failed (the failures, with the window dump, went to stderr).
int RunProgram(int argc, char** argv, WinMainProc winMain, HINSTANCE instance);
