// The platform dialogs: the chooser and the web-page opener against fake
// zenity, kdialog and xdg-open scripts first on PATH, the message boxes
// through their answer seam, and the byte-order flips.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bk_dialogs.h"
#include "plat_dialog.h"
#include "plat_launch.h"
#include "test_support.h"

using sky_test::AlertRecorder;
using sky_test::FatalAlert;
using sky_test::LogCapture;
using sky_test::TempDir;
using sky_test::path_exists;
using sky_test::read_file;
using sky_test::write_file;

namespace {

// A stand-in for a dialog program: records its name and arguments, one a
// line (the record appears whole, by rename), prints the prepared answer
// and exits with the prepared status.
const char* const fake_program =
    "#!/bin/sh\n"
    "{ printf '%s\\n' \"${0##*/}\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$SKY_FAKE_RECORD.part\"\n"
    "[ -f \"$SKY_FAKE_ANSWER\" ] && /bin/cat \"$SKY_FAKE_ANSWER\"\n"
    "/bin/mv \"$SKY_FAKE_RECORD.part\" \"$SKY_FAKE_RECORD\"\n"
    "exit \"${SKY_FAKE_STATUS:-0}\"\n";

// A folder of fake programs that is the whole PATH while it lives, so real
// choosers on this machine are never found.
class FakePrograms {
public:
    // PATH is replaced, not extended, so with an empty name list no program can be found by name.
    // That is also why the script calls /bin/cat and /bin/mv by full path. The paths of the record
    // and answer files reach the script through the environment it inherits.
    FakePrograms(const TempDir& dir, std::vector<std::string> names) : dir_(dir)
    {
        const std::string bin = dir / "bin";
        mkdir(bin.c_str(), 0755);
        for (const std::string& name : names) {
            write_file(bin + "/" + name, fake_program);
            chmod((bin + "/" + name).c_str(), 0755);
        }
        const char* old = getenv("PATH");
        // Copied into a string before setenv, because the pointer from getenv may go stale once
        // PATH is changed.
        old_path_ = old ? old : "";
        setenv("PATH", bin.c_str(), 1);
        setenv("SKY_FAKE_RECORD", (dir / "record").c_str(), 1);
        setenv("SKY_FAKE_ANSWER", (dir / "answer").c_str(), 1);
    }
    // SKY_FAKE_STATUS is set by answer(), not by the constructor, but it is dropped here too so
    // that no exit status leaks into a later test.
    ~FakePrograms()
    {
        setenv("PATH", old_path_.c_str(), 1);
        unsetenv("SKY_FAKE_RECORD");
        unsetenv("SKY_FAKE_ANSWER");
        unsetenv("SKY_FAKE_STATUS");
    }
    // Prepares the next run, so it has to come before the call under test. The text is written as
    // raw bytes, without an added line end, which lets cases supply a missing newline or a NUL.
    void answer(const std::string& text, int status)
    {
        write_file(dir_ / "answer", text);
        setenv("SKY_FAKE_STATUS", std::to_string(status).c_str(), 1);
        // record() waits for this file to exist, so a leftover from the previous run would be
        // taken at once for the new one.
        std::remove((dir_ / "record").c_str());
    }
    // The program's name and arguments as it recorded them; waits a little
    // for programs that are not waited for.
    std::vector<std::string> record() const
    {
        const std::string path = dir_ / "record";
        // Waits at most 300 x 10 ms = 3 s. The script renames its finished .part file into place,
        // so once the path exists the record is complete.
        for (int i = 0; i < 300 && !path_exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::istringstream in(read_file(path));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    // Held by reference: the TempDir must outlive this object, so the tests declare it first.
    const TempDir& dir_;
    std::string old_path_;
};

// A folder name that a shell would split, unquote and run.
const char* const awkward_name = "My \"old\" 'sim'; touch pwned; $(touch pwned2) & x";

}  // namespace

// [SECTION] the folder chooser
TEST(FolderChooser, ZenityAnswersAreTakenWholeAndCheckedForLength)
{
    TempDir dir;
    const std::string start = dir / awkward_name;
    // The folder has to exist, since a start location that is missing is not passed on to the
    // chooser and the awkward name would never reach its arguments.
    ASSERT_EQ(0, mkdir(start.c_str(), 0755));
    FakePrograms fakes(dir, {"zenity", "kdialog"});
    LogCapture log;

    const std::string long_path = "/" + std::string(2046, 'p');  // 2047 bytes: fits a 2048 buffer
    // Exit status and text are judged together: status 1 with no text is a silent cancel, while
    // status 5 is refused even though it printed a good path. The 100000 z's lack a leading slash
    // yet log the length message, so length is judged before the path's form. The NUL case gives
    // its length, 10, because a string built from the bare literal would stop at "/srv/a".
    const struct {
        const char* what;
        std::string answer;
        int status;
        int result;
        std::string path;  // io_path afterwards
        const char* log;   // expected log text, or null for none
    } cases[] = {
        {"awkward name", start + "\n", 0, 1, start, nullptr},
        {"final slash dropped", start + "/\n", 0, 1, start, nullptr},
        {"the root", "/\n", 0, 1, "/", nullptr},
        {"no line end", "/srv/x", 0, 1, "/srv/x", nullptr},
        {"longest that fits", long_path + "\n", 0, 1, long_path, nullptr},
        {"one byte too long", long_path + "q\n", 0, 0, "untouched", "longer than 2047 characters: refused"},
        {"far too long", std::string(100000, 'z'), 0, 0, "untouched", "longer than 2047 characters: refused"},
        {"cancelled", "", 1, 0, "untouched", nullptr},
        {"chooser error", start + "\n", 5, 0, "untouched", "failed or gave no absolute path"},
        {"relative answer", "home/x\n", 0, 0, "untouched", "failed or gave no absolute path"},
        {"empty answer", "\n", 0, 0, "untouched", "failed or gave no absolute path"},
        {"NUL inside", std::string("/srv/a\0/b\n", 10), 0, 0, "untouched", "failed or gave no absolute path"},
    };
    for (const auto& c : cases) {
        fakes.answer(c.answer, c.status);
        log.clear();
        // Filled anew for each case, so a refused answer can be seen to leave the caller's text
        // alone. Its 2048 bytes include the terminating NUL, which makes 2047 the longest path
        // accepted.
        char buf[2048] = "untouched";
        EXPECT_EQ(c.result, GetFilePathFromUser(choose_folder, "Pick a folder", "Use it", 1, start.c_str(), buf,
                                                sizeof(buf)))
            << c.what;
        EXPECT_EQ(c.path, std::string(buf)) << c.what;
        if (c.log) EXPECT_NE(std::string::npos, log.text().find(c.log)) << c.what;
        else EXPECT_EQ("", log.text()) << c.what;
        // Checked for refused answers too. The start folder arrives as one argument with its
        // quotes and semicolons intact, and with a slash added at its end.
        EXPECT_EQ((std::vector<std::string>{"zenity", "--file-selection", "--title=Pick a folder", "--directory",
                                            "--filename=" + start + "/"}),
                  fakes.record())
            << c.what;
    }
    EXPECT_FALSE(path_exists("pwned"));
    EXPECT_FALSE(path_exists("pwned2"));
    EXPECT_FALSE(path_exists(dir / "pwned"));
}

TEST(FolderChooser, KdialogServesWhenZenityIsMissingAndNeitherMeansCancelled)
{
    TempDir dir;
    const std::string start = dir / awkward_name;
    ASSERT_EQ(0, mkdir(start.c_str(), 0755));
    LogCapture log;
    {
        // With no zenity on PATH the chooser falls through to kdialog. The inner scope restores
        // PATH before the second half sets up its own empty folder.
        FakePrograms fakes(dir, {"kdialog"});
        fakes.answer(start + "\n", 0);
        char buf[2048] = "";
        // The leading dash of the title must stay inside the --title= argument, where it can't
        // pass for an option. The slash at the end of the start folder is taken off for kdialog,
        // the reverse of what zenity gets.
        EXPECT_EQ(1, GetFilePathFromUser(choose_folder, "-Pick", "", 1, (start + "/").c_str(), buf, sizeof(buf)));
        EXPECT_EQ(start, std::string(buf));
        EXPECT_EQ((std::vector<std::string>{"kdialog", "--title=-Pick", "--getexistingdirectory", start}),
                  fakes.record());
    }
    // Falling back to kdialog is normal and logs nothing; the log line checked below belongs to
    // the case where both are missing.
    EXPECT_EQ("", log.text());

    TempDir empty;
    FakePrograms none(empty, {});
    char buf[64] = "untouched";
    // The result is 0, the same as when the user cancels, so just the log tells the two apart.
    EXPECT_EQ(0, GetFilePathFromUser(choose_folder, "Pick", "", 1, nullptr, buf, sizeof(buf)));
    EXPECT_STREQ("untouched", buf);
    EXPECT_NE(std::string::npos, log.text().find("neither zenity nor kdialog could be started; taken as cancelled"));
}

TEST(FileChooser, ModesTitlesAndStartLocationsAsArguments)
{
    TempDir dir;
    FakePrograms fakes(dir, {"zenity"});
    // TempDir's path ends in a slash. It is cut off here so that the slash in the expected
    // --filename shows the chooser code adding it.
    const std::string folder = dir.path().substr(0, dir.path().size() - 1);
    // A cut at 255 bytes would keep the first byte of the two-byte character and leave broken
    // UTF-8. The expected title therefore ends after the 254 t's, with the whole character
    // dropped.
    const std::string long_title = std::string(254, 't') + "\xc3\xa9" + "tail";  // a 2-byte character at 254
    const struct {
        int mode;
        std::string title;
        const char* start;  // null: none
        const char* proposed_name;
        std::vector<std::string> args;
    } cases[] = {
        {choose_file_open, "Open", folder.c_str(), "", {"zenity", "--file-selection", "--title=Open",
                                                        "--filename=" + folder + "/"}},
        {choose_file_save, "Save", folder.c_str(), "a b;c.txt", {"zenity", "--file-selection", "--title=Save",
                                                                 "--save", "--filename=" + folder + "/a b;c.txt"}},
        {choose_file_save, "Save", nullptr, "plain.txt", {"zenity", "--file-selection", "--title=Save", "--save",
                                                          "--filename=plain.txt"}},
        // A start location that is missing or not a folder leaves the chooser its own choice.
        {choose_folder, "Folder", "/no/such/folder", "", {"zenity", "--file-selection", "--title=Folder",
                                                          "--directory"}},
        {choose_folder, long_title, nullptr, "", {"zenity", "--file-selection",
                                                  "--title=" + std::string(254, 't'), "--directory"}},
    };
    for (const auto& c : cases) {
        fakes.answer("/picked\n", 0);
        char buf[64];
        // The buffer works both ways: it brings in the proposed name and takes back the chosen
        // path. When saving, the name is joined to the start folder, or stands alone as in
        // --filename=plain.txt when there is none.
        std::strcpy(buf, c.proposed_name);
        EXPECT_EQ(1, GetFilePathFromUser(c.mode, c.title.c_str(), "Go", 0, c.start, buf, sizeof(buf))) << c.title;
        EXPECT_STREQ("/picked", buf);
        EXPECT_EQ(c.args, fakes.record()) << c.title;
    }

    // An unknown mode runs nothing.
    fakes.answer("/picked\n", 0);
    char buf[64] = "untouched";
    EXPECT_EQ(0, GetFilePathFromUser(3, "x", "", 0, nullptr, buf, sizeof(buf)));
    EXPECT_STREQ("untouched", buf);
    // Looks for the file directly, as record() would wait its full 3 s for a record that should
    // not come. answer() has just removed the old one, so a file here would mean that a program
    // ran.
    EXPECT_FALSE(path_exists(dir / "record"));

    // No buffer is a wrong call.
    AlertRecorder alerts;
    // The fatal alert surfaces as an exception while the recorder lives, and its lines can be read
    // afterwards.
    EXPECT_THROW(GetFilePathFromUser(choose_folder, "x", "", 0, nullptr, nullptr, 0), FatalAlert);
    EXPECT_EQ("Bad GetFilePathFromUser call!", alerts.alerts().at(0).lines[0]);
}

// [SECTION] web pages
TEST(WebPageOpener, PageReachesXdgOpenAsOneArgument)
{
    TempDir dir;
    FakePrograms fakes(dir, {"xdg-open"});
    fakes.answer("", 0);
    const std::string page = "https://example.com/a \"b\" 'c'; touch pwned; $(touch pwned2)?q=1&r=2";
    ASSERT_EQ(0, PLAT_open_web_page(page));
    // The opener need not have waited for xdg-open to finish, so record() does the waiting.
    EXPECT_EQ((std::vector<std::string>{"xdg-open", page}), fakes.record());
    EXPECT_FALSE(path_exists("pwned"));
    EXPECT_FALSE(path_exists("pwned2"));
}

// [SECTION] message boxes
namespace {
struct BoxCall {
    int kind;
    std::string text;
    std::vector<std::string> buttons;
};
std::vector<BoxCall> g_boxes;
int g_box_answer = 0;
// Stands in for the real message box: notes what would be shown and returns the index of the
// button pressed, 0 being the first, or -1 for no box. The hook is a plain function, so its state
// lives in the globals above.
int answer_box(int kind, const std::string& text, const std::vector<std::string>& buttons)
{
    g_boxes.push_back({kind, text, buttons});
    return g_box_answer;
}
// Installs the hook for one test and removes it at the end. Old calls are cleared but g_box_answer
// is not, so a test must set it before its first box.
struct BoxAnswers {
    BoxAnswers() { g_boxes.clear(), PLAT_set_message_box_hook(answer_box); }
    ~BoxAnswers() { PLAT_set_message_box_hook(nullptr); }
};
}  // namespace

TEST(MessageBoxes, ConfirmAndStopAlertWithTheirButtonsAndCutTexts)
{
    BoxAnswers seam;
    const struct {
        // Just the first button confirms. A box that could not be shown, -1, counts as a refusal,
        // so nothing is deleted without an answer.
        int answer, confirmed;
    } answers[] = {{0, 1}, {1, 0}, {-1, 0}};
    for (const auto& a : answers) {
        g_box_answer = a.answer;
        EXPECT_EQ(a.confirmed, ConfirmMessage("Delete it?", "Delete", "Keep")) << a.answer;
    }
    ASSERT_EQ(3u, g_boxes.size());
    EXPECT_EQ(plat_box_caution, g_boxes[0].kind);
    EXPECT_EQ("Delete it?", g_boxes[0].text);
    EXPECT_EQ((std::vector<std::string>{"Delete", "Keep"}), g_boxes[0].buttons);

    // The loop above left the answer at -1. Null texts must give an empty message and the default
    // buttons OK and Cancel.
    g_box_answer = 0;
    EXPECT_EQ(1, ConfirmMessage(nullptr, nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"OK", "Cancel"}), g_boxes.back().buttons);
    EXPECT_EQ("", g_boxes.back().text);

    // The 300 characters are cut to 255 before they reach the box.
    EXPECT_EQ(0, DoUserAlert(std::string(300, 'm').c_str()));
    EXPECT_EQ(plat_box_stop, g_boxes.back().kind);
    EXPECT_EQ(std::string(255, 'm'), g_boxes.back().text);
    EXPECT_EQ((std::vector<std::string>{"OK"}), g_boxes.back().buttons);
    g_box_answer = -1;  // no box could be shown
    // Here -1 is handed back to the caller as it is, unlike in ConfirmMessage, which turns it into
    // 0.
    EXPECT_EQ(-1, DoUserAlert("x"));
}

TEST(ProgressMessage, GoesToTheLog)
{
    LogCapture log;
    // A fraction is shown in thousandths, so 0.5 gives 500/1000. A negative one means the extent
    // is unknown, and 1e30 must be held to 1000 before it becomes an integer, which could not hold
    // it. A null pointer leaves the text alone.
    const float half = 0.5f, unknown = -1.0f, beyond = 1e30f;
    ShowProgressMessage("Copying", &half);
    ShowProgressMessage("Scanning", &unknown);
    ShowProgressMessage("Done", &beyond);
    ShowProgressMessage("Text only", nullptr);
    EXPECT_EQ("Progress: Copying (500/1000)\nProgress: Scanning (working)\nProgress: Done (1000/1000)\n"
              "Progress: Text only\n",
              log.text());
}

// [SECTION] byte order
TEST(ByteOrder, FlipsReverseFixedWidthValues)
{
    int16_t s = int16_t(0x12fe);
    EndianFlipShort(&s);
    EXPECT_EQ(int16_t(uint16_t(0xfe12)), s);
    // The value is now negative, which tests the shift: 0xfe12 shifted right by 8 with its sign
    // kept gives 0xfffe, and those extra ones would spoil the upper byte of 0x12fe.
    EndianFlipShort(&s);
    EXPECT_EQ(int16_t(0x12fe), s);

    int32_t l = int32_t(0x11223344);
    EndianFlipLong(&l);
    EXPECT_EQ(int32_t(0x44332211), l);
    // The same sign check at 32 bits: fe moves to the top and gives 0xfeffffff, still negative,
    // and a second flip must bring back -2.
    int32_t n = -2;  // ff ff ff fe
    EndianFlipLong(&n);
    EXPECT_EQ(int32_t(uint32_t(0xfeffffff)), n);
    EndianFlipLong(&n);
    EXPECT_EQ(-2, n);
}
