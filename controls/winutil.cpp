/*
 * Gathers helpers for dialogs and their files: folder picking, tooltips, window state, resizing
 * and backups. For resizing, RecordAnchor stores a control's rectangle with the reference size,
 * and ApplyAnchors later computes the new rectangle from that record. BackupBinFile and
 * RestoreBinFile form the other pair, moving data between a ".bin" file and its ".bak".
 */
#include "controls/winutil.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "astro/stringutil.h"
#include "controls/controls_internal.h"
#include "files/change/storefile.h"
#include "files/modulepath.h"
#include "platform/comctl/commonctl.h"
#include "platform/comdlg/shellfolder.h"
#include "platform/kernel/fileio.h"
#include "platform/user/dialog.h"

namespace {

// The control's window rectangle in its parent's client coordinates, by the
// dialog border arithmetic (side border = half the width difference, top part
// = height difference - side border).
bool ControlRectInParent(HWND control, RECT* out) {
    HWND parent = GetParent(control);
    RECT window, client, r;
    if (!parent || !GetWindowRect(parent, &window) || !GetClientRect(parent, &client) || !GetWindowRect(control, &r))
        return false;
    // A window 416 wide and 439 high with a 400 by 400 client area gives side 8 and top 31. If it
    // stands at (100, 50), the client origin is (108, 81), and a control at screen (118, 101)
    // comes out as (10, 20). A menu bar counts into the top part.
    int side = ((window.right - window.left) - (client.right - client.left)) / 2;
    int top = ((window.bottom - window.top) - (client.bottom - client.top)) - side;
    int dx = window.left + side;
    int dy = window.top + top;
    *out = RECT{r.left - dx, r.top - dy, r.right - dx, r.bottom - dy};
    return true;
}

// The -1 for a failed query equals no show command, so both state tests below then answer 0.
int ShowState(HWND window) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(window, &placement)) return -1;
    return static_cast<int>(placement.showCmd);
}

}  // namespace

// Returns 1 when a path was written to out, which needs room for MAX_PATH bytes. On cancel or
// failure the result is 0 and out keeps its content. The display name and the item list both go
// back through the shell's allocator, which must therefore be released last.
int BrowseForFolder(HWND owner, const char* title, char* out) {
    IMalloc* shell = nullptr;
    if (FAILED(SHGetMalloc(&shell)) || !shell) return 0;
    char* displayName = static_cast<char*>(shell->Alloc(MAX_PATH));
    if (!displayName) {
        shell->Release();
        return 0;
    }
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = nullptr;
    int chosen = 0;
    if (PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info)) {
        char path[MAX_PATH + 1] = {};
        // Only a path that fits in MAX_PATH bytes with its NUL is handed out.
        if (SHGetPathFromIDListA(list, path) && strnlen(path, sizeof(path)) < MAX_PATH && out) {
            CopyBounded(out, path, MAX_PATH);
            chosen = 1;
        }
        shell->Free(list);
    }
    shell->Free(displayName);
    shell->Release();
    return chosen;
}

BOOL AddControlTooltip(HWND dialog, HINSTANCE toolValue, int controlId) {
    HWND tooltip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, toolValue, nullptr);
    if (!tooltip) return FALSE;
    TOOLINFOA tool{};
    tool.cbSize = sizeof(tool);
    // The flags make uId a window handle and let the tooltip watch the control's mouse messages
    // itself, so the dialog need not relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, controlId));
    tool.hinst = toolValue;
    // The text is requested from the dialog by WM_NOTIFY whenever the tip is about to show, so the
    // dialog has to answer that request.
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    return static_cast<BOOL>(SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
}

int IsWindowMaximised(HWND window) { return ShowState(window) == SW_SHOWMAXIMIZED ? 1 : 0; }

int IsWindowMinimised(HWND window) { return ShowState(window) == SW_SHOWMINIMIZED ? 1 : 0; }

void RecordAnchor(HWND control, AnchorRecord* out, int32_t referenceWidth, int32_t referenceHeight, int32_t widthValue,
                  int32_t heightFlag, uint8_t options) {
    if (!out) return;
    std::memset(out, 0, sizeof(*out));
    // Stays all zero when the rectangle cannot be read; the record then holds position and size 0
    // and a right gap equal to the reference width.
    RECT r{0, 0, 0, 0};
    ControlRectInParent(control, &r);
    out->control = IdFromHandle(control);
    out->x = r.left;
    out->y = r.top;
    out->width = r.right - r.left;
    out->height = r.bottom - r.top;
    out->rightGap = referenceWidth - r.right;
    out->referenceWidth = referenceWidth;
    out->referenceHeight = referenceHeight;
    out->widthValue = widthValue;
    out->heightFlag = heightFlag;
    out->options = options;
}

// Works from the recorded rectangle, not the current one, so rounding does not build up over
// repeated resizes. A reference size of 0 turns scaling off for that direction and avoids a
// division by zero.
BOOL ApplyAnchors(const AnchorRecord* record, int32_t newWidth, int32_t newHeight) {
    if (!record) return FALSE;
    const int32_t referenceWidth = record->referenceWidth;
    const int32_t referenceHeight = record->referenceHeight;
    const int32_t w = record->widthValue;
    const uint8_t options = record->options;
    double sx = referenceWidth ? static_cast<double>(newWidth) / referenceWidth : 1.0;
    double sy = referenceHeight ? static_cast<double>(newHeight) / referenceHeight : 1.0;

    int32_t x = record->x;
    if (referenceWidth) {
        // Follow keeps the distance from the scaled widthValue. With reference width 400, new
        // width 600, w 200 and x 210, it gives 300 + 10 = 310; keep gives 210 and plain scaling
        // 315. Follow wins when both bits are set.
        if (options & kAnchorFollowX)
            x = RoundToInt32(w * sx + record->x - w);
        else if (options & kAnchorKeepX)
            x = record->x;
        else
            x = RoundToInt32(record->x * sx);
    }
    int32_t y = referenceHeight ? RoundToInt32(record->y * sy) : record->y;
    int32_t width = record->width;
    // Needs the new x from above: with x 310 and a recorded gap of 10, a new width of 600 leaves
    // 280.
    if (options & kAnchorKeepRightGap)
        width = newWidth - x - record->rightGap;
    else if (w && !(options & kAnchorFollowX) && referenceWidth)
        width = RoundToInt32(record->width * sx);
    int32_t height = record->height;
    if (record->heightFlag && referenceHeight) height = RoundToInt32(record->height * sy);
    return MoveWindow(HandleFromId<HWND>(record->control), x, y, width, height, TRUE);
}

void InitOpenFileName(OpenFileNameRecord* out, HINSTANCE instance) {
    if (!out) return;
    // Clearing comes first, as it would wipe the values set below; the remaining fields stay zero
    // for the caller to fill in.
    std::memset(out, 0, sizeof(*out));
    out->size = sizeof(OpenFileNameRecord);
    out->instance = IdFromHandle(instance);
    out->fileCapacity = 255;
    out->fileTitleCapacity = 128;
}

char* BuildModuleFilePath(HINSTANCE instance, char* out, const char* fileName) {
    BuildModulePath(instance, out, fileName);
    return out;
}

// For the base name "a" the files are "a.bin", "a.bak" and "a.bak~copy". A source that does not
// open returns 0 before the replacement begins, so an existing backup is left alone.
int BackupBinFile(const char* baseName) {
    if (!baseName) return 0;
    std::string source = std::string(baseName) + ".bin";
    std::string backup = std::string(baseName) + ".bak";
    std::string temporary = backup + "~copy";
    {
        // Only a plain file that opens is backed up (an empty one as an empty backup).
        StoreStream in = StoreOpenRegular(source.c_str());
        if (!in) return 0;
    }
    // The copy goes into a temporary file that replaces the backup only when
    // it is complete; the store layer checks every write.
    StoreReplacement replacement;
    if (!StoreBeginReplace(&replacement, backup.c_str(), temporary.c_str())) return 0;
    if (StoreCopyInto(&replacement, source.c_str()) == 0) {
        StoreAbortReplace(&replacement);
        return 0;
    }
    return StoreCommitReplace(&replacement);
}

// Returns -1 for a failed rename and 0 otherwise, which includes a null name and a backup that
// does not open. A successful restore uses up the ".bak", because it is renamed and not copied.
int RestoreBinFile(const char* baseName) {
    if (!baseName) return 0;
    std::string file = std::string(baseName) + ".bin";
    std::string backup = std::string(baseName) + ".bak";
    FILE* probe = PlatformFopen(backup.c_str(), "rb");
    if (!probe) return 0;
    // Closed before the rename, since Windows can refuse to rename a file that is still open.
    std::fclose(probe);
    // The rename replaces the ".bin" in one step, so a failure keeps it.
    return StoreRename(backup.c_str(), file.c_str()) ? 0 : -1;
}
