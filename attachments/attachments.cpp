// The stores that keep what is filed under one object (its note, its links
// and its images) register the deletion of them with the object records
// (objects/objectrecord.h) when the program starts: the user catalog stores that
// delete an object stand below these stores and reach them only there. The
// build makes every program link this list (CMakeLists.txt: the system
// library's link options).
#include "attachments/images.h"
#include "attachments/links.h"
#include "attachments/notes.h"
#include "objects/objectrecord.h"

namespace {

// Only what is filed under the object itself (exactOnly): the note, then the
// links, then the images.
void DeleteEveryAttachment(ObjectRecord* rec) {
    DeleteObjectNote(rec, 1);
    DeleteObjectLinks(rec, 1);
    DeleteObjectImages(rec, 1);
}

}  // namespace

// The symbol the build names so that every program links the list.
extern "C" const bool ferrimo_attachment_deletion = (RegisterObjectAttachmentDeletion(&DeleteEveryAttachment), true);
