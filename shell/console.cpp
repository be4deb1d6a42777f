/*
 * Reads the command line, then either answers it here with the usage or starts the importer with
 * its boxes and log lines copied to standard output. The two printers are registered as callbacks
 * and run whenever the importer answers a box or writes to its log. Both pass text through
 * EscapeControlBytes and flush after printing, so output appears at once even through a pipe.
 */
#include "shell/console.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/textcopy.h"
#include "platform/script/entry.h"
#include "platform/user/winuser_inspect.h"
#include "resources/program.h"
#include "shell/importlog/importlog.h"

namespace {

// Written with fputs, not as a format, so a percent sign added here needs no doubling.
constexpr const char kUsage[] =
    "usage: ferrimo <script.txt>\n"
    "       FERRIMO_DISPLAY=live ferrimo\n"
    "       ferrimo --help\n"
    "\n"
    "Runs the importer in the current folder, which must be a Noctivue 2 working\n"
    "folder (\"noctivue.ini\", the user database in \"user/\", the program data in\n"
    "\"bin/\"). Without a screen the user's steps come from the script file, one\n"
    "step a line (see tools/demo/demo_script.txt for a commented example). With\n"
    "FERRIMO_DISPLAY=live a person works its windows at the X display that DISPLAY\n"
    "names; printed pages are then saved as pictures in \"printed/\". Each\n"
    "message box is printed as it is answered (\"[box] title: text\") and each line\n"
    "added to \"ferrimo.log\" as it is written (\"[log] ...\").\n"
    "\n"
    "Settings:\n"
    "  FERRIMO_DRIVES=E=/path/to/disc[;F=...]\n"
    "      drive letters D to Z as folders, for the data disc that \"noctivue.ini\"\n"
    "      names with '#'\n"
    "  FERRIMO_DISPLAY=live\n"
    "      a live window at the X display instead of a script\n"
    "  FERRIMO_RUNTIME_DIR=/path\n"
    "      the folder of the single-instance lock (default $XDG_RUNTIME_DIR/ferrimo,\n"
    "      else /tmp/ferrimo-<uid>, with $TMPDIR in place of /tmp when it is set);\n"
    "      a second program using the same folder ends at once and says why; the\n"
    "      folder must be the user's own, writable by no one else, and not a link\n"
    "\n"
    "One program works in a working folder at a time, whatever its runtime folder:\n"
    "a second one on the same folder ends at once, before it reads or changes a\n"
    "file there, and says why. The folder's lock is the file \"ferrimo.lock\" in it.\n"
    "\n"
    "Exit codes:\n"
    "  0  the program ended (also after a start-up error box)\n"
    "  1  the live window had no X display, or lost it\n"
    "  2  no script file, or an unknown option (with this usage on standard error);\n"
    "     the script could not be read or did not run as written (what went wrong\n"
    "     and the open windows are printed to standard error); or\n"
    "     the program was refused before its windows, with a line on standard error\n"
    "     saying why: another Ferrimo of this user runs on the same runtime folder,\n"
    "     the runtime folder cannot be used (not the user's own, writable by others,\n"
    "     a link, or its lock file does not open), another Ferrimo works in the same\n"
    "     working folder, or the working folder holds an interrupted change that\n"
    "     cannot be rolled back (the notice says what to do)\n";

// A box on one line: its line ends become blanks.
void PrintBox(const MessageBoxRecord& box) {
    std::string text;
    // Dropping the carriage return and turning the line feed into a blank makes "a\r\nb" print as
    // "a b", with one blank.
    for (char c : box.text)
        if (c != '\r') text += c == '\n' ? ' ' : c;
    std::printf("[box] %s: %s\n", EscapeControlBytes(box.title).c_str(), EscapeControlBytes(text).c_str());
    std::fflush(stdout);
}

// A log line on lines of its own, each with the prefix (the dump of an entry
// not imported spans several).
void PrintLogLine(const char* line) {
    // Null counts as an empty line. Trailing line ends are stripped first, or "a\n" would print a
    // second, empty "[log]" line.
    std::string text = line ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::size_t start = 0;
    // Splits at line feeds: "a\r\nb\n" prints "a", then "b". The exit test follows the print, so
    // the last piece is printed too, and an empty text still gives one line.
    for (;;) {
        std::size_t end = text.find('\n', start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty() && part.back() == '\r') part.pop_back();
        std::printf("[log] %s\n", EscapeControlBytes(part).c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::fflush(stdout);
}

bool AsksForHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

// An argument that reads as an option: the program takes none but the help.
bool IsOption(const char* arg) { return arg && arg[0] == '-'; }

}  // namespace

void PrintProgramUsage(FILE* out) { std::fputs(kUsage, out); }

void EchoBoxesAndLogLines() {
    SetMessageBoxObserver(PrintBox);
    SetImportLogEcho(PrintLogLine);
}

int ProgramMain(int argc, char** argv) {
    // Help counts only as the sole argument; "--help x" falls through to the loop and ends with 2.
    if (argc == 2 && argv[1] && AsksForHelp(argv[1])) {
        PrintProgramUsage(stdout);
        return 0;
    }
    // An unknown option is no script name (a script whose name begins with
    // '-' is named as "./-name").
    for (int i = 1; i < argc; ++i) {
        // All arguments are checked, so an option after the script name is refused too, before
        // anything starts.
        if (!IsOption(argv[i])) continue;
        std::fprintf(stderr, "ferrimo: unknown option %s\n", EscapeControlBytes(argv[i]).c_str());
        PrintProgramUsage(stderr);
        return 2;
    }
    // Must come before the run, or boxes and log lines from start-up would go unprinted.
    EchoBoxesAndLogLines();
    // The usage printer is handed over so that the callee can show the same text when the
    // remaining arguments do not fit.
    return RunProgramForUser(argc, argv, WinMain, ProgramInstance(), PrintProgramUsage);
}
