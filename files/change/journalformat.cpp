// The journal's bytes: see files/change/journalformat.h.
#include "files/change/journalformat.h"

#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/change/changepaths.h"
#include "files/change/folderid.h"
#include "files/change/storechange.h"
#include "platform/kernel/fileio.h"

using namespace change_internal;

namespace change_internal {

// Turns journal steps into bytes and reads them back: a head, then blocks of steps, each block
// with its own checksum. Writing runs from EncodeHead and EncodeSteps down to EncodeBlock and
// EncodeStep; reading runs from ReadJournal, which checks a block's checksum, to ParseSteps, which
// checks what the block says. Both sides use the same fixed offsets, so a change to one needs the
// same change in the other. The checksums start from the head's nonce and folder identifier and
// the block's offset, so a block does not match in another journal or at another place.
constexpr uint64_t kFnvBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// FNV-1a, taking the hash so far: hashing a and then b gives the same as hashing the two joined,
// which lets a block's head and payload be summed apart. Empty bytes leave the hash as it was.
uint64_t Hash(uint64_t hash, std::string_view bytes) {
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= kFnvPrime;
    }
    return hash;
}

// Hashes the eight bytes as they lie in memory, so the result depends on the machine's byte order,
// as do the Put and Get functions.
uint64_t HashNumber(uint64_t hash, uint64_t v) {
    return Hash(hash, std::string_view(reinterpret_cast<const char*>(&v), sizeof v));
}

// The seed of every block checksum of a journal.
uint64_t SeedOf(const StoreJournalHead& head) {
    return HashNumber(HashNumber(HashNumber(kFnvBasis, head.nonce), head.folder.high), head.folder.low);
}

void Put16(std::string* out, uint16_t v) { out->append(reinterpret_cast<const char*>(&v), 2); }
void Put32(std::string* out, uint32_t v) { out->append(reinterpret_cast<const char*>(&v), 4); }
void Put64(std::string* out, int64_t v) { out->append(reinterpret_cast<const char*>(&v), 8); }
void PutU64(std::string* out, uint64_t v) { out->append(reinterpret_cast<const char*>(&v), 8); }
// The Get functions copy with memcpy because names of any length leave the fields unaligned. They
// check no bounds: the caller makes sure that the bytes are there.
uint16_t Get16(std::string_view in, std::size_t at) {
    uint16_t v;
    std::memcpy(&v, in.data() + at, 2);
    return v;
}
uint32_t Get32(std::string_view in, std::size_t at) {
    uint32_t v;
    std::memcpy(&v, in.data() + at, 4);
    return v;
}
int64_t Get64(std::string_view in, std::size_t at) {
    int64_t v;
    std::memcpy(&v, in.data() + at, 8);
    return v;
}
uint64_t GetU64(std::string_view in, std::size_t at) {
    uint64_t v;
    std::memcpy(&v, in.data() + at, 8);
    return v;
}

// Gives 40 bytes: the magic at 0, version at 8, a zero at 12, nonce at 16, identifier halves at 24
// and 32. The version written is kVersion, whatever head.version holds.
std::string EncodeHead(const StoreJournalHead& head) {
    std::string out(kMagic, sizeof kMagic);
    Put32(&out, kVersion);
    Put32(&out, 0);
    PutU64(&out, head.nonce);
    PutU64(&out, head.folder.high);
    PutU64(&out, head.folder.low);
    return out;
}

// The value and bytes are passed apart from the step because EncodeSteps cuts a long step into
// pieces, each with an offset and bytes of its own. The fixed part is 44 bytes, and ParseSteps
// reads it by the same offsets.
void EncodeStep(std::string* payload, const StoreJournalStep& s, int64_t value, std::string_view bytes) {
    *payload += static_cast<char>(s.kind);
    *payload += '\0';
    // Both name sizes are kept in 16 bits, so a caller must keep path and to below 65536 bytes.
    Put16(payload, static_cast<uint16_t>(s.path.size()));
    Put16(payload, static_cast<uint16_t>(s.to.size()));
    Put16(payload, 0);
    Put64(payload, value);
    Put32(payload, static_cast<uint32_t>(bytes.size()));
    // A length: its check, its modification time, 0; a link: the
    // identifier's halves, 0; else 0.
    const bool length = s.kind == kJournalFileLength;
    PutU64(payload, length ? s.check : s.folderHigh);
    Put64(payload, length ? s.changed : static_cast<int64_t>(s.folderLow));
    Put64(payload, 0);
    *payload += s.path;
    *payload += s.to;
    payload->append(bytes);
}

// A block at the end of out: its head, written there, then its payload.
void EncodeBlock(std::string* out, const StoreJournalHead& head, int64_t offset, const std::string& payload,
                 uint32_t count, int64_t written) {
    // Earlier blocks may already stand in out; this marks where the new head starts, so that the
    // checksum covers none of them.
    const std::size_t at = out->size();
    out->reserve(at + kBlockHeadSize + payload.size());
    Put32(out, kBlockTag);
    Put32(out, static_cast<uint32_t>(payload.size()));
    Put32(out, count);
    Put32(out, 0);
    Put64(out, written);
    uint64_t sum = HashNumber(SeedOf(head), static_cast<uint64_t>(offset));
    // At this point out ends with the 24 head bytes before the checksum field, the same 24 that
    // ReadJournal hashes.
    sum = Hash(Hash(sum, std::string_view(*out).substr(at)), payload);
    PutU64(out, sum);
    out->append(payload);
}

// Encodes the steps from index from on, for a place in the journal that starts at offset. That
// offset must be where the bytes really end up, or their checksums fail when read. Without steps
// the result is empty.
std::string EncodeSteps(const StoreJournalHead& head, const std::vector<StoreJournalStep>& steps, std::size_t from,
                        int64_t offset, int64_t written) {
    std::string out, payload;
    uint32_t count = 0;
    auto flush = [&] {
        // No block is written without steps, since ParseSteps refuses a count of 0.
        if (count == 0) return;
        // A block's offset counts the blocks before it in out: with offset 40 and a first block of
        // 32 + 100 bytes, the second is summed for 172.
        EncodeBlock(&out, head, offset + static_cast<int64_t>(out.size()), payload, count, written);
        payload.clear();
        count = 0;
    };
    auto add = [&](const StoreJournalStep& s, int64_t value, std::string_view bytes) {
        const std::size_t size = kStepHeadSize + s.path.size() + s.to.size() + bytes.size();
        // Flushing before the step is added keeps a step whole within one block.
        if (payload.size() + size > kMaxBlockPayload) flush();
        payload.reserve(payload.size() + size);
        EncodeStep(&payload, s, value, bytes);
        ++count;
    };
    for (std::size_t i = from; i < steps.size(); ++i) {
        const StoreJournalStep& s = steps[i];
        // Steps without bytes must go this way too: the loop below would write nothing for them.
        if (s.bytes.size() <= kMaxStepBytes) {
            add(s, s.value, s.bytes);
            continue;
        }
        // With N for kMaxStepBytes, a step at value 100 with 2N + 5 bytes becomes pieces at 100,
        // 100 + N and 100 + 2N, the last of 5 bytes.
        for (std::size_t at = 0; at < s.bytes.size(); at += kMaxStepBytes)
            add(s, s.value + static_cast<int64_t>(at), std::string_view(s.bytes).substr(at, kMaxStepBytes));
    }
    flush();
    return out;
}

// A number no earlier journal had: from the system's random source.
uint64_t FreshNonce() {
    uint64_t nonce = 0;
    // A failed or short call, or a drawn 0, falls through to random_device, where two draws fill
    // the 64 bits.
    if (getrandom(&nonce, sizeof nonce, 0) == static_cast<ssize_t>(sizeof nonce) && nonce != 0) return nonce;
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device() ^ 1;
}

}  // namespace change_internal

namespace change_internal {

// Each name must end with '\0': "a\0b\0" passes, "a" lacks its end and "a\0\0" holds an empty
// name. An empty list passes, as the names of an empty folder.
bool AreFolderNames(std::string_view bytes) {
    if (!bytes.empty() && bytes.back() != '\0') return false;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\0', at);
        const std::string_view name = bytes.substr(at, end - at);
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return false;
        at = end + 1;
    }
    return true;
}

// Unlike IsJournalPath, this lets a link's text be absolute or hold "..": only its length and zero
// bytes are checked.
bool IsLinkText(std::string_view text) {
    return !text.empty() && text.size() <= kMaxPath && text.find('\0') == std::string_view::npos;
}

// Each run of digits becomes one '#', so names that differ only in their numbers share a kind:
// "save007.bak" and "save12.bak" both give "save#.bak".
std::string NameKindOf(std::string_view name) {
    std::string kind;
    for (char c : PlatformFoldedName(name)) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit)
            kind += c;
        else if (kind.empty() || kind.back() != '#')
            kind += '#';
    }
    return kind;
}

// Takes only bytes that AreFolderNames accepts: without the closing '\0', find gives npos, end + 1
// wraps to 0 and the loop starts over without end.
std::set<std::string, std::less<>> FolderNamesOf(std::string_view bytes) {
    std::set<std::string, std::less<>> names;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\0', at);
        names.emplace(bytes.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

}  // namespace change_internal

// Looks at the text alone, not at the disk: "a/b" passes; "/a", "../a", "a//b" and "a/" do not.
int IsJournalPath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPath || path[0] == '/') return 0;
    // A drive letter, which the platform would map elsewhere.
    if (path.size() > 1 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return 0;
    std::size_t at = 0;
    // The test is <= so that a trailing slash is seen: for "a/" the last round starts at 2, the
    // size, and finds an empty part.
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return 0;
        // '\\' is a separator to the platform.
        for (char c : part)
            if (c == '\0' || c == '\\') return 0;
        at = end + 1;
    }
    return 1;
}

namespace change_internal {

// The steps of one block's payload, appended to *steps: "" or what is wrong.
std::string ParseSteps(std::string_view payload, uint32_t count, int64_t written, uint32_t version,
                       std::vector<StoreJournalStep>* steps) {
    // Bounds the count by division before anything is parsed: a payload of 100 bytes can hold at
    // most two steps of 44 or more.
    if (count == 0 || count > payload.size() / kStepHeadSize) return "a wrong step count";
    std::size_t p = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (payload.size() - p < kStepHeadSize) return "a step beyond its block";
        StoreJournalStep s;
        s.kind = static_cast<unsigned char>(payload[p]);
        const std::size_t pathSize = Get16(payload, p + 2), toSize = Get16(payload, p + 4);
        s.value = Get64(payload, p + 8);
        const std::size_t byteCount = Get32(payload, p + 16);
        const bool length = s.kind == kJournalFileLength;
        (length ? s.check : s.folderHigh) = GetU64(payload, p + 20);
        const uint64_t second = GetU64(payload, p + 28), third = GetU64(payload, p + 36);
        // A length of version 4 kept its change time third, and no
        // modification time: none is given.
        if (length && version == kVersionWithoutTimes) {
            if (second != 0) return "a step with wrong reserved bytes";
        } else if (third != 0) {
            return "a step with wrong reserved bytes";
        }
        if (length)
            s.changed = version == kVersionWithoutTimes ? 0 : static_cast<int64_t>(second);
        else
            s.folderLow = second;
        // The block's head holds this number once for all its steps.
        s.written = written;
        if (payload[p + 1] != 0 || Get16(payload, p + 6) != 0) return "a step with wrong reserved bytes";
        // The older version ends at an earlier kind, so a later kind in such a journal is refused.
        const int lastKind = version == kVersionWithoutTimes ? kJournalFolderNames : kJournalFileForeign;
        if (s.kind < kJournalFileAbsent || s.kind > lastKind) return "a step of an unknown kind";
        const std::size_t body = pathSize + toSize + byteCount;
        // Compared by subtraction, which cannot wrap because the head of the step was found to fit
        // above.
        if (body > payload.size() - p - kStepHeadSize) return "a step beyond its block";
        s.path.assign(payload.substr(p + kStepHeadSize, pathSize));
        s.to.assign(payload.substr(p + kStepHeadSize + pathSize, toSize));
        s.bytes.assign(payload.substr(p + kStepHeadSize + pathSize + toSize, byteCount));
        p += kStepHeadSize + body;
        // Recovery writes to the paths a journal names, so a path leading out of the folder is
        // refused, and so is one of the layer's own files.
        if (!IsJournalPath(s.path) || IsOwnFile(KeyOf(s.path))) return "a path outside the working folder";
        // A rename must have a second name, and no other kind may have one.
        if ((s.kind == kJournalRenamed) != !s.to.empty()) return "a step with a wrong size field";
        if (!s.to.empty() && (!IsJournalPath(s.to) || IsOwnFile(KeyOf(s.to))))
            return "a path outside the working folder";
        if (byteCount > kMaxStepBytes) return "a step with a wrong size field";
        // A list of folder names may be empty and a link's text may not; of the other kinds,
        // kJournalFileBytes must carry bytes and the rest none.
        if (s.kind == kJournalFolderNames ? !AreFolderNames(s.bytes)
            : s.kind == kJournalLink      ? !IsLinkText(s.bytes)
                                          : (s.kind == kJournalFileBytes) != (byteCount > 0))
            return "a step with a wrong size field";
        if (s.kind == kJournalLink && s.path.find('/') != std::string::npos)
            return "a link below a folder of the working folder";
        // Only these two kinds use value, as an offset or a length; elsewhere it must be 0.
        const bool valued = s.kind == kJournalFileBytes || s.kind == kJournalFileLength;
        if (valued ? (s.value < 0 || s.value > kMaxOffset) : s.value != 0)
            return "a step with a wrong offset or length";
        // The numbers of a step: a length's check and modification time,
        // the identifier of the folder a link led to (never none); none of
        // any other step.
        const bool reserved = length                   ? s.changed < 0
                              : s.kind == kJournalLink ? s.folderHigh == 0 && s.folderLow == 0
                                                       : s.folderHigh != 0 || s.folderLow != 0;
        if (reserved) return "a step with wrong reserved bytes";
        // With steps null the payload is only checked. After an error the steps parsed so far stay
        // in the list until ReadJournal clears it.
        if (steps) steps->push_back(std::move(s));
    }
    if (p != payload.size()) return "a block longer than its steps";
    return {};
}

// Reads one block at a time through read, so the whole journal need not be in memory. Gives 1 with
// the steps up to the first torn block, or 0 with *problem set and no steps; *head is set only on
// 1.
int ReadJournal(const JournalSource& read, int64_t length, std::vector<StoreJournalStep>* steps, std::string* problem,
                StoreJournalHead* head) {
    auto fail = [&](const std::string& why) {
        if (problem) *problem = why;
        if (steps) steps->clear();
        return 0;
    };
    if (steps) steps->clear();
    std::string bytes;
    if (length < static_cast<int64_t>(kHeadSize) || !read(0, kHeadSize, &bytes) ||
        std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a journal of this program");
    const uint32_t version = Get32(bytes, 8);
    if ((version != kVersion && version != kVersionWithoutTimes) || Get32(bytes, 12) != 0)
        return fail("an unknown journal version");
    StoreJournalHead found;
    found.version = version;
    found.nonce = GetU64(bytes, 16);
    found.folder.high = GetU64(bytes, 24);
    found.folder.low = GetU64(bytes, 32);
    const uint64_t seed = SeedOf(found);
    int64_t at = static_cast<int64_t>(kHeadSize);
    bool first = true;
    while (at < length) {
        const int64_t left = length - at;
        // A block that is cut short, has no tag or fails its checksum ends
        // the journal: it was torn by the crash, as was anything after it
        // (each sync of the journal makes all of it durable), and nothing it
        // protects was changed yet. The first block was renamed into place
        // whole: one that is bad is damage.
        std::string why;
        std::string blockHead;
        uint32_t size = 0, count = 0;
        if (left < static_cast<int64_t>(kBlockHeadSize) || !read(at, kBlockHeadSize, &blockHead)) {
            why = "cut inside its first block";
        } else if (Get32(blockHead, 0) != kBlockTag || Get32(blockHead, 12) != 0) {
            why = "a block without its tag";
        } else {
            size = Get32(blockHead, 4);
            count = Get32(blockHead, 8);
            // The size is held against the limit and the bytes left before it is used to read, so
            // a damaged size asks for nothing beyond the journal.
            if (size > kMaxBlockPayload || static_cast<int64_t>(size) > left - static_cast<int64_t>(kBlockHeadSize) ||
                !read(at + static_cast<int64_t>(kBlockHeadSize), size, &bytes))
                why = first ? "cut inside its first block" : "a block cut short";
            else if (Hash(Hash(HashNumber(seed, static_cast<uint64_t>(at)), std::string_view(blockHead).substr(0, 24)),
                          bytes) != GetU64(blockHead, 24))
                why = "a block whose checksum does not match";
        }
        // A bad later block ends the loop and the steps before it count; a bad first block refuses
        // the journal.
        if (!why.empty()) {
            if (first) return fail(why);
            break;
        }
        // The checksum matched, so these bytes were written this way and not torn: a wrong step
        // refuses the whole journal, even in a later block.
        if (const std::string bad = ParseSteps(bytes, count, Get64(blockHead, 16), version, steps); !bad.empty())
            return fail(bad);
        at += static_cast<int64_t>(kBlockHeadSize) + size;
        first = false;
    }
    // A journal of a head alone never enters the loop and is refused here.
    if (first) return fail("cut inside its first block");
    if (head) *head = found;
    return 1;
}

}  // namespace change_internal

int ParseStoreJournal(std::string_view bytes, std::vector<StoreJournalStep>* steps, std::string* problem,
                      StoreJournalHead* head) {
    const JournalSource read = [bytes](int64_t offset, std::size_t size, std::string* out) {
        // The offset is checked first, so that the subtraction after it cannot wrap.
        if (offset < 0 || static_cast<uint64_t>(offset) > bytes.size() || size > bytes.size() - offset) return false;
        out->assign(bytes.substr(static_cast<std::size_t>(offset), size));
        return true;
    };
    return ReadJournal(read, static_cast<int64_t>(bytes.size()), steps, problem, head);
}

// A whole journal, its first block summed for the place right after the head. Without steps it is
// the head alone, which ReadJournal refuses.
std::string StoreJournalBytes(const StoreJournalHead& head, const std::vector<StoreJournalStep>& steps,
                              int64_t written) {
    return EncodeHead(head) + EncodeSteps(head, steps, 0, static_cast<int64_t>(kHeadSize), written);
}

// May write the folder's identifier to the disk first, and leaves head.folder empty when there is
// none to be had. Each call draws a new nonce, so blocks added to a journal later need the head it
// was begun with.
StoreJournalHead StoreJournalHeadHere() {
    StoreJournalHead head;
    head.nonce = FreshNonce();
    head.folder = FolderIdHere(true);
    return head;
}

// Where the last kCheckedBytes of a file of this length begin; 0 for a shorter file, which is then
// covered whole.
int64_t StoreJournalCheckFrom(int64_t length) { return std::max<int64_t>(0, length - kCheckedBytes); }

// The size is hashed before the bytes, and a result of 0 becomes 1, so no content gives a check of
// 0.
uint64_t StoreJournalContentCheck(std::string_view bytes) {
    const uint64_t check = Hash(HashNumber(kFnvBasis, bytes.size()), bytes);
    return check == 0 ? 1 : check;
}
