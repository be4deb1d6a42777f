#include "shell/pathdlg.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "controls/winutil.h"
#include "files/change/storefile.h"
#include "files/fileutil.h"
#include "files/modulepath.h"
#include "platform/kernel/fileio.h"
#include "platform/user/dialog.h"
#include "resources/shell_dialogs.h"
#include "shell/importlog/importlog.h"
#include "shell/state/appstate.h"
#include "shell/window/mainwnd.h"

namespace {

// Puts the remembered folder into the edit; the template's default stays
// when "ferrimo.ini" is missing or empty. The line is taken as read, its line
// end included.
// Why "ferrimo.ini" that is there could not be read ("" when it was, or is
// missing): said in the log once the user accepts a folder.
std::string g_iniUnread;

void LoadRememberedFolder(HWND dialog) {
    g_iniUnread.clear();
    errno = 0;
    FILE* ini = PlatformFopen(kPathIniFile, "r");
    if (!ini) {
        if (errno != ENOENT) g_iniUnread = PlatformFileErrorText(errno ? errno : EIO);
        return;
    }
    char line[kV1FolderSize];
    if (std::fgets(line, sizeof line, ini))
        SetDlgItemTextA(dialog, kPathEditId, line);
    else if (std::ferror(ini))
        g_iniUnread = PlatformFileErrorText(errno ? errno : EIO);
    std::fclose(ini);
}

// What stands at path when it is no plain file ("a link", "a folder", "a
// FIFO", "not a plain file"), else nullptr.
const char* NotPlainAt(const char* path) {
    std::string host;
    struct stat st;
    if (!TranslatePlatformPathAsSpelled(path, &host) || lstat(host.c_str(), &st) != 0) return nullptr;
    return S_ISLNK(st.st_mode)    ? "a link"
           : S_ISDIR(st.st_mode)  ? "a folder"
           : S_ISFIFO(st.st_mode) ? "a FIFO"
           : !S_ISREG(st.st_mode) ? "not a plain file"
                                  : nullptr;
}

// Rewrites "ferrimo.ini"; when it cannot be, the log says so, with what
// stands in the way and what to do (or the failed call).
void RememberOrSayWhy() {
    MarkStoreFailures();
    if (!g_iniUnread.empty()) {
        OpenImportLog();
        WriteImportLog("Path: %s was not read (%s), so the 1.x folder of the last run was not offered\n", kPathIniFile,
                       g_iniUnread.c_str());
        g_iniUnread.clear();
    }
    if (RememberV1Folder()) return;
    OpenImportLog();
    const std::string temporary = std::string(kPathIniFile) + ".tmp";
    for (const std::string& path : {std::string(kPathIniFile), temporary}) {
        if (const char* what = NotPlainAt(path.c_str())) {
            WriteImportLog(
                "Path: %s was not written, so the 1.x folder is not remembered for the next run: %s is %s (move it "
                "out of the working folder, and the folder accepted next is remembered)\n",
                kPathIniFile, path.c_str(), what);
            return;
        }
    }
    WriteImportLog("Path: %s was not written, so the 1.x folder is not remembered for the next run\n", kPathIniFile);
    LogStoreFailure("Path");
}

void AcceptFolder(HWND dialog) {
    if (!CheckV1Folder(dialog)) {
        LogV1FolderTrouble();
        MessageBoxA(dialog, "Noctivue 1.x files not found. Check your path and try again.", "Ferrimo Message", MB_OK);
        return;
    }
    // A file that cannot be written only means the folder is not remembered;
    // the log says why.
    RememberOrSayWhy();
    DestroyWindow(dialog);
    if (PathDialog == dialog) PathDialog = nullptr;
    SetUpTabs(MainWindow);
    ShowWindow(MainWindow, SW_SHOWNORMAL);
}

// Cancel and close: the path dialog goes, then the main window, which ends the run.
void CancelPathDialog(HWND dialog) {
    DestroyWindow(dialog);
    if (PathDialog == dialog) PathDialog = nullptr;
    if (MainWindow) DestroyWindow(MainWindow);
}

}  // namespace

int RememberV1Folder() { return StoreReplaceWith(kPathIniFile, V1Folder, strnlen(V1Folder, kV1FolderSize)); }

int CheckV1Folder(HWND dialog) {
    GetDlgItemTextA(dialog, kPathEditId, V1Folder, static_cast<int>(kV1FolderSize));
    std::string charts = std::string(V1Folder) + "/charts.bin";
    return FileExists(charts.c_str());
}

int LogV1FolderTrouble() {
    const std::string folder(V1Folder, strnlen(V1Folder, kV1FolderSize));
    const std::string charts = folder + "/charts.bin";
    errno = 0;
    FILE* file = PlatformFopen(charts.c_str(), "rb");
    if (file) {
        std::fclose(file);
        return 0;
    }
    // Not there (or no folder at all) is what the box says; anything else
    // is a folder that is there but cannot be read.
    const int error = errno ? errno : EIO;
    if (error == ENOENT || error == ENOTDIR) return 0;
    OpenImportLog();
    WriteImportLog("Path: error reading %s: %s\n", charts.c_str(), PlatformFileErrorText(error));
    return 1;
}

INT_PTR CALLBACK PathDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: LoadRememberedFolder(dialog); break;
        case WM_CLOSE: CancelPathDialog(dialog); break;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: AcceptFolder(dialog); break;
                case IDCANCEL: CancelPathDialog(dialog); break;
                case IDHELP: WinHelpA(dialog, ImporterHelpPath, HELP_CONTEXT, 100); break;
                case kPathBrowseId: {
                    char folder[MAX_PATH] = "";
                    if (BrowseForFolder(dialog, "Select Noctivue 1.x Path", folder))
                        SetDlgItemTextA(dialog, kPathEditId, folder);
                    break;
                }
                default: break;
            }
            break;
        default: break;
    }
    return FALSE;
}
