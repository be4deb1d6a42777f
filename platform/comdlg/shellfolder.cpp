// The shell allocator, the folder browser and item-list paths.
#include "platform/comdlg/shellfolder.h"

#include <cstring>
#include <map>
#include <memory>

#include "platform/kernel/interaction.h"
#include "platform/kernel/layerinit.h"
#include "platform/kernel/textcopy.h"
#include "platform/user/window_internal.h"

// Provides the shell's allocator and a folder browser that returns its choice as an item list.
// SHBrowseForFolderA asks for a path through AskModal and packs it into a block from the one
// ShellAllocator, and SHGetPathFromIDListA unpacks it through ListPath. The allocator's block map
// ties them together: a list is recognised only while its block is live there, and the caller
// frees it through the IMalloc from SHGetMalloc.
const ShellInterfaceId IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const ShellInterfaceId IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// Our item lists: one item holding a mark and the folder's path, then the
// terminating zero-length item.
constexpr BYTE kListMark[4] = {'F', 'R', 'M', 'L'};
// Keeps an item's length within its USHORT field: 2 + 4 + 32000 + 1 = 32007 at most.
constexpr size_t kMaxListPath = 32000;

bool SameId(REFIID a, REFIID b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Owns every block in a map keyed by address. That lets Free ignore an unknown pointer, and lets
// DidAlloc and GetSize answer for any pointer without reading through it.
class ShellAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_INVALIDARG;
        if (SameId(iid, IID_IUnknown) || SameId(iid, IID_IMalloc)) {
            *out = static_cast<IMalloc*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The shell keeps its own reference: the allocator lives for the process.
    ULONG AddRef() override { return ++refs_; }
    // The count never falls below 1 and nothing is deleted, because the object is a function-local
    // static. Surplus releases do no harm to it.
    ULONG Release() override { return refs_ > 1 ? --refs_ : 1; }
    void* Alloc(SIZE_T size) override {
        // Test hook that fails one allocation. With 2, the first call lowers it to 1 and succeeds,
        // the second reaches 0 and fails; after that 0 means off.
        if (failCountdown > 0 && --failCountdown == 0) return nullptr;
        if (size > (SIZE_T{1} << 31)) return nullptr;
        // A request for zero bytes still gets a real address of its own, though its recorded size
        // is 0. The contents are not initialised.
        std::unique_ptr<BYTE[]> p(new (std::nothrow) BYTE[size ? size : 1]);
        if (!p) return nullptr;
        // The address is read before the move, which leaves p null.
        void* at = p.get();
        blocks_[at] = Block{std::move(p), size};
        return at;
    }
    void* Realloc(void* block, SIZE_T size) override {
        if (!block) return Alloc(size);
        auto it = blocks_.find(block);
        if (it == blocks_.end()) return nullptr;
        // Resizing to zero frees the block, so this null is not a failure.
        if (size == 0) {
            blocks_.erase(it);
            return nullptr;
        }
        // The new block is obtained first, so when that fails the old one stays live and
        // unchanged. This also counts towards failCountdown.
        void* fresh = Alloc(size);
        if (!fresh) return nullptr;
        it = blocks_.find(block);
        std::memcpy(fresh, block, std::min(size, it->second.size));
        blocks_.erase(it);
        return fresh;
    }
    void Free(void* block) override {
        if (block) blocks_.erase(block);
    }
    SIZE_T GetSize(void* block) override {
        auto it = blocks_.find(block);
        return it == blocks_.end() ? static_cast<SIZE_T>(-1) : it->second.size;
    }
    int DidAlloc(void* block) override { return block && blocks_.count(block) ? 1 : 0; }
    void HeapMinimize() override {}

    int live() const { return static_cast<int>(blocks_.size()); }
    // Frees every block still held, so pointers and item lists handed out earlier are invalid
    // afterwards.
    void reset() {
        blocks_.clear();
        refs_ = 1;
        failCountdown = 0;
    }
    int failCountdown = 0;

private:
    struct Block {
        std::unique_ptr<BYTE[]> data;
        SIZE_T size;
    };
    std::map<void*, Block> blocks_;
    ULONG refs_ = 1;
};

ShellAllocator& Allocator() {
    static ShellAllocator a;
    return a;
}

bool g_failGetMalloc = false;

// The path an item list of ours holds; false for any other list.
bool ListPath(PCIDLIST_ABSOLUTE list, std::string* path) {
    void* block = const_cast<ITEMIDLIST*>(list);
    // Ownership is checked before any byte is read, so a foreign or already freed list is turned
    // down without being dereferenced.
    if (!list || !Allocator().DidAlloc(block)) return false;
    SIZE_T size = Allocator().GetSize(block);
    const BYTE* b = reinterpret_cast<const BYTE*>(list);
    // The smallest list is 9 bytes: length 2, mark 4, an empty path's terminator 1 and the closing
    // zero length 2.
    if (size < sizeof(USHORT) + sizeof kListMark + 1 + sizeof(USHORT)) return false;
    USHORT cb;
    std::memcpy(&cb, b, sizeof cb);
    // The stored length must leave room for the closing item inside the block and cover at least
    // its own field, the mark and one character.
    if (cb + sizeof(USHORT) > size || cb < sizeof(USHORT) + sizeof kListMark + 1) return false;
    if (std::memcmp(b + sizeof(USHORT), kListMark, sizeof kListMark) != 0) return false;
    const char* text = reinterpret_cast<const char*>(b + sizeof(USHORT) + sizeof kListMark);
    size_t room = cb - sizeof(USHORT) - sizeof kListMark;
    path->assign(text, strnlen(text, room));
    return true;
}

// Trailing separators are dropped first, except in a drive root: "C:\Docs\" gives "Docs", and
// "C:\" gives "C:".
std::string LastComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && (p.back() == '\\' || p.back() == '/') && !(p.size() == 3 && p[1] == ':')) p.pop_back();
    size_t cut = p.find_last_of("\\/");
    std::string last = cut == std::string::npos ? p : p.substr(cut + 1);
    if (last.empty() && p.size() >= 2 && p[1] == ':') last = p.substr(0, 2);  // a drive's root
    return last;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

bool IsExistingFolder(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

HRESULT WINAPI SHGetMalloc(LPMALLOC* out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (g_failGetMalloc) return E_FAIL;
    // The reference belongs to the caller, who releases it when done.
    Allocator().AddRef();
    *out = &Allocator();
    return S_OK;
}

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA info) {
    EnsurePlatformInitialised();
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string title = info->lpszTitle ? info->lpszTitle : "";
    ModalRequest request;
    request.kind = ModalKind::BrowseFolder;
    request.what = "folder browser " + Quoted(title);
    request.owner = info->hwndOwner;
    request.title = title;
    ModalAnswer choice;
    if (!AskModal(request, &choice)) return nullptr;
    const std::string& path = choice.path;
    if (path.empty() || path.size() > kMaxListPath || !IsExistingFolder(path)) {
        RefuseModalAnswer("the folder browser cannot choose " + Quoted(path) + ": no such folder");
        return nullptr;
    }
    // The item length counts its own field but not the closing item. For "C:\Docs" it is 2 + 4 + 7
    // + 1 = 14, so 16 bytes are allocated and the closing zero goes at offset 14.
    size_t cb = sizeof(USHORT) + sizeof kListMark + path.size() + 1;
    BYTE* b = static_cast<BYTE*>(Allocator().Alloc(cb + sizeof(USHORT)));
    if (!b) return nullptr;
    USHORT cbItem = static_cast<USHORT>(cb), end = 0;
    std::memcpy(b, &cbItem, sizeof cbItem);
    std::memcpy(b + sizeof(USHORT), kListMark, sizeof kListMark);
    std::memcpy(b + sizeof(USHORT) + sizeof kListMark, path.c_str(), path.size() + 1);
    std::memcpy(b + cb, &end, sizeof end);
    // Written only once the list exists, so a cancel, refusal or failed allocation leaves the
    // caller's buffer alone.
    if (info->pszDisplayName) CopyTextOut(info->pszDisplayName, MAX_PATH, LastComponent(path));
    return reinterpret_cast<PIDLIST_ABSOLUTE>(b);
}

BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE list, LPSTR out) {
    std::string path;
    // MAX_PATH counts the terminator, so the longest path returned has 259 characters; a longer
    // one fails rather than being cut.
    bool ok = ListPath(list, &path) && path.size() < MAX_PATH;
    // On failure the buffer gets an empty string, so a caller that ignores the result does not
    // read stale text.
    if (out) {
        if (ok)
            std::memcpy(out, path.c_str(), path.size() + 1);
        else
            out[0] = 0;
    }
    return ok && out ? TRUE : FALSE;
}

int LiveShellBlocks() { return Allocator().live(); }
void FailShGetMalloc(bool fail) { g_failGetMalloc = fail; }
// Counts from the next allocation: 1 fails that one, and zero or less switches the hook off.
void FailShellAllocAfter(int n) { Allocator().failCountdown = n > 0 ? n : 0; }

void ResetShellForTest() {
    Allocator().reset();
    g_failGetMalloc = false;
}
