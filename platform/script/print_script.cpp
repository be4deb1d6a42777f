// The scripted user's printing steps: a step that runs while a job prints,
// and snapshots of printed pages.
#include "platform/script/print_script.h"

#include <cstdlib>
#include <memory>

#include "platform/script/script_internal.h"

namespace {

// A mark rather than input: its consumer name makes ScriptIdle fail the run instead of performing
// it. PrintingIdleStep takes it once the job has ended enough pages, then performs the step behind
// it.
class WhilePrintingStep : public ScriptStep {
public:
    const char* Consumer() const override { return "whileprinting"; }
    int pages = 1;
};

class PageSnapshotStep : public ScriptStep {
public:
    bool Perform(std::string* error) override {
        const std::vector<PrintJobRecord>& jobs = PrintJobs();
        if (jobs.empty()) {
            *error = "no print job to take a page snapshot of";
            return false;
        }
        const PrintJobRecord& job = jobs.back();
        // The test for page < 1 comes first, because a negative page cast to size_t would turn
        // into a huge number. ScriptPageSnapshot does not check its page, so this is where a wrong
        // one from C++ is caught.
        if (page < 1 || static_cast<size_t>(page) > job.pages.size()) {
            *error = "the last print job has no page " + std::to_string(page) + " (it has " +
                     std::to_string(job.pages.size()) + ")";
            return false;
        }
        // The script counts pages from 1 and the call from 0, so page 1 is index 0.
        if (!SavePrintedPagePng(job, static_cast<size_t>(page - 1), scale, path.c_str())) {
            *error = "cannot write the page snapshot \"" + path + "\"";
            return false;
        }
        return true;
    }
    int page = 1;
    std::string path;
    double scale = 1.0;
};

std::unique_ptr<ScriptStep> ParseWhilePrinting(const std::vector<std::string>& words, std::string* error) {
    int k = 0;
    // 0 makes the mark due as soon as a job is in progress, before its first page has ended.
    if (words.size() != 1 || !ScriptParseInt(words[0], &k) || k < 0) {
        *error = "whileprinting takes the number of pages the job must have ended (0 or more)";
        return nullptr;
    }
    auto step = std::make_unique<WhilePrintingStep>();
    step->pages = k;
    return step;
}

std::unique_ptr<ScriptStep> ParsePageSnapshot(const std::vector<std::string>& words, std::string* error) {
    int page = 0;
    if (words.size() < 2 || words.size() > 3 || !ScriptParseInt(words[0], &page) || page < 1) {
        *error = "pagesnapshot takes a page number (from 1), a file name and an optional scale";
        return nullptr;
    }
    auto step = std::make_unique<PageSnapshotStep>();
    step->page = page;
    step->path = words[1];
    if (words.size() == 3) {
        char* end = nullptr;
        double s = std::strtod(words[2].c_str(), &end);
        // The range is written as a negated "inside" test so that NaN, which strtod can return, is
        // refused too. An empty word gives 0 and fails the same test.
        if (*end != 0 || !(s > 0.0 && s <= 8.0)) {
            *error = "the page snapshot's scale must be above 0 and at most 8";
            return nullptr;
        }
        step->scale = s;
    }
    return step;
}

}  // namespace

void CheckWhilePrintingLeft() {
    const ScriptStep* next = ScriptPeekStep();
    // The cast of a null step is null, so an empty queue or a run that has already failed adds no
    // second failure here.
    if (dynamic_cast<const WhilePrintingStep*>(next))
        ScriptFail("the print job ended before the step marked whilePrinting could run", next);
}

bool PrintingIdleStep() {
    int ended = 0;
    if (!PrintJobInProgress(&ended)) return false;
    const auto* mark = dynamic_cast<const WhilePrintingStep*>(ScriptPeekStep());
    // A mark that is not due stays in the queue and is looked at again on the next poll: with
    // pages 2 it waits while ended is 1 and is taken at 2 or later.
    if (!mark || ended < mark->pages) return false;
    // Taking the mark brings the step it protects to the front of the queue.
    ScriptTakeModalStep("whileprinting", "a print job after page " + std::to_string(ended));
    ScriptStep* step = ScriptTakeNextStep();
    if (!step) {
        ScriptFail("whilePrinting must be followed by the step to run while the job prints");
        return false;
    }
    // A step with a consumer answers a box, a menu or the like and has no input to queue.
    if (step->Consumer()) {
        ScriptFail("the step after whilePrinting must be an input step", step);
        return false;
    }
    std::string error;
    if (!step->Perform(&error)) {
        ScriptFail(error, step);
        return false;
    }
    return true;
}

void RegisterPrintingSteps() {
    RegisterScriptStep("whileprinting", ParseWhilePrinting);
    RegisterScriptStep("pagesnapshot", ParsePageSnapshot);
}

// A negative count becomes 0, where the plain-text parser would refuse it. The text is set by hand
// so that failures can name the step.
void whilePrinting(int pages) {
    auto step = std::make_unique<WhilePrintingStep>();
    step->pages = pages < 0 ? 0 : pages;
    step->text = "whileprinting " + std::to_string(step->pages);
    ScriptAdd(std::move(step));
}

void ScriptPageSnapshot(int page, const std::string& path, double scale) {
    auto step = std::make_unique<PageSnapshotStep>();
    step->page = page;
    step->path = path;
    step->scale = scale;
    step->text = "pagesnapshot " + std::to_string(page) + " \"" + path + "\"";
    ScriptAdd(std::move(step));
}
