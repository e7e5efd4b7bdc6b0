// The file browser's preview panel: the vehicle header and flight record
// readers over small fixture files (accepted, refused, cut short, garbage),
// the panel on screen in the open dialog (the four texts, the icon, a file
// read once while the selection stays), the comment of a flight record,
// and files a user's folder may hold that must preview as empty.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "TEX_png.h"
#include "TEX_utils.h"
#include "oglp.h"
#include "opensave_shell.h"
#include "tman.h"
#include "zmap.h"

using opensave_test::BrowserShell;
using sky_test::write_file;

namespace {

// A vehicle file: byte order, version, then the header block with texts at
// block offsets; `block` bytes of it are written (2092: the whole block).
std::string vehicle(std::vector<std::pair<int, std::string>> texts, int version = 900, char order = 'i',
                    int block = BTN_veh_block_bytes)
{
    // The zero fill matters: a text placed into the block ends at the next zero byte, so short
    // texts need no terminator of their own. Each replace swaps as many bytes as the text holds,
    // which keeps the block's size as long as offset plus length stays within it.
    std::string b(size_t(BTN_veh_block_bytes), '\0');
    for (const auto& t : texts) b.replace(size_t(t.first), t.second.size(), t.second);
    std::string head(1, order);
    for (int i = 0; i < 4; ++i) {
        // With 'a' the most significant byte goes first, otherwise the least significant. Version
        // 900 is 0x384, so 'i' writes 84 03 00 00 and 'a' writes 00 00 03 84.
        const int shift = order == 'a' ? 24 - 8 * i : 8 * i;
        head.push_back(char((unsigned(version) >> shift) & 0xFF));
    }
    // A smaller `block` cuts the tail off, which is how truncated files are made. The whole file
    // is 1 + 4 + 2092 = 2097 bytes.
    return head + b.substr(0, size_t(block));
}

// A solid RGB PNG of w x h.
void write_icon(const std::string& path, int w, int h, int r, int g, int b)
{
    std::vector<unsigned char> px;
    // Three bytes per pixel with no padding between rows, in the same order as the format set
    // below.
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {(unsigned char)r, (unsigned char)g, (unsigned char)b});
    TEX_image_desc d;
    d.format = 0x1907;  // GL_RGB
    d.dx = w;
    d.dy = h;
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // without the icon.
    ASSERT_EQ(TEX_save_png(path, d, px.data()), 1);
}

// The four texts are kept in the order of the offsets in read_vehicle_file, which is also the
// order of the tests' own text tables.
struct read_result {
    bool accepted;
    std::string texts[4];
};

read_result read_vehicle_file(const std::string& path)
{
    zmap_class map(path);
    read_result r;
    // Left uninitialised on purpose of the check: the texts are taken from it even after a
    // refusal, so the reader has to leave an empty text at each offset when it returns false.
    unsigned char top[BTN_veh_block_bytes];
    r.accepted = BTN_preview_read_vehicle(map, top);
    // This order must match the `texts` tables in the tests, since results are compared by index
    // and not by offset.
    const int offsets[4] = {1552, 1052, 2052, 1012};
    for (int i = 0; i < 4; ++i) r.texts[i] = BTN_preview_vehicle_text(top, offsets[i]);
    return r;
}

std::string read_comment_file(const std::string& path)
{
    zmap_class map(path);
    return BTN_preview_read_comment(map);
}

}  // namespace

// [SECTION] readers
TEST(PreviewReaders, VehicleHeaders)
{
    sky_test::TempDir dir;
    // Listed in the order read_vehicle_file returns them; sorting by offset would break the
    // comparison by index.
    const std::vector<std::pair<int, std::string>> texts = {
        {1552, "Cessna 172"}, {1052, "Skyrova"}, {2052, "Trainer"}, {1012, "Four seats"}};
    // The wrong-way case keeps the little-endian bytes 84 03 00 00 but marks them 'a', so the
    // version reads as 0x84030000 instead of 900. The three-byte file ends inside the version
    // field. Bytes after the block do no harm, while a single missing one refuses the file.
    const struct {
        const char* what;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"little-endian 900", vehicle(texts), true},
        {"big-endian 8000", vehicle(texts, 8000, 'a'), true},
        {"version 700", vehicle(texts, 700), true},
        {"version 800 is not listed", vehicle(texts, 800), false},
        {"a big-endian version read the wrong way", vehicle(texts, 900, 'i').replace(0, 1, "a"), false},
        {"cut one byte short", vehicle(texts, 900, 'i', BTN_veh_block_bytes - 1), false},
        {"cut inside the header", vehicle(texts).substr(0, 3), false},
        {"garbage", std::string(3000, '\x9c'), false},
        {"one byte", "i", false},
        {"empty", "", false},
        {"longer than the block", vehicle(texts) + std::string(5000, 'z'), true},
    };
    for (const auto& c : cases) {
        // Every case goes to the same name, so the file has to be written before the map over it
        // is opened.
        write_file(dir / "v.acf", c.bytes);
        const read_result r = read_vehicle_file(dir / "v.acf");
        EXPECT_EQ(r.accepted, c.accepted) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r.texts[i], c.accepted ? texts[size_t(i)].second : std::string()) << c.what << " text " << i;
    }
    // Texts run to their NUL, or to the block's end and no further.
    write_file(dir / "v.acf", vehicle({{1552, std::string(500, 'Z')}, {2052, std::string(40, 'X')}}));
    // The 500 Z's fill offsets 1552 to 2051 and the 40 X's 2052 to 2091, the last byte of the
    // block. No NUL lies between or after them, so the first text is 540 characters long and only
    // the block's end stops it.
    const read_result r = read_vehicle_file(dir / "v.acf");
    EXPECT_EQ(r.texts[2], std::string(40, 'X'));
    EXPECT_EQ(r.texts[0], std::string(500, 'Z') + std::string(40, 'X')) << "a text runs on to the block's end";
    // A missing file.
    EXPECT_FALSE(read_vehicle_file(dir / "missing.acf").accepted);
}

TEST(PreviewReaders, FlightRecordComments)
{
    sky_test::TempDir dir;
    // A keyword reaches to its comma, or to the line's end without one, so "COMM extra" does not
    // match and the search goes on to the next line. Case and leading tabs do not count. The NUL
    // case passes its length, 31, because a plain literal would stop at the NUL and lose "after".
    const struct {
        const char* what;
        std::string bytes;
        std::string comment;
    } cases[] = {
        {"blanks after the comma", "A\n1 version\nACFT, Aircraft/c.acf\ncomm,  Landing at dusk\nEND\n",
         "Landing at dusk"},
        {"CR LF lines, tabs", "I\r\n1 version\r\nTIME,1\r\n\tCOMM,\t Dawn patrol\r\n", "Dawn patrol"},
        {"COMMENT is another keyword", "A\n1 version\nCOMMENT, not it\nEND\n", ""},
        {"a line without a comma is one keyword", "A\n1 version\nCOMM extra\nCOMM, second\n", "second"},
        {"a keyword alone", "A\n1 version\nCOMM", ""},
        {"the comment ends at a NUL", std::string("A\n1 version\nCOMM, before\0after\n", 31), "before"},
        {"the comment ends with the file", "A\n1 version\nCOMM, no line end", "no line end"},
        {"no comment record", "A\n1 version\nACFT, x\nEND\n", ""},
        {"version 2", "A\n2 version\nCOMM, wrong version\n", ""},
        {"no header", "COMM, headless\n", ""},
        {"empty", "", ""},
        {"a long comment is cut", "A\n1 version\nCOMM," + std::string(5000, 'w') + "\n",
         std::string(size_t(BTN_preview_text_max), 'w')},
    };
    for (const auto& c : cases) {
        write_file(dir / "f.fdr", c.bytes);
        EXPECT_EQ(read_comment_file(dir / "f.fdr"), c.comment) << c.what;
    }
}

TEST(PreviewReaders, IconNamesAndPathsTheFileLayerTakes)
{
    // The four characters of the extension give way to the nine of "_icon.png", so an icon name is
    // five longer than its vehicle's path.
    EXPECT_EQ(BTN_preview_icon_name("Aircraft/x.ACF"), "Aircraft/x_icon.png");
    EXPECT_EQ(BTN_preview_icon_name("x.acf"), "x_icon.png");
    EXPECT_EQ(BTN_preview_icon_name(".acf"), ".acf_icon.png") << "no name before the extension";
    EXPECT_TRUE(BTN_preview_path_ok("Aircraft/with blanks \xe9.acf"));
    EXPECT_FALSE(BTN_preview_path_ok("Aircraft/a:b.acf"));
    EXPECT_FALSE(BTN_preview_path_ok("back\\slash.acf"));
    EXPECT_TRUE(BTN_preview_path_ok("/abs/a:b.acf")) << "an absolute path may hold them";
    // The limit applies to the icon name: 490 + 9 = 499 still fits. With 491 the path itself has
    // only 495 characters, but the icon name would have 500.
    EXPECT_TRUE(BTN_preview_path_ok(std::string(490, 'p') + ".acf"));
    EXPECT_FALSE(BTN_preview_path_ok(std::string(491, 'p') + ".acf")) << "its icon name would pass 499";
    EXPECT_FALSE(BTN_preview_path_ok(""));
}

// [SECTION] on screen
namespace {

// The y of each text line, in the same order as the text tables. They lie 20 apart and a band is
// 13 high, so no band picks up a neighbour's glyphs.
const float kTextLines[4] = {405, 385, 365, 345};

// The pixels of the band of one text line of the preview, x 335..560.
std::vector<gl_test::Pixel> band(float y)
{
    // The mnw origin is added to turn panel coordinates into the ones the pixels are read at. The
    // width 225 and the left edge 335 are repeated in differing_columns and must change together
    // with it.
    return BrowserShell::gl_->area(int(335 + mnw.origin_x), int(y - 3 + mnw.origin_y), 225, 13);
}

// The first and last column where two bands differ; -1, -1 when equal.
std::pair<int, int> differing_columns(const std::vector<gl_test::Pixel>& a, const std::vector<gl_test::Pixel>& b)
{
    // Both bands must have the same size, because the loop runs over `a` and indexes `b` with it.
    // Pixels lie row by row, so the remainder by 225 is the column whichever row differs.
    int lo = -1, hi = -1;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].r == b[i].r && a[i].g == b[i].g && a[i].b == b[i].b) continue;
        const int col = int(i % 225);
        if (lo < 0 || col < lo) lo = col;
        if (col > hi) hi = col;
    }
    // Adding 335 gives panel coordinates again, so callers can compare directly with x 341.
    return {lo < 0 ? -1 : lo + 335, hi < 0 ? -1 : hi + 335};
}

}  // namespace

TEST_F(BrowserShell, VehiclePreviewShowsItsTextsAndIconAndReadsTheFileOnce)
{
    const std::vector<std::pair<int, std::string>> texts = {
        {1552, "Cessna 172SP"}, {1052, "Skyrova Aero"}, {2052, "Trainer"}, {1012, "Four seats"}};
    write_file("c172.acf", vehicle(texts));
    write_file("blank.acf", vehicle({}));
    // The name follows the rule of BTN_preview_icon_name, and one solid colour lets a single pixel
    // stand for the whole icon.
    write_icon("c172_icon.png", 8, 8, 200, 40, 40);
    std::vector<std::vector<gl_test::Pixel>> with_text(4), without_text(4);
    gl_test::Pixel icon_on, icon_off;

    // The listing is blank.acf, c172.acf: the second is selected at start.
    check([&](const BTN_opensave_state& s) {
        // The check and click steps play in order once run is called below, so what they capture
        // by reference must live until then, and their results are compared only after it.
        ASSERT_EQ(s.names, (std::vector<std::string>{"blank.acf", "c172.acf"}));
        EXPECT_EQ(BTN_preview_state().old_path, "c172.acf");
        EXPECT_EQ(BTN_preview_state().file_reads, 1);
        EXPECT_EQ(BTN_preview_state().has_tex, BTN_preview_icon_ref);
        for (int i = 0; i < 4; ++i) with_text[size_t(i)] = band(kTextLines[i]);
        // The centre of the icon square: (341 + 541) / 2 = 441 and (80 + 280) / 2 = 180.
        icon_on = pixel(441, 180);
        // The file changes on disk while it stays selected: not read again.
        write_file("c172.acf", vehicle({{1552, "Changed"}}));
    });
    check([](const BTN_opensave_state&) {});
    check([](const BTN_opensave_state&) {
        EXPECT_EQ(BTN_preview_state().file_reads, 1) << "read once while the selection stays";
        EXPECT_EQ(BTN_preview_vehicle_text(BTN_preview_state().top_of_veh, 1552), "Cessna 172SP");
    });
    click_item("blank.acf");
    // An empty check puts one more step between the click and the look at the cache and the
    // screen.
    check([](const BTN_opensave_state&) {});
    check([&](const BTN_opensave_state&) {
        EXPECT_EQ(BTN_preview_state().old_path, "blank.acf");
        EXPECT_EQ(BTN_preview_state().has_tex, 0) << "no icon beside it";
        for (int i = 0; i < 4; ++i) without_text[size_t(i)] = band(kTextLines[i]);
        icon_off = pixel(441, 180);
    });
    click_item("c172.acf");
    check([](const BTN_opensave_state&) {});
    check([](const BTN_opensave_state&) {
        // One read each for c172.acf, blank.acf and c172.acf again: only the current selection is
        // remembered, so going back costs a new read and shows the changed file.
        EXPECT_EQ(BTN_preview_state().file_reads, 3) << "selected again: read again";
        EXPECT_EQ(BTN_preview_vehicle_text(BTN_preview_state().top_of_veh, 1552), "Changed");
    });
    std::string path;
    EXPECT_EQ(run(BTN_open_window, 3, &path), 0);

    // Each text stands on its own line from x 341, as wide as its glyphs.
    for (int i = 0; i < 4; ++i) {
        // blank.acf draws the same panel with empty texts, so the columns that differ belong to
        // the glyphs alone.
        const std::pair<int, int> cols = differing_columns(with_text[size_t(i)], without_text[size_t(i)]);
        const int width = OGL_text_width(texts[size_t(i)].second);
        EXPECT_NEAR(cols.first, 341, 2) << "line " << i;
        EXPECT_NEAR(cols.second, 341 + width, 3) << "line " << i;
    }
    // The icon fills the square from (341, 80) to (541, 280).
    EXPECT_TRUE(gl_test::near(icon_on, 200, 40, 40, 3)) << icon_on;
    // The tolerance is wider here than above, since the pixel has to be clearly different from the
    // icon's colour and not just a few steps off.
    EXPECT_FALSE(gl_test::near(icon_off, 200, 40, 40, 30)) << icon_off;
}

TEST_F(BrowserShell, FlightRecordPreviewShowsItsComment)
{
    write_file("dusk.fdr", "A\n1 version\nACFT, x.acf\nCOMM,  Landing at dusk\n");
    write_file("plain.fdr", "A\n1 version\nACFT, x.acf\n");
    write_file("upper.FDR", "A\n1 version\nCOMM, never shown\n");
    std::vector<gl_test::Pixel> with, without;
    // Sorted: dusk.fdr, plain.fdr, upper.FDR; the middle one first.
    check([&](const BTN_opensave_state& s) {
        ASSERT_EQ(s.count, 3);
        EXPECT_EQ(BTN_preview_state().comment, "");
        // Taken while plain.fdr, which has no comment, is selected; it is the background for the
        // comparison with the band of dusk.fdr.
        without = band(270);
    });
    click_item("dusk.fdr");
    check([](const BTN_opensave_state&) {});
    check([&](const BTN_opensave_state&) {
        EXPECT_EQ(BTN_preview_state().comment, "Landing at dusk");
        with = band(270);
    });
    click_item("upper.FDR");
    check([](const BTN_opensave_state&) {});
    check([](const BTN_opensave_state&) {
        EXPECT_EQ(BTN_preview_state().old_path, "upper.FDR");
        // old_path follows the selection even for a name no reader takes, while the cached comment
        // keeps its last value. The check concerns the cache, not what is drawn.
        EXPECT_EQ(BTN_preview_state().comment, "Landing at dusk") << "an upper-case name is not previewed";
    });
    std::string path;
    EXPECT_EQ(run(BTN_open_window, 8, &path), 0);
    const std::pair<int, int> cols = differing_columns(with, without);
    EXPECT_NEAR(cols.first, 341, 2);
    EXPECT_NEAR(cols.second, 341 + OGL_text_width("Landing at dusk"), 3);
}

// [SECTION] files a user's folder may hold
TEST_F(BrowserShell, HostileFilesPreviewAsEmpty)
{
    // Set up before any dialog runs, so that the count at the end covers every case.
    sky_test::AlertRecorder alerts;
    const std::vector<std::pair<int, std::string>> texts = {{1552, "Text"}};
    // The block stops at byte 1000, before the lowest text offset, 1012.
    write_file("cut.acf", vehicle(texts, 900, 'i', 1000));
    write_file("cut_icon.png", std::string("\x89PNG\r\n\x1a\n", 8) + "damaged beyond reading");
    write_file("garbage.acf", std::string(4000, '\xff'));
    // The vehicle file is complete, so the icon is what this case tries. At three bytes a pixel
    // its claimed size would need 30 billion bytes. The literal's length, 33, is given because it
    // holds NULs.
    write_file("huge.acf", vehicle({}));
    // A PNG whose header claims 100000 x 100000 pixels.
    write_file("huge_icon.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x02\0\0\0"
                                            "\0\0\0\0",
                                            33));
    // The content is valid and holds "Text", so an empty preview can only come from the path being
    // refused.
    write_file("a:b.acf", vehicle(texts));
    write_file("a:b_icon.png", "never opened");
    write_file("back\\slash.acf", vehicle(texts));
    ASSERT_EQ(mkdir("folder.acf", 0755), 0);
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a blocking
    // open would hang the test.
    ASSERT_EQ(mkfifo("fifo.acf", 0644), 0);
    // A link to itself never resolves, so opening it fails although the name exists.
    ASSERT_EQ(symlink("loop.acf", "loop.acf"), 0);
    write_file("none.fdr", "A\n1 version\nACFT, x\n");
    const std::string long_name = std::string(240, 'n') + ".acf";
    ASSERT_EQ(mkdir("deep", 0755), 0);
    ASSERT_EQ(mkdir(("deep/" + std::string(250, 'd')).c_str(), 0755), 0);
    // 5 + 250 + 1 + 244 = 500 characters, and 505 for its icon name. The length is split over
    // directories because file systems commonly limit one name to 255 bytes.
    const std::string long_path = "deep/" + std::string(250, 'd') + "/" + long_name;  // 499 - 4 + 5 > 499
    write_file(long_path, vehicle(texts));

    // `read` stands for an attempt, not a success: missing.acf, the folder and the looping link
    // count too. Refused paths and names without a known extension do not reach that step.
    const struct {
        int type;
        std::string path;
        bool read;  // a file was opened for it
    } cases[] = {
        {3, "cut.acf", true},         {3, "garbage.acf", true},     {3, "huge.acf", true},
        {3, "a:b.acf", false},        {3, "back\\slash.acf", false}, {3, "folder.acf", true},
        {3, "fifo.acf", true},        {3, "loop.acf", true},        {3, long_path, false},
        {3, "missing.acf", true},     {8, "none.fdr", true},        {3, "x.Acf", false},
        {3, "-", false},
    };
    for (const auto& c : cases) {
        // Without the reset the read counter and the texts of the previous case would carry over.
        BTN_preview_reset();
        stand_io_dialog(BTN_open_window, c.type, c.path);
        const BTN_preview_cache& p = BTN_preview_state();
        EXPECT_EQ(p.file_reads, c.read ? 1 : 0) << c.path;
        EXPECT_EQ(p.has_tex, 0) << c.path;
        EXPECT_EQ(p.comment, "") << c.path;
        for (int offset : {1552, 1052, 2052, 1012}) EXPECT_EQ(BTN_preview_vehicle_text(p.top_of_veh, offset), "");
        // The path is remembered even when it was refused or could not be read.
        EXPECT_EQ(p.old_path, c.path);
    }
    EXPECT_EQ(alerts.count(), 0u) << alerts.text();
    EXPECT_EQ(tman.has_plane_load_fail() + tman.has_scene_load_fail() + tman.has_instl_load_fail(), 0)
        << "a missing icon is no failure to report";
    EXPECT_NE(log.text().find("File preview skipped, the path cannot be opened here: a:b.acf"), std::string::npos);
}
