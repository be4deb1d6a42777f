// The program's own module: its resources (string table, icon, bitmaps,
// cursors, menus, dialog templates) registered with the platform layer, and
// the instance handle that stands for the program.
#pragma once

#include "controls/table.h"
#include "platform/kernel/wintypes.h"

// The program's instance handle; the first call registers its resources.
HINSTANCE ProgramInstance();

// Resource numbers and names the program's code uses.
constexpr WORD kProgramIconId = 1;
constexpr WORD kCheckBitmapId = kTableCheckBitmapId;  // Table control: check mark, 10 x 15, green key colour
constexpr WORD kHyperTextBitmapId = 512;              // HyperText: the prefix drawn before the text
constexpr WORD kGlobeBitmapId = 2557;                 // places tree: two 16 x 16 globes on white
