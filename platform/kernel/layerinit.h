// The platform layer's lazy start. The parts that keep registrations or state
// (drawing hooks, window classes, printer DCs, common controls) are listed in
// the layer's module list (platform/platform_init.cpp), which stands above
// them; it registers its initialiser and its reset here when the program
// starts. The lower parts ask here, before their first call, that the layer
// be initialised, so none of them calls up to the list.
#pragma once

// Takes the module list's initialiser and reset (either may be null).
void RegisterPlatformModules(void (*init)(), void (*reset)());

// Runs the module list's initialiser and marks the layer initialised. Called
// by ResetForTest at its end, and by EnsurePlatformInitialised.
void InitPlatformModules();
// Runs InitPlatformModules once, before the first window call.
void EnsurePlatformInitialised();
// Runs the module list's reset (called by ResetForTest before the windows go).
void ResetPlatformModules();
