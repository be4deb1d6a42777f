// What the notes tests read back of an object's note: "title|text", with
// its number in front ("n:") when asked for, or a mark when the note is
// missing or cannot be read.
#pragma once

#include <string>

#include "stores/notes.h"
#include "stores/objectrecord.h"

namespace ferrimo::test {

inline std::string NoteOf(const ObjectRecord& rec, bool withNumber = false) {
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
