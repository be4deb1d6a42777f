/*
 * Turns stored sky-event records into display text, orders their sub-events by a chosen column,
 * and gathers the user-database objects that event files refer to. GetEventSummary reads one
 * record from the event file and makes its date and title; FormatSubEventColumns lays out one
 * sub-event in columns, and FormatSubEventDescription joins title and columns into a line, so its
 * column numbers must follow that layout. SortSubEvents hands its record to the comparison through
 * the shared gSorting and writes the result back to the file. CollectEventUserObjects returns an
 * array in CompareObjectPairs order, which IsObjectInEventObjects needs for its binary search.
 */
#include "events/eventtext.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "astro/anglefmt.h"
#include "astro/calendar.h"
#include "astro/constants.h"
#include "astro/stringutil.h"
#include "events/moonsearch.h"
#include "events/showers.h"
#include "events/userevents.h"
#include "files/binsearch.h"
#include "files/change/storefile.h"
#include "files/fields.h"
#include "files/fileutil.h"
#include "finder/names.h"
#include "objects/identity.h"
#include "platform/kernel/fileio.h"
#include "resources/resstrings.h"

namespace {

// The record whose sub-events SortSubEvents is ordering: CompareSubEvents
// reads its type, sort column and body.
const EventRecord* gSorting = nullptr;

// The magnitudes the scores of the sort columns are taken for.
constexpr double kEclipseScoreMagnitude = -20.0;
constexpr double kContactScoreMagnitude = 5.0;

// Highest start (Julian day) of a head that CollectEventUserObjects reads.
constexpr double kLatestHeadStart = 5000000.0;

// Descending order: the larger value first.
int Descending(double a, double b) { return -CompareDoubles(a, b); }

// The texts of the kinds, by their resource strings.
constexpr uint32_t kAlmanacKindText = 8912;  // + kind 0 ... 6
// Follows directly on the kind texts, whose last string is 8912 + 6 = 8918, so a planetary kind
// above 6 would pick up a contact text.
constexpr uint32_t kContactText = 8919;      // + contact kind 0 ... 13
constexpr int32_t kAlmanacLastPlanetaryKind = 6;
constexpr int32_t kMoonPhaseFirstKind = 7, kMoonPhaseLastKind = 15;
constexpr int32_t kContactLastKind = 13;
// Keeps the low seven bits of a contact kind, so 130 (128 + 2) is looked up as contact 2.
constexpr int32_t kContactKindMask = 127;
constexpr int32_t kShowerKind = 100;

// Sizes of the separation and value texts.
constexpr std::size_t kValueSize = 64;

// A resource string copied out of the shared buffer at once.
std::string ResourceText(uint32_t id) { return LoadResString(id); }

// The text of a type-0 kind: the planetary events (0 ... 6), else empty.
std::string PlanetaryKindText(int32_t kind) {
    // The range is checked before the cast, since a negative kind would become a huge unsigned
    // offset. Kind 5 loads string 8912 + 5 = 8917.
    if (kind < 0 || kind > kAlmanacLastPlanetaryKind) return {};
    return ResourceText(kAlmanacKindText + static_cast<uint32_t>(kind));
}
// The name of a Moon phase (kinds 7 ... 15), else empty.
std::string MoonPhaseText(int32_t kind) {
    if (kind < kMoonPhaseFirstKind || kind > kMoonPhaseLastKind) return {};
    // The kind is added as it stands, not counted from 7: the first phase is the string at
    // kMoonPhaseNameBase + 7.
    return ResourceText(kMoonPhaseNameBase + static_cast<uint32_t>(kind));
}
// The name of a contact kind (0 ... 13), else empty.
std::string ContactText(int32_t kind) {
    if (kind < 0 || kind > kContactLastKind) return {};
    return ResourceText(kContactText + static_cast<uint32_t>(kind));
}

// The display name of an object by its type and identifier.
std::string ObjectName(uint32_t type, uint32_t id) {
    // The object record keeps its type in one byte, so a larger value is refused here; 256 would
    // otherwise be cut to type 0 and name another object.
    if (type > 0xFF) return {};
    ObjectRecord object{};
    ClearObjectRecord(&object);
    object.objectType = static_cast<uint8_t>(type);
    object.objectId = id;
    char name[kObjectNameSize] = {};
    FormatObjectName(&object, name, nullptr, nullptr, nullptr);
    return name;
}

// The satellite's name (body 1 the planet, body 2 the satellite's number),
// empty for a satellite outside its planet's range.
std::string SatelliteName(const EventRecord* record) {
    const uint32_t planet = record->body1Id, moon = record->body2Id;
    // Satellite numbers start at 0, so a planet with a count of 2 accepts 0 and 1. A planet
    // without a row in the table ends in the empty name.
    for (const PlanetSatellites& row : kPlanetSatelliteTable)
        if (row.planet == planet && moon < row.count) return LoadMoonName(planet - kBodyMars, moon);
    return {};
}
std::string PlanetName(const EventRecord* record) {
    const uint32_t planet = record->body1Id;
    // The planet comes straight from the stored record, so it is checked against the number of
    // bodies before it is used to load a name.
    return planet < static_cast<uint32_t>(kBodyCount) ? std::string(LoadBodyName(planet)) : std::string();
}

// The direction of a planetary-moon elongation (kinds 1 ... 4).
std::string ElongationText(int32_t kind) {
    static const char* const kTexts[] = {"Northern Elongation", "Eastern Elongation", "Southern Elongation",
                                         "Western Elongation"};
    return kind >= 1 && kind <= 4 ? kTexts[kind - 1] : "";
}
// The family of a Galilean phenomenon, as its title names it (kinds 1 ... 12).
std::string GalileanTitleText(int32_t kind) {
    static const char* const kTexts[] = {"Transit", "Shadow Transit", "Occulted by Jupiter", "Eclipsed by Jupiter"};
    // Three kinds in a row share one title: 1 to 3 give index 0, and kind 5 gives (5 - 1) / 3 = 1,
    // the shadow transit. The order must match the groups of three in GalileanContactText.
    return kind >= 1 && kind <= 12 ? kTexts[(kind - 1) / 3] : "";
}
// The instant of a Galilean phenomenon, as its line names it (kinds 1 ... 12).
std::string GalileanContactText(int32_t kind) {
    static const char* const kTexts[] = {"Mid Transit",         "Transit ingress",     "Transit egress",
                                         "Mid Shadow Transit",  "Shadow ingress",      "Shadow egress",
                                         "Occulted by Jupiter", "Occultation ingress", "Occultation egress",
                                         "Eclipsed by Jupiter", "Disappears",          "Reappears"};
    return kind >= 1 && kind <= 12 ? kTexts[kind - 1] : "";
}

// The separation of a conjunction title, in the coarsest unit that keeps it
// readable.
std::string SeparationText(double radians) {
    char text[kValueSize];
    // The limits are strict and tested from the largest down, and each unit has a whole-number
    // form above 10 and a one-decimal form above 1. Half a degree fails both degree tests, passes
    // the 10-arcminute one and prints as 30'; 1.5 degrees prints with one decimal. Anything of one
    // arc-second or less still prints in arc-seconds.
    if (radians > 10.0 * kDegToRad)
        std::snprintf(text, sizeof text, "%.0lf\xB0", radians * kRadToDeg);
    else if (radians > kDegToRad)
        std::snprintf(text, sizeof text, "%.1lf\xB0", radians * kRadToDeg);
    else if (radians > 10.0 * kArcminToRad)
        std::snprintf(text, sizeof text, "%.0lf'", radians * kRadToDeg * 60.0);
    else if (radians > kArcminToRad)
        std::snprintf(text, sizeof text, "%.1lf'", radians * kRadToDeg * 60.0);
    else if (radians > 10.0 * kArcsecToRad)
        std::snprintf(text, sizeof text, "%.0lf\"", radians * kRadToArcsec);
    else
        std::snprintf(text, sizeof text, "%.1lf\"", radians * kRadToArcsec);
    return text;
}

// The shower of a type-0 record (body 1's identifier) in the year of the
// event; its fields zero when it cannot be read.
ShowerRecord ShowerOf(const EventFileHead* head, const EventRecord* record) {
    ShowerRecord shower;
    std::memset(&shower, 0, sizeof shower);
    const LocationRecord site = head->site;
    DateRecord date{};
    date.julianDay = record->time;
    // Fills in the calendar fields for the site from the Julian day; the year found here selects
    // which return of the shower is computed.
    DateRecordFromJulianDay(&site, &date);
    const uint32_t index = record->body1Id;
    TimeContext peak{};
    // The index is compared with the int32_t maximum before it is cast, so a large stored
    // identifier cannot arrive as a negative number. The record is cleared again on failure
    // because the call may already have written part of it; callers then get an empty name and
    // zero values. The peak time is a required output that is not used here.
    if (index > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        !ComputeShowerPeak(static_cast<int32_t>(index), date.year, &shower, &peak))
        std::memset(&shower, 0, sizeof shower);
    return shower;
}
std::string ShowerName(const ShowerRecord& shower) { return ferrimo::FieldText(shower.name); }

// The names of the body named first and the other of an occultation or a
// transit (byte 17: 1 names body 2 first).
void NamedFirst(const EventRecord* record, std::string* first, std::string* other) {
    std::string one = ObjectName(record->body1Type, record->body1Id);
    std::string two = ObjectName(record->body2Type, record->body2Id);
    // Any value other than 1 keeps the stored order, body 1 first.
    const bool swapped = record->firstNamed == 1;
    *first = swapped ? two : one;
    *other = swapped ? one : two;
}

// The sub-events a record counts (0 ... 9).
int32_t CountedSubEvents(const EventRecord* record) {
    // The count comes from the file and bounds every loop over the fixed subEvents array, so it is
    // clamped first: a stored 12 gives 9 and a stored -3 gives 0.
    const int32_t stored = record->subEventCount;
    return std::clamp(stored, 0, kMaxSubEvents);
}

// Cuts the text to kEventColumnSize - 1 characters. The text goes through "%s" rather than serving
// as the format, so a percent sign in a name or description is copied literally.
void SetColumn(EventColumns columns, int index, const std::string& text) {
    std::snprintf(columns[index], kEventColumnSize, "%s", text.c_str());
}

// A value column with its leading blanks removed.
std::string Trimmed(const char* column) {
    // Works on a copy, because TrimLeadingBlanks changes its buffer and the column itself must
    // keep the padding that lines up the numbers.
    char text[kEventColumnSize];
    std::snprintf(text, sizeof text, "%s", column);
    TrimLeadingBlanks(text);
    return text;
}

// Writes a description line, cut at kEventDescriptionLineSize - 1
// characters.
[[gnu::format(printf, 2, 3)]] void WriteLine(char* line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, kEventDescriptionLineSize, format, args);
    va_end(args);
}

}  // namespace

// Returns 0 on failure, otherwise 1, raised to 3 when the event falls in the night of the given
// date, plus 1 for an eclipse, occultation or transit. An eclipse in that night therefore gives 4,
// and one on another night gives 2.
int GetEventSummary(const EventFileHead* head, const DateRecord* date, int32_t index, EventSummary* summary) {
    if (!head || !date || !summary || index < 0) return 0;
    EventFileHead opened;
    // The head is const for the caller, so the file is opened through a copy, and the record count
    // is read from that copy once OpenEventFile has run.
    std::memcpy(&opened, head, sizeof opened);
    EventRecord record;
    {
        StoreStream file = OpenEventFile(&opened);
        if (!file || index >= opened.count || !ReadEventRecord(file.get(), index, &record)) return 0;
    }
    const LocationRecord site = head->site;
    const int32_t count = CountedSubEvents(&record);
    double earliest = record.time;
    for (int32_t k = 0; k < count; ++k) {
        const double time = record.subEvents[k].time;
        // The first sub-event need not be the earliest, since SortSubEvents can store them by
        // separation or altitude. Taking the minimum, with the record's own time included, keeps
        // the date independent of that order.
        earliest = std::min(earliest, time);
    }
    FormatDate(summary->date, &site, earliest, 1);
    summary->title[0] = '\0';

    int result = 1;
    DateRecord night{};
    // Counts a night from noon to noon by moving the time back half a day. An event at 02:00 on
    // the 11th becomes 14:00 on the 10th and so matches a date of the 10th, as does one at 21:00
    // on the 10th, which becomes 09:00.
    night.julianDay = earliest - 0.5;
    DateRecordFromJulianDay(&site, &night);
    if (night.year == date->year && night.month == date->month && night.day == date->day) result = 3;

    char* title = summary->title;
    const std::size_t size = sizeof summary->title;
    // The title depends on the kind of the sub-event stored first, whatever its time.
    const int32_t kind = record.subEvents[0].kind;
    switch (record.type) {
        case kEventAlmanac:
            // The shower kind, 100, must be tested before the range test, because every kind from
            // 7 upwards that is left over is titled as a Moon phase.
            if (kind == kShowerKind)
                std::snprintf(title, size, "%s peak", ShowerName(ShowerOf(head, &record)).c_str());
            else if (kind < kMoonPhaseFirstKind)
                std::snprintf(title, size, "%s %s", ObjectName(record.body1Type, record.body1Id).c_str(),
                              PlanetaryKindText(kind).c_str());
            else
                std::snprintf(title, size, "%s Moon", MoonPhaseText(kind).c_str());
            break;
        case kEventSolarEclipse:
            std::snprintf(title, size, "Solar Eclipse");
            ++result;
            break;
        case kEventLunarEclipse:
            std::snprintf(title, size, "Lunar Eclipse");
            ++result;
            break;
        case kEventOccultation:
        case kEventTransit: {
            std::string first, other;
            NamedFirst(&record, &first, &other);
            std::snprintf(title, size, record.type == kEventOccultation ? "%s occults %s" : "%s transits %s",
                          first.c_str(), other.c_str());
            ++result;
            break;
        }
        case kEventConjunction:
            std::snprintf(title, size, "%s and %s %s apart", ObjectName(record.body1Type, record.body1Id).c_str(),
                          ObjectName(record.body2Type, record.body2Id).c_str(),
                          SeparationText(record.subEvents[0].value1).c_str());
            break;
        case kEventMoonElongation:
            std::snprintf(title, size, "%s %s", SatelliteName(&record).c_str(), ElongationText(kind).c_str());
            break;
        case kEventGalilean:
            std::snprintf(title, size, "%s %s", SatelliteName(&record).c_str(), GalileanTitleText(kind).c_str());
            break;
        case kEventUser: {
            char line[kUserEventDescriptionSize];
            // For user events the kind is no table index but the key under which the description
            // is loaded.
            LoadUserEventDescription(kind, line);
            std::snprintf(title, size, "%s", line);
            break;
        }
        // The date has already been written by now and the title is empty, so a caller must go by
        // the return value and not by the date text.
        default: return 0;
    }
    return result;
}

// Fills the columns for sub-event k and returns how many of them the event type uses, or 0 for a
// bad argument or an unknown type. Date and time take columns 0 and 1 throughout; the meaning of
// the rest depends on the type. FormatSubEventDescription reads these columns by number and
// CompareSubEvents follows their order, so a moved column must be changed there too. The two score
// outputs may be null.
int FormatSubEventColumns(const EventFileHead* head, const EventRecord* record, int32_t k, EventColumns columns,
                          int32_t* altitudeScore, int32_t* darknessByte) {
    if (!head || !record || !columns) return 0;
    // Clearing comes before the check of k, so a sub-event out of range leaves empty columns
    // instead of the text of an earlier call.
    for (int i = 0; i < kEventColumnCount; ++i) columns[i][0] = '\0';
    if (k < 0 || k >= CountedSubEvents(record)) return 0;
    const LocationRecord site = head->site;
    const SubEvent sub = record->subEvents[k];
    FormatEventDateTime(columns[0], columns[1], &site, sub.time, 0);

    char altitude[kValueSize], darkness[kValueSize], separation[kValueSize];
    // Formatted ahead for the types that use them: value1 as an angle in radians, value2 as a
    // fraction (0.25 prints as 25) and value3 as an altitude in radians. Planetary kinds 3 to 6
    // give value1 and value3 other meanings and ignore these texts.
    std::snprintf(altitude, sizeof altitude, "%4.0lf\xB0", sub.value3 * kRadToDeg);
    std::snprintf(darkness, sizeof darkness, "%5.0lf", sub.value2 * 100.0);
    FormatDegMinSec(separation, sub.value1 * kRadToDeg);
    const int32_t kind = sub.kind;
    // Cleared by the cases whose sub-events carry no rating to report; the two score outputs then
    // keep whatever the caller put in them.
    bool rated = true;
    int count = 0;
    switch (record->type) {
        case kEventAlmanac:
            if (kind == kShowerKind) {
                // The radiant and rate are not in the event record, so the shower is computed
                // again from body 1's identifier and the event's year. If that fails, the name is
                // empty and the numbers print as zero, but the row still has its 8 columns.
                const ShowerRecord shower = ShowerOf(head, record);
                char text[kValueSize];
                std::snprintf(columns[2], kEventColumnSize, "%s peak", ShowerName(shower).c_str());
                SetColumn(columns, 3, FormatHourMin(text, shower.rightAscension * kRadToHour));
                SetColumn(columns, 4, FormatDegMin(text, shower.declination * kRadToDeg));
                const int32_t rate = shower.rate;
                std::snprintf(columns[5], kEventColumnSize, "%4d", rate);
                SetColumn(columns, 6, altitude);
                SetColumn(columns, 7, darkness);
                count = 8;
            } else if (kind >= 0 && kind <= 2) {
                SetColumn(columns, 2, PlanetaryKindText(kind));
                SetColumn(columns, 3, ObjectName(record->body1Type, record->body1Id));
                count = 4;
                rated = false;
            } else if (kind >= 3 && kind <= kAlmanacLastPlanetaryKind) {
                SetColumn(columns, 2, PlanetaryKindText(kind));
                SetColumn(columns, 3, ObjectName(record->body1Type, record->body1Id));
                // In these kinds value1 is an angular diameter, shown in arc-seconds, and value3 a
                // magnitude, so the latter is printed without the conversion from radians.
                std::snprintf(columns[4], kEventColumnSize, "%6.0lf\"", sub.value1 * kRadToArcsec);
                std::snprintf(columns[5], kEventColumnSize, "%5.1lf", sub.value3);
                count = 6;
                rated = false;
            } else {
                std::snprintf(columns[2], kEventColumnSize, "%s Moon", MoonPhaseText(kind).c_str());
                SetColumn(columns, 3, altitude);
                count = 4;
            }
            break;
        case kEventSolarEclipse:
        case kEventLunarEclipse:
            SetColumn(columns, 2, ContactText(kind));
            SetColumn(columns, 3, separation);
            SetColumn(columns, 4, altitude);
            SetColumn(columns, 5, darkness);
            count = 6;
            break;
        case kEventOccultation:
        case kEventTransit:
        case kEventConjunction: {
            const bool conjunction = record->type == kEventConjunction;
            // Transits and conjunctions may have a higher bit set in the kind, which is masked off
            // before the lookup. An occultation's kind is used whole, so 130 would give it an
            // empty contact text where a transit shows contact 2.
            SetColumn(columns, 2, ContactText(record->type == kEventOccultation ? kind : kind & kContactKindMask));
            if (conjunction) {
                // A conjunction lists its bodies in stored order; the firstNamed byte is applied
                // only to occultations and transits, to agree with their titles.
                SetColumn(columns, 3, ObjectName(record->body1Type, record->body1Id));
                SetColumn(columns, 4, ObjectName(record->body2Type, record->body2Id));
            } else {
                std::string first, other;
                NamedFirst(record, &first, &other);
                SetColumn(columns, 3, first);
                SetColumn(columns, 4, other);
            }
            SetColumn(columns, 5, separation);
            SetColumn(columns, 6, altitude);
            SetColumn(columns, 7, darkness);
            count = 8;
            break;
        }
        case kEventMoonElongation:
            // The direction is taken from the first sub-event for every k, so all rows of the
            // record carry the same text as the title.
            SetColumn(columns, 2, ElongationText(record->subEvents[0].kind));
            SetColumn(columns, 3, SatelliteName(record));
            SetColumn(columns, 4, PlanetName(record));
            SetColumn(columns, 5, separation);
            SetColumn(columns, 6, altitude);
            SetColumn(columns, 7, darkness);
            count = 8;
            break;
        case kEventGalilean:
            SetColumn(columns, 2, GalileanContactText(kind));
            SetColumn(columns, 3, SatelliteName(record));
            SetColumn(columns, 4, PlanetName(record));
            SetColumn(columns, 5, altitude);
            SetColumn(columns, 6, darkness);
            count = 7;
            break;
        case kEventUser: {
            // An event without objects still has its line: date, time and
            // its description.
            char line[kUserEventDescriptionSize];
            LoadUserEventDescription(kind, line);
            SetColumn(columns, 2, line);
            count = 3;
            // An identifier of 0 means that no object is given. With only the second one set the
            // count is still 5, and column 3 stays empty so that the second name keeps its place.
            const uint32_t id1 = record->body1Id, id2 = record->body2Id;
            if (id1 != 0) {
                SetColumn(columns, 3, ObjectName(record->body1Type, id1));
                count = 4;
            }
            if (id2 != 0) {
                SetColumn(columns, 4, ObjectName(record->body2Type, id2));
                count = 5;
            }
            rated = false;
            break;
        }
        default:
            // Date and time were written before the type was known, so they are emptied again to
            // go with the 0 returned.
            for (int i = 0; i < 2; ++i) columns[i][0] = '\0';
            return 0;
    }
    if (rated) {
        // Splits the packed rating into its low byte, the altitude score, and the bits above it,
        // the darkness: 0x1234 gives 0x34 = 52 and 0x12 = 18.
        const SkyRating rating = sub.rating;
        if (altitudeScore) *altitudeScore = rating & 0xFF;
        if (darknessByte) *darknessByte = rating >> 8;
    }
    return count;
}

// Returns 1 with a line written, or 0 with an empty line when the sub-event has no description;
// user events are among the latter. The title must come from GetEventSummary for the same record,
// since it is copied in without being compared.
int FormatSubEventDescription(const EventFileHead* head, const EventRecord* record, int32_t k,
                              const EventSummary* summary, char* line) {
    if (!line) return 0;
    line[0] = '\0';
    if (!summary) return 0;
    EventColumns columns;
    int32_t score = 0, dark = 0;
    // This call also checks head, record and k, which is why they can be used below without
    // further tests. The scores it returns are not needed for the line.
    if (FormatSubEventColumns(head, record, k, columns, &score, &dark) == 0) return 0;
    // The caller's title is read within its field.
    const std::string title(summary->title, strnlen(summary->title, sizeof summary->title));
    const std::string when = std::string(columns[0]) + " " + columns[1];
    char start[kEventDescriptionLineSize];
    std::snprintf(start, sizeof start, "%s  %s", when.c_str(), title.c_str());
    // Columns are padded for a table, so values are trimmed before they follow an equals sign: "
    // 25" becomes "25". The numbers passed in are FormatSubEventColumns' columns for the same
    // type.
    auto value = [&](int i) { return Trimmed(columns[i]); };
    const int32_t kind = record->subEvents[k].kind;
    switch (record->type) {
        case kEventOccultation:
        case kEventTransit:
            WriteLine(line, "%s, %s, Sep=%s, Alt=%s, %s%% Dark", start, columns[2], value(5).c_str(), value(6).c_str(),
                      value(7).c_str());
            return 1;
        case kEventConjunction:
        case kEventMoonElongation:
            WriteLine(line, "%s, Sep=%s, Alt=%s, %s%% Dark", start, value(5).c_str(), value(6).c_str(),
                      value(7).c_str());
            return 1;
        case kEventSolarEclipse:
        case kEventLunarEclipse:
            WriteLine(line, "%s, %s, Sep=%s, Alt=%s", start, columns[2], value(3).c_str(), value(4).c_str());
            return 1;
        case kEventAlmanac:
            // Kind 6 belongs here with the Moon phases although its columns hold a diameter and a
            // magnitude: its line is only the date, time and title. Kinds 3 to 5 go on to the next
            // test.
            if ((kind >= 0 && kind <= 2) || (kind >= kAlmanacLastPlanetaryKind && kind < kShowerKind)) {
                WriteLine(line, "%s", start);
                return 1;
            }
            if (kind >= 3 && kind < kAlmanacLastPlanetaryKind) {
                // A diameter that prints as 0 arc-seconds is left out.
                char diameter[kValueSize];
                // The test is made on the printed text, so anything that rounds to zero is caught:
                // 0.4 prints as "0" and -0.2 as "-0".
                std::snprintf(diameter, sizeof diameter, "%.0lf", record->subEvents[k].value1 * kRadToArcsec);
                if (std::strcmp(diameter, "0") == 0 || std::strcmp(diameter, "-0") == 0)
                    WriteLine(line, "%s, Mag=%s", start, value(5).c_str());
                else
                    WriteLine(line, "%s, Diam=%s, Mag=%s", start, value(4).c_str(), value(5).c_str());
                return 1;
            }
            if (kind >= kShowerKind) {
                WriteLine(line, "%s, Radiant: RA=%s Dec=%s, ZHR=%s, Alt=%s, %s%% Dark", start, value(3).c_str(),
                          value(4).c_str(), value(5).c_str(), value(6).c_str(), value(7).c_str());
                return 1;
            }
            return 0;
        case kEventGalilean:
            // Drops the middle instant of an occultation by Jupiter, kind 7, whose text alone
            // contains these words. Its ingress and egress, kinds 8 and 9, do get a line, so
            // rewording the table in GalileanContactText would change which lines appear.
            if (std::strstr(columns[2], "Occulted by")) return 0;
            WriteLine(line, "%s, %s, Alt=%s, %s%% Dark", start, columns[2], value(5).c_str(), value(6).c_str());
            return 1;
        default: return 0;
    }
}

// Either output may be null and is then skipped. The clock time is the site's local one, derived
// from the Julian day.
void FormatEventDateTime(char* date, char* time, const LocationRecord* site, double julianDay, int nightFlag) {
    if (date) FormatDate(date, site, julianDay, nightFlag);
    if (!time) return;
    DateRecord local{};
    local.julianDay = julianDay;
    DateRecordFromJulianDay(site, &local);
    FormatClockHM(time, local.localHours);
}

// Places NaN after every number and treats two NaNs as equal, which gives std::sort the consistent
// order it requires; plain comparisons would make NaN equal to everything. Descending negates the
// result, so there NaN comes first.
int CompareDoubles(double a, double b) {
    const bool aNumber = !std::isnan(a), bNumber = !std::isnan(b);
    if (!aNumber || !bNumber) return aNumber == bNumber ? 0 : (aNumber ? -1 : 1);
    if (a > b) return 1;
    if (a < b) return -1;
    return 0;
}

// Compares instead of subtracting, because a difference such as 2000000000 - (-2000000000) does
// not fit in an int32_t.
int CompareInts(int32_t a, int32_t b) { return a > b ? 1 : (a < b ? -1 : 0); }

// Puts the higher score first. Both ratings are scored for the same object type and magnitude, so
// the result depends on the ratings alone.
int CompareSubEventScores(SkyRating a, SkyRating b, uint32_t type, double magnitude) {
    const double first = ScoreSkyRating(a, type, magnitude), second = ScoreSkyRating(b, type, magnitude);
    if (first == second) return 0;
    return first > second ? -1 : 1;
}

// Works only while SortSubEvents has gSorting set; without it everything compares equal. Columns 0
// and 1 both mean the time. Later sort columns are numbered one lower than in
// FormatSubEventColumns: for an eclipse, separation is shown in column 3 but sorted as 2. The
// number after the darkness sorts by score. Times and separations ascend, while altitude, darkness
// and score put the largest first.
int CompareSubEvents(const SubEvent* a, const SubEvent* b) {
    if (!a || !b || !gSorting) return 0;
    const int32_t column = gSorting->sortColumn;
    const double timeA = a->time, timeB = b->time;
    const double sepA = a->value1, sepB = b->value1;
    const double darkA = a->value2, darkB = b->value2;
    const double altA = a->value3, altB = b->value3;
    switch (gSorting->type) {
        case kEventSolarEclipse:
        case kEventLunarEclipse:
            switch (column) {
                case 0:
                case 1: return CompareDoubles(timeA, timeB);
                case 2: return CompareDoubles(sepA, sepB);
                case 3: return Descending(altA, altB);
                case 4: return Descending(darkA, darkB);
                // Eclipses are scored with the record's own body type and the bright magnitude
                // -20; the other types below use a fixed type and magnitude 5.
                case 5: return CompareSubEventScores(a->rating, b->rating, gSorting->body1Type, kEclipseScoreMagnitude);
                default: return 0;
            }
        case kEventOccultation:
        case kEventTransit:
            switch (column) {
                case 0:
                case 1: return CompareDoubles(timeA, timeB);
                case 4: return CompareDoubles(sepA, sepB);
                case 5: return Descending(altA, altB);
                case 6: return Descending(darkA, darkB);
                case 7: return CompareSubEventScores(a->rating, b->rating, kObjectSolarSystem, kContactScoreMagnitude);
                default: return 0;
            }
        case kEventGalilean:
            switch (column) {
                case 0:
                case 1: return CompareDoubles(timeA, timeB);
                case 4: return Descending(altA, altB);
                case 5: return Descending(darkA, darkB);
                case 6: return CompareSubEventScores(a->rating, b->rating, kObjectSolarSystem, kContactScoreMagnitude);
                default: return 0;
            }
        default: return 0;
    }
}

// Sorts the caller's record in place and then overwrites record number index in the file, so the
// two must belong together. All checks come before the sort and leave the record untouched when
// they fail. If the write fails, 0 is returned although the record in memory is already sorted.
int SortSubEvents(const EventFileHead* head, EventRecord* record, int32_t index) {
    if (!head || !record || index < 0) return 0;
    const int32_t column = record->sortColumn;
    const int32_t stored = record->subEventCount;
    const int32_t count = std::clamp(stored, 0, kMaxSubEvents);
    if (column < 0 || count == 0) return 0;

    EventFileHead opened;
    std::memcpy(&opened, head, sizeof opened);
    StoreStream file = OpenEventFile(&opened);
    // A record past the counted ones would land outside the file's events.
    if (!file || index >= opened.count) return 0;

    // std::sort's comparison takes no extra argument, so the record is passed through this global,
    // which is set just for the duration of the sort. Two sorts must therefore not overlap, for
    // instance on separate threads. Sub-events that compare equal may end up in either order.
    gSorting = record;
    std::sort(record->subEvents, record->subEvents + count,
              [](const SubEvent& a, const SubEvent& b) { return CompareSubEvents(&a, &b) < 0; });
    gSorting = nullptr;
    // Records follow the head without gaps, so index 3 lies three record sizes past it. The index
    // is widened first, to do the multiplication in 64 bits.
    const int64_t offset = kEventHeadSize + kEventRecordSize * static_cast<int64_t>(index);
    return StoreOverwrite(file.get(), offset, record, sizeof *record) ? 1 : 0;
}

// Grows the array by one element per call. With a count of 0 a new block is allocated and the old
// pointer is overwritten without being freed. When memory runs out, array and count stay as they
// were, so an unchanged count is the only sign of failure.
void AppendObjectPair(ObjectPair** pairs, uint32_t type, uint32_t id, int32_t* count) {
    if (!pairs || !count || *count < 0 || *count == std::numeric_limits<int32_t>::max()) return;
    const std::size_t n = static_cast<std::size_t>(*count);
    void* grown = n == 0 ? std::malloc(sizeof(ObjectPair)) : std::realloc(*pairs, (n + 1) * sizeof(ObjectPair));
    if (!grown) return;
    *pairs = static_cast<ObjectPair*>(grown);
    (*pairs)[n] = ObjectPair{type, id};
    ++*count;
}

// Orders by type, then by identifier. Identifiers are compared as signed numbers, so 0x80000000
// sorts before 0; sorting and searching both go through this function and therefore agree.
int CompareObjectPairs(const ObjectPair* a, const ObjectPair* b) {
    const int byType = CompareInts(static_cast<int32_t>(a->objectType), static_cast<int32_t>(b->objectType));
    if (byType != 0) return byType;
    return CompareInts(static_cast<int32_t>(a->objectId), static_cast<int32_t>(b->objectId));
}

// Callback for BinarySearchArray: compares the key with the element at index and, on a match,
// hands back the element's address when element is not null.
int CompareObjectPairAt(const void* key, const void* source, int32_t index, const void** element) {
    const ObjectPair* pair = static_cast<const ObjectPair*>(source) + index;
    const int order = CompareObjectPairs(static_cast<const ObjectPair*>(key), pair);
    if (order == 0 && element) *element = pair;
    return order;
}

// Reads just the head of each event file and returns the number of pairs found, sorted for
// IsObjectInEventObjects. An object named by several files appears several times. The array comes
// from malloc and is the caller's to free; it is null when nothing was found.
int32_t CollectEventUserObjects(ObjectPair** pairs) {
    if (!pairs) return 0;
    *pairs = nullptr;
    int32_t count = 0;
    // Appends a user-database object; false when the array could not grow.
    auto add = [&](uint32_t type, uint32_t id) {
        if (!IsUserObjectType(type)) return true;
        const int32_t before = count;
        AppendObjectPair(pairs, type, id, &count);
        return count != before;
    };
    bool grown = true;
    for (const std::string& name : ListPlainFiles(kEventFolder, "*.bin")) {
        const std::string path = std::string(kEventFolder) + "/" + name;
        EventFileHead head;
        {
            UniqueFile file(PlatformFopen(path.c_str(), "rb"));
            // A file that cannot be opened or is shorter than a head is passed over, and the
            // remaining files are still read.
            if (!file || std::fread(&head, sizeof head, 1, file.get()) != 1) continue;
        }
        const double start = head.start;
        const int32_t listed = head.bodyCount;
        // Written as a negated range so that a NaN start, for which both comparisons are false, is
        // rejected too. The limit on listed keeps the loop below inside the bodies array; a
        // negative count passes but makes the loop run zero times.
        if (!(start >= 0.0 && start <= kLatestHeadStart) || listed > kMaxListedBodies) continue;
        // A custom set lists its bodies in the array; every other kind names two in the head
        // itself.
        if (head.kind == kEventSetCustom) {
            for (int32_t i = 0; i < listed && grown; ++i) {
                const ListedBody body = head.bodies[i];
                grown = add(body.type, body.id);
            }
        } else {
            grown = add(head.body1Type, head.body1Id) && add(head.body2Type, head.body2Id);
        }
        // Running out of memory ends the whole search, yet the pairs gathered so far are still
        // sorted and returned.
        if (!grown) break;
    }
    if (count > 1)
        std::sort(*pairs, *pairs + count,
                  [](const ObjectPair& a, const ObjectPair& b) { return CompareObjectPairs(&a, &b) < 0; });
    return count;
}

// The pairs must be in CompareObjectPairs order, as CollectEventUserObjects leaves them, or the
// binary search can miss an object. Repeated pairs do no harm, since finding any one of them is
// enough. A null argument or an empty array gives 0.
int IsObjectInEventObjects(const ObjectPair* pairs, const ObjectRecord* object, int32_t count) {
    if (!pairs || !object || count <= 0) return 0;
    const ObjectPair key{object->objectType, object->objectId};
    return BinarySearchArray(pairs, 0, count - 1, &key, CompareObjectPairAt) != nullptr ? 1 : 0;
}
