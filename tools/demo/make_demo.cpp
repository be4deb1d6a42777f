// Writes the demo folders into <dir>, fresh on every run: <dir>/work (a
// Noctivue 2 working folder with its "noctivue.ini" of '#' lines), <dir>/disc
// (the data disc, mapped to drive E by run_demo, with the project's ephemeris
// files of data/ephemeris in the folder of line 7 and the demo catalogs of
// data/catalogs in the folders of lines 1 to 3, 7 and 8) and <dir>/v1 (a 1.x
// folder). A <dir>/work that a running program works in (it holds that
// folder's lock) is left as it is: make_demo then changes nothing and ends
// with status 2.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "stores/instruments.h"
#include "tools/writers/demo_hold.h"
#include "tools/writers/nv2_seed.h"
#include "tools/writers/program_data.h"
#include "tools/writers/v1_demo.h"

namespace fs = std::filesystem;
using namespace ferrimo::test;

namespace {

// The empty instrument store, as the instrument dialogs of Noctivue 2 leave
// it: the instrument import needs it and does not create it.
bool SeedInstrumentStore(const std::string& work) {
    std::error_code ec;
    const fs::path previous = fs::current_path(ec);
    if (ec) return false;
    fs::current_path(work, ec);
    if (ec) return false;
    const bool made = CreateInstrumentStore() != 0;
    fs::current_path(previous, ec);
    return made && !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo <dir>\n");
        return 1;
    }
    std::error_code ec;
    const fs::path dir = fs::absolute(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "make_demo: bad folder %s\n", argv[1]);
        return 1;
    }
    // Not under a program that works there: the folder stays held until
    // the demo is written.
    DemoWorkHold hold;
    std::string refusal;
    if (!hold.Hold(dir, "make_demo", "write the demo into another folder", &refusal)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return 2;
    }
    // The previous run's folders and pictures go first.
    for (const char* sub : {"work", "disc", "v1"}) fs::remove_all(dir / sub, ec);
    if (fs::is_directory(dir, ec)) {
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.path().extension() == ".png") fs::remove(entry.path(), ec);
    }
    fs::create_directories(dir, ec);

    const std::string work = (dir / "work").string();
    const std::string disc = (dir / "disc").string();
    const std::string v1 = (dir / "v1").string();

    Nv2SeedOptions seed;
    seed.satelliteValues = SatelliteTableValues();
    seed.telescopeCatalog = true;
    bool ok = WriteNv2WorkFolder(work, seed) && WriteProgramData(work) && WriteDataFolders(work, disc) &&
              WriteDemoV1Folder(v1) && SeedInstrumentStore(work);
    // The ephemeris series go into the minor-planet folder (line 7), where
    // start-up loads them from.
    const fs::path ephemeris = fs::path(FERRIMO_SOURCE_DIR) / "data" / "ephemeris";
    const fs::path line7 = fs::path(disc) / DefaultDataFolders()[6];
    if (ok && fs::is_directory(ephemeris, ec)) {
        for (const auto& entry : fs::directory_iterator(ephemeris, ec))
            if (entry.is_regular_file() && entry.path().extension() != ".md")
                fs::copy_file(entry.path(), line7 / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
    }
    // The catalog tables: data/catalogs/<name> goes to the folder of its line.
    const fs::path catalogs = fs::path(FERRIMO_SOURCE_DIR) / "data" / "catalogs";
    const std::pair<const char*, int> catalogFolders[] = {
        {"cat0", 0}, {"cat1", 1}, {"cat2", 2}, {"mp", 6}, {"mpel", 7}};
    for (const auto& [name, line] : catalogFolders) {
        if (!ok || !fs::is_directory(catalogs / name, ec)) continue;
        fs::copy(catalogs / name, fs::path(disc) / DefaultDataFolders()[static_cast<std::size_t>(line)],
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        ok = !ec;
    }
    if (!ok) {
        std::fprintf(stderr, "make_demo: cannot write the demo folders into %s\n", dir.string().c_str());
        return 1;
    }
    std::printf("demo folders written into %s\n", dir.string().c_str());
    return 0;
}
