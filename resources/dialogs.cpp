// The program's dialog templates as C++ data: one DialogTemplate per dialog,
// listed in kProgramDialogs.
#include "resources/dialogs.h"

#include <iterator>

#include "resources/list_dialog.h"
#include "resources/location_dialogs.h"
#include "resources/log_dialogs.h"
#include "resources/observer_binocs_dialogs.h"
#include "resources/report_dialogs.h"
#include "resources/scope_dialogs.h"
#include "resources/shell_dialogs.h"

namespace {

// Every template of the program; each area adds its dialogs here.
const DialogTemplate* const kProgramDialogs[] = {
    &kMainWindowTemplate,         &kPathDialogTemplate,      &kListDialogTemplate,        &kLogDialogTemplate,
    &kInstTypeDialogTemplate,     &kLocDialogTemplate,       &kLocEditDialogTemplate,     &kPlacesDialogTemplate,
    &kLocManDialogTemplate,       &kMagDialogTemplate,       &kDstDialogTemplate,         &kObserverDialogTemplate,
    &kObserverEditDialogTemplate, &kBinocsDialogTemplate,    &kBinocsEditDialogTemplate,  &kInstrumentPickerTemplate,
    &kScopeDialogTemplate,        &kScopeEditDialogTemplate, &kScopeSelectDialogTemplate, &kEyepieceDialogTemplate,
    &kEditEyepieceDialogTemplate, &kFieldDialogTemplate,     &kInstDefaultDialogTemplate, &kReportDialogTemplate,
    &kPrintInstDialogTemplate,
};

}  // namespace

const void* FindProgramDialog(LPCSTR name) {
    return FindDialogTemplate(kProgramDialogs, std::size(kProgramDialogs), name);
}
