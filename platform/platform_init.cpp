// The list of the platform layer's parts that keep registrations or state:
// their initialisers (run before the first window call and after every
// ResetForTest) and their resets (run by ResetForTest). Listing them here
// makes the static library link every part that the window manager relies on.
#include "platform/clipboard.h"
#include "platform/commdlg.h"
#include "platform/commonctl_internal.h"
#include "platform/gdiinspect.h"
#include "platform/imagelist.h"
#include "platform/dialog.h"
#include "platform/printdc.h"
#include "platform/shellfolder.h"
#include "platform/spooler.h"
#include "platform/window_internal.h"
#include "platform/windowdc.h"

namespace {
bool g_initialised = false;
}

void InitPlatformModules() {
    g_initialised = true;
    // Each part adds the call of its initialiser here (drawing hooks, standard
    // window classes, script steps of the dialogs).
    InitGdiModule();
    InitDialogModule();
    InitPrintingModule();
    InitCommonDialogsModule();
    InitShellFolderModule();
    InitCommonControlClasses();
}

void ResetPlatformModules() {
    // Each part adds the call of its reset here.
    ResetGdiForTest();
    ResetClipboardForTest();
    ResetSpoolerForTest();
    ResetPrintJobsForTest();
    ResetCommonDialogsForTest();
    ResetShellForTest();
    ResetImageLists();
}

void EnsurePlatformInitialised() {
    if (!g_initialised) InitPlatformModules();
}
