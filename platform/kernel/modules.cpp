// Module resources: the registry of the modules' resource blocks, and the
// look-up of a resource by name or number.
#include <strings.h>
#include <cstdlib>
#include <vector>

#include "platform/kernel/resources.h"

namespace {

constexpr uint32_t kFirstModuleId = 0x00400000u;

// The pointers are borrowed, so each resource block must outlive its use here. Entries are only
// appended, which keeps the handles given out valid.
std::vector<const ModuleResources*> g_modules;  // instance id = kFirstModuleId + index

}  // namespace

// Registering the same pointer again gives its first handle. The first module registered is the
// one a null instance stands for.
HINSTANCE RegisterModuleResources(const ModuleResources* resources) {
    if (!resources) return nullptr;
    for (std::size_t i = 0; i < g_modules.size(); ++i)
        if (g_modules[i] == resources) return HandleFromId<HINSTANCE>(kFirstModuleId + static_cast<uint32_t>(i));
    g_modules.push_back(resources);
    return HandleFromId<HINSTANCE>(kFirstModuleId + static_cast<uint32_t>(g_modules.size() - 1));
}

const ModuleResources* FindModuleResources(HINSTANCE instance) {
    uint32_t id = IdFromHandle(instance);
    if (!instance) return g_modules.empty() ? nullptr : g_modules.front();  // null: the program's own module
    // The lower bound comes first because the unsigned subtraction would wrap for a smaller id.
    // With two modules, kFirstModuleId + 1 is the last id accepted.
    if (id < kFirstModuleId || id - kFirstModuleId >= g_modules.size()) return nullptr;
    return g_modules[id - kFirstModuleId];
}

// The wanted name may be a number in the pointer itself, "#" with decimal digits, or text compared
// ignoring case. An id of 0 means the resource has no number.
bool ResourceNameMatches(LPCSTR wanted, WORD id, const char* name) {
    if (!wanted) return false;
    if (IS_INTRESOURCE(wanted)) {
        WORD n = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(wanted));
        return id != 0 && n == id;
    }
    if (wanted[0] == '#') {
        char* end = nullptr;
        long n = std::strtol(wanted + 1, &end, 10);
        // "#12" matches id 12; "#" and "#12x" match nothing, and are not tried as text.
        return end && *end == 0 && end != wanted + 1 && id != 0 && n == id;
    }
    return name && strcasecmp(wanted, name) == 0;
}

// The first match wins, and *dib points at the module's own bytes, not a copy. On false both
// outputs are left untouched.
bool FindBitmapResource(HINSTANCE instance, LPCSTR name, const BYTE** dib, std::size_t* size) {
    const ModuleResources* res = FindModuleResources(instance);
    if (!res) return false;
    for (std::size_t i = 0; i < res->bitmapCount; ++i) {
        const BitmapResource& b = res->bitmaps[i];
        if (ResourceNameMatches(name, b.id, b.name)) {
            if (dib) *dib = b.dib;
            if (size) *size = b.size;
            return true;
        }
    }
    return false;
}

const void* FindDialogResource(HINSTANCE instance, LPCSTR name) {
    const ModuleResources* res = FindModuleResources(instance);
    return res && res->findDialog ? res->findDialog(name) : nullptr;
}
