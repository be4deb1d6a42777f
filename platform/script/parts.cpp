// The list of the scripted user's parts beside its core: the dialogs and
// their controls, the common controls, the common dialogs and the folder
// browser, and printing. Each part uses the core (its step table, the steps,
// failures); the list hands their steps and answers to the core when the
// program starts (SetScriptParts), so the core calls none of them by name.
// The build makes every program link this list (CMakeLists.txt: the platform
// library's link options), so a program that plays a script has every part's
// steps whichever of them it names.
#include "platform/script/commdlg_script.h"
#include "platform/script/commonctl_script.h"
#include "platform/script/dlgscript.h"
#include "platform/script/print_script.h"
#include "platform/script/script_internal.h"

namespace {

void RegisterEveryPartsSteps() {
    RegisterDialogScriptSteps();
    RegisterCommonControlSteps();
    RegisterCommonDialogSteps();
    RegisterPrintingSteps();
}

ScriptParts EveryPart() {
    ScriptParts parts;
    parts.registerSteps = RegisterEveryPartsSteps;
    parts.answerModal = AnswerCommonDialog;
    parts.pollInput = PrintingIdleStep;
    parts.printJobEnded = CheckWhilePrintingLeft;
    return parts;
}

}  // namespace

// The symbol the build names so that every program links the list.
extern "C" const bool ferrimo_script_parts = (SetScriptParts(EveryPart()), true);
