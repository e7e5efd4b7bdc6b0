// A destination whose path leaves no room for the release's paths under
// the 499-character limit of the file functions: refused when it is
// chosen (chooser or "-path"), with a message; and an install from one
// (a stored preference) ends in that message, never in a fatal alert.
#include "ins_dirs.h"
#include "ins_fixture.h"
#include "ins_start.h"

using namespace ins_fixture;

namespace {

std::string g_answer;
int answer_chooser(const std::string&, const std::string&, const std::string&, std::string* out)
{
    *out = g_answer;
    return 1;
}

class DestinationLength : public InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        INS_set_folder_chooser(answer_chooser);
        dir_longest_place = 0;
    }
    void TearDown() override
    {
        INS_set_folder_chooser(nullptr);
        dir_longest_place = 0;
        InstallerTest::TearDown();
    }
    // A release with one file whose place below the destination is
    // `place` characters long.
    void read_release(size_t place)
    {
        const std::string name = std::string(place - 10, 'n');
        sky_test::write_file(tmp / "directory.txt",
                             directory_text("DIR All/Resources/\n" + file_line(0, 1, 1, std::string(32, 'a'), name) +
                                            "DIR All/\n" + file_line(0, 1, 1, std::string(32, 'a'), "short.txt")));
        ASSERT_EQ(read_directory(tmp / "directory.txt", "t"), 3);
        ASSERT_EQ(dir_longest_place, place);
    }
    static std::string folder(size_t length) { return "/" + std::string(length - 1, 'd'); }
};

// The folder chosen gets '/' and "Skyrova/" (9 characters); the release
// needs its longest place plus 31 for the temporaries, at least 21 + 31
// before the release is known.
TEST_F(DestinationLength, ChoiceThatLeavesNoRoomIsRefusedWithAMessage)
{
    struct row {
        size_t release_place;  // 0: not read yet
        size_t chosen;         // length of the folder chosen
        bool taken;
    } rows[] = {
        {0, 499 - 9 - 52, true},  {0, 499 - 9 - 51, false}, {0, 470, false},
        {0, 2000, false},         {120, 300, true},         {120, 499 - 9 - 151, true},
        {120, 499 - 9 - 150, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.release_place) + " " + std::to_string(r.chosen));
        alerts.clear();
        dest_dir_path = "/before/";
        if (r.release_place) read_release(r.release_place);
        else dir_longest_place = 0;
        dest_dir_path = "/before/";
        g_answer = folder(r.chosen);
        EXPECT_EQ(pick_dest_path(), r.taken ? 1 : 0);
        EXPECT_EQ(dest_dir_path, r.taken ? g_answer + "/Skyrova/" : "/before/");
        ASSERT_EQ(alerts.count(), r.taken ? 0u : 1u);
        if (!r.taken) {
            EXPECT_EQ(alerts.alerts()[0].type, 1);
            EXPECT_EQ(alerts.alerts()[0].lines[1], "Please choose a folder with a shorter path.");
        }
    }
    // A folder named with -path is refused the same, and stays named as
    // refused (on the screen) until a destination is chosen: the stored
    // destination does not silently take its place.
    for (size_t length : {size_t(470), size_t(1000), size_t(3000)}) {
        SCOPED_TRACE(length);
        dir_longest_place = 0;
        const std::string longer = folder(length);
        const char* args[] = {"prog", "-path", longer.c_str()};
        dest_dir_path = "/kept/";
        alerts.clear();
        EXPECT_EQ(INS_take_path_argument(3, args, "/"), -1);
        EXPECT_EQ(dest_dir_path, "/kept/");
        EXPECT_EQ(INS_refused_destination(), longer + "/");
        EXPECT_EQ(alerts.count(), 0u);
        g_answer = folder(100);
        ASSERT_EQ(pick_dest_path(), 1);
        EXPECT_TRUE(INS_refused_destination().empty());
    }
}

// A destination that came another way (the stored preference): INSTALL
// shows the message and makes nothing; no fatal alert at any length.
TEST_F(DestinationLength, InstallFromATooLongDestinationEndsInTheMessage)
{
    for (size_t length : {size_t(440), size_t(470), size_t(2047)}) {
        SCOPED_TRACE(length);
        alerts.clear();
        dest_dir_path = tmp.path() + std::string(length - tmp.path().size() - 1, 'd') + "/";
        read_release(60);
        EXPECT_EQ(make_dirs(), ENAMETOOLONG);
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.alerts()[0].type, 1);
        EXPECT_FALSE(sky_test::path_exists(dest_dir_path));
    }
}

}  // namespace
