// The user-interface part's resources: the string loader, icons and cursors
// (the program's and the standard ones), and the cursor the pointer shows.
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/resources.h"
#include "platform/kernel/textcopy.h"
#include "platform/user/winstate_internal.h"
#include "platform/user/winuser_inspect.h"

namespace {

// Windows count up from 0x01000001 and images from here, so an image id would meet a window id
// after some 33 million windows.
constexpr uint32_t kFirstCursorId = 0x03000000u;

// Instance, id, name and kind together identify an image: loads that agree in all four share one
// handle. The name is empty for a resource known by its number.
struct LoadedImage {
    HINSTANCE instance;
    WORD id;
    std::string name;
    bool cursor;
};
std::map<uint32_t, LoadedImage> g_images;  // cursors and icons, by handle id
uint32_t g_nextImageId = kFirstCursorId;
HCURSOR g_cursor = nullptr;
// SetCursor appends to this log at each call, a null cursor or a repeated one too, until
// ResetResources empties it.
std::vector<HCURSOR> g_cursorLog;

struct StandardImage {
    WORD id;
    const char* name;
};
const StandardImage kStandardCursors[] = {
    {32512, "IDC_ARROW"},    {32513, "IDC_IBEAM"},  {32514, "IDC_WAIT"},        {32515, "IDC_CROSS"},
    {32516, "IDC_UPARROW"},  {32640, "IDC_SIZE"},   {32641, "IDC_ICON"},        {32642, "IDC_SIZENWSE"},
    {32643, "IDC_SIZENESW"}, {32644, "IDC_SIZEWE"}, {32645, "IDC_SIZENS"},      {32646, "IDC_SIZEALL"},
    {32648, "IDC_NO"},       {32649, "IDC_HAND"},   {32650, "IDC_APPSTARTING"}, {32651, "IDC_HELP"},
};
const StandardImage kStandardIcons[] = {
    {32512, "IDI_APPLICATION"}, {32513, "IDI_HAND"},     {32514, "IDI_QUESTION"},
    {32515, "IDI_EXCLAMATION"}, {32516, "IDI_ASTERISK"}, {32517, "IDI_WINLOGO"},
};

// The handle of an image, the same one on every load (shared images).
HANDLE ImageHandle(HINSTANCE instance, WORD id, const char* name, bool cursor) {
    // The kind is part of the match because the standard tables reuse numbers: 32512 is both a
    // cursor and an icon and must get two handles. A null name is compared as the empty string,
    // the way it is stored.
    for (auto& [hid, img] : g_images)
        if (img.instance == instance && img.cursor == cursor && img.id == id && img.name == (name ? name : ""))
            return HandleFromId<HANDLE>(hid);
    uint32_t hid = g_nextImageId++;
    g_images[hid] = LoadedImage{instance, id, name ? name : "", cursor};
    return HandleFromId<HANDLE>(hid);
}

// A null instance asks for a standard image, looked up in the tables above; any other instance is
// looked up among its module's resources. Each way of failing sets the same error and returns
// null.
HANDLE LoadImageResource(HINSTANCE instance, LPCSTR name, bool cursor) {
    if (!name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (!instance) {
        const StandardImage* table = cursor ? kStandardCursors : kStandardIcons;
        std::size_t count = cursor ? std::size(kStandardCursors) : std::size(kStandardIcons);
        for (std::size_t i = 0; i < count; ++i)
            if (ResourceNameMatches(name, table[i].id, nullptr))
                return ImageHandle(nullptr, table[i].id, table[i].name, cursor);
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // A module with no resources falls through to the not-found error at the end, like a name that
    // matches nothing.
    const ModuleResources* res = FindModuleResources(instance);
    if (res) {
        if (cursor) {
            for (std::size_t i = 0; i < res->cursorCount; ++i) {
                const CursorResource& c = res->cursors[i];
                if (ResourceNameMatches(name, c.id, c.name)) return ImageHandle(instance, c.id, c.name, true);
            }
        } else {
            for (std::size_t i = 0; i < res->iconCount; ++i) {
                const IconResource& c = res->icons[i];
                if (ResourceNameMatches(name, c.id, c.name)) return ImageHandle(instance, c.id, c.name, false);
            }
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

}  // namespace

namespace winstate {
// The id counter is kept with the table, so an id from before the reset is not given to another
// image.
void ResetResources() {
    // Loaded images stay valid (shared resources of loaded modules); only the
    // cursor shown and its log start again.
    g_cursor = nullptr;
    g_cursorLog.clear();
}
}  // namespace winstate

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR out, int size) {
    // Emptied before the lookups, so that a caller who ignores a failure still reads a terminated,
    // empty string.
    if (out && size > 0) out[0] = 0;
    const ModuleResources* res = FindModuleResources(instance);
    if (!res || !res->findString) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const char* text = res->findString(id);
    if (!text) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // The string exists but there is nowhere to put it: 0 is returned without setting an error.
    if (!out || size <= 0) return 0;
    return static_cast<int>(CopyTextOut(out, size, text));
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    return static_cast<HICON>(LoadImageResource(instance, name, false));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    return static_cast<HCURSOR>(LoadImageResource(instance, name, true));
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    HCURSOR old = g_cursor;
    g_cursor = cursor;
    g_cursorLog.push_back(cursor);
    return old;
}

HCURSOR WINAPI GetCursor() { return g_cursor; }

// Loaded cursors and icons are shared resources of their module: destroying one keeps it usable.
BOOL WINAPI DestroyIcon(HICON icon) { return g_images.count(IdFromHandle(icon)) ? TRUE : FALSE; }
// Cursors and icons share one table, so a handle of either kind gives TRUE.
BOOL WINAPI DestroyCursor(HCURSOR cursor) { return g_images.count(IdFromHandle(cursor)) ? TRUE : FALSE; }

const std::vector<HCURSOR>& RecordedCursors() { return g_cursorLog; }

// The text form of a cursor for callers that inspect the log: its resource name, or "#" and the
// number when it has no name (id 101 gives "#101"). Null and unknown handles give an empty string.
std::string CursorName(HCURSOR cursor) {
    auto it = g_images.find(IdFromHandle(cursor));
    if (it == g_images.end() || !cursor) return "";
    if (!it->second.name.empty()) return it->second.name;
    std::string name = "#";
    name += std::to_string(it->second.id);
    return name;
}
