// Destination folder creation: the destination chain, the release's
// folders, the working folders, the framework entries, and the alert.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ins_dirs.h"
#include "ins_fixture.h"
#include "io_errors.h"
#include "io_utils.h"

namespace {

class DirsTest : public ins_fixture::InstallerTest {
protected:
    void add(const std::string& path, const std::string& sig, int platform = 0)
    {
        file_version_struct v;
        v.path = path;
        v.sig_want = sig;
        v.platform = platform;
        sim_info.push_back(file_history_struct{{v}});
    }
};

const std::string A = std::string(32, 'a');

TEST_F(DirsTest, MakesTheChainTheReleaseFoldersAndTheWorkingFolders)
{
    dest_dir_path = tmp / "new/deeper/Skyrova/";
    add("All/Resources/plugins/a.so", A);
    add("All/Resources/plugins/b.so", A);
    add("All/Resources/c.txt", A);
    add("All/top.txt", A);
    add("All/Gone/old.txt", "GONE");
    add("Windows/WinOnly/x.dll", A, 2);
    add("Macintosh/Sky.app/Contents/MacOS/Sky", A, 1);
    make_dirs();
    EXPECT_EQ(alerts.count(), 0u) << alerts.text();
    for (const char* f : {"Resources", "Resources/plugins", "Sky.app/Contents/MacOS", "Output/FMS plans",
                          "Output/logbooks", "Output/movies", "Output/situations", "Resources/preferences"})
        EXPECT_TRUE(dir_exists(dest_dir_path + f)) << f;
    EXPECT_FALSE(dir_exists(dest_dir_path + "Gone"));
    EXPECT_FALSE(dir_exists(dest_dir_path + "WinOnly"));
    // Everything already there: nothing to report the second time.
    make_dirs();
    EXPECT_EQ(alerts.count(), 0u);
}

// A framework's Current or Resources that is a real folder is moved aside;
// the symbolic link a framework should hold is left alone.
TEST_F(DirsTest, FrameworkEntriesMovedAsideUnlessLinks)
{
    dest_dir_path = tmp.path();
    const std::string tova = tmp / "Resources/plugins/TOVA.framework/";
    const std::string widgets = tmp / "Resources/plugins/TOVAWidgets.framework/";
    for (const std::string& f : {tova + "Versions/Current/", tova + "Resources/", widgets + "Versions/A/"})
        ASSERT_EQ(system(("mkdir -p '" + f + "'").c_str()), 0);
    ASSERT_EQ(symlink("A", (widgets + "Versions/Current").c_str()), 0);
    ASSERT_EQ(symlink("Versions/Current/Resources", (widgets + "Resources").c_str()), 0);
    make_dirs();
    EXPECT_TRUE(dir_exists(tova + "Versions/_Current"));
    EXPECT_FALSE(dir_exists(tova + "Versions/Current"));
    EXPECT_TRUE(dir_exists(tova + "_Resources"));
    EXPECT_TRUE(is_sim_link((widgets + "Versions/Current").c_str(), nullptr));
    EXPECT_TRUE(is_sim_link((widgets + "Resources").c_str(), nullptr));
}

// A file in the way of the release's folders: one alert, and nothing
// after the failure is tried.
TEST_F(DirsTest, FailureIsShownOnceForTheReleaseFolders)
{
    dest_dir_path = tmp.path();
    sky_test::write_file(tmp / "Aircraft", "a file where a folder belongs");
    add("All/Aircraft/one/a.acf", A);
    add("All/Aircraft/two/b.acf", A);
    EXPECT_EQ(make_dirs(), ENOTDIR);
    ASSERT_EQ(alerts.count(), 1u);
    const auto& a = alerts.alerts()[0];
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.lines[0].find("I am unable to install or update Skyrova."), 0u);
    EXPECT_EQ(a.lines[2], "Install Location: " + dest_dir_path);
    EXPECT_EQ(a.lines[3], "Install Path:" + dest_dir_path + "Aircraft/one");
    EXPECT_FALSE(dir_exists(dest_dir_path + "Resources"));
}

// A read-only destination: the first folder fails, one alert says so with
// its error, and no other folder is tried. Permissions do not hold back
// the superuser, so the work runs in a child as an unprivileged user.
TEST_F(DirsTest, ReadOnlyDestinationGivesOneAlert)
{
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tmp / "ro").c_str(), 0555), 0);
    for (const char* top : {"ro/Skyrova/", "ro/"}) {
        SCOPED_TRACE(top);
        dest_dir_path = tmp / top;
        add("All/Resources/plugins/a.so", A);
        add("All/Aircraft/b.acf", A);
        fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
            const int r = make_dirs();
            const bool one = alerts.count() == 1 && alerts.alerts()[0].lines[1] == "Error: " + error_str(EACCES);
            _exit(r == EACCES && one ? 0 : 1 + int(alerts.count()));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1 + the number of alerts, or 99: no unprivileged user";
        sim_info.clear();
    }
}

}  // namespace
