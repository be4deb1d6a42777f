// ResetForTest: returns the whole platform layer to its start state.
#include "platform/script.h"
#include "platform/winstate.h"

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
