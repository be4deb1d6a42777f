// The scripted user's steps for the print and font common dialogs and the
// folder browser: their plain-text form, the C++ helpers, and the answers to
// those modal requests.
#include "platform/script/commdlg_script.h"

#include <strings.h>
#include <cstdlib>
#include <memory>

#include "platform/script/script_internal.h"

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The start fields count only when checkStart is set, and printer and orientation only when cancel
// is false, so a step that leaves them unset still holds usable defaults.
class PrintSetupStep : public ScriptStep {
public:
    // The same word is handed to TakeDialogStep in AnswerCommonDialog and registered as the
    // plain-text keyword; the three have to stay equal.
    const char* Consumer() const override { return "printsetup"; }
    bool cancel = false;
    std::string printer;
    int orientation = DMORIENT_PORTRAIT;
    bool checkStart = false;
    std::string startPrinter;
    int startOrientation = DMORIENT_PORTRAIT;
};

class ChooseFontStep : public ScriptStep {
public:
    const char* Consumer() const override { return "choosefont"; }
    bool cancel = false;
    std::string face;
    int points = 0;
    int weight = FW_NORMAL;
    bool italic = false;
};

class BrowseFolderStep : public ScriptStep {
public:
    const char* Consumer() const override { return "browsefolder"; }
    std::string title;
    bool cancel = false;
    std::string path;
};

// Builds the words in the order ParsePrintSetup reads them: the optional start condition, then
// either cancel or choose. The early return keeps the unused printer and orientation of a
// cancelled step out of the text.
std::string PrintSetupText(const PrintSetupStep& s) {
    std::string t = "printsetup";
    if (s.checkStart) t += " from " + Quoted(s.startPrinter) + " " + OrientationName(s.startOrientation);
    if (s.cancel) return t + " cancel";
    return t + " choose " + Quoted(s.printer) + " " + OrientationName(s.orientation);
}

// Takes the words in any case, or the numbers 1 and 2, which are the values of the two DMORIENT
// constants. On false *out keeps its old value.
bool ParseOrientation(const std::string& word, int* out) {
    if (strcasecmp(word.c_str(), "portrait") == 0 || word == "1") {
        *out = DMORIENT_PORTRAIT;
        return true;
    }
    if (strcasecmp(word.c_str(), "landscape") == 0 || word == "2") {
        *out = DMORIENT_LANDSCAPE;
        return true;
    }
    return false;
}

// The words come without the keyword, and i marks how far they are read. For from "A" portrait
// cancel there are four words: the start condition takes the first three, i becomes 3, and the
// last word is the cancel.
std::unique_ptr<ScriptStep> ParsePrintSetup(const std::vector<std::string>& w, std::string* error) {
    auto step = std::make_unique<PrintSetupStep>();
    size_t i = 0;
    if (i < w.size() && w[i] == "from") {
        // The count is tested first, so w[i + 2] is read only when it exists.
        if (i + 2 >= w.size() || !ParseOrientation(w[i + 2], &step->startOrientation)) {
            *error = "printsetup from takes a printer and an orientation (portrait or landscape)";
            return nullptr;
        }
        step->checkStart = true;
        step->startPrinter = w[i + 1];
        i += 3;
    }
    // Demanding that the ending use up the words exactly rejects trailing ones, and it also guards
    // the read of w[i]: with no words at all, neither test gets that far and the error below is
    // given.
    if (i + 1 == w.size() && w[i] == "cancel") {
        step->cancel = true;
    } else if (i + 3 == w.size() && w[i] == "choose") {
        step->printer = w[i + 1];
        if (!ParseOrientation(w[i + 2], &step->orientation)) {
            *error = "the orientation must be portrait or landscape (1 or 2), not \"" + w[i + 2] + "\"";
            return nullptr;
        }
    } else {
        *error = "printsetup ends with choose \"<printer>\" <orientation> or with cancel";
        return nullptr;
    }
    return step;
}

// A lone cancel is tested before the face form, which needs three or four words. "Arial" 12 700
// italic gives 12 points, weight 700 and italic; a fourth word regular is accepted too and means
// the same as leaving it out.
std::unique_ptr<ScriptStep> ParseChooseFont(const std::vector<std::string>& w, std::string* error) {
    auto step = std::make_unique<ChooseFontStep>();
    if (w.size() == 1 && w[0] == "cancel") {
        step->cancel = true;
        return step;
    }
    // The order matters: the size tests come before w[1], w[2] and w[3] are read.
    if (w.size() < 3 || w.size() > 4 || !ScriptParseInt(w[1], &step->points) || !ScriptParseInt(w[2], &step->weight) ||
        (w.size() == 4 && w[3] != "italic" && w[3] != "regular")) {
        *error = "choosefont takes \"<face>\" <points> <weight> [italic], or cancel";
        return nullptr;
    }
    step->face = w[0];
    step->italic = w.size() == 4 && w[3] == "italic";
    return step;
}

// The second word cancel is reserved here, so a folder of exactly that name can't be chosen in
// this form; BrowseFolderAnswer::answer sets the path directly and has no reserved word.
std::unique_ptr<ScriptStep> ParseBrowseFolder(const std::vector<std::string>& w, std::string* error) {
    if (w.size() != 2) {
        *error = "browsefolder takes the browser's title and a folder, or cancel";
        return nullptr;
    }
    auto step = std::make_unique<BrowseFolderStep>();
    step->title = w[0];
    if (w[1] == "cancel")
        step->cancel = true;
    else
        step->path = w[1];
    return step;
}

// Both endings of PrintSetupAnswer come through here. The text is made last because PrintSetupText
// reads the finished fields, and before the move, after which step is empty.
void AddPrintSetupStep(bool checkStart, const std::string& startPrinter, int startOrientation, bool cancel,
                       const std::string& printer, int orientation) {
    auto step = std::make_unique<PrintSetupStep>();
    step->checkStart = checkStart;
    step->startPrinter = startPrinter;
    step->startOrientation = startOrientation;
    step->cancel = cancel;
    step->printer = printer;
    step->orientation = orientation;
    step->text = PrintSetupText(*step);
    ScriptAdd(std::move(step));
}

// Takes the step of a modal dialog after letting queued messages run; null
// (with the failure reported) when the script does not expect it.
ScriptStep* TakeDialogStep(const char* consumer, const std::string& what) {
    // Tested before the pump, so an aborting script neither runs more messages nor uses up a step.
    if (ScriptAborting()) return nullptr;
    ScriptPumpPending();
    return ScriptTakeModalStep(consumer, what);
}

}  // namespace

// *answer is written only on the paths that return true. A cancel and a missing step both give
// false, but only a wrong start or title is reported from here. The step pointers are borrowed and
// are not deleted.
bool AnswerCommonDialog(const ModalRequest& request, ModalAnswer* answer) {
    switch (request.kind) {
        case ModalKind::PrintSetup: {
            auto* step = dynamic_cast<PrintSetupStep*>(TakeDialogStep("printsetup", request.what));
            if (!step) return false;
            // Printer names are compared without regard to case, the orientation exactly: a step
            // from "office laser" accepts a dialog that starts at "Office Laser".
            if (step->checkStart && (strcasecmp(step->startPrinter.c_str(), request.startPrinter.c_str()) != 0 ||
                                     step->startOrientation != request.startOrientation)) {
                ScriptFail("the " + request.what + " does not start where the step expects", step);
                return false;
            }
            // The cancel comes after the start check, so a cancelled step still verifies the
            // printer and orientation the dialog opened with.
            if (step->cancel) return false;
            answer->printer = step->printer;
            answer->orientation = step->orientation;
            return true;
        }
        case ModalKind::ChooseFont: {
            auto* step = dynamic_cast<ChooseFontStep*>(TakeDialogStep("choosefont", request.what));
            if (!step || step->cancel) return false;
            answer->face = step->face;
            answer->points = step->points;
            answer->weight = step->weight;
            answer->italic = step->italic;
            return true;
        }
        case ModalKind::BrowseFolder: {
            auto* step = dynamic_cast<BrowseFolderStep*>(TakeDialogStep("browsefolder", request.what));
            if (!step) return false;
            // The title has to match exactly, including case, and is tested before the cancel, so
            // a cancel meant for another browser fails the script instead of closing this one.
            if (step->title != request.title) {
                ScriptFail(
                    "the script expects the folder browser " + Quoted(step->title) + ", not " + Quoted(request.title),
                    step);
                return false;
            }
            if (step->cancel) return false;
            answer->path = step->path;
            return true;
        }
        // Other kinds of request return false without taking a step from the script.
        default: return false;
    }
}

void RegisterCommonDialogSteps() {
    RegisterScriptStep("printsetup", ParsePrintSetup);
    RegisterScriptStep("choosefont", ParseChooseFont);
    RegisterScriptStep("browsefolder", ParseBrowseFolder);
}

// --- C++ helpers --------------------------------------------------------------

PrintSetupAnswer printSetup() { return PrintSetupAnswer{}; }

// Only stores the condition; no step is added until choose() or cancel() ends the chain. The
// returned reference is to the object printSetup() made, which lives to the end of the full
// expression, so it must not be kept.
PrintSetupAnswer& PrintSetupAnswer::from(const std::string& printer, int orientation) {
    checkStart_ = true;
    startPrinter_ = printer;
    startOrientation_ = orientation;
    return *this;
}

void PrintSetupAnswer::choose(const std::string& printer, int orientation) {
    AddPrintSetupStep(checkStart_, startPrinter_, startOrientation_, false, printer, orientation);
}

// The empty printer and the portrait orientation are fillers: with cancel set, neither
// PrintSetupText nor AnswerCommonDialog reads them.
void PrintSetupAnswer::cancel() {
    AddPrintSetupStep(checkStart_, startPrinter_, startOrientation_, true, "", DMORIENT_PORTRAIT);
}

ChooseFontAnswer chooseFont() { return ChooseFontAnswer{}; }

// Sets the fields directly without passing through ParseChooseFont, so the text has to be kept in
// that parser's word order by hand, for example choosefont "Arial" 12 700 italic.
void ChooseFontAnswer::answer(const std::string& face, int points, int weight, bool italic) {
    auto step = std::make_unique<ChooseFontStep>();
    step->face = face;
    step->points = points;
    step->weight = weight;
    step->italic = italic;
    step->text = "choosefont " + Quoted(face) + " " + std::to_string(points) + " " + std::to_string(weight) +
                 (italic ? " italic" : "");
    ScriptAdd(std::move(step));
}

void ChooseFontAnswer::cancel() {
    auto step = std::make_unique<ChooseFontStep>();
    step->cancel = true;
    step->text = "choosefont cancel";
    ScriptAdd(std::move(step));
}

BrowseFolderAnswer browseFolder(const std::string& title) { return BrowseFolderAnswer(title); }

void BrowseFolderAnswer::answer(const std::string& path) {
    auto step = std::make_unique<BrowseFolderStep>();
    step->title = title_;
    step->path = path;
    step->text = "browsefolder " + Quoted(title_) + " " + Quoted(path);
    ScriptAdd(std::move(step));
}

// Keeps the title, because AnswerCommonDialog compares it even for a cancel.
void BrowseFolderAnswer::cancel() {
    auto step = std::make_unique<BrowseFolderStep>();
    step->title = title_;
    step->cancel = true;
    step->text = "browsefolder " + Quoted(title_) + " cancel";
    ScriptAdd(std::move(step));
}
