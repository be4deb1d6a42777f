// The program: WinMain (start-up, the one message loop, the orderly end). The
// process-wide values it sets are the shell's shared state (appstate.h).
#pragma once

#include "files/modulepath.h"
#include "platform/win.h"
#include "shell/state/appstate.h"

// The name of the single-instance mutex and of the main window class.
inline constexpr const char kAppMutexName[] = "Ferrimo";

// WinMain's result when another program works in the same working folder
// (it ends before it reads or writes any of the folder's files).
inline constexpr int kFolderInUseExitCode = 2;
// WinMain's result when the working folder holds the journal of an
// interrupted change that cannot be rolled back (the user is told which file
// and what to do; nothing is read or changed there).
inline constexpr int kUnusableJournalExitCode = 2;

// Runs the message loop until the quit message; returns its exit code. Every
// message is offered to the dialog handling of the main window, then of the
// path dialog, and is otherwise translated and dispatched.
int RunMessageLoop();

// Returns the process-wide values to their start (no windows, empty folder,
// tab 0, help paths empty, import log closed). For tests.
void ResetShellState();
