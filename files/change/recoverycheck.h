// Recovery's check of a journal against the folder it is to be applied
// to: whether its files are as its change could have left them, and
// whether it is this folder's journal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/change/journalformat.h"
#include "files/change/recoverywalk.h"

namespace change_internal {

// Why a journal is refused whose path leads out (the walk says which).
constexpr char kLeadsOut[] = "a path that leads out of the working folder";
// Why a journal cannot be checked now: the disk failed to say what stands
// at a path (the walk's Failure says which, and why). It is no refusal: the
// journal is kept for the next start.
constexpr char kDiskFailed[] = "the disk failed to read a file of it";

// What keeps a journal from being applied to the folder as it is now, or "":
// its files are not as its change could have left them (FilesChanged), or
// it is a journal of another folder (another identifier in its head than
// the folder keeps: a copy or a restore of the folder made with its journal
// keeps it, the same disk under another device number too; *refusal then
// names a file that is not as the journal's change left it, when one is
// not). A folder whose identifier is missing, damaged or not a plain file
// (*idProblem says which) takes the journal only when every file checks out
// and at least one file it kept shows the times it recorded (a journal that
// only makes new files, or one of the version before, proves nothing of the
// folder): the identifier is then written anew from the journal's head;
// *forIdentifier is set when the journal is refused for want of it.
// kDiskFailed when the disk failed to read the identifier or a file the
// check looks at.
std::string Unusable(const StoreJournalHead& head, const std::vector<StoreJournalStep>& steps, FolderWalk* walk,
                     int64_t journalTime, std::string* refusal, std::string* idProblem, bool* forIdentifier);

// What the user can do about a journal refused for want of the folder's
// identifier (kept as keptAs, or "" where it could not be renamed): put the
// one file back, before anything of a backup.
std::string IdentifierRemedy(const std::string& keptAs);

}  // namespace change_internal
