// ResetForTest: returns the whole platform layer to its start state.
#include "platform/kernel/interaction.h"
#include "platform/kernel/layerinit.h"
#include "platform/kernel/memory.h"
#include "platform/user/winstate_internal.h"

// The resetting flag stays up through every reset call, so a message box raised meanwhile takes
// its cancel answer without asking the hooks; it is lowered before InitPlatformModules builds the
// modules up again.
void ResetForTest() {
    SetLayerResetting(true);
    ResetInteraction();
    winstate::OpenModals().clear();
    winstate::ResetWindows();
    ResetPlatformModules();
    winstate::ResetMenus();
    winstate::ResetMessages();
    ResetMemoryForTest();
    winstate::ResetRecorders();
    winstate::ResetResources();
    ResetKernelForTest();
    SetLayerResetting(false);
    InitPlatformModules();
}
