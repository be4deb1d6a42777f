// The path of a file that lies beside the program file (help files, program
// data named relative to the executable).
#pragma once

#include "platform/win.h"

// Characters a module path holds (the output has room for them and the NUL).
constexpr int kModulePathChars = 128;

// Writes the folder of the instance's program file into out (kModulePathChars
// + 1 bytes) and appends fileName (meant for at most 13 characters). '\', '/'
// and ':' end the folder; a program name without one gives the file name
// alone. A folder of 116 characters or more gets "?" in place of the file
// name, so the path names no file.
void BuildModulePath(HINSTANCE instance, char* out, const char* fileName);

// Bytes of a help-file path: a module path and its NUL.
constexpr int kHelpPathSize = kModulePathChars + 1;
// "noctivue2.hlp" and "ferrimo.hlp" beside the program file, set at start-up
// (empty until then); every help call of the dialogs and the importer names one.
extern char ProductHelpPath[kHelpPathSize];
extern char ImporterHelpPath[kHelpPathSize];
