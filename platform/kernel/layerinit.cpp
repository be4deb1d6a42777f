/*
 * Holds two callbacks and a flag that a reset leaves set, so afterwards only a direct
 * InitPlatformModules call initialises again.
 */
#include "platform/kernel/layerinit.h"

namespace {
void (*g_init)() = nullptr;
void (*g_reset)() = nullptr;
bool g_initialised = false;
}  // namespace

void RegisterPlatformModules(void (*init)(), void (*reset)()) {
    g_init = init;
    g_reset = reset;
}

void InitPlatformModules() {
    // Set first, so an initialiser that itself calls EnsurePlatformInitialised does not start
    // over.
    g_initialised = true;
    if (g_init) g_init();
}

void EnsurePlatformInitialised() {
    if (!g_initialised) InitPlatformModules();
}

void ResetPlatformModules() {
    if (g_reset) g_reset();
}
