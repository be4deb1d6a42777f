// Writes the program data of a Noctivue 2 working folder ("bin/nv.pal", ...)
// into the folder given as the argument (default: the current folder).
#include <cstdio>

#include "tools/writers/program_data.h"

int main(int argc, char** argv) {
    const char* folder = argc > 1 ? argv[1] : ".";
    if (!ferrimo::test::WriteProgramData(folder)) {
        std::fprintf(stderr, "program_data: cannot write the program data into %s\n", folder);
        return 1;
    }
    return 0;
}
