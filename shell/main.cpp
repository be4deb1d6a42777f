// The entry of the executable (shell/console.h: usage, the script file, the
// echo of boxes and log lines).
#include "shell/console.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
