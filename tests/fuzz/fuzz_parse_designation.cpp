// Typed and stored designation texts through the designation parser and the
// real finders of the demo disc's catalogs, with and without a site and a
// time (the text's length decides). The text lies in a heap block of its own
// length, so that a read past its terminator is caught; a result outside -1
// ... 3 or a changed text stops the run.
// Input: the text (up to its first NUL byte).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "finder/common.h"
#include "finder/parse_designation.h"
#include "objects/objectrecord.h"
#include "tests/fuzz/support/fuzz_finders.h"
#include "tests/fuzz/support/fuzz_support.h"

using namespace ferrimo::fuzz;

namespace {

LocationRecord g_site{};
TimeContext g_time{};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = PrepareDemoDisc(&g_site, &g_time);
    (void)ready;
    const std::size_t length = strnlen(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<char[]> text(new char[length + 1]);
    std::memcpy(text.get(), data, length);
    text[length] = '\0';
    const std::string before(text.get(), length);

    ObjectRecord records[kMaxFoundRecords];
    const bool withTime = length % 2 == 1;
    const int32_t count = ParseDesignation(text.get(), 0.0, withTime ? &g_site : nullptr, withTime ? &g_time : nullptr,
                                           records);
    if (count < -1 || count > kMaxFoundRecords || before != std::string(text.get(), length)) __builtin_trap();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    const char* texts[] = {
        "HR 7001",
        "hr 7001",
        "HD 886",
        "SAO 87301",
        "BD +12 1234A",
        "CP -60 1",
        "STF 2470",
        "E 12",
        "TYC 01234-0567 1",
        "GSC 1234-567",
        "HR 7001 B",
        "NGC 224",
        "N 1976",
        "ngc 1976",
        "NGC 7000",
        "IC 434",
        "NGC 2024A",
        "NGC x",
        "M 31",
        "M 57",
        "M 1-2",
        "Messier 31",
        "PGC 2557",
        "MCG -3-12-5",
        "ESO 123 45",
        "ESO 123-45",
        "ESO 12-3 SC",
        "UGC 12158",
        "MKN 421",
        "Arp 244",
        "PK 123+04.5",
        "PN G001.2+03.4",
        "pn g001.2+03.4",
        "Abell 426",
        "He 2-5",
        "OCL 123.4",
        "Terzan 5",
        "Pal 5",
        "(433) Eros",
        "MPN 433",
        "() Eros",
        "AGC 426",
        "HCG 92",
        "Q1234+1234",
        "B 33",
        "Sh 2-155",
        "vdB 12",
        "Gum12",
        "Gum 12",
        "RCW 38",
        "LBN 1",
        "LDN 1234",
        "DC 291.0-00.5",
        "C/1995 O1 (Hale-Bopp)",
        "C/1995",
        "2P/Encke",
        "P/Encke",
        "29P",
        "Collinder 399",
        "Mel 111",
        "King 1",
        "Mar",
        "Trapezium",
        "van den Bergh 12",
        "Mars",
        "M",
        "S",
        "Ori",
        "CMa",
        "Pleiades",
        "Sirius",
        "Alb",
        "Albireo",
        "Alpha Cen A",
        "Delta Cep",
        "61 Cyg",
        "RR Lyr",
        "12 Cyg b",
        "433 Eros",
        "3C 273",
        "Kemble",
        "",
        "   ",
        "*",
        "*Vega",
        "one two three four five six seven A",
    };
    std::vector<FuzzSeed> seeds;
    int i = 0;
    for (const char* text : texts) seeds.push_back({"text" + std::to_string(i++), text});
    seeds.push_back({"long", "HR " + std::string(67, '7')});
    seeds.push_back({"high", "NGC \xC3\xA9 \xFF\x80 Cyg \xE9"});
    return seeds;
}
