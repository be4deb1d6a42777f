// The templates of the importer's own windows: "FERRIMO" (the main window,
// backed by the class "Ferrimo") and "PathDlg" (the 1.x folder dialog).
#pragma once

#include "platform/user/dialog.h"

// Control ids of the two windows.
constexpr int kMainTabControlId = 1001;
constexpr int kPathEditId = 1101;
constexpr int kPathBrowseId = 1100;

// The class that backs the "FERRIMO" template.
inline constexpr const char kMainWindowClass[] = "Ferrimo";
// The default text of the 1.x folder edit.
inline constexpr const char kDefaultV1FolderText[] = "C:\\Program Files\\Quillmere\\Noctivue";

extern const DialogTemplate kMainWindowTemplate;
extern const DialogTemplate kPathDialogTemplate;
