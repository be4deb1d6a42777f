#include "catalogs/designations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "catalogs/constellations.h"

namespace {

// Runs a formatter on an output poisoned beyond the bound, so that a write
// past the 34 bytes shows.
struct Out {
    // The 16 extra bytes belong to the test, not to the formatter. They keep a short overrun
    // inside the array, where it can be detected.
    char text[kDesignationTextSize + 16];
    Out() { std::memset(text, '#', sizeof text); }
    // Two conditions must hold: the guard bytes still carry the '#' fill, and a NUL lies within
    // the first kDesignationTextSize bytes. strnlen returns the limit itself when it meets no NUL,
    // so the strict comparison also rejects an unterminated text.
    bool WithinBound() const {
        for (std::size_t i = kDesignationTextSize; i < sizeof text; ++i)
            if (text[i] != '#') return false;
        return strnlen(text, kDesignationTextSize) < kDesignationTextSize;
    }
};

TEST(Designations, TextsOfEveryCatalog) {
    struct Case {
        std::function<int(char*)> format;  // result, or 1 for formatters without one
        const char* text;
        int result;
    } cases[] = {
        {[](char* o) {
             FormatMessierDesignation(o, 31);
             return 1;
         },
         "M 31", 1},
        {[](char* o) {
             FormatNgcDesignation(o, 1234, 0);
             return 1;
         },
         "NGC 1234", 1},
        {[](char* o) {
             FormatNgcDesignation(o, 1234, 2);
             return 1;
         },
         "NGC 1234B", 1},
        {[](char* o) {
             // Suffixes count from 1 for A, so 2 is B and 26 is Z. The next two cases step outside
             // that range with 27 and -1, and the number is then printed without a letter.
             FormatNgcDesignation(o, 1234, 26);
             return 1;
         },
         "NGC 1234Z", 1},
        {[](char* o) {
             FormatNgcDesignation(o, 1234, 27);
             return 1;
         },
         "NGC 1234", 1},
        {[](char* o) {
             FormatNgcDesignation(o, 1234, -1);
             return 1;
         },
         "NGC 1234", 1},
        {[](char* o) {
             FormatIcDesignation(o, 434, 1);
             return 1;
         },
         "IC 434A", 1},
        {[](char* o) {
             // The second number is in tenths and its sign comes as a separate argument: 45 with
             // '+' prints as +04.5, and 123 with '-' as -12.3.
             FormatPkDesignation(o, {123, 45}, '+');
             return 1;
         },
         "PK 123+04.5", 1},
        {[](char* o) {
             FormatPkDesignation(o, {7, 123}, '-');
             return 1;
         },
         "PK 007-12.3", 1},
        {[](char* o) {
             // Both angles are rounded to one decimal, not cut: 5.67 becomes 5.7. The first is
             // padded to three digits before the point, while the second has a sign and no
             // padding.
             FormatPnGDesignation(o, 12.34, -5.67);
             return 1;
         },
         "PN G012.3-5.7", 1},
        {[](char* o) {
             FormatPnGDesignation(o, 201.0, 3.0);
             return 1;
         },
         "PN G201.0+3.0", 1},
        {[](char* o) { return FormatMarkarianDesignation(o, 421, 0); }, "Markarian 421", 13},
        {[](char* o) { return FormatMarkarianDesignation(o, 421, 3); }, "Markarian 421C", 14},
        {[](char* o) {
             FormatArpDesignation(o, 220);
             return 1;
         },
         "Arp 220", 1},
        {[](char* o) { return FormatUgcDesignation(o, 12158, 0); }, "Uppsala 12158", 13},
        {[](char* o) {
             // The result is the length of the text: "ESO 123 45" has 10 characters, and the
             // suffix A in the next case makes 11.
             return FormatEsoDesignation(o, {123, 45, 0});
         },
         "ESO 123 45", 10},
        {[](char* o) {
             return FormatEsoDesignation(o, {123, 45, 1});
         },
         "ESO 123 45A", 11},
        {[](char* o) {
             // Only the first number has a sign of its own; the later hyphens are separators. A
             // positive first number prints without a plus, as the next case shows with 10.
             return FormatMcgDesignation(o, {-3, 12, 5, 0});
         },
         "MCG -3-12-5", 11},
        {[](char* o) {
             return FormatMcgDesignation(o, {10, 1, 213, 2});
         },
         "MCG 10-1-213B", 13},
        {[](char* o) {
             FormatPgcDesignation(o, 2557);
             return 1;
         },
         "PGC 2557", 1},
        {[](char* o) {
             // Both parts are padded to four digits, 22 to 0022 here and 5 to 0005 below. Unlike
             // the ESO and MCG formatters, this one returns 1 and not a length.
             return FormatCcdmDesignation(o, {22, 2705, '+'});
         },
         "CCDM 0022+2705", 1},
        {[](char* o) {
             return FormatCcdmDesignation(o, {2359, 5, '-'});
         },
         "CCDM 2359-0005", 1},
        {[](char* o) { return FormatTychoDesignation(o, 1234, 567, 1); }, "TYC 01234-0567 1", 1},
        {[](char* o) { return FormatGscDesignation(o, 593, 12); }, "GSC 00593-0012", 1},
    };
    for (const Case& c : cases) {
        // A fresh buffer for each case, so that text left by the case before cannot satisfy the
        // comparison.
        Out out;
        EXPECT_EQ(c.format(out.text), c.result) << c.text;
        EXPECT_STREQ(out.text, c.text);
        EXPECT_TRUE(out.WithinBound()) << c.text;
    }
}

TEST(Designations, FlamsteedAndBayer) {
    // Constellation ids count from 0, so the last of the 88 is 87, which the final case prints as
    // Vul.
    const int cyg = 30, lib = 48, cep = 19;
    struct Case {
        // Both formatters read the same word, and each succeeds or fails by itself: a star may
        // have a number, a letter, both or neither.
        uint32_t packed;
        const char* flamsteed;
        int flamsteedResult;
        const char* bayer;
        int bayerResult;
    } cases[] = {
        {PackBayerFlamsteed(61, cyg, 0, 0), "61 Cyg", 1, "", 0},
        {PackBayerFlamsteed(0, lib, 1, 2), "", 0, "Alpha 2 Lib", 1},
        {PackBayerFlamsteed(0, lib, 1, 0), "", 0, "Alpha Lib", 1},
        {PackBayerFlamsteed(9, lib, 1, 2), "9 Lib", 1, "Alpha 2 Lib", 1},
        {PackBayerFlamsteed(0, cep, 24, 0), "", 0, "Omega Cep", 1},
        {PackBayerFlamsteed(0, 0, 0, 0), "", 0, "", 0},
        // A superscript without a letter has no letter name.
        {PackBayerFlamsteed(0, lib, 0, 3), "", 0, "", 0},
        // Letters 25..31 of the 5-bit field are no Greek letters.
        {PackBayerFlamsteed(0, lib, 25, 0), "", 0, "", 0},
        {PackBayerFlamsteed(0, lib, 31, 1), "", 0, "", 0},
        // Constellations 88..127 of the 7-bit field are none of the 88.
        {PackBayerFlamsteed(5, 88, 1, 0), "", 0, "", 0},
        {PackBayerFlamsteed(5, 127, 2, 1), "", 0, "", 0},
        {PackBayerFlamsteed(255, 87, 0, 0), "255 Vul", 1, "", 0},
    };
    for (const Case& c : cases) {
        Out f, b;
        EXPECT_EQ(FormatFlamsteedDesignation(f.text, c.packed), c.flamsteedResult) << c.flamsteed;
        EXPECT_STREQ(f.text, c.flamsteed);
        EXPECT_EQ(FormatBayerDesignation(b.text, c.packed), c.bayerResult) << c.bayer;
        EXPECT_STREQ(b.text, c.bayer);
        EXPECT_TRUE(f.WithinBound() && b.WithinBound());
    }
}

TEST(Designations, PackedLayoutOfTheStarRecords) {
    // u8 * 65536 + u16: Greek letter 1 (bit 15), superscript 2 (bits 20-23),
    // constellation 48 (bits 8-14), Flamsteed 9.
    uint16_t low = static_cast<uint16_t>(0x8000 | (48 << 8) | 9);
    // The superscript fills the upper half of this byte, 2 << 4 = 0x20. The lower half holds the
    // four high bits of the Greek letter, whose lowest bit is bit 15 of the 16-bit word, so letter
    // 1 leaves it zero.
    uint8_t high = 0x20;
    uint32_t packed = PackedBayerFlamsteedFromBytes(low, high);
    EXPECT_EQ(packed, 0x20B009u);
    EXPECT_EQ(packed, PackBayerFlamsteed(9, 48, 1, 2));
    BayerFlamsteedFields f = UnpackBayerFlamsteed(packed);
    EXPECT_EQ(f.flamsteed, 9);
    EXPECT_EQ(f.constellation, 48);
    EXPECT_EQ(f.greek, 1);
    EXPECT_EQ(f.superscript, 2);
}

TEST(Designations, GreekNames) {
    // 0 stands for "no letter" in the packed fields. A null pointer comes back for it, not an
    // empty string, so a caller has to test before using the name.
    EXPECT_EQ(GreekLetterName(0), nullptr);
    EXPECT_EQ(GreekLetterName(25), nullptr);
    EXPECT_STREQ(GreekLetterName(1), "Alpha");
    EXPECT_STREQ(GreekLetterName(15), "Omicron");
    EXPECT_STREQ(GreekLetterName(24), "Omega");
    // Strictly less, because a buffer of kGreekNameSize must also hold the NUL.
    for (int g = 1; g <= kGreekLetterCount; ++g) EXPECT_LT(std::strlen(GreekLetterName(g)), kGreekNameSize);
}

TEST(Designations, Durchmusterung) {
    struct Case {
        int catalog;
        int zone;
        // The sign is kept here, apart from the zone, so zone 5 with '-' prints as -05. The
        // lower-case suffixes a and b are printed, while a space, a NUL and a capital A add
        // nothing.
        DmDesignation d;
        const char* text;
        int result;
    } cases[] = {
        {kDmCd, 5, {'-', 1234, ' '}, "CD -05 01234", 1},
        {kDmCd, 5, {'-', 1234, 'b'}, "CD -05 01234b", 1},
        {kDmBd, 12, {'+', 345, 'A'}, "BD +12 00345", 1},
        {kDmBd, 12, {'+', 345, 'a'}, "BD +12 00345a", 1},
        {kDmCp, 60, {'-', 29075, '\0'}, "CP -60 29075", 1},
        {4, 5, {'-', 1234, ' '}, "", 0},
        {0, 5, {'-', 1234, ' '}, "", 0},
    };
    for (const Case& c : cases) {
        Out out;
        EXPECT_EQ(FormatDmDesignation(out.text, c.catalog, c.zone, c.d), c.result) << c.text;
        EXPECT_STREQ(out.text, c.text);
    }
}

TEST(Designations, OutOfCatalogNumbersStayWithinTheBound) {
    Out a, b, c, d, e, f;
    FormatPnGDesignation(a.text, 1e300, -1e300);
    FormatTychoDesignation(b.text, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so the
    // direct literal would have a wider type.
    FormatDmDesignation(c.text, kDmBd, -2147483647 - 1, {'+', 0xFFFFFFFFu, 'z'});
    FormatMcgDesignation(d.text, {-32768, 65535, 65535, 26});
    FormatPkDesignation(e.text, {-2147483647 - 1, -2147483647 - 1}, '-');
    FormatCcdmDesignation(f.text, {0xFFFFFFFFu, 0xFFFFFFFFu, '+'});
    for (const Out* o : {&a, &b, &c, &d, &e, &f}) EXPECT_TRUE(o->WithinBound()) << o->text;
    // The two that run long are cut at 33 characters.
    EXPECT_EQ(std::string(a.text).size(), kDesignationTextSize - 1);
    // Uncut, the text is 4 + 10 + 1 + 10 + 1 + 10 = 36 characters long, so the last three digits
    // are lost to make room for the NUL.
    EXPECT_EQ(std::string(b.text), std::string("TYC 4294967295-4294967295 4294967295").substr(0, 33));
}

TEST(ConstellationAbbrevs, FromId) {
    struct Case {
        int id;
        const char* abbrev;
        int result;
    } cases[] = {{0, "And", 1},  {30, "Cyg", 1}, {75, "Ser", 1}, {76, "Sex", 1},
                 {87, "Vul", 1}, {88, "", 0},    {-1, "", 0},    {127, "", 0}};
    for (const Case& c : cases) {
        char out[kConstellationAbbrevSize];
        // The fill holds no NUL, so the empty string expected for an id out of range must be
        // written by the function itself.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(ConstellationAbbrevFromId(c.id, out), c.result) << c.id;
        EXPECT_STREQ(out, c.abbrev);
    }
}

}  // namespace
