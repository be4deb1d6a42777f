// ResetForTest: returns the whole platform layer to its start state.
#include "platform/script/script.h"
#include "platform/user/winstate_internal.h"

void ResetForTest() {
    winstate::SetResetting(true);
    winstate::ResetScript();
    winstate::OpenModals().clear();
    winstate::ResetWindows();
    ResetPlatformModules();
    winstate::ResetMenus();
    winstate::ResetMessages();
    winstate::ResetMemory();
    winstate::ResetRecorders();
    winstate::ResetResources();
    ResetKernelForTest();
    winstate::SetResetting(false);
    InitPlatformModules();
}
