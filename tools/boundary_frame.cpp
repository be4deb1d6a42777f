// Carries J2000 places to the B1875.0 FK4 frame of the constellation
// boundaries, with the precession that FindConstellation applies, for the
// catalog converter (tools/make_catalogs.py). Reads lines of two numbers,
// right ascension and declination in radians, from standard input and writes
// each place back in the boundary frame, one line each, with 17 significant
// digits. A line that does not hold two numbers ends the run with exit code 1
// and its line number on standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogs/constellations.h"

int main() {
    char line[256];
    long number = 0;
    while (std::fgets(line, sizeof line, stdin)) {
        ++number;
        if (!std::strchr(line, '\n') && !std::feof(stdin)) {
            std::fprintf(stderr, "boundary_frame: line %ld is too long\n", number);
            return 1;
        }
        double ra = 0.0, dec = 0.0;
        char rest = 0;
        if (std::sscanf(line, "%lf %lf %c", &ra, &dec, &rest) != 2) {
            std::fprintf(stderr, "boundary_frame: line %ld does not hold two numbers\n", number);
            return 1;
        }
        PrecessToBoundaryFrame(0.0, &ra, &dec);
        std::printf("%.17g %.17g\n", ra, dec);
    }
    return std::ferror(stdin) ? 1 : 0;
}
