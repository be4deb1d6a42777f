// The scripted user's own steps (message-box answers, popup-menu choices,
// mouse, keys, typed text and snapshots) and what its modules share. The
// answers to modal requests read these records.
#pragma once

#include <string>

#include "platform/kernel/interaction.h"
#include "platform/script/script.h"

class BoxStep : public ScriptStep {
public:
    const char* Consumer() const override { return "box"; }
    std::string title;
    std::string textPart;  // empty: any text
    int answer = IDOK;
};

class MenuStep : public ScriptStep {
public:
    const char* Consumer() const override { return "menu"; }
    bool dismiss = false;
    bool byText = false;
    int position = -1;  // >= 0: the item at this position of the menu (separators count)
    UINT id = 0;
    std::string itemText;
};

class MouseStep : public ScriptStep {
public:
    bool Perform(std::string* error) override;
    std::string window;
    int x = 0;
    int y = 0;
    MouseAction action = MouseAction::Left;
};

class KeyStep : public ScriptStep {
public:
    bool Perform(std::string* error) override;
    std::string window;
    std::string key;
};

class TextStep : public ScriptStep {
public:
    bool Perform(std::string* error) override;
    std::string window;
    std::string characters;
};

class SnapshotStep : public ScriptStep {
public:
    bool Perform(std::string* error) override;
    std::string window;
    std::string path;
};

// The answer names of the plain-text form ("ok", "cancel", ...) and back.
int BoxAnswerFromName(const std::string& name);
const char* BoxAnswerName(int answer);

// The whole word as a decimal number within +-1000000 (false when it is not one).
bool ScriptParseInt(const std::string& word, int* out);
// Posts the presses of a key chord ("shift+tab", "ctrl+c", "f1"): the
// modifiers down, the key down and up, the modifiers up. False (and *error)
// for a name that is not a key.
bool ScriptPostKeyChord(const std::string& key, std::string* error);

// The scripted user's other parts (dialogs and their controls, the common
// controls, the common dialogs and the folder browser, printing) stand above
// this core and use it; their list (platform/script/parts.cpp) hands them to
// it when the program starts. The core registers their steps with its own
// before a step is read, asks them for the modal requests other than message
// boxes and popup menus, and passes the idle message loop and the end of a
// print job on to them. A member left null: no such steps, no answer
// (cancel), nothing queued, nothing to check.
struct ScriptParts {
    void (*registerSteps)() = nullptr;
    bool (*answerModal)(const ModalRequest& request, ModalAnswer* answer) = nullptr;
    bool (*pollInput)() = nullptr;
    void (*printJobEnded)() = nullptr;
};
void SetScriptParts(const ScriptParts& parts);
