// The text buffer and its copy to the clipboard.
#include "controls/textbuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/script/script.h"
#include "platform/user/clipboard.h"
#include "platform/user/winuser_inspect.h"
#include "tests/fixtures/scripted.h"

namespace {

// Checks when a text buffer grows, where its terminator lies, and how its text reaches the
// clipboard. InitTextBuffer and AppendText fill the buffer, and CopyTextToClipboard consumes it,
// leaving an empty struct that can be appended to again. The clipboard tests create a ScriptedUi
// first and queue the answer to the message box before they copy, because the copy returns with
// that answer. Text that is not handed over is released with std::free. Owner is a made-up handle
// that the tests only pass on and compare.
HWND Owner() { return reinterpret_cast<HWND>(static_cast<intptr_t>(0x4242)); }

TEST(TextBuffer, GrowsWhenLessThanOneSpareByteWouldBeLeft) {
    TextBuffer buffer{};
    ASSERT_EQ(InitTextBuffer(&buffer), 1);
    EXPECT_EQ(buffer.capacity, 2048u);
    EXPECT_EQ(buffer.length, 0u);
    EXPECT_STREQ(buffer.text, "");

    // 2046 characters and the terminator take 2047 of the 2048 bytes, which leaves exactly one
    // spare, so nothing grows.
    std::string fits(2046, 'a');
    ASSERT_EQ(AppendText(&buffer, fits.c_str(), 0), 1);
    EXPECT_EQ(buffer.capacity, 2048u);
    EXPECT_EQ(buffer.length, 2046u);
    // The tab is not counted in the test: there is always room for it.
    ASSERT_EQ(AppendText(&buffer, "", 1), 1);
    EXPECT_EQ(buffer.capacity, 2048u);
    EXPECT_EQ(buffer.length, 2047u);
    EXPECT_EQ(buffer.text[2046], '\t');
    // The tab took the spare byte, so the terminator now sits in the last one, index 2047.
    EXPECT_EQ(buffer.text[2047], 0);
    std::free(buffer.text);

    ASSERT_EQ(InitTextBuffer(&buffer), 1);
    // One character more leaves no spare byte, so the capacity rises by the text length plus 2048:
    // 2048 + 2047 + 2048 = 6143.
    std::string grows(2047, 'b');
    ASSERT_EQ(AppendText(&buffer, grows.c_str(), 1), 1);
    EXPECT_EQ(buffer.capacity, 6143u);
    EXPECT_EQ(buffer.length, 2048u);
    ASSERT_EQ(AppendText(&buffer, "end", 0), 1);
    EXPECT_EQ(std::string(buffer.text), grows + "\tend");
    EXPECT_EQ(AppendText(&buffer, nullptr, 0), 0);
    EXPECT_EQ(AppendText(nullptr, "x", 0), 0);
    std::free(buffer.text);
}

TEST(TextBuffer, CopyToClipboardEmptiesTheBuffer) {
    ferrimo::test::ScriptedUi ui;
    TextBuffer buffer{};
    ASSERT_EQ(InitTextBuffer(&buffer), 1);
    AppendText(&buffer, "Name", 1);
    AppendText(&buffer, "Aperture\r\n", 0);
    ScriptAnswerBox("Noctivue Message", IDOK, "Copy to Clipboard Complete");
    EXPECT_EQ(CopyTextToClipboard(&buffer, Owner()), IDOK);
    EXPECT_EQ(ClipboardText(), "Name\tAperture\r\n");
    EXPECT_EQ(ClipboardFormat(), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(ClipboardOwnerWindow(), Owner());
    EXPECT_EQ(buffer.text, nullptr);
    EXPECT_EQ(buffer.length, 0u);
    EXPECT_EQ(buffer.capacity, 0u);
    // A successful SetClipboardData takes over the global block, so none is left to the program
    // even though the text can still be read.
    EXPECT_EQ(LiveGlobalBlocks(), 0);
    ASSERT_FALSE(RecordedMessageBoxes().empty());
    const MessageBoxRecord& box = RecordedMessageBoxes().back();
    EXPECT_EQ(box.owner, Owner());
    EXPECT_EQ(box.text, "Copy to Clipboard Complete");
    EXPECT_EQ(box.title, "Noctivue Message");
    EXPECT_EQ(box.flags, static_cast<UINT>(MB_OK));

    // A buffer without text grows on the next append, and copying it again gives an empty text.
    ASSERT_EQ(AppendText(&buffer, "again", 0), 1);
    // Same growth rule from a capacity of 0: 0 + 5 + 2048.
    EXPECT_EQ(buffer.capacity, 5u + 2048);
    EXPECT_STREQ(buffer.text, "again");
    std::free(buffer.text);
    buffer = TextBuffer{};
    ScriptAnswerBox("Noctivue Message", IDOK, "Complete");
    EXPECT_EQ(CopyTextToClipboard(&buffer, Owner()), IDOK);
    EXPECT_EQ(ClipboardFormat(), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(ClipboardText(), "");
}

TEST(TextBuffer, ClipboardFailuresAreReportedAndLeakNothing) {
    enum Fault { OpenFails, SetFails, NoMemory };
    const std::pair<const char*, Fault> cases[] = {
        {"OpenClipboard fails", OpenFails}, {"SetClipboardData fails", SetFails}, {"no global memory", NoMemory}};
    for (auto [name, fault] : cases) {
        SCOPED_TRACE(name);
        ferrimo::test::ScriptedUi ui;
        TextBuffer buffer{};
        ASSERT_EQ(InitTextBuffer(&buffer), 1);
        AppendText(&buffer, "lost", 0);
        // The fault is set after the buffer is filled, so that it strikes the copy and not the
        // setup.
        if (fault == OpenFails) FailOpenClipboard(true);
        if (fault == SetFails) FailSetClipboardData(true);
        if (fault == NoMemory) FailAllocationAfter(1);
        ScriptAnswerBox("Noctivue Message", IDOK, "Copy to Clipboard Failed");
        // IDOK is only the answer to the box, the same as after a success; the text of the box
        // tells the two apart.
        EXPECT_EQ(CopyTextToClipboard(&buffer, Owner()), IDOK);
        EXPECT_EQ(ClipboardText(), "");
        // When SetClipboardData fails, the block still belongs to the caller, which has to free
        // it.
        EXPECT_EQ(LiveGlobalBlocks(), 0);
        EXPECT_FALSE(ClipboardIsOpen());
        // The buffer is emptied in every case.
        EXPECT_EQ(buffer.text, nullptr);
        EXPECT_EQ(buffer.capacity, 0u);
    }
}

}  // namespace
