// Typed text: angles and clock times, times with AM/PM/UT, dates in every
// form the date fields accept, the fixed-column number fields of catalog text
// lines, and the scripted user's number and key words.
// Input: one line of text; the same text goes to every parser.
#include <algorithm>
#include <string>

#include "astro/calendar.h"
#include "astro/fields.h"
#include "astro/location.h"
#include "astro/textparse.h"
#include "platform/script/script.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string line = text.substr(0, text.find('\0'));
    LocationRecord site{};
    char name[] = "site";
    InitLocation(&site, 1.2, 0.7, 300.0, 6.0, -5.0, name);

    ParseAngleText(line.c_str());
    for (const LocationRecord* where :
         {static_cast<const LocationRecord*>(nullptr), static_cast<const LocationRecord*>(&site)}) {
        std::string time = line;
        ParseTimeText(time.data(), where);
        std::string date = line;
        DateRecord record{};
        ParseDateText(date.data(), where, &record);
    }
    for (int width : {static_cast<int>(std::min<size_t>(line.size(), 255)), 7, 255}) {
        ParseIntField(line.c_str(), width);
        ParseRealField(line.c_str(), width);
        CopyField(line.c_str(), width);
    }
    long number = 0;
    ScriptParseNumber(line, &number);
    UINT vk = 0;
    bool shift = false, ctrl = false, alt = false;
    ScriptParseKey(line, &vk, &shift, &ctrl, &alt);
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    const char* texts[] = {
        "12 30 15",
        "12:30:15",
        "-05h30m15.5s",
        ("12\xB0"
         "30'15\""),
        "10:30p",
        "1999 Dec 31 2359",
        "2024 mar 5 10:15 PM UT",
        "44 BC Jan 1 12",
        "1999.5",
        "JD 2451545.25",
        "9:45 am",
        "23 UT",
        "2000 13 1",
        "shift+tab",
        "0x7fffffff",
        "  +12.5e3  -7",
        "-2147483649",
    };
    std::vector<FuzzSeed> seeds;
    int i = 0;
    for (const char* text : texts) seeds.push_back({"text" + std::to_string(i++), text});
    return seeds;
}
