// The list of the platform layer's parts that keep registrations or state:
// their initialisers (run before the first window call and after every
// ResetForTest) and their resets (run by ResetForTest), registered with the
// kernel's lazy start (platform/kernel/layerinit.h) when the program starts.
// Listing them here makes the static library link every part that the window
// manager relies on; the build makes every program link this list
// (CMakeLists.txt: the platform library's link options).
#include "platform/comctl/commonctl_internal.h"
#include "platform/comctl/imagelist.h"
#include "platform/comdlg/commdlg.h"
#include "platform/comdlg/shellfolder.h"
#include "platform/comdlg/spooler.h"
#include "platform/gdi/gdi_inspect.h"
#include "platform/gdi/printdc.h"
#include "platform/kernel/layerinit.h"
#include "platform/user/clipboard.h"
#include "platform/user/dialog.h"
#include "platform/user/windowdc.h"

namespace {

void InitEveryModule() {
    // Each part adds the call of its initialiser here (drawing hooks, standard
    // window classes, the printer DCs, the common control classes).
    InitWindowDcModule();
    InitDialogModule();
    InitPrintingModule();
    InitCommonControlClasses();
}

void ResetEveryModule() {
    // Each part adds the call of its reset here.
    ResetGdiForTest();
    ResetClipboardForTest();
    ResetSpoolerForTest();
    ResetPrintJobsForTest();
    ResetCommonDialogsForTest();
    ResetShellForTest();
    ResetImageLists();
}

}  // namespace

// The symbol the build names so that every program links the list.
extern "C" const bool ferrimo_platform_module_list = (RegisterPlatformModules(&InitEveryModule, &ResetEveryModule),
                                                      true);
