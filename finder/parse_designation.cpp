#include "finder/parse_designation.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "astro/stringutil.h"
#include "catalogs/clusters.h"
#include "catalogs/constellations.h"
#include "catalogs/deepsky.h"
#include "catalogs/planetary.h"
#include "catalogs/variables.h"
#include "finder/common.h"
#include "finder/deepsky.h"
#include "finder/dispatch.h"
#include "finder/stars.h"
#include "objects/identity.h"
#include "platform/kernel/fileio.h"

namespace {

// The work buffer: the caller's text cut at 63 characters.
constexpr std::size_t kWorkSize = 64;
// Words that count: the first and six more.
constexpr int kMaxWords = 7;
// ConstellationIds above this one stand one part further on (Serpens has two).
constexpr int kLastIdBeforeSerpensCauda = 75;

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct Word {
    std::size_t start;
    std::size_t length;
};

// A private piece of the designation, always terminated; `present` is false
// when the text it stands for does not exist (no blank, no second word).
struct Piece {
    char text[kWorkSize] = {};
    bool present = false;
};

Piece MakePiece(const char* source, std::size_t length) {
    Piece p;
    p.present = true;
    CopyBounded(p.text, source, static_cast<unsigned>(std::min(length + 1, kWorkSize)));
    return p;
}

// The designation as the parser reads it.
struct Designation {
    char text[kWorkSize] = {};
    Word words[kMaxWords] = {};
    int wordCount = 0;       // without the component letter
    char component = 0;      // 0 when none
    int constellation = -1;  // ConstellationId of a three-letter last word, or -1

    bool Has(const char* part) const { return std::strstr(text, part) != nullptr; }
    bool StartsWith(const char* prefix) const { return MatchPrefixNoCase(prefix, text) != 0; }
    Piece WordAt(int i) const {
        if (i >= wordCount) return {};
        return MakePiece(text + words[i].start, words[i].length);
    }
    // The text after the first blank of the whole text.
    Piece AfterBlank() const {
        const char* after = TextAfterFirstBlank(text);
        return after ? MakePiece(after, std::strlen(after)) : Piece{};
    }
    Piece Whole() const { return MakePiece(text, std::strlen(text)); }
};

// Copies the caller's text (read once, at most 64 bytes looked at) and finds
// its words, the component letter and the constellation flag. False for a
// text that is empty or blanks only.
bool ReadDesignation(const char* source, Designation* d) {
    const std::size_t length = std::min(strnlen(source, kWorkSize), kWorkSize - 1);
    std::memcpy(d->text, source, length);
    d->text[length] = '\0';

    int count = 0;
    for (std::size_t i = 0; i < length && count < kMaxWords;) {
        if (d->text[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < length && d->text[i] != ' ') ++i;
        d->words[count++] = {start, i - start};
    }
    if (count == 0) return false;
    // A last word of one letter names the component of a multiple star.
    const Word& last = d->words[count - 1];
    if (count >= 2 && last.length == 1 && IsLetter(d->text[last.start])) {
        d->component = d->text[last.start];
        --count;
    }
    d->wordCount = count;
    if (count >= 2 && d->words[count - 1].length == 3) {
        const Piece abbreviation = d->WordAt(count - 1);
        d->constellation = FindConstellationByAbbrev(abbreviation.text);
    }
    return true;
}

// One parse: the designation and where its finds go.
struct Parse {
    const Designation& d;
    double altitude;
    LocationRecord* location;
    TimeContext* time;
    ObjectRecord* records;
    const DesignationServices& services;

    // One find with the component letter and number 0. A text that is
    // missing or empty finds nothing without a call: the name finders would
    // take it as a match for their first entry.
    int32_t Find(int32_t type, int32_t kind, const Piece& piece) const {
        if (!piece.present || piece.text[0] == '\0' || !services.find) return 0;
        const int32_t count = services.find(type, kind, d.component, 0, piece.text, altitude, location, time, records);
        return std::clamp(count, int32_t{0}, kMaxFoundRecords);
    }
    // A user store first, then the built-in catalog when it finds nothing.
    int32_t FindUserThenBuiltIn(int32_t userType, int32_t builtInType, int32_t kind, const Piece& piece) const {
        const int32_t found = Find(userType, kind, piece);
        return found ? found : Find(builtInType, kind, piece);
    }
};

// ---- The prefix rows ----------------------------------------------------------

// How one alternative of a row is tested.
enum class Test : uint8_t {
    kNone,            // no alternative
    kPrefix,          // the text begins with the prefix, case ignored
    kCapitalN,        // a capital 'N' and a blank
    kOpenParen,       // the first character is '('
    kQuasarNumber,    // 'Q' or 'q' and a digit
    kPeriodicSlash,   // the text holds "P/"
    kClusterCatalog,  // the first word (over two characters) begins a cluster catalog name
};
// What the text must (not) hold besides, exactly.
enum class Condition : uint8_t { kAny, kNoDash, kDash, kNoDashNoSc, kDashNoSc };

struct Alternative {
    Test test;
    const char* prefix;
    Condition condition;
};

// What a row passes to its find.
enum class Pass : uint8_t { kAfterBlank, kWholeText, kAfterCapitalG };

// What a row does: one find of its type and kind, or one of the rows with
// several steps.
enum class Action : uint8_t {
    kFind,
    kCrossIndexed,      // NGC, IC, Messier: the type from the cross table
    kMinorPlanet,       // '(433) Eros', 'MPN 433'
    kCometDesignation,  // 'C/1995 O1'
    kPeriodicComet,     // '2P/Encke'
    kClusterCatalog,    // 'Collinder 399'
};

struct PrefixRow {
    Alternative alternatives[3];
    Action action;
    int8_t type;
    uint8_t kind;
    Pass pass;
    bool needsSecondWord;
};

constexpr Alternative P(const char* prefix, Condition condition = Condition::kAny) {
    return {Test::kPrefix, prefix, condition};
}
constexpr Alternative T(Test test) { return {test, nullptr, Condition::kAny}; }
constexpr Alternative kNoAlternative{Test::kNone, nullptr, Condition::kAny};

constexpr PrefixRow Row(Alternative a, int8_t type, uint8_t kind, Pass pass = Pass::kAfterBlank) {
    return {{a, kNoAlternative, kNoAlternative}, Action::kFind, type, kind, pass, false};
}
constexpr PrefixRow Row(Alternative a, Alternative b, int8_t type, uint8_t kind) {
    return {{a, b, kNoAlternative}, Action::kFind, type, kind, Pass::kAfterBlank, false};
}
constexpr PrefixRow Row(Alternative a, Alternative b, Alternative c, int8_t type, uint8_t kind) {
    return {{a, b, c}, Action::kFind, type, kind, Pass::kAfterBlank, false};
}
constexpr PrefixRow Special(Action action, Alternative a, Alternative b = kNoAlternative, uint8_t kind = 0,
                            bool needsSecondWord = false) {
    return {{a, b, kNoAlternative}, action, 0, kind, Pass::kAfterBlank, needsSecondWord};
}

constexpr int8_t kStar = kObjectStar, kGalaxy = kObjectGalaxy, kPn = kObjectPlanetaryNebula,
                 kDiffuse = kObjectDiffuseNebula, kOpen = kObjectOpenCluster, kGlobular = kObjectGlobularCluster,
                 kGroup = kObjectGalaxyGroup, kDark = kObjectDarkNebula, kQuasar = kObjectQuasar;

// In this order; the first row whose test holds decides.
const PrefixRow kPrefixRows[] = {
    Row(P("HR "), kStar, kStarHr),
    Row(P("HD "), kStar, kStarHd),
    Row(P("SAO "), kStar, kStarSao),
    Row(P("PPM "), kStar, kStarPpm),
    Row(P("GC "), kStar, kStarGc),
    Row(P("BD "), kStar, kStarBd, Pass::kWholeText),
    Row(P("CD "), kStar, kStarCd, Pass::kWholeText),
    Row(P("CP "), kStar, kStarCp, Pass::kWholeText),
    Row(P("GSC "), kStar, kStarGsc),
    Row(P("NSV "), kStar, kStarNsv),
    Row(P("Struve "), P("STF "), P("E "), kStar, kStarStruve),
    Row(P("ADS "), kStar, kStarAds),
    Row(P("HIP "), kStar, kStarHip),
    Row(P("CCDM "), kStar, kStarCcdm),
    Row(P("TYC "), kStar, kStarTycho),
    Special(Action::kCrossIndexed, P("NGC ", Condition::kNoDash), T(Test::kCapitalN), kDeepSkyNgc),  // 16
    Special(Action::kCrossIndexed, P("IC "), kNoAlternative, kDeepSkyIc),                            // 17
    Row(P("PGC "), kGalaxy, kGalaxyPgc),
    Row(P("MCG "), kGalaxy, kGalaxyMcg),
    Row(P("ESO ", Condition::kNoDashNoSc), kGalaxy, kGalaxyEso),
    Row(P("UGC "), P("Uppsala "), kGalaxy, kGalaxyUgc),
    Row(P("MKN "), P("Markarian "), kGalaxy, kGalaxyMarkarian),
    Row(P("Arp "), kGalaxy, kGalaxyArp),
    Row(P("PK "), kPn, kPnPk),
    Row(P("PN G"), kPn, kPnPnG, Pass::kAfterCapitalG),
    Row(P("A "), P("Abell "), kPn, kPnAbell),
    Row(P("M ", Condition::kDash), P("Minkowski "), kPn, kPnMinkowski),
    Row(P("He "), P("Henize "), kPn, kPnHenize),
    Row(P("H "), P("Haro "), kPn, kPnHaro),
    Row(P("K "), P("Kohoutek "), kPn, kPnKohoutek),
    Row(P("ARO "), kPn, kPnAro),
    Row(P("ESO ", Condition::kDashNoSc), kPn, kPnEso),
    Row(P("OCL "), kOpen, kOpenClusterOcl),
    Row(P("Terzan "), kGlobular, kGlobularTerzan),
    Row(P("Palomar "), P("Pal "), kGlobular, kGlobularPalomar),
    Special(Action::kCrossIndexed, P("Messier "), P("M "), kDeepSkyMessier),  // 36
    Special(Action::kMinorPlanet, P("MPN "), T(Test::kOpenParen), 0, true),   // 37
    Row(P("AGC "), kGroup, kGroupAbell),
    Row(P("HCG "), P("Hickson "), kGroup, kGroupHickson),
    Row(T(Test::kQuasarNumber), kQuasar, kQuasarHewittBurbidge, Pass::kWholeText),
    Row(P("B "), P("Barnard ", Condition::kNoDash), kDark, kDarkBarnard),
    Row(P("Sh 2-"), kDiffuse, kDiffuseSharpless),
    Row(P("vdB "), kDiffuse, kDiffuseVdb),
    Row(P("Gum"), kDiffuse, kDiffuseGum),
    Row(P("RCW"), kDiffuse, kDiffuseRcw),
    Row(P("LBN"), kDiffuse, kDiffuseLbn),
    Row(P("LDN "), kDark, kDarkLdn),
    Row(P("DC "), kDark, kDarkDc),
    Special(Action::kCometDesignation, P("C/")),                 // 49
    Special(Action::kPeriodicComet, T(Test::kPeriodicSlash)),    // 50
    Special(Action::kClusterCatalog, T(Test::kClusterCatalog)),  // 51
};
static_assert(sizeof kPrefixRows / sizeof kPrefixRows[0] == 51);

bool ConditionHolds(const Designation& d, Condition condition) {
    const bool dash = d.Has("-"), sc = d.Has("SC");
    switch (condition) {
        case Condition::kAny: return true;
        case Condition::kNoDash: return !dash;
        case Condition::kDash: return dash;
        case Condition::kNoDashNoSc: return !dash && !sc;
        case Condition::kDashNoSc: return dash && !sc;
    }
    return false;
}

// The open-cluster catalog whose name begins with the first word, or -1.
int32_t ClusterCatalogOfFirstWord(const Designation& d) {
    if (d.words[0].length <= 2) return -1;
    return FindOpenClusterCatalogByName(d.WordAt(0).text);
}

bool AlternativeHolds(const Designation& d, const Alternative& a) {
    switch (a.test) {
        case Test::kNone: return false;
        case Test::kPrefix: return d.StartsWith(a.prefix) && ConditionHolds(d, a.condition);
        case Test::kCapitalN: return d.text[0] == 'N' && d.text[1] == ' ';
        case Test::kOpenParen: return d.text[0] == '(';
        case Test::kQuasarNumber: return (d.text[0] == 'Q' || d.text[0] == 'q') && IsDigit(d.text[1]);
        case Test::kPeriodicSlash: return d.Has("P/");
        case Test::kClusterCatalog: return ClusterCatalogOfFirstWord(d) >= 0;
    }
    return false;
}

bool RowHolds(const Designation& d, const PrefixRow& row) {
    if (row.needsSecondWord && d.wordCount < 2) return false;
    return std::any_of(std::begin(row.alternatives), std::end(row.alternatives),
                       [&](const Alternative& a) { return AlternativeHolds(d, a); });
}

// NGC, IC and Messier: the number of the second word, the type of its cross
// entry's class, then the find of that type with the same kind. A cross
// class without an object type, or of a type without Messier, NGC and IC
// kinds (quasars, galaxy groups, dark nebulae, whose kinds 2 to 4 are other
// catalogs) finds nothing.
int32_t CrossIndexedRow(const Parse& p, int32_t kind) {
    const Piece number = p.d.WordAt(1);
    int32_t n = 0;
    uint32_t letter = 0;
    if (!number.present || !ParseCatalogNumber(number.text, &n, &letter) || n < 1) return 0;
    if (!p.services.crossEntry) return 0;
    const int32_t crossClass = p.services.crossEntry(kind, n, letter);
    if (crossClass == kCrossTableMissing) return kind == kDeepSkyNgc ? -1 : 0;
    const int32_t type = ObjectTypeFromCrossIndexClass(crossClass);
    if (type < 0 || type == kObjectQuasar || type == kObjectGalaxyGroup || type == kObjectDarkNebula) return 0;
    return p.Find(type, kind, number);
}

// '(433) Eros' passes the part between '(' and ')' of the first word; 'MPN
// 433' (and a '(' word without ')') the second word.
int32_t MinorPlanetRow(const Parse& p) {
    Piece number = p.d.WordAt(1);
    if (p.d.text[0] == '(') {
        const Piece first = p.d.WordAt(0);
        if (const char* close = std::strchr(first.text, ')')) {
            number = MakePiece(first.text + 1, static_cast<std::size_t>(close - first.text - 1));
        }
    }
    return p.FindUserThenBuiltIn(kObjectUserMinorPlanet, kObjectMinorPlanet, 2, number);
}

// 'C/1995 O1 (Hale-Bopp)' passes '1995 O1': the text after "C/", which needs
// a blank, cut at the next blank after that one.
int32_t CometDesignationRow(const Parse& p) {
    Piece copy = MakePiece(p.d.text + 2, std::strlen(p.d.text + 2));
    char* blank = std::strchr(copy.text, ' ');
    if (!blank) return 0;
    if (char* next = std::strchr(blank + 1, ' ')) *next = '\0';
    return p.FindUserThenBuiltIn(kObjectUserComet, kObjectComet, 2, copy);
}

// '2P/Encke' passes '2': the text cut where "P/" begins.
int32_t PeriodicCometRow(const Parse& p) {
    const char* slash = std::strstr(p.d.text, "P/");
    const Piece number = MakePiece(p.d.text, static_cast<std::size_t>(slash - p.d.text));
    return p.FindUserThenBuiltIn(kObjectUserComet, kObjectComet, 3, number);
}

// 'Collinder 399': the kind of the cluster catalog that the first word
// begins, and the second word; a catalog without a kind finds nothing.
int32_t ClusterCatalogRow(const Parse& p) {
    const int32_t kind = OpenClusterKindFromCatalog(ClusterCatalogOfFirstWord(p.d));
    if (kind == 0) return 0;
    return p.Find(kObjectOpenCluster, kind, p.d.WordAt(1));
}

int32_t RunRow(const Parse& p, const PrefixRow& row) {
    switch (row.action) {
        case Action::kFind: {
            Piece text;
            switch (row.pass) {
                case Pass::kAfterBlank: text = p.d.AfterBlank(); break;
                case Pass::kWholeText: text = p.d.Whole(); break;
                case Pass::kAfterCapitalG:
                    if (const char* g = std::strchr(p.d.text, 'G')) text = MakePiece(g + 1, std::strlen(g + 1));
                    break;
            }
            return p.Find(row.type, row.kind, text);
        }
        case Action::kCrossIndexed: return CrossIndexedRow(p, row.kind);
        case Action::kMinorPlanet: return MinorPlanetRow(p);
        case Action::kCometDesignation: return CometDesignationRow(p);
        case Action::kPeriodicComet: return PeriodicCometRow(p);
        case Action::kClusterCatalog: return ClusterCatalogRow(p);
    }
    return 0;
}

// ---- The name search ---------------------------------------------------------

// The look-ups of step 7, in order.
struct NameStep {
    int8_t type;
    uint8_t kind;
};
const NameStep kNameSteps[] = {
    {kObjectGlobularCluster, kGlobularDiscovery},
    {kObjectDiffuseNebula, kDiffuseOther},
    {kObjectUserComet, 1},
    {kObjectUserStar, 1},
    {kObjectUserDeepSky, 1},
    {kObjectUserComet, 2},
    {kObjectComet, 1},
    {kObjectComet, 2},
    {kObjectUserMinorPlanet, 1},
    {kObjectMinorPlanet, 1},
};

int32_t NameSearch(const Parse& p) {
    const Designation& d = p.d;
    const Piece whole = d.Whole();
    if (int32_t found = p.Find(kObjectSolarSystem, 1, whole)) return found;
    if (int32_t found = p.Find(kObjectConstellation, 1, whole)) return found;

    // A deep-sky common name decides the type and ends the search.
    if (p.services.commonName) {
        uint32_t crossClass = 0;
        const int named = p.services.commonName(whole.text, &crossClass);
        if (named < 0) return 0;
        if (named > 0) {
            const int32_t type = ObjectTypeFromCrossIndexClass(static_cast<int32_t>(crossClass));
            return type < 0 ? 0 : p.Find(type, 1, whole);
        }
    }
    if (int32_t found = p.Find(kObjectStar, kStarCommonName, whole)) return found;
    if (p.services.planetaryNebula && p.services.planetaryNebula(whole.text) >= 0)
        return p.Find(kObjectPlanetaryNebula, kPnDiscovery, whole);
    if (p.Find(kObjectDarkNebula, kDarkGlobule, whole)) return p.Find(kObjectDarkNebula, kDarkGlobule, whole);
    for (const NameStep& step : kNameSteps)
        if (int32_t found = p.Find(step.type, step.kind, whole)) return found;

    // '29P': a periodic comet's number.
    const std::size_t length = std::strlen(d.text);
    if (d.text[length - 1] == 'P') {
        const Piece number = MakePiece(d.text, length - 1);
        return p.FindUserThenBuiltIn(kObjectUserComet, kObjectComet, 3, number);
    }

    // A last word that abbreviates a constellation: Bayer, Flamsteed, then a
    // variable-star name, each only while nothing has been found.
    if (d.constellation >= 0) {
        int32_t found = 0;
        if (FindGreekLetter(d.WordAt(0).text) >= 0) found = p.Find(kObjectStar, kStarBayer, whole);
        if (!found && IsDigit(d.text[0])) found = p.Find(kObjectStar, kStarFlamsteed, whole);
        if (!found) found = p.Find(kObjectStar, kStarVariable, whole);
        return found;
    }

    // A single word that abbreviates a constellation: its name.
    if (d.wordCount == 1) {
        const int id = FindConstellationByAbbrev(d.WordAt(0).text);
        if (id >= 0) {
            const int32_t part = id > kLastIdBeforeSerpensCauda ? id + 1 : id;
            Piece name;
            if (!p.services.constellationName || !p.services.constellationName(part, name.text)) return 0;
            name.present = true;
            name.text[kParsedConstellationNameSize - 1] = '\0';
            return p.Find(kObjectConstellation, 1, name);
        }
    }
    return p.Find(kObjectQuasar, kQuasarDiscoverer, whole);
}

// ---- Default services ----------------------------------------------------------

int32_t ReadCrossEntryClass(int32_t kind, int32_t number, uint32_t letterIndex) {
    const int32_t letter = static_cast<int32_t>(letterIndex);
    uint32_t crossClass[2] = {0, 0}, object[2] = {0, 0};
    if (kind == kDeepSkyNgc) {
        UniqueFile table(OpenNgcTable());
        if (!table) return kCrossTableMissing;
        if (ReadNgcEntry(table.get(), number, letter, crossClass, object) == 0) return kCrossEntryNone;
    } else if (kind == kDeepSkyIc) {
        UniqueFile table(OpenIcTable());
        if (!table) return kCrossTableMissing;
        if (ReadIcEntry(table.get(), number, letter, &crossClass[0], &object[0]) != 1) return kCrossEntryNone;
    } else if (kind == kDeepSkyMessier) {
        UniqueFile table(OpenMessierTable());
        if (!table) return kCrossTableMissing;
        if (ReadMessierEntry(table.get(), number, &crossClass[0], &object[0]) == 0) return kCrossEntryNone;
    } else {
        return kCrossEntryNone;
    }
    return static_cast<int32_t>(std::min<uint32_t>(crossClass[0], 255));
}

int LookUpCommonName(const char* text, uint32_t* crossClass) {
    uint32_t number = 0;
    return FindObjectByCommonName(text, crossClass, &number);
}

int ReadPartName(int32_t part, char* name) {
    UniqueFile table(OpenConstellationNameTable());
    if (!table || part < 0) return 0;
    char read[kConstellationNameSize] = {};
    if (!ReadConstellationName(table.get(), static_cast<uint32_t>(part), read, nullptr, nullptr)) return 0;
    CopyBounded(name, read, kParsedConstellationNameSize);
    return 1;
}

}  // namespace

static_assert(kConstellationNameSize <= kParsedConstellationNameSize);

const DesignationServices& DefaultDesignationServices() {
    static const DesignationServices services{FindObjectsByDesignation, ReadCrossEntryClass, LookUpCommonName,
                                              FindPnByDesignation, ReadPartName};
    return services;
}

int32_t ObjectTypeFromCrossIndexClass(int32_t crossClass) {
    static const int32_t kTypes[] = {kObjectOpenCluster,     kObjectGlobularCluster, kObjectDiffuseNebula,
                                     kObjectPlanetaryNebula, kObjectGalaxy,          kObjectQuasar,
                                     kObjectGalaxyGroup,     kObjectDarkNebula};
    if (crossClass < 0 || crossClass >= static_cast<int32_t>(sizeof kTypes / sizeof kTypes[0])) return -1;
    return kTypes[crossClass];
}

int32_t ParseDesignation(const char* text, double altitude, LocationRecord* location, TimeContext* time,
                         ObjectRecord records[3]) {
    return ParseDesignationWith(text, altitude, location, time, records, DefaultDesignationServices());
}

int32_t ParseDesignationWith(const char* text, double altitude, LocationRecord* location, TimeContext* time,
                             ObjectRecord records[3], const DesignationServices& services) {
    if (!records) return 0;
    for (int i = 0; i < kMaxFoundRecords; ++i) ClearObjectRecord(&records[i]);
    if (!text) return 0;
    Designation d;
    if (!ReadDesignation(text, &d)) return 0;
    // '*' is the browse lists' "every entry": every name look-up would take it
    // as a match for its first entry.
    if (d.text[0] == '*') return 0;
    const Parse p{d, altitude, location, time, records, services};
    for (const PrefixRow& row : kPrefixRows)
        if (RowHolds(d, row)) return RunRow(p, row);
    return NameSearch(p);
}
