// The list of the platform layer's parts that keep registrations or state:
// their initialisers (run before the first window call and after every
// ResetForTest) and their resets (run by ResetForTest). Listing them here
// makes the static library link every part that the window manager relies on.
#include "platform/comctl/commonctl_internal.h"
#include "platform/comctl/imagelist.h"
#include "platform/comdlg/commdlg.h"
#include "platform/comdlg/shellfolder.h"
#include "platform/comdlg/spooler.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/gdi/printdc.h"
#include "platform/user/clipboard.h"
#include "platform/user/dialog.h"
#include "platform/user/window_internal.h"
#include "platform/user/windowdc.h"

namespace {
bool g_initialised = false;
}

void InitPlatformModules() {
    g_initialised = true;
    // Each part adds the call of its initialiser here (drawing hooks, standard
    // window classes, the printer DCs, the common control classes).
    InitWindowDcModule();
    InitDialogModule();
    InitPrintingModule();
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
