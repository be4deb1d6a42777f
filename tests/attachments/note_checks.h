// What the notes tests read back: the note of an object as "title|text"
// (with its number in front as "n:" when asked), or "<none>",
// "<unreadable>" or "<no indexes>".
#pragma once

#include <string>

#include "attachments/notes.h"

namespace ferrimo::test {

inline std::string StoredNote(const ObjectRecord& rec, bool withNumber = false) {
    NoteIndexLists lists;
    if (!LoadNoteIndexes(&lists)) return "<no indexes>";
    const int32_t n = FindNoteNumber(&lists, &rec);
    if (n < 0) return "<none>";
    NoteFileHead head;
    std::string text;
    if (!ReadNoteFile(rec.classFlags, static_cast<uint32_t>(n), &head, &text)) return "<unreadable>";
    return (withNumber ? std::to_string(n) + ":" : std::string()) + head.title + "|" + text;
}

}  // namespace ferrimo::test
