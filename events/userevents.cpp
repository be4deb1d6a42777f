/*
 * Stores a user's own instants as events and keeps their texts in a separate file, one per line.
 * An event holds its text only as a line number, in the kind of its first sub-event, so a line
 * must keep its position once an event refers to it. Nothing here ties the two writes together:
 * AddUserEvent stores the number it is given without looking at the text file.
 */
#include "events/userevents.h"

#include <cstring>
#include <string>

#include "catalogs/textlines.h"
#include "events/observability.h"
#include "files/change/storefile.h"
#include "platform/kernel/fileio.h"

namespace {

// 1 when the file exists and its last byte is not a line feed: a line
// appended to it would join its last line.
bool LastLineIsOpen() {
    UniqueFile file(PlatformFopen(kUserEventDescriptionPath, "rb"));
    // An empty file has no byte before its end, so the seek fails and its first line gets no line
    // feed in front.
    if (!file || std::fseek(file.get(), -1, SEEK_END) != 0) return false;
    return std::fgetc(file.get()) != '\n';
}

}  // namespace

int AddUserEvent(EventFileHead* head, double julianDay, const ObjectRecord* objects, int32_t count,
                 int32_t descriptionLine) {
    if (!head || count < 0 || count > 2 || (count > 0 && !objects)) return 0;
    StoreStream file = RewriteEventHead(head);
    if (!file) return -1;

    EventRecord record;
    std::memset(&record, 0, sizeof record);
    // Description numbers start at 0, so the zeros from memset would read as the first line; -1
    // keeps unused sub-events apart.
    for (SubEvent& e : record.subEvents) e.kind = -1;
    record.type = kEventUser;
    record.subEventCount = 1;
    record.sortColumn = 0;
    record.time = julianDay;
    if (count > 0) {
        record.body1Type = objects[0].objectType;
        record.body1Id = objects[0].objectId;
    }
    if (count > 1) {
        record.body2Type = objects[1].objectType;
        record.body2Id = objects[1].objectId;
    }

    SubEvent& e = record.subEvents[0];
    e.kind = descriptionLine;
    e.time = julianDay;
    e.value1 = 0.0;
    if (count > 0) {
        const LocationRecord site = head->site;
        // Only the first object is rated and scored; a second one adds just its type and id.
        const ObjectRecord& first = objects[0];
        double darkness = 0.0, altitude = 0.0;
        const SkyRating rating = RateSkyAtInstant(&site, julianDay, first.rightAscension, first.declination, &darkness,
                                                  &altitude, nullptr, nullptr);
        e.value2 = darkness;
        e.value3 = altitude;
        e.rating = rating;
        e.marked = ScoreSkyRating(rating, first.objectType, first.magnitude) > 0.0 ? 1 : 0;
    } else {
        e.marked = 1;
    }

    const int added = InsertEventRecord(file.get(), head, &record);
    file.reset();
    WriteEventHead(head);
    return added == 1 ? 1 : 0;
}

int AppendUserEventDescription(const char* text) {
    if (!text) return 0;
    if (!StoreFileExists(kEventFolder) && !StoreMakeFolder(kEventFolder)) return 0;
    // One line: a line break in the text would move every later description
    // to another line number.
    std::string body = text;
    for (char& c : body)
        if (c == '\r' || c == '\n') c = ' ';
    // Everything goes out in one append: after an open last line, the text "b" is written as line
    // feed, b, line feed.
    const std::string line = (LastLineIsOpen() ? "\n" : "") + body + "\n";
    StoreStream file = StoreOpen(kUserEventDescriptionPath, "a");
    if (!file) return 0;
    // The stream is unbuffered: once the append is through, the line is in
    // the file whatever the close reports.
    return StoreAppendWithUndo(file.get(), line.data(), line.size());
}

FILE* OpenUserEventDescriptions() { return PlatformFopen(kUserEventDescriptionPath, "r"); }

int ReadUserEventDescription(FILE* file, char* line) {
    if (!file || !line) return 0;
    TextLineInfo info;
    return ReadTextLine(file, line, kUserEventDescriptionSize, &info);
}

void LoadUserEventDescription(int32_t index, char* line) {
    if (!line) return;
    line[0] = '\0';
    if (index < 0) return;
    UniqueFile file(OpenUserEventDescriptions());
    if (!file) return;
    char next[kUserEventDescriptionSize];
    for (int32_t i = 0; i <= index; ++i) {
        if (!ReadUserEventDescription(file.get(), next)) break;
        std::memcpy(line, next, sizeof next);
    }
}
