// What the program tells a person at the terminal: its usage, and, while it
// runs, each message box as it is answered ("[box] title: text") and each
// line added to "ferrimo.log" ("[log] ..."). The program's entry and the demo
// runner both print through here.
#pragma once

#include <cstdio>

// The program's entry: "--help" or "-h" prints the usage and gives 0; no
// script file (or more than one argument) prints the usage to standard error
// and gives 2; otherwise the boxes and log lines are echoed and the program
// runs under the script (RunProgram: WinMain's result, or 2 when the script
// could not be read or did not run as written).
int ProgramMain(int argc, char** argv);

// The usage text.
void PrintProgramUsage(FILE* out);

// From now on every message box answered and every line written to the
// import log is printed to standard output as it comes.
void EchoBoxesAndLogLines();
