// The two ini files: "noctivue.ini" read by LoadDataFolders (its '#' lines
// resolved through a data disc mapped to drive E), the folders handed to the
// catalog, minor-planet and ephemeris modules; and "ferrimo.ini" read by the
// path dialog, whose folder is then checked for "charts.bin".
// Input: "noctivue.ini", "ferrimo.ini" (parts).
#include <filesystem>

#include "astro/ephemdata.h"
#include "catalogs/access.h"
#include "catalogs/smallbodies.h"
#include "platform/kernel/fileio.h"
#include "platform/win.h"
#include "resources/program.h"
#include "shell/pathdlg.h"
#include "shell/state/datafolders.h"
#include "shell/winmain.h"
#include "tests/fuzz/support/fuzz_support.h"
#include "tools/writers/nv2_seed.h"
#include "tools/writers/v1_writer.h"

using namespace ferrimo::fuzz;

namespace {

// The data disc (drive E) and a 1.x folder, made fresh for every input.
void LayOutFolders() {
    PutFile("disc/noctivue2.id", "id");
    for (const std::string& folder : ferrimo::test::DefaultDataFolders()) PutFile("disc/" + folder + "/.keep", "");
    ferrimo::test::WriteV1Charts("v1");
    SetDriveFolder('E', std::filesystem::absolute("disc").c_str());
}

void CheckRememberedFolder() {
    HWND dialog = CreateDialogParamA(ProgramInstance(), "PathDlg", nullptr, PathDlgProc, 0);
    if (!dialog) return;
    CheckV1Folder(dialog);
    DestroyWindow(dialog);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PutInputParts({"noctivue.ini", "ferrimo.ini"}, data, size, {}, kEveryPart);
    LayOutFolders();
    LoadDataFolders("noctivue");
    FreeEphemerisData();
    ResetCatalogFolders();
    ResetMinorPlanetFolders();
    CheckRememberedFolder();
    ResetShellState();
    return 0;
}

std::vector<FuzzSeed> ferrimo::fuzz::FuzzSeeds() {
    using namespace ferrimo::test;
    const std::vector<std::string> names = {"noctivue.ini", "ferrimo.ini"};
    std::vector<FuzzSeed> seeds;
    auto ini = [&](bool hashLines, bool crlf, const std::string& v1) {
        return PackWritten(names, [&] {
            DataFoldersFixture fixture;
            fixture.hashLines = hashLines;
            fixture.crlf = crlf;
            WriteDataFolders(".", "disc", fixture);
            PutFile("ferrimo.ini", v1);
        });
    };
    seeds.push_back({"hash-lines", ini(true, false, "v1")});
    seeds.push_back({"crlf", ini(true, true, "v1\r\n")});
    seeds.push_back({"plain-lines", ini(false, false, "missing folder")});
    return seeds;
}
