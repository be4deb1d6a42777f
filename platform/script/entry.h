// The process entry of the program: the program's main (shell/console's
// ProgramMain) calls RunProgramForUser with its WinMain and instance; tests
// and the demo runner call RunProgram.
// Headless, the program runs under the scripted user, its steps from a script
// file; with the setting FERRIMO_DISPLAY=live a person plays it at an X
// display (platform/livex11.h), in builds that have one.
#pragma once

#include <cstdio>

#include "platform/win.h"

// The exit code of a run that ended before the program showed a window (it
// said why on standard error: another Ferrimo runs, ...).
inline constexpr int kEndedBeforeWindowsExitCode = 2;

using WinMainProc = int (*)(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

// Loads the script named by argv[1] (if any), calls winMain with the instance,
// no previous instance and an empty command line, and checks that the script
// was used up. Returns WinMain's result, or 2 when the script could not be read
// or failed (the failures, with the window dump, went to stderr) or the
// program ended before its windows.
int RunProgram(int argc, char** argv, WinMainProc winMain, HINSTANCE instance);

// Runs the program for the user the setting FERRIMO_DISPLAY chooses. Headless
// (the default) argv[1] names the script and RunProgram runs it. Live
// ("live") the program takes no argument: the live display opens before any
// window is made, and the result is WinMain's, 1 when the connection to
// the display was lost, or 2 when the program ended before its windows. A display that cannot open prints one line on
// standard error ("<program>: no X display for the live window (<reason>)")
// and gives 1. Arguments that do not fit the mode call usage(stderr) and
// give 2.
int RunProgramForUser(int argc, char** argv, WinMainProc winMain, HINSTANCE instance, void (*usage)(FILE* out));
