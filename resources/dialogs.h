// The program's dialog templates (the format is the dialog manager's,
// platform/user/dialog.h). The program's module hands them out by name.
#pragma once

#include "platform/user/dialog.h"

// The template of that name (or MAKEINTRESOURCEA number), nullptr when the
// program has none. Used as the program module's findDialog.
const void* FindProgramDialog(LPCSTR name);
