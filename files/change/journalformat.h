// The journal's bytes (ferrimo.jnl): the writer of its head and blocks and
// its one reader, the only code of the change layer that knows them.
//
// Head (40 bytes): "FERRIMOJ", version 5, 0, then the journal's nonce (8)
// and the working folder's identifier (16: its high, then its low half).
// Then blocks, each written by one write: tag "JBLK", the payload's size,
// its step count, 0 (4 each), the time the journal was last changed before
// the block was written (8, ns) and the block's checksum (8: FNV-1a over
// the block's offset, its first 24 bytes and its payload, seeded by the
// head's three numbers), then the steps. A step: kind (1), 0 (1), the sizes
// of path and `to` (2 each), 0 (2), value (8), the size of its bytes (4),
// three numbers (8 each: of a file's length its content check, its
// modification time (ns) and 0; of a link the high and low halves of the
// identifier of the folder it led to, and 0; else 0), then path, `to` and
// bytes (of a link its text). A path is its bytes with their size: any
// byte but NUL, within IsJournalPath; a link's path is one part (a folder
// of the working folder itself). A journal of version 4 (the same but for
// a length's numbers: its check, 0 and its change time; and without the
// kind kJournalFileForeign) is read as such, its length steps without a
// modification time; one of another version (3 bound a link to the device
// and inode it led to) is refused as such, never read as this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/change/storechange.h"

namespace change_internal {

constexpr char kMagic[8] = {'F', 'E', 'R', 'R', 'I', 'M', 'O', 'J'};
constexpr uint32_t kVersion = 5;
// The earlier version still read.
constexpr uint32_t kVersionWithoutTimes = 4;
constexpr std::size_t kHeadSize = 40;
constexpr uint32_t kBlockTag = 0x4B4C424Au;  // "JBLK"
constexpr std::size_t kBlockHeadSize = 32;
constexpr std::size_t kStepHeadSize = 44;
constexpr std::size_t kMaxPath = 4095;
// The bytes of one step at most (a longer range is kept in several), and a
// block's payload at most: the reader allocates no more than that at once.
constexpr std::size_t kMaxStepBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxBlockPayload = std::size_t{8} << 20;

// The last bytes of a file a length step's content check covers.
constexpr int64_t kCheckedBytes = 4096;

// Offsets and lengths a journal may name (1 TiB).
constexpr int64_t kMaxOffset = int64_t{1} << 40;

// The head of a journal.
std::string EncodeHead(const StoreJournalHead& head);
// The blocks of steps [from, end) written at offset (where the first block
// begins) at time written: as many blocks as keep each payload within
// kMaxBlockPayload, a range of more than kMaxStepBytes kept as several steps.
std::string EncodeSteps(const StoreJournalHead& head, const std::vector<StoreJournalStep>& steps, std::size_t from,
                        int64_t offset, int64_t written);
// The bytes of a kJournalFolderNames step: names, each followed by a NUL,
// none empty, none with a '/' or a NUL (no names at all: an empty folder).
bool AreFolderNames(std::string_view bytes);
// The bytes of a kJournalLink step: the link's text, not empty, without a
// NUL, at most kMaxPath bytes.
bool IsLinkText(std::string_view bytes);
// The names of a kJournalFolderNames step.
std::set<std::string, std::less<>> FolderNamesOf(std::string_view bytes);
// The kind of a file's name, as a batch's new files are told apart from
// anybody's: the name without letter case, each run of digits in it as one
// '#' ("00000123.bin" and "00000124.BIN" are "#.bin", "obs.007" is
// "obs.#"). A batch's new file whose step waits for the journal's next sync
// is always of a kind a step already on the disk calls new in the same
// folder: the layer's own names for the files it numbers.
std::string NameKindOf(std::string_view name);
// Reads `size` bytes at `offset` of a journal into *out: false when they
// cannot be read whole.
using JournalSource = std::function<bool(int64_t offset, std::size_t size, std::string* out)>;
// The one reader of the journal format, over a file of `length` bytes read
// through `read` block by block: nothing larger than a block's payload (at
// most kMaxBlockPayload, and never more than the file holds) is read at
// once. 1 or 0 as ParseStoreJournal.
int ReadJournal(const JournalSource& read, int64_t length, std::vector<StoreJournalStep>* steps, std::string* problem,
                StoreJournalHead* head);

}  // namespace change_internal
