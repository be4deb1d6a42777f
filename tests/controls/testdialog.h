// Small modal test dialogs for the controls, driven by the scripted user:
// a step that runs test code when the program is idle, and a runner that
// opens a dialog, lets the test add its steps once the dialog exists, and
// ends the dialog after the last of them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/dialog.h"
#include "platform/win.h"
#include "resources/program.h"

namespace ferrimo::test {

class CallStep : public ScriptStep {
public:
    explicit CallStep(std::function<void()> f) : f_(std::move(f)) { text = "call"; }
    bool Perform(std::string*) override {
        f_();
        return true;
    }

private:
    std::function<void()> f_;
};

// Runs f when the scripted user reaches this step.
inline void ScriptCall(std::function<void()> f) { ScriptAdd(std::make_unique<CallStep>(std::move(f))); }

// Opens the dialog modally; once it shows, script(dialog) adds the steps,
// and the dialog ends after them. Returns the dialog's result.
inline INT_PTR RunTestDialog(const DialogTemplate& tmpl, DLGPROC proc, std::function<void(HWND)> script) {
    std::string name = tmpl.name;
    ScriptCall([name, script] {
        HWND dialog = FindScriptDialog(name);
        script(dialog);
        ScriptCall([dialog] {
            if (IsWindow(dialog)) EndDialog(dialog, IDOK);
        });
    });
    return DialogBoxIndirectParamA(ProgramInstance(), &tmpl, nullptr, proc, 0);
}

// A control's rectangle in its dialog's client coordinates.
inline RECT RectInDialog(HWND dialog, int id) {
    RECT r{};
    HWND control = GetDlgItem(dialog, id);
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace ferrimo::test
