// User events: an instant of the user's own with up to two objects, stored
// as an event of type 10 in a site's event file, and the description lines
// of "user/events/event_desc.txt" that those events refer to by number.
#pragma once

#include <cstdint>
#include <cstdio>

#include "events/eventfile.h"
#include "objects/objectrecord.h"

inline constexpr const char kUserEventDescriptionPath[] = "user/events/event_desc.txt";
// The buffer of one description line: at most 254 characters and the NUL.
inline constexpr int kUserEventDescriptionSize = 255;

// Adds a user event to the head's event file: one sub-event whose kind is
// the description line, at the given Julian day (UT), with bodies 1 and 2
// from the first `count` objects (0 ... 2; the others 0). With an object the
// sky is rated at its place of date and the event marked when it scores
// above 0; without one the values and rating are 0 and it is marked.
// Returned: 1 added, 0 not added (a count outside 0 ... 2 or objects
// missing, the same event already stored, a failed insert), -1 when the
// event file cannot be opened.
int AddUserEvent(EventFileHead* head, double julianDay, const ObjectRecord* objects, int32_t count,
                 int32_t descriptionLine);

// Appends the text as the last line of the description file (created with
// its folder when missing): CR and LF in the text are written as blanks, so
// the text stays one line, and a file whose last line has no line end gets
// one first. The caller's text is not changed. 1 written, 0 not (the file as
// it was).
// Given: text, NUL-terminated, any length (null: 0).
// Returned: 1 or 0; the new line's number is the count of lines before it.
int AppendUserEventDescription(const char* text);

// Opens the description file for reading in text mode (CRLF reads as LF).
// The stream (the caller closes it with fclose), or null.
// Given: kUserEventDescriptionPath, relative to the working folder.
// Returned: the stream at the first line, or null (a missing file too).
FILE* OpenUserEventDescriptions();

// Reads the next whole line of the stream, whatever its length, into line
// (kUserEventDescriptionSize bytes): at most 254 of its characters, without
// the line end. 1 read, 0 at the end of the file.
// Given: file, a stream from OpenUserEventDescriptions; line, the buffer.
// Returned: line, cleared and NUL-terminated; 1, or 0 (also for a null
// argument).
int ReadUserEventDescription(FILE* file, char* line);

// Description line `index` (from 0) of the description file into line
// (kUserEventDescriptionSize bytes): the file's last line when it holds
// fewer, empty for a negative index or a missing or empty file.
// Given: index, 0-based line number; line, the buffer (null: nothing).
// Returned: line, NUL-terminated, at most 254 characters.
void LoadUserEventDescription(int32_t index, char* line);
