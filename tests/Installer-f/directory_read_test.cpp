// Reading directory files into histories: the record grammar, the number
// rule, how histories form, hostile records, refused headers and missing
// files, and the pacing of the reading panel.
#include <cstring>

#include "ins_fixture.h"

using namespace ins_fixture;
using sky_test::write_file;

namespace {

// Each is exactly 32 characters, the length histories() tests for, so these signatures print as a,
// b and c.
const std::string A(32, 'a'), B(32, 'b'), C(32, 'c');

// Histories as text: "path=sig,sig;" per history, signatures abbreviated to
// their first character (GONE stays whole).
std::string histories()
{
    std::string out;
    // A history is named by the path of its last version. Nothing is sorted, so the text also pins
    // the order in which the reader formed the histories.
    for (const file_history_struct& h : sim_info) {
        out += h.versions.back().path + "=";
        for (size_t i = 0; i < h.versions.size(); ++i) {
            const std::string& s = h.versions[i].sig_want;
            // Length decides the abbreviation: 32 characters shrink to the first one, and anything
            // else, such as GONE, is printed whole.
            out += (i ? "," : "") + (s.size() == 32 ? s.substr(0, 1) : s);
        }
        out += ";";
    }
    return out;
}

// Gives each test a read() that wraps record lines in a valid header, writes them to one file in
// the temporary folder and runs read_directory on it. The outcome is then checked in shared state:
// sim_info, the log, the recorded alerts, app_done and stg.
class DirectoryRead : public InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        dest_dir_path = tmp / "dest/";  // an empty destination: nothing is current
    }
    // Returns what read_directory returns: 3 when the directory was accepted, 2 when it was
    // refused or could not be read. Each call overwrites the previous directory.txt.
    int read(const std::string& body)
    {
        write_file(tmp / "directory.txt", directory_text(body));
        return read_directory(tmp / "directory.txt", "Scanning");
    }
};

TEST_F(DirectoryRead, GrammarAndHistories)
{
    struct Case {
        const char* what;
        std::string body;
        std::string expected;
    } cases[] = {
        {"no records", "", ""},
        {"one folder, two files, one removed",
         "\nDIR All/Resources/\n" + file_line(0, 12, 40, A, "notes.txt") + file_line(0, 13, 41, B, "notes.txt") +
             file_line(0, 300, 900, C, "old map.png") + file_line(0, 0, 0, "GONE", "old map.png"),
         "All/Resources/notes.txt=a,b;All/Resources/old map.png=c,GONE;"},
        {"file line before any folder line", file_line(0, 1, 1, A, "readme.txt"), "readme.txt=a;"},
        {"a path again after another starts a new history",
         "DIR All/\n" + file_line(0, 1, 1, A, "x") + file_line(0, 1, 1, B, "y") + file_line(0, 1, 1, C, "x"),
         "All/x=a;All/y=b;All/x=c;"},
        {"only GONE", "DIR All/\n" + file_line(0, 0, 0, "GONE", "gone.txt"), "All/gone.txt=GONE;"},
        {"blanks in folder and name stay whole",
         "DIR \t All/Custom Scenery/ \n" + file_line(0, 1, 1, A, "my  tile .dsf"),
         "All/Custom Scenery/ my  tile .dsf=a;"},
        {"keywords match exactly and need a blank after them",
         "DIR All/\nDIRT Bad/\ndir Bad/\nDIR\nFILES 0 0 1 1 1 " + A + " bad\nFILE\nfile 0 0 1 1 1 " + A +
             " bad\n" + file_line(0, 1, 1, B, "good"),
         "All/good=b;"},
        {"CR LF and CR line ends, leading blanks, NUL ends a line",
         "DIR All/\r\n  \t" + file_line(0, 1, 1, A, "one").substr(0, 200) + "\r" + "\tFILE 0 0 1 1 1 " + B +
             " two\r\n" + "FILE 0 0 1 1 1 " + C + " three" + std::string(1, '\0') + "junk\n",
         "All/one=a;All/two=b;All/three=c;"},
        {"dropped folders of the network release",
         "DIR All/Resources/\n" + file_line(0, 1, 1, A, "900 red terrain.txt") +
             file_line(0, 1, 1, B, "Earth Orbit Textures 2.png") + file_line(0, 1, 1, C, "kept.txt"),
         "All/Resources/kept.txt=c;"},
    };
    // Nothing is reset between the cases, so the expected texts hold only if each reading replaces
    // the histories of the one before.
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.body), 3) << c.what;
        EXPECT_EQ(histories(), c.expected) << c.what;
    }
    // Checked once after the loop, so it covers the odd lines of every case: they are passed over
    // without an alert.
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(DirectoryRead, NumberFields)
{
    // The first two lines push fields past both ends: medium 7 becomes 4 and platform 9 becomes 6,
    // while -1 and -3 become 0. The version is not limited, so -5 survives. In the third line
    // "-+2" reads as 2. "1x" reads as 82, because each character after the sign counts as a digit:
    // 1 * 10 + ('x' - '0') = 10 + 72.
    ASSERT_EQ(read("DIR All/\n"
                   "FILE 7 9 90015 12 40 " + A + " clamped high\n"
                   "FILE -1 -3 -5 -2 3 " + A + " clamped low\n"
                   "FILE -+2 +1 +90015 1x 0 " + A + " signs and bad digits\n"
                   "FILE 0 1\n"
                   "FILE  \t 0\t2   12345   5 6   " + A + "    tabs and runs of blanks\n"),
              3);
    struct Expect {
        const char* name;
        int medium, platform, version;
        float zip_kb, size_kb;
    } expect[] = {
        {"All/clamped high", 4, 6, 90015, 12, 40},
        {"All/clamped low", 0, 0, -5, -2, 3},
        {"All/signs and bad digits", 2, 1, 90015, 1 * 10 + ('x' - '0'), 0},
        {"All/tabs and runs of blanks", 0, 2, 12345, 5, 6},
    };
    // Must be an ASSERT, because the loop below indexes four histories and would run past the end
    // if fewer had formed.
    ASSERT_EQ(sim_info.size(), 4u);  // "FILE 0 1" names no file and is skipped
    for (size_t i = 0; i < 4; ++i) {
        const file_version_struct& v = sim_info[i].versions[0];
        EXPECT_EQ(v.path, expect[i].name);
        EXPECT_EQ(v.medium, expect[i].medium) << v.path;
        EXPECT_EQ(v.platform, expect[i].platform) << v.path;
        EXPECT_EQ(v.version, expect[i].version) << v.path;
        EXPECT_EQ(v.zip_kb, expect[i].zip_kb) << v.path;
        EXPECT_EQ(v.size_kb, expect[i].size_kb) << v.path;
        // Reading by itself marks nothing for fetching or removal, even though the destination
        // folder is empty.
        EXPECT_EQ(v.fetch + v.nuke, 0);
    }
}

TEST_F(DirectoryRead, HostileRecordsAreSkippedWithALogLine)
{
    const std::string long_name(600, 'n');
    // Five records are refused: a path climbing out with "..", an absolute folder, an empty name,
    // a name ending in "..", and one of 600 characters. The good records at both ends share the
    // path All/before, so any history formed by a refused one would split them in two.
    ASSERT_EQ(read("DIR All/\n" + file_line(0, 1, 1, A, "before") +
                   file_line(0, 1, 1, B, "../../outside") +
                   "DIR /etc/\n" + file_line(0, 1, 1, B, "passwd") +
                   "DIR All/Resources/\n" + file_line(0, 1, 1, B, "") +
                   file_line(0, 1, 1, B, "sub/..") +
                   file_line(0, 1, 1, B, long_name) +
                   "DIR All/\n" + file_line(0, 1, 1, C, "before")),
              3);
    // The skipped records form no history: the two "before" lines stay one.
    EXPECT_EQ(histories(), "All/before=a,c;");
    const std::string text = log.text();
    for (const char* what : {"All/../../outside", "/etc/passwd", "\"All/Resources/\"", "All/Resources/sub/.."})
        EXPECT_NE(text.find(what), std::string::npos) << what;
    EXPECT_NE(text.find("longer than 499"), std::string::npos);
    EXPECT_NE(text.find("5 records skipped"), std::string::npos);
    EXPECT_EQ(alerts.count(), 0u);  // never an alert, let alone a fatal one
    EXPECT_EQ(app_done, 0);
}

TEST_F(DirectoryRead, AFloodOfHostileRecordsIsCountedNotLoggedWhole)
{
    std::string body = "DIR /abs/\n";
    // The folder is absolute, so all 1000 records are refused. The log names f0 to f99, the first
    // hundred, and after that the total alone tells how many there were.
    for (int i = 0; i < 1000; ++i) body += file_line(0, 1, 1, A, "f" + std::to_string(i));
    ASSERT_EQ(read(body), 3);
    EXPECT_TRUE(sim_info.empty());
    const std::string text = log.text();
    // The closing quote belongs to the search text: without it, f99 would also match f990 to f999.
    EXPECT_NE(text.find("/abs/f99\""), std::string::npos);
    EXPECT_EQ(text.find("/abs/f100\""), std::string::npos);
    EXPECT_NE(text.find("1000 records skipped"), std::string::npos);
}

TEST_F(DirectoryRead, HeaderVersions)
{
    // Versions 840 and 900 are accepted and 901 is refused. The last two cases keep version 900
    // but spoil another header line, which is refused in the same way as a newer version.
    struct Case {
        std::string text;
        int result;
    } cases[] = {
        {directory_text(file_line(0, 1, 1, A, "x"), "840"), 3},
        {directory_text(file_line(0, 1, 1, A, "x"), "900"), 3},
        {directory_text(file_line(0, 1, 1, A, "x"), "901"), 2},
        {"I\n900 version\nINSTALLERS\n" + file_line(0, 1, 1, A, "x"), 2},
        {"X\n900 version\nINSTALLER\n" + file_line(0, 1, 1, A, "x"), 2},
    };
    for (const Case& c : cases) {
        // The refused cases expect exactly one alert and one opened page, so what an earlier case
        // left behind must be gone before the next reading.
        reset_installer_state();
        alerts.clear();
        write_file(tmp / "directory.txt", c.text);
        EXPECT_EQ(read_directory(tmp / "directory.txt", "t"), c.result) << c.text.substr(0, 30);
        // For an accepted header the result is the whole check; what follows describes a refusal.
        if (c.result == 3) continue;
        // A newer format: the alert, the download page, the end of the run.
        EXPECT_TRUE(sim_info.empty());
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.alerts()[0].type, t_alert);
        EXPECT_EQ(alerts.alerts()[0].lines[1], "In other words, you need to get a new installer!");
        EXPECT_EQ(alerts.alerts()[0].lines[2],
                  "No problem... grab it at the download section of " + web.site_name + ".");
        EXPECT_EQ(alerts.alerts()[0].lines[3], tmp / "directory.txt");
        EXPECT_EQ(opened_pages(), std::vector<std::string>{"http://" + web.host + "/demo.html"});
        EXPECT_EQ(app_done, 1);
        EXPECT_EQ(stg.phase, 2);
    }
}

TEST_F(DirectoryRead, MissingOrEmptyFileIsReportedNotFatal)
{
    write_file(tmp / "empty.txt", "");
    for (const std::string& path : {tmp / "missing.txt", tmp / "empty.txt"}) {
        alerts.clear();
        // A value other than zero is planted first, so the later check proves that the failed
        // reading cleared it.
        stg.kb_to_fetch = 5;
        EXPECT_EQ(read_directory(path, "t"), 2);
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.alerts()[0].type, t_alert);
        EXPECT_EQ(alerts.alerts()[0].lines[0], "I tried to read a directory file that does not exist!");
        EXPECT_EQ(alerts.alerts()[0].lines[2], path);
        EXPECT_EQ(stg.kb_to_fetch, 0);
        // This separates a missing or empty file from a refused header: both return 2, but here
        // the run is not ended.
        EXPECT_EQ(app_done, 0);
    }
}

// Filled by record_panel and kept between tests, so a test empties it before reading.
std::vector<dir_progress_panel> g_panels;
// Panels come no closer together than a tenth of a second: drawing one
// here takes that long, unless the test holds the clock still.
sky_test::FakeClock* g_clock = nullptr;
// Handed to DIR_set_progress_draw as a plain function, which is why the panels and the clock it
// works on are globals. Moving the clock 100000 microseconds per panel lets the next one through
// the time limit, leaving the line count to set the pace.
void record_panel(const dir_progress_panel& p)
{
    g_panels.push_back(p);
    if (g_clock) g_clock->advance_us(100000);
}

TEST_F(DirectoryRead, ReadingPanelEvery500FileLines)
{
    std::string body = "DIR All/\n";
    for (int i = 0; i < 1600; ++i) body += file_line(0, 1, 1, A, "f" + std::to_string(i));
    g_panels.clear();
    sky_test::FakeClock clock;
    g_clock = &clock;
    DIR_set_progress_draw(record_panel);
    ASSERT_EQ(read(body), 3);
    // The clock is local to this test, and record_panel is registered again by the next one, which
    // needs a clock that stands still.
    g_clock = nullptr;
    std::vector<int> lines;
    // The comparison with the disk draws through the same callback, so the reading panels are
    // picked out by their mode text.
    for (const dir_progress_panel& p : g_panels)
        if (p.mode_text == "Currently SCANNING the directory text file.") {
            EXPECT_EQ(p.title, "Scanning");
            // The number starts at the second character of the detail text, and atoi stops at the
            // first character that is not a digit.
            lines.push_back(std::atoi(p.detail.c_str() + 1));
        }
    // The count lives for the whole run, so where the cadence starts depends
    // on earlier readings; the spacing does not.
    ASSERT_GE(lines.size(), 3u);
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i] - lines[i - 1], 500);
    EXPECT_LT(lines[0], 500);
}

TEST_F(DirectoryRead, PanelsOfAFastReadingAreFew)
{
    // Reading and comparing within one tenth of a second: one panel each.
    std::string body = "DIR All/\n";
    for (int i = 0; i < 1600; ++i) body += file_line(0, 1, 1, A, "f" + std::to_string(i));
    g_panels.clear();
    // g_clock stays null here, so drawing does not move this clock and the time limit holds back
    // further panels. The two that remain are the first of each stage.
    sky_test::FakeClock clock;
    DIR_set_progress_draw(record_panel);
    ASSERT_EQ(read(body), 3);
    ASSERT_EQ(g_panels.size(), 2u);
    EXPECT_EQ(g_panels[0].mode_text, "Currently SCANNING the directory text file.");
    EXPECT_EQ(g_panels[1].mode_text, "Currently EXAMINING the hard disk.");
}

TEST_F(DirectoryRead, PanelLayout)
{
    // The fraction runs from 0.04 to 1.0, so the bar is never quite empty: 50 of 100 gives 0.04 +
    // 0.96 * 0.5 = 0.52. Values outside the range are held at its ends, and a range of zero width
    // shows the middle, 0.52.
    struct Case {
        float low, value, high;
        float fraction;
    } cases[] = {
        {0, 0, 0, 0.52f}, {0, 0, 100, 0.04f}, {0, 50, 100, 0.52f}, {0, 100, 100, 1.0f}, {0, 500, 100, 1.0f},
        {0, -50, 100, 0.04f},
    };
    for (const Case& c : cases) {
        const dir_progress_panel p = DIR_panel_layout(c.low, c.value, c.high, 1, "t", "d");
        EXPECT_FLOAT_EQ(p.fraction, c.fraction) << c.value << "/" << c.high;
        EXPECT_FLOAT_EQ(p.fill_end, p.bar_left + c.fraction * 452.0f);
    }
    const dir_progress_panel p = DIR_panel_layout(0, 1, 2, 1, "t", "d");
    EXPECT_EQ(p.mode_text, "Currently EXAMINING the hard disk.");
    EXPECT_FLOAT_EQ(p.x0, 256.0f);
    EXPECT_FLOAT_EQ(p.y0, 315.0f);
    EXPECT_FLOAT_EQ(p.bar_right - p.bar_left, 452.0f);
    // A mode without a text of its own gives an empty line.
    EXPECT_EQ(DIR_panel_layout(0, 1, 2, 7, "t", "d").mode_text, "");
}

}  // namespace
