// The scripted user's script files: every line split into words and parsed by
// the step parsers of the platform layer (keys, mouse, dialog and common
// control steps, options). The steps are parsed, not run.
// Input: the script text.
#include <filesystem>

#include "platform/script/script.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A parse error is a reported failure, not an abort; keep the reports quiet.
    SetScriptFailureHandler(+[](const std::string&) {});
    ScriptClear();
    ScriptLoadText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    ScriptStepsLeft();
    ScriptPeekStep();
    ScriptClear();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    namespace fs = std::filesystem;
    std::vector<FuzzSeed> seeds;
    // The scripts the platform tests run.
    for (const char* folder : {"tests/platform/data", "tests/platform/scripts"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(SourceFolder() / folder, ec))
            if (entry.path().extension() == ".txt")
                seeds.push_back({entry.path().filename().string(), ReadWholeFile(entry.path())});
    }
    seeds.push_back({"steps",
                     "option auto-ok on\n"
                     "# a comment\n"
                     "click \"PathDlg\" 1\n"
                     "type \"PathDlg\" 1101 \"v1 folder\"\n"
                     "key focus shift+tab\n"
                     "answer \"Ferrimo Message\" ok\n"});
    return seeds;
}
