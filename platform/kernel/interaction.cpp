/*
 * Passes each question or notice through one shared table of function pointers, testing the
 * pointer before the call. A refused answer without a hook of its own goes on to
 * ReportPlatformFault, which may still reach the reportFault hook before standard error. The
 * resetting flag silences modal questions, waiting, help notices, user messages and window moves,
 * while polling, faults, print notices and the ending reason still pass.
 */
#include "platform/kernel/interaction.h"

#include <cstdio>

namespace {
constinit InteractionHooks g_hooks{};
bool g_resetting = false;
bool g_programEnded = false;  // TellProgramEnding was called
}  // namespace

// Replaces the whole table, so a hook left null in the new one is switched off, not kept from the
// old.
void SetInteractionHooks(const InteractionHooks& hooks) { g_hooks = hooks; }

void SetLayerResetting(bool on) { g_resetting = on; }
bool LayerResetting() { return g_resetting; }

bool AskModal(const ModalRequest& request, ModalAnswer* answer) {
    if (g_resetting || !g_hooks.answerModal) return false;
    return g_hooks.answerModal(request, answer);
}

void RefuseModalAnswer(const std::string& why) {
    if (g_hooks.answerRefused)
        g_hooks.answerRefused(why);
    else
        ReportPlatformFault(why);
}

bool WaitForInput() {
    if (g_resetting || !g_hooks.waitForInput) return false;
    return g_hooks.waitForInput();
}

bool PollInput() { return g_hooks.pollInput ? g_hooks.pollInput() : false; }

void NotifyPrintJobEnded() {
    if (g_hooks.printJobEnded) g_hooks.printJobEnded();
}

void ReportPlatformFault(const std::string& message) {
    if (g_hooks.reportFault)
        g_hooks.reportFault(message);
    else
        std::fprintf(stderr, "platform: %s\n", message.c_str());
}

void TellHelpUnavailable(HWND owner, const std::string& text) {
    if (!g_resetting && g_hooks.helpUnavailable) g_hooks.helpUnavailable(owner, text);
}

void TellUser(HWND owner, const std::string& title, const std::string& text) {
    if (g_resetting) return;
    if (g_hooks.tellUser) {
        g_hooks.tellUser(owner, title, text);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

void TellProgramEnding(const std::string& why) {
    // Set before the hook runs, so the hook already sees ProgramEndedBeforeWindows return true.
    g_programEnded = true;
    if (g_hooks.programEnding)
        g_hooks.programEnding(why);
    else
        std::fprintf(stderr, "%s\n", why.c_str());
}

bool PlayerMovesWindow(HWND hwnd, POINT screen) {
    return !g_resetting && g_hooks.moveWindow && g_hooks.moveWindow(hwnd, screen);
}

bool ProgramEndedBeforeWindows() { return g_programEnded; }

// Leaves the hook table and the resetting flag as they are.
void ResetInteraction() {
    g_programEnded = false;
    if (g_hooks.reset) g_hooks.reset();
}
