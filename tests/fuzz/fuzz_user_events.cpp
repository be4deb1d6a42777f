// The description file of the user events, "user/events/event_desc.txt":
// every line read to the end (each at most 254 characters), the lines a user
// event refers to by number looked up (negative, within the file and beyond
// it), and a description with a line break appended, which must add exactly
// one line.
// Input: the description file.
#include <cstdio>
#include <cstring>
#include <string>

#include "events/userevents.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

constexpr int kMaxLines = 2000;

// The lines the file holds (up to kMaxLines + 1).
int CountLines() {
    FILE* file = OpenUserEventDescriptions();
    if (!file) return 0;
    char line[kUserEventDescriptionSize];
    int lines = 0;
    while (lines <= kMaxLines && ReadUserEventDescription(file, line)) {
        if (std::strlen(line) >= sizeof line) __builtin_trap();
        ++lines;
    }
    std::fclose(file);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PutInputParts({kUserEventDescriptionPath}, data, size, {}, kEveryPart);
    const int before = CountLines();
    char line[kUserEventDescriptionSize];
    for (int32_t index : {-1, 0, 1, before - 1, before, 1000000}) {
        LoadUserEventDescription(index, line);
        CheckTerminated(line, sizeof line);
    }
    if (before > kMaxLines) return 0;
    if (AppendUserEventDescription("seen at dusk\r\nthen lost")) {
        if (CountLines() != before + 1) __builtin_trap();
        LoadUserEventDescription(before, line);
        if (std::strcmp(line, "seen at dusk  then lost") != 0) __builtin_trap();
    }
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    return {
        {"lines", "first sighting\nsecond\nthird\n"},
        {"crlf", "one\r\ntwo\r\n"},
        {"open-last-line", "one\ntwo"},
        {"long-line", std::string(300, 'x') + "\nshort\n" + std::string(600, 'y')},
        {"empty", ""},
        {"blank-lines", "\n\n\n"},
    };
}
