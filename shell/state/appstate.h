// The program's shared state, alive for the whole run: the instance, the
// windows every part of the shell owns its boxes to, the accepted 1.x folder
// and the open tab. The lowest module of the shell: the readers, the log, the
// dialogs and the main window read these, and WinMain sets them.
#pragma once

#include <cstddef>

#include "platform/win.h"

// Longest 1.x folder text kept (the path dialog reads its edit with this bound).
constexpr std::size_t kV1FolderSize = 1024;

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

// Sets V1Folder from a text, cut to kV1FolderSize - 1 characters (null: empty).
void SetV1Folder(const char* folder);
