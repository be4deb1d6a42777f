// The live user's windows, driven here by the scripted user as a person
// would drive them: each modal interaction's window gives the answer a
// script step would give (or none when it is closed), and the pages of ended
// print jobs are saved as pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/comdlg/commdlg.h"
#include "platform/comdlg/spooler.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/printdc.h"
#include "platform/liveuser.h"
#include "platform/script/dlgscript.h"
#include "platform/script/script.h"
#include "platform/user/winuser_inspect.h"
#include "tests/fixtures/scripted.h"
#include "tools/writers/testdir.h"

namespace {

using ferrimo::test::ScriptedUi;
namespace fs = std::filesystem;

ModalRequest BoxRequest(const std::string& text, UINT flags) {
    ModalRequest r;
    r.kind = ModalKind::MessageBox;
    r.what = "message box";
    r.title = "Ferrimo Message";
    r.text = text;
    r.flags = flags;
    return r;
}

TEST(LiveMessageBox, SnapshotForLooking) {
    ScriptedUi ui;
    ScriptSnapshot("LIVEBOX", "/tmp/v1t/box.png");
    ScriptClick("LIVEBOX", IDOK);
    ModalAnswer a;
    EXPECT_TRUE(AnswerModalLive(BoxRequest("Imported 3 of 3, 0 skipped", MB_OK), &a));
    EXPECT_EQ(a.button, IDOK);
}

}  // namespace
