// The program: WinMain (start-up, the one message loop, the orderly end) and
// the process-wide values of the shell, alive for the whole run.
#pragma once

#include <cstddef>

#include "files/modulepath.h"
#include "platform/win.h"

// Longest 1.x folder text kept (the path dialog reads its edit with this bound).
constexpr std::size_t kV1FolderSize = 1024;
// Help paths: at most 128 characters and the NUL.

// The instance given to WinMain: dialog templates, window classes, help paths.
extern HINSTANCE AppInstance;
// The main window (template "FERRIMO"), hidden until a 1.x folder is accepted.
extern HWND MainWindow;
// The modeless path dialog "PathDlg"; null once it is destroyed.
extern HWND PathDialog;
// The 1.x folder accepted in the path dialog; every 1.x path is built from it.
extern char V1Folder[kV1FolderSize];
// The open tab (0 to 3) and its child dialog.
extern int CurrentTab;
extern HWND TabChild;

// The name of the single-instance mutex and of the main window class.
inline constexpr const char kAppMutexName[] = "Ferrimo";

// WinMain's result when another program works in the same working folder
// (it ends before it reads or writes any of the folder's files).
inline constexpr int kFolderInUseExitCode = 2;

// Sets V1Folder from a text, cut to kV1FolderSize - 1 characters (null: empty).
void SetV1Folder(const char* folder);

// Runs the message loop until the quit message; returns its exit code. Every
// message is offered to the dialog handling of the main window, then of the
// path dialog, and is otherwise translated and dispatched.
int RunMessageLoop();

// Returns the process-wide values to their start (no windows, empty folder,
// tab 0, help paths empty, import log closed). For tests.
void ResetShellState();
