// The orbit text imports: the first input byte picks the reader ("MP "
// lines, the long layout, "C " lines or an announcement), the numbered-only
// flag and the lines per step; the rest is the text file and (a second part)
// the user store it goes into ("user/mp.bin" or "user/comet.bin"). The whole
// import runs step by step, then what it stored is placed at a time and
// passed over with the committed ephemeris, so that the values the import
// let through meet the position code too.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "astro/ephemdata.h"
#include "astro/timecontext.h"
#include "catalogs/comet_builtin.h"
#include "catalogs/comet_user.h"
#include "catalogs/mp_builtin.h"
#include "catalogs/mp_user.h"
#include "catalogs/orbit_import.h"
#include "catalogs/user_positions.h"
#include "tests/fixtures/smallbody_stores.h"
#include "tests/fixtures/text_lines.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/testdir.h"

using namespace ferrimo::fuzz;
using namespace ferrimo::test;

namespace {

// The selector byte is split into reader, flag and line count, and the two parts become the text
// file and the user store. RunImport or RunAnnouncement puts the text's orbits into the store and
// closes it; UseMinorPlanets or UseComets then opens that store again, computes positions from it
// and scans it. The store file is the only link between the two halves, while g_context, filled
// once by Prepare, supplies the time for all positions. The reader's value is the low two bits of
// the selector, so the enum's order is part of the input format.
enum Reader : uint8_t { kElementLines, kLongLayout, kCometLines, kAnnouncement, kReaderCount };

constexpr char kText[] = "orbits.txt";
// Ends an import whose steps keep asking for another one.
constexpr int kMaxSteps = 20000;

TimeContext g_context{};

// Does the work that every run shares. It returns a value only so that it can initialise a static
// variable and so run once. The ephemeris is loaded before the time context is computed.
bool Prepare() {
    LoadEphemerisData(((SourceFolder() / "data" / "ephemeris").string() + "/").c_str());
    std::memset(&g_context, 0, sizeof g_context);
    // The epoch J2000, 1 January 2000 at 12h. The Julian day and the decimal year have to describe
    // the same moment.
    g_context.date.julianDay = 2451545.0;
    g_context.date.decimalYear = 2000.0;
    ComputeTimeContext(&g_context, 0.0);
    return true;
}

// What the import stored, placed at the time (a few objects, hints wrong on
// purpose) and passed over.
void UseMinorPlanets() {
    uint32_t count = 0;
    StoreStream store = OpenSupplementalMinorPlanetStore(&count);
    if (!store) return;
    OrbitRecord work;
    double ra = 0, dec = 0, r = 0, delta = 0, elongation = 0, magnitude = 0, epoch = 0;
    char name[kSupplementalMinorPlanetNameSize];
    // Tries numbers 1 to 4 whatever count says, so numbers beyond the end of a short store are
    // asked for too.
    for (uint32_t id = 1; id <= 4; ++id) {
        uint32_t hint = id * 3;
        ComputeSupplementalMinorPlanetPosition(store.get(), &g_context, id, name, &ra, &dec, &r, &delta, &elongation,
                                               &magnitude, &epoch, &work, &hint);
    }
    // Closes the store before the scan below opens the same file by its path.
    store.reset();
    if (MinorPlanetScan* scan = OpenMinorPlanetScan(nullptr, &g_context, "user/mp.bin", 0, 0, 1, -99, 99, 0, 100, 0,
                                                    100, 0, 100, 0, kScanMagnitude, nullptr)) {
        // Stops after 400 matches, so that a large store can't hold up a run.
        for (int i = 0; i < 400 && NextSupplementalMinorPlanetScanMatch(scan, &ra, &dec, &delta, &magnitude, &work);
             ++i) {}
        CloseMinorPlanetScan(scan);
    }
}

void UseComets() {
    uint32_t count = 0;
    StoreStream store = OpenSupplementalCometStore(&count);
    if (!store) return;
    OrbitRecord work;
    double v[10];
    char text[kCometDesignationTextSize];
    for (uint16_t id = 1; id <= 4; ++id) {
        // Here the hint equals the number sought, unlike the tripled one used for minor planets.
        int32_t hint = id;
        ComputeSupplementalCometPosition(store.get(), &g_context, id, text, sizeof text, &v[0], &v[1], &v[2], &v[3],
                                         &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &work, &hint);
    }
    store.reset();
    if (CometScan* scan = OpenCometScan(nullptr, &g_context, "user/comet.bin", 0, 0, 1, 0, 100, 100, -99, 99, 0, 1, 0,
                                        kScanMagnitude, nullptr)) {
        for (int i = 0;
             i < 400 && NextSupplementalCometScanMatch(scan, text, sizeof text, &v[0], &v[1], &v[2], &v[3], &work);
             ++i) {}
        CloseCometScan(scan);
    }
}

void RunImport(Reader reader, bool numberedOnly, int32_t linesPerStep) {
    SupplementalTextImport state;
    uint32_t added = 0, updated = 0, errors = 0;
    const bool comets = reader == kCometLines;
    if (!(comets ? OpenSupplementalCometImport(&state, kText, 7)
                 : OpenSupplementalMinorPlanetImport(&state, kText, numberedOnly ? 1 : 0, 7)))
        return;
    // Set after the open, which makes its own estimate and would overwrite an earlier value. A
    // negative argument keeps that estimate.
    if (linesPerStep >= 0) state.linesPerStep = linesPerStep;
    for (int step = 0; step < kMaxSteps; ++step) {
        // A result of 1 asks for another step and any other value ends the import. The last branch
        // serves only kCometLines, since announcements don't come through here.
        const int result = reader == kElementLines ? ImportMinorPlanetElementLines(&state, &added, &updated, &errors)
                           : reader == kLongLayout ? ImportFixedColumnOrbitLines(&state, &added, &updated, &errors)
                                                   : ImportCometElementLines(&state, &added, &updated, &errors);
        if (result != 1) break;
    }
    // Reached after the last step and also when kMaxSteps ran out, so an import cut short is
    // closed as well. One that failed to open has already returned.
    if (comets)
        CloseSupplementalCometImport(&state);
    else
        CloseSupplementalMinorPlanetImport(&state);
}

void RunAnnouncement() {
    UniqueFile text(PlatformFopen(kText, "r"));
    if (!text) return;
    CometRecord record;
    // Up to four sets of elements are taken from one open file, each parse going on where the one
    // before stopped. The store is opened anew for each comet and closed before the next is
    // parsed.
    for (int i = 0; i < 4 && ParseCometElementsText(text.get(), &record); ++i) {
        uint32_t count = 0;
        StoreStream store = OpenSupplementalCometStore(&count);
        if (!store) return;
        AddSupplementalComet(store.get(), &record);
        store.reset();
    }
}

std::string Selector(Reader reader, bool numberedOnly, int linesPerStep) {
    // The reverse of the decoding in LLVMFuzzerTestOneInput: bits 0 and 1 hold the reader, bit 2
    // the flag, bits 3 to 7 the lines. Reader 0 with the flag and 31 lines gives 4 + 248 = 252,
    // read back as reader 0, numbered only, and the open's own estimate.
    return std::string(1, static_cast<char>(reader | (numberedOnly ? 4 : 0) | (linesPerStep << 3)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Initialised on the first call only, so the ephemeris is not loaded again for each input.
    static const bool ready = Prepare();
    (void)ready;
    if (size == 0) return 0;
    // With four readers the remainder is just the low two bits. A fifth would make it overlap the
    // flag in bit 2.
    const Reader reader = static_cast<Reader>(data[0] % kReaderCount);
    const bool numberedOnly = (data[0] & 4) != 0;
    // 0 ... 30 lines per step, 31: as the open estimates.
    const int32_t linesPerStep = (data[0] >> 3) == 31 ? -1 : data[0] >> 3;
    const bool comets = reader == kCometLines || reader == kAnnouncement;
    // An empty text part is an empty file; an empty store part, no store yet.
    PutInputParts({kText, comets ? "user/comet.bin" : "user/mp.bin"}, data + 1, size - 1, {"user/"}, 1);

    if (reader == kAnnouncement)
        RunAnnouncement();
    else
        RunImport(reader, numberedOnly, linesPerStep);
    if (comets)
        UseComets();
    else
        UseMinorPlanets();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    auto add = [&](const char* name, const std::string& selector, const std::string& text,
                   const std::string& store = "") {
        seeds.push_back({name, selector + JoinParts({text, store})});
    };

    MinorPlanetLineFields unnumbered;
    unnumbered.object = "2004 MN4";
    MinorPlanetLineFields wide;
    wide.object = "(123456789) Nine";
    wide.day = "15.5";
    MinorPlanetLineFields unnamed;
    unnamed.object = "(5)";
    // Besides whole lines with a nine-digit number, no number and no name, there is a comment
    // line, and a last line that stops after the name without any elements.
    const std::string mpLines = JoinTextLines(
        {MinorPlanetElementLine({}), "# comment", MinorPlanetElementLine(unnumbered), MinorPlanetElementLine(wide),
         MinorPlanetElementLine(unnamed), "MP (2) Pallas"},
        true);
    add("mp-lines", Selector(kElementLines, false, 1), mpLines);
    add("mp-numbered-only", Selector(kElementLines, true, 31), mpLines);
    // The store already holds Ceres twice under number 1, and 2004 MN4, which the text brings
    // again, so this import meets objects that are present before it starts.
    add("mp-into-a-store", Selector(kElementLines, false, 0), mpLines,
        MinorPlanetStoreBytes(3, {MinorPlanetSet(1, "Ceres", 1, 0.1), MinorPlanetSet(1, "Ceres", 1, 0.05),
                                  MinorPlanetSet(0, "2004 MN4", 3, 0.1)}));

    LongLayoutLineFields unnumberedLong;
    unnumberedLong.number = "";
    unnumberedLong.name = "1999 AN10";
    LongLayoutLineFields wideLong;
    wideLong.number = "123456";
    add("long-layout", Selector(kLongLayout, false, 2),
        JoinTextLines(
            {LongLayoutOrbitLine({}), LongLayoutOrbitLine(unnumberedLong), LongLayoutOrbitLine(wideLong), ""}));

    CometLineFields hale;
    hale.object = "C 1995 O1 Hale-Bopp";
    hale.tail = "";
    // The same comet with another epoch year, so the second line meets a comet that the first has
    // just brought in.
    CometLineFields later = hale;
    later.epochYear = "1997";
    add("comet-lines", Selector(kCometLines, false, 1),
        JoinTextLines({CometElementLine({}), "# comment", CometElementLine(hale), CometElementLine(later), "C  bad"}),
        CometStoreBytes(1, {CometSet(2, 'P', "Encke", "", 1, 0.03)}));

    add("announcement", Selector(kAnnouncement, false, 0), JoinTextLines(HaleBoppAnnouncement()));
    // These elements give the mean anomaly M and the daily motion n in place of a perihelion date.
    // M is 1.8 degrees short of a full turn, which at 0.3 degrees a day is 6 days, so perihelion
    // falls on 2 January 2004. The distance follows from a and e: 2.2 * (1 - 0.85) = 0.33.
    add("announcement-mean-motion", Selector(kAnnouncement, false, 0),
        JoinTextLines(
            {"   2P/Encke", AnnouncementEpochLine("2003", "Dec.", "27.0"), LabelledElementLine("M", "358.2"),
             LabelledElementLine("n", "0.3", "Peri.", "186.5"), LabelledElementLine("a", "2.2", "Node", "334.6"),
             LabelledElementLine("e", "0.85", "Incl.", "11.8"), "Orbital elements from MPC 50000."},
            true));
    return seeds;
}
