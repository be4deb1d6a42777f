#include "files/modulepath.h"

#include <cstring>

char ProductHelpPath[kHelpPathSize] = "";
char ImporterHelpPath[kHelpPathSize] = "";

namespace {

// Folder parts this long leave no room for a file name of 13 characters.
constexpr size_t kModuleFileNameRoom = 13;

// Appends text to out (holding kModulePathChars characters and the NUL).
void AppendBounded(char* out, const char* text) {
    size_t used = strnlen(out, kModulePathChars);
    size_t room = kModulePathChars - used;
    size_t n = strnlen(text, room);
    std::memcpy(out + used, text, n);
    out[used + n] = 0;
}

}  // namespace

void BuildModulePath(HINSTANCE instance, char* out, const char* fileName) {
    if (!out) return;
    out[0] = 0;
    DWORD got = GetModuleFileNameA(instance, out, kModulePathChars + 1);
    size_t n = got <= kModulePathChars ? got : kModulePathChars;
    out[n] = 0;
    // The folder ends after the last separator (one at the very start does not count).
    size_t cut = 0;
    for (size_t p = n; p-- > 1;) {
        if (out[p] == '\\' || out[p] == '/' || out[p] == ':') {
            cut = p;
            break;
        }
    }
    if (cut == 0) {
        out[0] = 0;
    } else {
        out[cut + 1] = 0;
        if (cut + kModuleFileNameRoom >= kModulePathChars) {
            AppendBounded(out, "?");
            return;
        }
    }
    if (fileName) AppendBounded(out, fileName);
}
