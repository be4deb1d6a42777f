// Loading texts from the program's string table (see resstrings.h).
#include "resources/resstrings.h"

#include <cstring>

#include "astro/stringutil.h"
#include "resources/stringtable.h"

namespace {

HINSTANCE g_resourceInstance = nullptr;
char g_resString[kResStringBufferSize];

// Copies entry id into out with room for size bytes (text cut to size - 1);
// an entry the table lacks gives an empty text.
void LoadInto(char* out, int size, uint32_t id) {
    const char* text = FindStringResource(id);
    CopyBounded(out, text ? text : "", static_cast<unsigned>(size));
}

// Identifier of member index of the family at base (wraps like the 32-bit sum).
uint32_t Member(uint32_t base, uint32_t index) { return base + index; }

}  // namespace

void InitResources(HINSTANCE instance) { g_resourceInstance = instance; }

char* LoadResString(uint32_t id) {
    LoadInto(g_resString, kResStringBufferSize, id);
    return g_resString;
}

char* LoadResStringInto(char* out, uint32_t id) {
    if (!out) return out;
    LoadInto(out, kResStringIntoSize, id);
    return out;
}

char* LoadCatalogTableName(uint32_t tableIndex) { return LoadResString(Member(kCatalogTableNameBase, tableIndex)); }

char* LoadVariableTypeName(uint32_t group, uint32_t index) {
    return LoadResString(Member(kVariableTypeNameBase, 14 * group + index));
}

char* LoadVariableSubtypeName(uint32_t group, uint32_t index) {
    return LoadResString(Member(kVariableSubtypeNameBase, 10 * group + index));
}

char* LoadGalaxyTypeName(uint32_t index) { return LoadResString(Member(kGalaxyTypeNameBase, index)); }

char* LoadQuasarMethodName(uint32_t index) { return LoadResString(Member(kQuasarMethodNameBase, index)); }

char* LoadBodyName(uint32_t body) { return LoadResString(Member(kBodyNameBase, body)); }

char* LoadMoonName(uint32_t planet, uint32_t moon) { return LoadResString(Member(kMoonNameBase, 8 * planet + moon)); }
