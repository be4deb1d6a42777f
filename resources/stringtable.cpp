// The program's string table (see stringtable.h).
#include "resources/stringtable.h"

#include <algorithm>
#include <iterator>

namespace {

// Sorted by identifier; families are runs of consecutive identifiers.
const StringResource kStrings[] = {
    // Catalog table base names
    {8000, "stars"}, {8001, "csn"}, {8002, "notes"}, {8003, "hip"}, {8004, "sao"}, {8005, "bd"},
    {8006, "cd"}, {8007, "cp"}, {8008, "flamstd"}, {8009, "bayer"}, {8010, "hrbs"},
    {8011, "gc"}, {8012, "hd"}, {8013, "ccdm"}, {8014, "ccdm_i"}, {8015, "ads_ccdm"},
    {8016, "hc"}, {8017, "lp_index"}, {8018, "lp_ref"}, {8019, "lp_sup"}, {8020, "lp_notes"},
    {8021, "vindex"}, {8022, "vref"}, {8023, "nsvref"}, {8024, "landolt"}, {8025, "ngc"},
    {8026, "m"}, {8027, "ic"}, {8028, "cn_cross"}, {8029, "gal"}, {8030, "mcg"}, {8031, "esob"},
    {8032, "mkn"}, {8033, "arp"}, {8034, "ugc"}, {8035, "qso"}, {8036, "pln"}, {8037, "pk"},
    {8038, "oc"}, {8039, "ocl"}, {8040, "oc_cross"}, {8041, "glob"}, {8042, "palomar"},
    {8043, "terzan"}, {8044, "neb"}, {8045, "connames"}, {8046, "conbound"}, {8047, "csn_alp"},
    {8048, "vnames"}, {8049, "ddo"}, {8050, "ppm"}, {8051, "geneva"}, {8052, "ubvri"},
    {8053, "uvby"}, {8054, "cnames"}, {8055, "conrect"}, {8056, "varexpl"}, {8057, "tycho"},
    {8058, "dmb"}, {8059, "gg"}, {8060, "abell_pn"}, {8061, "aro"}, {8062, "eso"},
    {8063, "Minkowski"}, {8064, "haro"}, {8065, "kohoutek"}, {8066, "Henize"}, {8067, "PNG"},
    {8068, "pn_des"}, {8069, "pgc"}, {8070, "dn"}, {8071, "ldn"}, {8072, "Barnard"},
    {8073, "dc"}, {8074, "gbc"}, {8075, "qso_des"}, {8076, "q"}, {8077, "struve"},
    {8078, "GDes"}, {8079, "sh"}, {8080, "gum"}, {8081, "RCW"}, {8082, "LBN"}, {8083, "vdB"},
    {8084, "nebother"},
    // Variable-star classes
    {8100, "Eruptive"}, {8101, "Pulsating"}, {8102, "Rotating"}, {8103, "Cataclysmic"},
    {8104, "Eclipsing"}, {8105, "X-Ray"}, {8106, "Other"},
    // Variable-star type codes
    {8110, "FU"}, {8111, "GCAS"}, {8112, "I"}, {8113, "RCB"}, {8114, "RS"}, {8115, "SDOR"},
    {8116, "UV"}, {8117, "WR"}, {8124, "ACYG"}, {8125, "BCEP"}, {8126, "CEP"}, {8127, "CW"},
    {8128, "DCEP"}, {8129, "DSCT"}, {8130, "L"}, {8131, "M"}, {8132, "PVTEL"}, {8133, "RR"},
    {8134, "RV"}, {8135, "SR"}, {8136, "SXPHE"}, {8137, "ZZ"}, {8138, "ACV"}, {8139, "BY"},
    {8140, "ELL"}, {8141, "FKCOM"}, {8142, "PSR"}, {8143, "SXARI"}, {8152, "N"}, {8153, "SN"},
    {8154, "UG"}, {8155, "ZAND"}, {8166, "E"}, {8167, "GS"}, {8168, "PN"}, {8169, "WD"},
    {8170, "AR"}, {8171, "D"}, {8172, "K"}, {8173, "SD"}, {8180, "X"}, {8194, "BLLAC"},
    {8195, "CST"}, {8196, "GAL"}, {8197, "L:"}, {8198, "QSO"}, {8199, "S:"}, {8200, "*"},
    {8201, "S"}, {8202, "UNK"},
    // Variable-star type suffixes
    {8210, "N"}, {8211, "S"}, {8212, "A"}, {8213, "B"}, {8214, "T"}, {8215, "(YY)"},
    {8220, "S"}, {8221, "(B)"}, {8222, "AB"}, {8223, "A"}, {8224, "B"}, {8225, "C"},
    {8226, "D"}, {8230, "O"}, {8240, "A"}, {8241, "B"}, {8242, "C"}, {8243, "L"}, {8244, "R"},
    {8245, "II"}, {8246, "I"}, {8247, "SS"}, {8248, "SU"}, {8249, "Z"}, {8250, "A"},
    {8251, "B"}, {8252, "W"}, {8253, "M"}, {8254, "S"}, {8255, "E"}, {8260, "N"}, {8261, "D"},
    {8262, "G"}, {8263, "B"}, {8264, "F"}, {8265, "I"}, {8266, "J"}, {8267, "P"}, {8268, "R"},
    {8269, "M"},
    // Galaxy types
    {8280, "Elliptical"}, {8281, "Spiral"}, {8282, "Barred Spiral"}, {8283, "Dwarf"},
    {8284, "Dwarf Peculiar"}, {8285, "Barred Lenticular"}, {8286, "Dwarf Spiral"},
    {8287, "Peculiar"}, {8288, "Dwarf Irregular"}, {8289, "Lenticular"}, {8290, "Irregular"},
    {8291, "Dwarf Elliptical"}, {8292, "N"}, {8293, "Compact"}, {8294, "Barred Compact"},
    // Quasar discovery methods
    {8295, "Radio"}, {8296, "X-ray"}, {8297, "Variability"}, {8298, "UV Excess"},
    {8299, "Objective Prism"},
    // Designation-kind names of stars
    {8300, "Common Name"}, {8301, "Bayer"}, {8302, "Flamsteed"}, {8303, "Variable"},
    {8304, "HR"}, {8305, "HD"}, {8306, "SAO"}, {8307, "PPM"}, {8308, "HIP"}, {8309, "BD"},
    {8310, "CD"}, {8311, "CP"}, {8312, "GC"}, {8313, "Struve"}, {8314, "ADS"}, {8315, "CCDM"},
    {8316, "NSV"}, {8317, "Tycho-2"}, {8318, "GSC"},
    // Designation-kind names of galaxy groups
    {8330, "Common Name"}, {8331, "Abell Galaxy Cluster (AGC)"},
    {8332, "Hickson Compact Group (HCG)"},
    // Designation-kind names of planetary nebulae
    {8333, "Common Name"}, {8334, "Messier"}, {8335, "NGC"}, {8336, "IC"}, {8337, "Abell"},
    {8338, "Minkowski"}, {8339, "Henize"}, {8340, "Haro"}, {8341, "Kohoutek"}, {8342, "PN G"},
    {8343, "PK"}, {8344, "ARO"}, {8345, "ESO"}, {8346, "Discovery Designation"},
    // Designation-kind names of open clusters
    {8347, "Common Name"}, {8348, "Messier"}, {8349, "NGC"}, {8350, "IC"}, {8351, "OCL"},
    {8352, "Berkeley"}, {8353, "Czernik"}, {8354, "Dolidze"}, {8355, "Collinder"},
    {8356, "Upgren"}, {8357, "Tombaugh"}, {8358, "Ruprecht"}, {8359, "King"}, {8360, "Stock"},
    {8361, "Trumpler"}, {8362, "Markarian"}, {8363, "Haffner"}, {8364, "Hogg"}, {8365, "Sher"},
    {8366, "Feinstein"}, {8367, "Harvard"}, {8368, "Lynga"}, {8369, "Westerlund"},
    {8370, "Basel"}, {8371, "Blanco"}, {8372, "Barkhatova"}, {8373, "Biurakan"},
    {8374, "Melotte"}, {8375, "Pismis"}, {8376, "Graff"}, {8377, "Iskudarian"},
    {8378, "Stephenson"}, {8379, "Roslund"}, {8380, "van den Bergh-Hagen"}, {8381, "Bochum"},
    {8382, "Dolidze-Dzimselejsvili"}, {8383, "Antalova"}, {8384, "Moffat"},
    {8385, "Havlen-Moffat"}, {8386, "Frolov"}, {8387, "van den Bergh"}, {8388, "Mayer"},
    {8389, "Latysev"}, {8390, "Graham"}, {8391, "Aveni-Hunter"}, {8392, "Loden"},
    {8393, "Grasdalen"}, {8394, "Waterloo"}, {8395, "Auner"}, {8396, "Schuster"},
    {8397, "Danks"}, {8398, "Muzzio"}, {8399, "Raab"},
    // Designation-kind names of galaxies
    {8400, "Common Name"}, {8401, "Messier"}, {8402, "NGC"}, {8403, "IC"}, {8404, "Arp"},
    {8405, "Markarian"}, {8406, "PGC"}, {8407, "MCG"}, {8408, "UGC"}, {8409, "ESO"},
    // Designation-kind names of globular clusters
    {8410, "Common Name"}, {8411, "Messier"}, {8412, "NGC"}, {8413, "IC"}, {8414, "Palomar"},
    {8415, "Terzan"}, {8416, "Discovery Designation"},
    // Designation-kind names of comets
    {8417, "Common Name"}, {8418, "IAU Designation"}, {8419, "Periodic Number"},
    // Designation-kind names of minor planets
    {8432, "Minor Planet Name"}, {8433, "Minor Planet Number"},
    // Bodies
    {8448, "Sun"}, {8449, "Mercury"}, {8450, "Venus"}, {8451, "Earth"}, {8452, "Mars"},
    {8453, "Jupiter"}, {8454, "Saturn"}, {8455, "Uranus"}, {8456, "Neptune"}, {8457, "Pluto"},
    {8458, "Moon"}, {8459, "Earth Shadow"},
    // Designation-kind names of quasars
    {8544, "Common Name"}, {8545, "Discoverer Designation"}, {8546, "Hewitt-Burbidge QSO"},
    // Designation-kind names of dark nebulae
    {8547, "Common Name"}, {8548, "Barnard (B)"}, {8549, "Lynd (LDN)"},
    {8550, "Southern Dark Cloud (DC)"}, {8551, "Globule Designation"},
    // Size formats
    {8608, "%.1lf\xB0"}, {8609, "%.1lf\xB0x%5.1lf\xB0"}, {8610, "%.1lf'"},
    {8611, "%.1lf'x%5.1lf'"}, {8612, "%.0lf\""}, {8613, "%.0lf\"x%3.0lf\""},
    // Site classifications
    {8736, "Specify Value"}, {8737, "Urban"}, {8738, "Suburban"}, {8739, "Country"},
    {8740, "Far away from lights"},
    // Time-zone names
    {8752, "GMT+"}, {8753, "EST"}, {8754, "CST"}, {8755, "MST"}, {8756, "PST"}, {8757, "EDT"},
    {8758, "CDT"}, {8759, "MDT"}, {8760, "PDT"},
    // Designation-kind names of diffuse nebulae
    {8851, "Common Name"}, {8852, "Messier"}, {8853, "NGC"}, {8854, "IC"},
    {8855, "Sharpless (Sh)"}, {8856, "van den Bergh (vdB)"}, {8857, "Gum"}, {8858, "RCW"},
    {8859, "Lynd's Bright Neb (LBN)"}, {8860, "Other Designation"},
    // Event descriptions
    {8912, "Superior Conjunction"}, {8913, "Inferior Conjunction"},
    {8914, "in Conjunction with the Sun"}, {8915, "Opposition"},
    {8916, "Greatest Western Elongation"}, {8917, "Greatest Eastern Elongation"},
    {8918, "Appulse"}, {8919, "Closest Approach"}, {8920, "Mid-eclipse"},
    {8921, "Mid-occultation"}, {8922, "Mid-transit"}, {8923, "First Contact"},
    {8924, "Second Contact"}, {8925, "Third Contact"}, {8926, "Last Contact"},
    {8927, "Enter Penumbra"}, {8928, "Penumbra First Visible"}, {8929, "Penumbra Last Visible"},
    {8930, "Exit Penumbra"}, {8931, "Entry"}, {8932, "Exit"},
    // Satellites
    {9110, "Phobos"}, {9111, "Deimos"}, {9118, "Io"}, {9119, "Europa"}, {9120, "Ganymede"},
    {9121, "Callisto"}, {9126, "Mimas"}, {9127, "Enceladus"}, {9128, "Tethys"}, {9129, "Dione"},
    {9130, "Rhea"}, {9131, "Titan"}, {9132, "Hyperion"}, {9133, "Iapetus"}, {9134, "Ariel"},
    {9135, "Umbriel"}, {9136, "Titania"}, {9137, "Oberon"}, {9142, "Triton"}, {9150, "Charon"},
    // Moon phases
    {9296, "New"}, {9297, "Waxing Crescent"}, {9298, "First Quarter"}, {9299, "Waxing Gibbous"},
    {9300, "Full"}, {9301, "Waning Gibbous"}, {9302, "Third Quarter"},
    {9303, "Waning Crescent"}, {9304, "New"},
    // List ends
    {9504, "First"}, {9505, "Last"},
    // Object classes
    {9710, "Constellations"}, {9711, "Sun, Moon & Planets"}, {9712, "Comets"},
    {9713, "Minor Planets"}, {9714, "Stars"}, {9715, "Galaxies"}, {9716, "Galaxy Groups"},
    {9717, "Quasars"}, {9718, "Planetary Nebulae"}, {9719, "Diffuse Nebulae"},
    {9720, "Dark Nebulae"}, {9721, "Open Clusters"}, {9722, "Globular Clusters"},
    {9723, "Supplemental Stellar"}, {9724, "Supplemental Comets"},
    {9725, "Supplemental Minor Planets"}, {9726, "Supplemental Deep Sky"},
    {9727, "Enter J2000 Position"},
};

}  // namespace

// Looks an identifier up by binary search, roughly nine comparisons for the few hundred entries,
// and changes no state. A null result means a gap in the numbering, not the end of a family: 8118
// lies between 8117 and 8124 and gives null, but families can touch. Counting seven on from 8410,
// the first name of globular clusters, gives 8417, which is the "Common Name" of comets. Code that
// adds an index to a family's first identifier must therefore check the index against that
// family's length itself.
const char* FindStringResource(unsigned id) {
    // One past the last entry. It bounds the search and is also what the search returns when every
    // identifier is smaller than the one asked for, so it is kept in a variable for the test below
    // and must not be dereferenced.
    const StringResource* end = std::end(kStrings);
    // Finds the first entry whose identifier is not less than id. This relies on kStrings being in
    // ascending order: an entry added out of place may be missed, and can hide its neighbours too,
    // with no error at build time. If an identifier were entered twice, the first of the two would
    // be found. The lambda takes the entry first and the key second because that is the order in
    // which std::lower_bound calls it; std::upper_bound passes them the other way round. For 8304
    // the search stops on "HR", for 8118 on 8124, "ACYG".
    const StringResource* it = std::lower_bound(
        std::begin(kStrings), end, id,
        [](const StringResource& entry, unsigned key) { return entry.id < key; });
    // The search gives a position, not a match, so both tests are needed. The end test must come
    // first, since reading it->id there would run past the array. For 9728 every entry is smaller
    // and the first test answers; for 0 the search stops at 8000, and for 8118 at 8124, and the
    // second test turns both away.
    if (it == end || it->id != id) return nullptr;
    // The pointer is to a string literal, which lives as long as the program, so the caller
    // neither copies nor frees it. The entries 8608 to 8613 are printf formats and need matching
    // double arguments: 8608 takes one, 8609 takes two. With 3.0 and 1.5, entry 8609 gives 3.0 and
    // 1.5 with a degree sign after each, an x between them, and the second number padded to five
    // characters.
    return it->text;
}

// Hands out the same array that the lookup searches, for callers that walk all of it. The array
// has no closing entry, so a caller that passes null for count gets the start but no way to tell
// where the entries stop. Texts are not unique: 9296 and 9304 are both "New", and "Common Name"
// opens many families, so an entry is told apart by its identifier, not by its text.
const StringResource* StringResourceTable(std::size_t* count) {
    // A null count is allowed and skipped. The number comes from the array's own type at compile
    // time, so it follows when entries are added or removed, and valid indexes run from 0 to one
    // less than it.
    if (count) *count = std::size(kStrings);
    // The array decays to a pointer to its first entry, 8000. It is constant data with static
    // lifetime, so the pointer stays valid for the whole run and the entries cannot be changed
    // through it.
    return kStrings;
}
