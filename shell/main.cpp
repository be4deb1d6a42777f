// The entry of the executable: hands control to WinMain through the platform
// layer (an optional first argument names a script of user steps).
#include "platform/script/entry.h"
#include "resources/program.h"

int main(int argc, char** argv) { return RunProgram(argc, argv, WinMain, ProgramInstance()); }
