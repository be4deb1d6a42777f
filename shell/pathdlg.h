// The path dialog "PathDlg": asks for the folder of the 1.x installation,
// accepts only a folder holding "charts.bin", and remembers it in
// "ferrimo.ini" for the next run.
#pragma once

#include "platform/win.h"

inline constexpr const char kPathIniFile[] = "ferrimo.ini";

// The dialog procedure of "PathDlg"; FALSE for every message.
INT_PTR CALLBACK PathDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Copies the text of edit 1101 (at most 1023 characters) into V1Folder and
// returns 1 when "<V1Folder>/charts.bin" exists, else 0. V1Folder keeps the
// text in both cases.
int CheckV1Folder(HWND dialog);
// After CheckV1Folder gave 0: when "<V1Folder>/charts.bin" is there but
// cannot be read (a folder of the 1.x installation that this user may not
// read), opens the import log and writes "Path: error reading <path>:
// <reason>\n" (the box of the path dialog stays as it is) and returns 1;
// 0 when the file is simply not there.
int LogV1FolderTrouble();
// Rewrites "ferrimo.ini" with V1Folder, without a line end, through a
// temporary file that replaces the old one only when it is whole (a failure
// leaves the old file as it was). 1 when written, else 0.
int RememberV1Folder();
