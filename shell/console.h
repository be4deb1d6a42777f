// What the program tells a person at the terminal: its usage, and, while it
// runs, each message box as it is answered ("[box] title: text") and each
// line added to "ferrimo.log" ("[log] ..."). The program's entry and the demo
// runner both print through here.
#pragma once

#include <cstdio>

// The program's entry: "--help" or "-h" prints the usage and gives 0;
// otherwise the boxes and log lines are echoed and the program runs for the
// user its settings choose (RunProgramForUser, platform/script/entry.h): under
// the script file (WinMain's result, or 2 when the script could not be read or
// did not run as written), or live without one (1 without an X display).
// Arguments that do not fit print the usage to standard error and give 2.
int ProgramMain(int argc, char** argv);

// The usage text.
void PrintProgramUsage(FILE* out);

// From now on every message box answered and every line written to the
// import log is printed to standard output as it comes.
void EchoBoxesAndLogLines();
