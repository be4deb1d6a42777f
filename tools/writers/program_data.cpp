/*
 * Generates the data files of a program folder: a palette, a satellite table, control pictures and
 * chart templates. The colours and periods are made up here, while the file formats are left to
 * the writers it calls. WriteProgramData runs the four steps in turn and stops at the first that
 * fails, keeping the files already written.
 */
#include "tools/writers/program_data.h"

#include "tools/writers/bmp_writer.h"
#include "tools/writers/control_pictures.h"
#include "tools/writers/nv2_seed.h"
#include "tools/writers/store_writer.h"

namespace ferrimo::test {

namespace {

// Red goes in the low byte: Rgb(128, 0, 0) is 0x000080 and Rgb(0, 0, 255) is 0xFF0000.
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

}  // namespace

std::vector<uint32_t> AppPaletteColors() {
    std::vector<uint32_t> colors = {
        Rgb(0, 0, 0),     Rgb(128, 0, 0),     Rgb(0, 128, 0),     Rgb(128, 128, 0),   Rgb(0, 0, 128), Rgb(128, 0, 128),
        Rgb(0, 128, 128), Rgb(192, 192, 192), Rgb(128, 128, 128), Rgb(255, 0, 0),     Rgb(0, 255, 0), Rgb(255, 255, 0),
        Rgb(0, 0, 255),   Rgb(255, 0, 255),   Rgb(0, 255, 255),   Rgb(255, 255, 255),
    };
    // 16 fixed colours and 6 * 6 * 6 = 216 cube colours make 232, with r, g, b at index 16 + 36 r
    // + 6 g + b; the 24 greys that fill up to 256 run from 8 to 238.
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t b = 0; b < 6; ++b) colors.push_back(Rgb(r * 51, g * 51, b * 51));
    // Greys between the cube's levels.
    for (uint32_t i = 0; colors.size() < 256; ++i) colors.push_back(Rgb(8 + 10 * i, 8 + 10 * i, 8 + 10 * i));
    return colors;
}

bool WriteAppPaletteFile(const std::string& folder) {
    return WriteRiffPalette(folder + "/bin/nv.pal", AppPaletteColors());
}

std::vector<double> SatelliteTableValues() {
    std::vector<double> values(kSatelliteValues, kSatelliteNoValue);
    // Sidereal periods (days) by planet, satellites in the order of their names.
    const std::vector<std::vector<double>> periods = {
        {0.31891, 1.26244},                                                           // Mars
        {1.76914, 3.55118, 7.15455, 16.68902},                                        // Jupiter
        {0.94242, 1.37022, 1.88780, 2.73692, 4.51750, 15.94542, 21.27661, 79.33018},  // Saturn
        {2.52038, 4.14418, 8.70587, 13.46324},                                        // Uranus
        {5.87685},                                                                    // Neptune
        {6.38723},                                                                    // Pluto
    };
    // A table holds 48 values, six planet rows of eight, so this one starts at 96 and Saturn's
    // sixth period lands at 96 + 16 + 5 = 117. A ninth period would run into the next planet's
    // row.
    constexpr std::size_t kPeriodTable = 2;
    for (std::size_t row = 0; row < periods.size(); ++row)
        for (std::size_t column = 0; column < periods[row].size(); ++column)
            values[kPeriodTable * 48 + row * 8 + column] = periods[row][column];
    return values;
}

bool WriteSatelliteTablesFile(const std::string& folder) {
    return WriteSatelliteData(folder + "/bin/ddata.bin", SatelliteTableValues());
}

bool WriteProgramData(const std::string& folder) {
    return WriteAppPaletteFile(folder) && WriteSatelliteTablesFile(folder) && WriteControlPictures(folder) &&
           WriteChartTemplates(folder);
}

}  // namespace ferrimo::test
