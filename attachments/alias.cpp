/*
 * Turns a built-in comet or minor planet into a search text and hands that text to the object
 * finder. FindObjectAlias asks MakeAliasQuery first, which picks the minor planet or the comet
 * reader by class flag; a result of 0 or -1 ends the look-up there. Nothing is kept between calls:
 * each reader opens its file anew, and the site and time come from the caller, who can fill them
 * with MakeAliasSiteAndTime beforehand.
 */
#include "attachments/alias.h"

#include <cstring>

#include "catalogs/comet_builtin.h"
#include "catalogs/mp_builtin.h"
#include "files/fields.h"
#include "finder/dispatch.h"
#include "platform/kernel/fileio.h"

void MakeAliasSiteAndTime(LocationRecord* site, TimeContext* time) {
    if (!site || !time) return;
    char name[1] = {'\0'};
    InitLocation(site, 0.0, 0.0, 0.0, 6.5, 0.0, name);
    std::memset(time, 0, sizeof *time);
    // The order counts: the date record takes the site filled above, the time context is computed
    // from that date, and the sidereal time comes last because it takes both.
    SetDateRecord(&time->date, site, 1, 1, 2000, 0.0, kTimeUniversal);
    ComputeTimeContext(time, 0.0);
    ComputeSiderealTime(site, time);
}

namespace {

// The built-in tables take an entry number as a signed value, and -1 there
// means "the next entry": an identifier beyond INT32_MAX names no entry.
bool FitsEntryNumber(uint32_t id) { return id <= static_cast<uint32_t>(INT32_MAX); }

int MinorPlanetQuery(uint32_t number, AliasQuery* query) {
    UniqueFile names(OpenMinorPlanetNameFile());
    char name[kMinorPlanetNameSize];
    if (!names || !FitsEntryNumber(number) || !ReadMinorPlanetName(names.get(), static_cast<int32_t>(number), name))
        return -1;
    // An empty name would match the first user minor planet of any name.
    if (name[0] == '\0') return 0;
    *query = {kObjectUserMinorPlanet, 1, name};
    return 1;
}

int CometQuery(uint32_t index, AliasQuery* query) {
    UniqueFile comets(OpenCometFile());
    CometRecord comet;
    if (!comets || !FitsEntryNumber(index) || !ReadCometRecord(comets.get(), static_cast<int32_t>(index), &comet))
        return -1;
    const uint16_t number = comet.number;
    // The first identifier present wins, from number to designation to name: a comet with number 1
    // becomes "1P" of kind 3 even when it also has a name.
    if (number != 0) {
        *query = {kObjectUserComet, 3, std::to_string(number) + "P"};
    } else if (const std::string designation = ferrimo::FieldText(comet.designation); !designation.empty()) {
        *query = {kObjectUserComet, 2, designation};
    } else if (const std::string name = ferrimo::FieldText(comet.name); !name.empty()) {
        *query = {kObjectUserComet, 1, name};
    } else {
        return -1;
    }
    return 1;
}

}  // namespace

int MakeAliasQuery(const ObjectRecord* object, AliasQuery* query) {
    if (!object || !query) return 0;
    const uint32_t mask = object->classFlags;
    if (IsUserObjectType(object->objectType)) return 0;
    // The flags are compared whole, so a record with a further class bit set (8 and 4 together,
    // say) matches neither line and gives 0.
    if (mask == kClassMinorPlanet) return MinorPlanetQuery(object->objectId, query);
    if (mask == kClassComet) return CometQuery(object->objectId, query);
    return 0;
}

int FindObjectAlias(const ObjectRecord* object, LocationRecord* site, TimeContext* time, ObjectRecord* alias) {
    if (!alias) return 0;
    AliasQuery query;
    const int made = MakeAliasQuery(object, &query);
    if (made != 1) return made;
    ObjectRecord found[3];
    if (FindObjectsByDesignation(query.type, query.kind, 0, 0, query.text.c_str(), 0.0, site, time, found) < 1)
        return 0;
    *alias = found[0];
    return 1;
}
