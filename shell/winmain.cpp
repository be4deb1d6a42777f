// The program's start-up, loop and end (see winmain.h).
#include "shell/winmain.h"

#include <cstring>
#include <string>

#include "astro/ephemdata.h"
#include "controls/caldate.h"
#include "controls/cshade.h"
#include "controls/dibcontrol.h"
#include "controls/hypertext.h"
#include "controls/symboltext.h"
#include "controls/table.h"
#include "events/satellites.h"
#include "files/change/storechange.h"
#include "files/disk/folderlock.h"
#include "files/modulepath.h"
#include "platform/kernel/interaction.h"
#include "platform/kernel/winbase.h"
#include "resources/resstrings.h"
#include "resources/shell_dialogs.h"
#include "shell/importlog/importlog.h"
#include "shell/pathdlg.h"
#include "shell/state/datafolders.h"
#include "shell/window/mainwnd.h"

void ResetShellState() {
    AppInstance = nullptr;
    MainWindow = nullptr;
    PathDialog = nullptr;
    std::memset(ProductHelpPath, 0, sizeof ProductHelpPath);
    std::memset(ImporterHelpPath, 0, sizeof ImporterHelpPath);
    std::memset(V1Folder, 0, sizeof V1Folder);
    CurrentTab = 0;
    TabChild = nullptr;
    ResetImportLog();
}

namespace {

// The error boxes of start-up: no owner, OK only.
void StartupError(const char* text, const char* title, UINT icon = 0) {
    MessageBoxA(nullptr, text, title, MB_OK | icon);
}

ATOM RegisterMainClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kMainWindowClass;
    if (RegisterClassExA(&wc)) return 1;
    StartupError("RegisterClassEx Failed", "Error");
    WNDCLASSA old{};
    old.style = wc.style;
    old.lpfnWndProc = wc.lpfnWndProc;
    old.cbClsExtra = wc.cbClsExtra;
    old.cbWndExtra = wc.cbWndExtra;
    old.hInstance = wc.hInstance;
    old.hIcon = wc.hIcon;
    old.hCursor = wc.hCursor;
    old.hbrBackground = wc.hbrBackground;
    old.lpszMenuName = nullptr;
    old.lpszClassName = kMainWindowClass;
    if (RegisterClassA(&old)) return 1;
    StartupError("RegisterClass Failed Too", "Error");
    return 0;
}

std::string WorkingFolderName() {
    char folder[4096];
    const DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
    return n > 0 && n < sizeof folder ? std::string(folder) : std::string("the working folder");
}

// What the user is told when the journal of an interrupted change cannot be
// used: what is wrong, the file kept, and what to do before the next start.
std::string UnusableJournalText(int recovered) {
    const std::string folder = WorkingFolderName();
    std::string text = "The user database in " + folder + " was being changed when a program working in it stopped";
    if (recovered == kStoreRecoveryRefused) {
        const std::string kept = StoreRecoveryKeptAs();
        text += ", and that change cannot be rolled back: " + StoreRecoveryProblem() + ".\r\n\r\n";
        text += "The file is kept as \"" + (kept.empty() ? std::string(kStoreJournalPath) : kept) + "\". ";
        // A repair of one file the layer knows of (the folder's identifier
        // put back) comes before the backup.
        const std::string remedy = StoreRecoveryRemedy();
        if (!remedy.empty()) text += remedy + ". Otherwise, ";
        text += std::string(remedy.empty() ? "The" : "the") +
                " files in \"user\" may be half changed: restore them from a backup (or check them), then move \"" +
                (kept.empty() ? std::string(kStoreJournalPath) : kept) +
                "\" out of the folder and start Ferrimo again.";
    } else {
        text += ", and that change could not be rolled back: " + StoreRecoveryProblem() + ".\r\n\r\n";
        text += std::string("The journal \"") + kStoreJournalPath + "\" is kept; nothing was imported. ";
        // The layer's own advice where it knows the cause (a lock file that
        // is not a plain file of this user), else the usual causes.
        const std::string remedy = StoreRecoveryRemedy();
        text += (remedy.empty() ? std::string("Make the folder writable (or free space on its disk)") : remedy) +
                " and start Ferrimo again: the change is then rolled back.";
    }
    return text + "\r\nUntil then nothing is imported into this folder.";
}

// The tables loaded at start-up, freed in this order.
void FreeStartupTables() {
    FreeEphemerisData();
    FreeSatelliteTables();
}

}  // namespace

int RunMessageLoop() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (MainWindow) {
            if (IsWindow(MainWindow) && IsDialogMessageA(MainWindow, &msg)) continue;
            if (PathDialog && IsWindow(PathDialog) && IsDialogMessageA(PathDialog, &msg)) continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // 1. One instance at a time; the mutex is held until the process ends.
    // The second one ends at once without a window, and says why.
    // A lock that cannot be had (a runtime folder that is not the user's
    // own, a lock file that does not open) ends it too: running without the
    // lock would let two programs change one database.
    HANDLE instanceLock = CreateMutexA(nullptr, TRUE, kAppMutexName);
    if (!instanceLock) {
        TellProgramEnding("ferrimo: " + GetMutexTrouble() +
                          ", so the single-instance lock cannot be held; this one ends (set FERRIMO_RUNTIME_DIR "
                          "to a folder of your own that only you can write to)");
        return 0;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        TellProgramEnding(std::string("ferrimo: another Ferrimo of this user is running (its single-instance lock "
                                      "is held in the runtime folder ") +
                          GetKernelRuntimeFolder() +
                          "); this one ends. To run a second one, set FERRIMO_RUNTIME_DIR to another folder");
        return 0;
    }
    // One program per working folder, also for programs with other runtime
    // folders and programs built on the library: the second ends before it
    // reads or changes a file of the folder (a journal that the first is
    // writing among them). The lock is held until WinMain returns. A folder
    // whose lock file cannot be made (a read-only one) is worked in without
    // it: nothing can change there, and a journal there is not touched.
    // Only a working folder (one with its "noctivue.ini") is locked: a start
    // anywhere else ends at step 5 and leaves no lock file behind; an
    // "noctivue.ini" that appears meanwhile has its folder locked after step 5.
    StoreFolderLock folderLock;
    auto folderInUse = [&folderLock] {
        if (folderLock.Take() != kStoreFolderLockInUse) return false;
        TellProgramEnding("ferrimo: another Ferrimo is working in the folder " + WorkingFolderName() + " (" +
                          folderLock.Problem() + "); this one ends before it reads or changes the folder's files");
        return true;
    };
    const bool lockedEarly = DataFolderListOpens("noctivue") != 0;
    if (lockedEarly && folderInUse()) return kFolderInUseExitCode;

    // 2. The main window class.
    AppInstance = instance;
    if (!RegisterMainClass(instance)) return 0;

    // 3-4. Tables of the whole run and the string table.
    LoadSatelliteTables();
    InitResources(instance);

    // 5. The reference data folders.
    if (!LoadDataFolders("noctivue")) {
        // A folder list that is there but does not open (a FIFO, a device,
        // a file this user may not read) is named before the box.
        if (const std::string why = DataFolderListProblem("noctivue"); !why.empty())
            TellUser(nullptr, "Noctivue 2 Error",
                     "\"noctivue.ini\" in " + WorkingFolderName() + " cannot be read (" + why +
                         "): put the data folder list of Noctivue 2 there as a plain file that Ferrimo may read, "
                         "and start Ferrimo again.");
        StartupError("Noctivue cannot find the database files.\r\nInsert the Noctivue 2 CDROM and try again.",
                     "Noctivue 2 Error", MB_ICONSTOP);
        return 0;
    }
    if (!lockedEarly && folderInUse()) {
        FreeStartupTables();
        return kFolderInUseExitCode;
    }

    // A change of the user database that a crash interrupted is rolled back
    // before any store is read. A journal that cannot be used (damaged, of
    // another folder, or not rolled back in a folder that cannot be written)
    // ends the start: the stores would be read, and changed, half changed.
    const int recovered = StoreRecover();
    if (recovered == kStoreRecoveryRefused || recovered == kStoreRecoveryFailed) {
        const std::string text = UnusableJournalText(recovered);
        TellUser(nullptr, "Noctivue 2 Error", text);
        TellProgramEnding("ferrimo: the interrupted change in the folder " + WorkingFolderName() +
                          " could not be rolled back (" + StoreRecoveryProblem() + "); nothing is imported there");
        FreeStartupTables();
        return kUnusableJournalExitCode;
    }
    // Files recovery could not prove the change made were moved aside, not
    // removed: the user is told where they are. A rollback is said once, in
    // that notice or in one of its own.
    if (const std::string aside = StoreRecoveryMovedAside(); !aside.empty())
        TellUser(nullptr, "Noctivue 2",
                 "An interrupted change of the user database in " + WorkingFolderName() +
                     " was rolled back. Files it could not prove that change made were moved aside into \"" + aside +
                     "\" (" + kStoreProgramLogPath + " names each one): put back any that are yours.");
    else if (recovered == kStoreRecoveryRolledBack)
        TellUser(nullptr, "Noctivue 2",
                 "An interrupted change of the user database in " + WorkingFolderName() +
                     " was rolled back: the files it changed are as they were before it began, so what it was "
                     "storing is not in the database (run that import again).");

    // 6. The custom window classes (their results are not needed).
    RegisterHyperTextClass(instance);
    RegisterDibClass(instance);
    RegisterCalDateClass(instance);
    RegisterTableClass(instance);
    RegisterSymbolTextClass(instance);
    RegisterCShadeClass(instance);

    // 7. The hidden main window.
    MainWindow = CreateDialogParamA(instance, "FERRIMO", nullptr, nullptr, 0);
    if (!MainWindow) {
        StartupError("CreateDlg failed", "Error");
        FreeStartupTables();
        return 0;
    }

    // 8. Help files beside the program.
    BuildModulePath(AppInstance, ProductHelpPath, "noctivue2.hlp");
    BuildModulePath(AppInstance, ImporterHelpPath, "ferrimo.hlp");

    // 9. The path dialog, shown at once. Without it no window could ever end
    // the run, so its failure ends start-up as the main window's does.
    PathDialog = CreateDialogParamA(instance, "PathDlg", nullptr, PathDlgProc, 0);
    if (!PathDialog) {
        StartupError("CreateDlg failed", "Error");
        HWND main = MainWindow;
        MainWindow = nullptr;
        DestroyWindow(main);
        // The main window's end posted the quit message; take it off the queue.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        FreeStartupTables();
        return 0;
    }

    // 10-11. The loop, then the tables.
    int code = RunMessageLoop();
    // The last change's commit point is made durable now if a sync failed
    // at the commit; when this last try fails too, the user is told.
    if (const std::string undone = StoreChangeAtProgramEnd(); !undone.empty())
        TellUser(nullptr, "Noctivue 2", undone + " (" + WorkingFolderName() + ").");
    FreeStartupTables();
    return code;
}
