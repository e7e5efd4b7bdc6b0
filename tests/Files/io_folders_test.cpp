// Standard folders, file references, system libraries, launching and the
// large-address patch, on real folders and real processes.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "io_errcodes.h"
#include "io_folders.h"
#include "test_support.h"

using namespace sky_test;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    ~EnvGuard()
    {
        // Going backwards matters when one name was set more than once: the entry saved first
        // holds the value from before the test and must be written last. A test that sets
        // XDG_CONFIG_HOME four times has four entries, three of them its own values.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second.first) setenv(it->first.c_str(), it->second.second.c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }
    // A null value unsets the variable, which is not the same as setting it to an empty string.
    // The old value is copied into saved_ before the change, because setenv and unsetenv may
    // invalidate the pointer from getenv.
    void set(const std::string& name, const char* value)
    {
        const char* old = getenv(name.c_str());
        saved_.push_back({name, {old != nullptr, old ? old : ""}});
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
    }

private:
    // Name, then whether the variable was set at all, then its old value. The flag keeps an unset
    // variable apart from an empty one, since both store "" as text.
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

// Resolves links in the path, so that expected paths match what the code under test reports even
// when the temporary folder lies behind a link. A path that cannot be resolved comes back
// unchanged. realpath gives no trailing slash, so callers add their own.
std::string real(const std::string& path)
{
    char* r = realpath(path.c_str(), nullptr);
    std::string out = r ? r : path;
    free(r);
    return out;
}

// stat follows links, so a link to a folder counts as a folder here.
bool is_folder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Permission bits without the file type. A missing path gives 0, which cannot match the nonzero
// modes the tests expect.
unsigned mode_of(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

// "key=value" lines of a probe's output.
std::map<std::string, std::string> read_pairs(const std::string& text)
{
    std::map<std::string, std::string> pairs;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first '=', so a value may contain more of them. Lines without one are
        // dropped, and a repeated key keeps its last value.
        size_t eq = line.find('=');
        if (eq != std::string::npos) pairs[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return pairs;
}

const std::string probe = std::string(SKY_HELPER_DIR) + "/folders_probe";

}  // namespace

// [SECTION] standard folders
TEST(StandardFolders, ResolvedUnderTheTestsOwnEnvironment)
{
    TempDir tmp;
    std::string root = real(tmp.path()) + "/";
    // ':' and '\' are ordinary in Linux names and stay as they are.
    const std::string home = root + "my:ho\\me";
    const std::string app = root + "app:fol\\der/";
    ASSERT_EQ(0, mkdir(home.c_str(), 0755));
    ASSERT_EQ(0, mkdir((home + "/Desktop").c_str(), 0755));
    ASSERT_EQ(0, mkdir((root + "tmp").c_str(), 0755));
    EnvGuard env;
    env.set("HOME", home.c_str());
    // Neither config nor config/deeper exists yet, so the checks below also show that both levels
    // get made.
    env.set("XDG_CONFIG_HOME", (root + "config/deeper").c_str());
    env.set("TMPDIR", (root + "tmp/").c_str());
    // Started through a link elsewhere: its folder is still where it lies.
    ASSERT_EQ(0, mkdir(app.c_str(), 0755));
    std::filesystem::copy_file(probe, app + "folders_probe");
    ASSERT_EQ(0, symlink((app + "folders_probe").c_str(), (root + "probe_link").c_str()));

    // The lookups run in a separate process, so the state of the temporary folder after that
    // process has ended can be checked too. The numeric keys in its output are the folder codes.
    ASSERT_EQ(0, run_program({root + "probe_link", "--folders"}, {}, "", tmp / "out.txt", tmp / "err.txt", 20));
    auto got = read_pairs(read_file(tmp / "out.txt"));

    EXPECT_EQ(app, got["0"]);
    EXPECT_EQ(home + "/Desktop/", got["1"]);
    EXPECT_EQ(home + "/", got["2"]);
    // rfind with position 0 is a "starts with" test: it can match at the front or not at all. The
    // rest of the name differs from run to run, so it is not compared.
    EXPECT_EQ(0u, got["3"].rfind(root + "tmp/skyrova-", 0)) << got["3"];
    EXPECT_EQ('/', got["3"].back());
    EXPECT_EQ(root + "config/deeper/", got["4"]);
    EXPECT_TRUE(is_folder(root + "config/deeper"));
    EXPECT_EQ(0700u, mode_of(root + "config/deeper"));
    // Code 5 names no folder, so the probe's text must come back as it was.
    EXPECT_EQ("(unchanged)", got["5"]);
    EXPECT_EQ(home + "/Skyrova/", got["dest"]);
    EXPECT_FALSE(path_exists(home + "/Skyrova")) << "the destination is only named, not made";

    EXPECT_EQ("700", got["temp_mode"]);
    EXPECT_EQ("1", got["temp_same"]) << "one temporary folder per run";
    EXPECT_EQ("gone", got["temp_after"]);
    EXPECT_FALSE(path_exists(got["3"]));
}

TEST(StandardFolders, FallBacksWhenTheEnvironmentDoesNotHelp)
{
    TempDir tmp;
    std::string root = real(tmp.path()) + "/";
    ASSERT_EQ(0, mkdir((root + "home").c_str(), 0755));
    EnvGuard env;
    env.set("HOME", (root + "home").c_str());

    // A configuration folder must be absolute; else the one in HOME is made.
    for (const char* config : {(const char*)nullptr, "", "relative/config"}) {
        SCOPED_TRACE(config ? config : "(unset)");
        env.set("XDG_CONFIG_HOME", config);
        // The starting text must be replaced in each pass. The first pass makes .config; the later
        // two find it already there and must accept it.
        std::string prefs = "before";
        get_OS_abs_path(os_dir_prefs, prefs);
        EXPECT_EQ(root + "home/.config/", prefs);
        EXPECT_TRUE(is_folder(prefs));
    }

    // A configuration path that names a file cannot serve.
    write_file(root + "a_file", "x");
    env.set("XDG_CONFIG_HOME", (root + "a_file").c_str());
    std::string kept = "kept/";
    get_OS_abs_path(os_dir_prefs, kept);
    EXPECT_EQ("kept/", kept);

    // No desktop folder: the home folder stands for it; nothing is made.
    std::string desktop;
    // This test never makes a Desktop folder under its HOME, which is what forces the fallback.
    get_OS_abs_path(os_dir_desktop, desktop);
    EXPECT_EQ(root + "home/", desktop);
    EXPECT_FALSE(path_exists(root + "home/Desktop"));

    // Unknown codes leave the caller's text alone.
    for (int code : {-1, 5, 4000}) {
        kept = "kept/";
        get_OS_abs_path(code, kept);
        EXPECT_EQ("kept/", kept) << code;
    }
}

TEST(StandardFolders, OverlongEnvironmentFoldersAreNotUsed)
{
    TempDir tmp;
    // Each component stays under the usual limit of 255 bytes for one name, so the folders can
    // really be made, yet the whole path exceeds 420 characters. A refusal is therefore due to
    // length and not to a missing folder.
    std::string longer = real(tmp.path()) + "/" + std::string(200, 'h') + "/" + std::string(220, 'h');
    std::filesystem::create_directories(longer);
    EnvGuard env;
    env.set("HOME", longer.c_str());
    // With no configuration folder given, the preferences path has to be built from the overlong
    // HOME as well.
    env.set("XDG_CONFIG_HOME", nullptr);
    for (int code : {os_dir_desktop, os_dir_default_apps, os_dir_prefs}) {
        std::string kept = "kept/";
        get_OS_abs_path(code, kept);
        EXPECT_EQ("kept/", kept) << code;
    }
    std::string dest = "kept/";
    get_default_dest_path(dest);
    EXPECT_EQ("kept/", dest);
}

TEST(TemporaryFolder, PrivateReusedAndRemovedWithoutFollowingLinks)
{
    TempDir tmp, outside;
    std::string root = real(tmp.path()) + "/";
    EnvGuard env;
    env.set("TMPDIR", root.c_str());
    // The temporary folder is remembered for the life of the process, so one made by an earlier
    // test under another TMPDIR would otherwise be handed out here.
    remove_OS_temp_folder();  // start this process afresh

    std::string temp;
    get_OS_abs_path(os_dir_temp, temp);
    ASSERT_EQ(0u, temp.rfind(root + "skyrova-", 0)) << temp;
    EXPECT_EQ(0700u, mode_of(temp));
    std::string again;
    get_OS_abs_path(os_dir_temp, again);
    EXPECT_EQ(temp, again);

    write_file(outside / "keep.txt", "precious");
    ASSERT_EQ(0, mkdir((temp + "a").c_str(), 0755));
    ASSERT_EQ(0, mkdir((temp + "a/b").c_str(), 0755));
    write_file(temp + "a/b/0.zip", "x");
    write_file(temp + "directory.txt", "y");
    // Two links lead out of the tree, one to a folder and one to a file. Removal has to delete the
    // links themselves; following the first would destroy keep.txt.
    ASSERT_EQ(0, symlink(outside.path().c_str(), (temp + "a/to_folder").c_str()));
    ASSERT_EQ(0, symlink((outside / "keep.txt").c_str(), (temp + "to_file").c_str()));
    // Deleting 0.zip needs write permission on the folder that holds it, so for an ordinary user
    // the removal must first give that permission back.
    ASSERT_EQ(0, chmod((temp + "a/b").c_str(), 0500));  // our own files, even read-only folders

    remove_OS_temp_folder();
    EXPECT_FALSE(path_exists(temp));
    EXPECT_EQ("precious", read_file(outside / "keep.txt"));

    // After a removal the next request must make a new folder and not return the remembered path,
    // which no longer exists.
    std::string fresh;
    get_OS_abs_path(os_dir_temp, fresh);
    EXPECT_NE(temp, fresh);
    EXPECT_TRUE(is_folder(fresh));
    remove_OS_temp_folder();
    EXPECT_FALSE(path_exists(fresh));
}

// A run killed before its shutdown leaves its folder; the next run removes
// the folders of this user's ended runs, and nothing else.
TEST(TemporaryFolder, FoldersOfEndedRunsAreRemoved)
{
    TempDir tmp, outside;
    std::string root = real(tmp.path()) + "/";
    EnvGuard env;
    env.set("TMPDIR", root.c_str());
    remove_OS_temp_folder();
    // A child that exits at once supplies a process id known to have ended. It leaves through
    // _exit so that it runs none of the parent's exit handlers or test cleanup.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    // Until it is waited for, an ended child remains as a zombie whose id still looks alive to a
    // check such as kill(pid, 0).
    waitpid(ended, nullptr, 0);
    const std::string dead = root + "skyrova-" + std::to_string(ended) + "-abcdef/";
    // The parent process is still running, so a folder carrying its id must be kept.
    const std::string alive = root + "skyrova-" + std::to_string(getppid()) + "-abcdef/";
    // This name has no process id in it, so nothing tells whether its run has ended, and it must
    // stay.
    const std::string old_form = root + "skyrova-abcdef/";
    const std::string shared = root + "skyrova-" + std::to_string(ended) + "-ghijkl/";
    // No trailing slash here, unlike the others, because this is the name of the link itself. It
    // carries an ended id, but what it points to must survive.
    const std::string link = root + "skyrova-" + std::to_string(ended) + "-mnopqr";
    for (const std::string& f : {dead, alive, old_form, shared}) ASSERT_EQ(0, mkdir(f.c_str(), 0700)) << f;
    ASSERT_EQ(0, chmod(shared.c_str(), 0755));  // not a private folder of ours
    write_file(dead + "0.zip", "left behind");
    write_file(outside / "keep.txt", "precious");
    ASSERT_EQ(0, symlink(outside.path().c_str(), link.c_str()));

    std::string temp;
    // Asking for the temporary folder is the one call between the setup and the checks, so the
    // clean-up of old folders has to happen within it.
    get_OS_abs_path(os_dir_temp, temp);
    EXPECT_EQ(0u, temp.rfind(root + "skyrova-" + std::to_string(getpid()) + "-", 0)) << temp;
    EXPECT_FALSE(path_exists(dead));
    for (const std::string& f : {alive, old_form, shared}) EXPECT_TRUE(is_folder(f)) << f;
    EXPECT_EQ("precious", read_file(outside / "keep.txt"));
    remove_OS_temp_folder();
}

TEST(TemporaryFolder, UnusableTmpdirFallsBackToTmp)
{
    TempDir tmp;
    EnvGuard env;
    for (std::string tmpdir : {tmp / "missing", std::string("relative"), std::string(450, 'x')}) {
        env.set("TMPDIR", tmpdir.c_str());
        // Drops the folder remembered from before, so that the TMPDIR just set is looked at.
        remove_OS_temp_folder();
        std::string temp;
        get_OS_abs_path(os_dir_temp, temp);
        EXPECT_EQ(0u, temp.rfind("/tmp/skyrova-", 0)) << temp;
        remove_OS_temp_folder();
        // An empty path would also count as not existing, so it is ruled out separately; otherwise
        // a failed lookup could pass this check.
        EXPECT_FALSE(temp.empty() || path_exists(temp));
    }
}

// [SECTION] file references
TEST(FileReferences, PathsBecomeAbsoluteNodes)
{
    TempDir tmp;
    std::string root = real(tmp.path()) + "/";
    ASSERT_EQ(0, mkdir((root + "d").c_str(), 0755));
    write_file(root + "d/f.txt", "f");
    // The link sits inside the folder it points to, so "d/ln" and "d/ln/" differ only in whether
    // the last step is followed: the first gives d/ln, the second d.
    ASSERT_EQ(0, symlink((root + "d").c_str(), (root + "d/ln").c_str()));

    struct Case {
        std::string path;
        // Whether a name is asked for. With one, the path is split into an existing parent folder
        // and a leaf; without one, the whole path must exist.
        bool with_name;
        int code;
        std::string ref, name;
    } cases[] = {
        {root + "d/f.txt", false, 0, root + "d/f.txt", ""},
        {root + "d/../d/f.txt", false, 0, root + "d/f.txt", ""},
        {root + "d/ln", false, 0, root + "d/ln", ""},  // the link itself
        {root + "d/ln/", false, 0, root + "d", ""},    // a folder through the link
        {root + "d", false, 0, root + "d", ""},
        {"/", false, 0, "/", ""},
        {root + "d/missing", false, ENOENT, "", ""},
        {"", false, ENOENT, "", ""},
        {root + "d/f.txt/x", false, ENOTDIR, "", ""},
        {root + "d/new.txt", true, 0, root + "d", "new.txt"},  // the leaf need not exist
        {root + "d/sub/", true, 0, root + "d", "sub"},         // the last folder is the leaf
        {root + "nowhere/new.txt", true, ENOENT, "", ""},
        {root + "d/" + std::string(256, 'n'), true, ENAMETOOLONG, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Both results start as "old", so a failing call that writes to either is noticed.
        io_file_ref ref{"old"};
        io_file_name name{"old"};
        EXPECT_EQ(c.code, FilePathToFSRefAndName(c.path.c_str(), &ref, c.with_name ? &name : nullptr));
        EXPECT_EQ(c.code ? "old" : c.ref, ref.path);
        // The name keeps its old text in two cases: the call failed, or no name pointer was passed
        // to it.
        EXPECT_EQ(c.code || !c.with_name ? "old" : c.name, name.bytes);
    }
}

TEST(FileReferences, FreeSpaceOfTheVolume)
{
    TempDir tmp;
    io_file_ref ref;
    ASSERT_EQ(0, FilePathToFSRefAndName(tmp.path().c_str(), &ref, nullptr));
    uint64_t free_bytes = 0;
    EXPECT_EQ(0, get_volume_free_bytes(ref, free_bytes));
    EXPECT_GT(free_bytes, 0u);

    io_file_ref gone{tmp / "gone"};
    // A recognisable value that the failing call must leave in place.
    free_bytes = 7;
    EXPECT_EQ(ENOENT, get_volume_free_bytes(gone, free_bytes));
    EXPECT_EQ(7u, free_bytes);
}

// [SECTION] system libraries
TEST(SystemLibraries, TheGlLibraryLoadsAndUnknownNamesFail)
{
    AlertRecorder alerts;
    io_bundle* gl = nullptr;
    EXPECT_EQ(0, load_bundle_by_filename("OpenGL.framework", 1, &gl));
    EXPECT_NE(nullptr, gl);
    release_bundle(gl);
    // The caller may pass no place for the bundle and still learn whether it loads.
    EXPECT_EQ(0, load_bundle_by_filename("OpenGL.framework", 1, nullptr));

    struct Case {
        const char* name;
        int code;
        const char* line1;
    } cases[] = {
        {"", err_bundle_bad_name, "Could not make strsing."},
        {nullptr, err_bundle_bad_name, "Could not make strsing."},
        {"Carbon.framework", err_bundle_not_found, "Could not find bundle in frameworks folder"},
        {"../../lib/x86_64-linux-gnu/libGL.so.1", err_bundle_not_found,
         "Could not find bundle in frameworks folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        io_bundle* out = nullptr;
        EXPECT_EQ(c.code, load_bundle_by_filename(c.name, 0, &out));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(0u, alerts.count()) << "no alert unless asked";
        try {
            // Asking for the alert makes a failure fatal. The recorder turns it into an exception,
            // so the line after this call is reached only when no alert came.
            load_bundle_by_filename(c.name, 1, &out);
            ADD_FAILURE() << "expected the fatal alert";
        } catch (const FatalAlert& fatal) {
            EXPECT_EQ(c.line1, fatal.alert.lines[0]);
            // Joining the two lines checks with one comparison that both are empty.
            EXPECT_EQ("", fatal.alert.lines[1] + fatal.alert.lines[2]);
            EXPECT_EQ(c.name ? c.name : "", fatal.alert.lines[3]);
            EXPECT_EQ(0, fatal.alert.return_window);
        }
        // Without this, the alert just raised would be counted in the next case's check that
        // silence was kept.
        alerts.clear();
    }
}

// [SECTION] launching
TEST(Launching, AProgramThatCannotStartIsReportedAndWeGoOn)
{
    TempDir tmp;
    write_file(tmp / "not_a_program", "plain text");
    ASSERT_EQ(0, chmod((tmp / "not_a_program").c_str(), 0644));
    // The escape \x03 ends at 'g', which is not a hex digit. The file gets execute permission but
    // matches no program format, so starting it fails with ENOEXEC and not EACCES.
    write_file(tmp / "no_format", "\x01\x02\x03garbage");
    ASSERT_EQ(0, chmod((tmp / "no_format").c_str(), 0755));
    struct Case {
        std::string path;
        int code;
    } cases[] = {
        {tmp / "missing", ENOENT},
        {tmp / "not_a_program", EACCES},
        {tmp / "no_format", ENOEXEC},
        {tmp.path(), EACCES},  // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        // Getting a code back is itself part of the check, since a successful launch ends the
        // calling process.
        EXPECT_EQ(c.code, launch_app(c.path, "/some/dest"));
        std::string logged = log.text();
        // The log shows the path without a trailing slash, so the folder case must be trimmed
        // before comparing.
        std::string shown = c.path.back() == '/' ? c.path.substr(0, c.path.size() - 1) : c.path;
        EXPECT_NE(std::string::npos, logged.find("Launching: " + shown + " with /some/dest\n")) << logged;
    }
}

TEST(Launching, TheProgramStartsWithItsArgumentsAndThisOneExits)
{
    TempDir tmp;
    struct Case {
        std::string path, arg;
        std::vector<std::string> args;  // what the started program received
    } cases[] = {
        {probe, "/home/u/Skyrova/", {probe, "-path", "/home/u/Skyrova/"}},
        {probe, "", {probe}},
        {probe + "/", "a b; $(touch x) 'q'", {probe, "-path", "a b; $(touch x) 'q'"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " / " + c.arg);
        // A record file of its own for each case; a leftover from the case before would end the
        // wait below too early.
        std::string record = tmp / ("record" + std::to_string(n++));
        EnvGuard env;
        env.set("SKY_PROBE_RECORD", record.c_str());
        // Launching is done from a helper process because success makes the launcher exit, which
        // would take the test program with it. The exit status expected of it is 1.
        int status = run_program({probe, "--launch", c.path, c.arg}, {}, tmp.path(), tmp / "out.txt",
                                 tmp / "err.txt", 20);
        EXPECT_EQ(1, status) << read_file(tmp / "out.txt");
        // The started program is not waited for; give it a bounded while.
        for (int i = 0; i < 400 && !path_exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::istringstream in(read_file(record));
        std::vector<std::string> got;
        for (std::string line; std::getline(in, line);) got.push_back(line);
        EXPECT_EQ(c.args, got);
        EXPECT_FALSE(path_exists(tmp / "x")) << "no shell saw the argument";
    }
}

// [SECTION] large-address patch
namespace {

// A minimal PE image: DOS header with the PE offset at 60, the signature,
// and a COFF header whose characteristics (offset 18) are flags.
std::string synthetic_pe(uint32_t pe_offset, uint16_t flags, const char* signature = "PE\0\0")
{
    // 24 bytes cover the 4-byte signature and the 20-byte COFF header, and 40 more follow. An
    // offset of 0x80 gives 128 + 24 + 40 = 192 bytes. The offset must be at least 64 to stay clear
    // of the DOS header.
    std::string bytes(pe_offset + 24 + 40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // Least significant byte first: 0x80 is stored as 80 00 00 00.
    for (int i = 0; i < 4; ++i) bytes[60 + i] = char(pe_offset >> (8 * i));
    // The length is given because the signature contains zero bytes, at which a plain C string
    // would stop.
    bytes.replace(pe_offset, 4, signature, 4);
    bytes[pe_offset + 4] = char(0x4c);  // machine i386
    bytes[pe_offset + 5] = char(0x01);
    // 4 bytes of signature plus offset 18 in the COFF header make 22. Flags 0x0102 are stored as
    // 02 01.
    bytes[pe_offset + 22] = char(flags & 0xff);
    bytes[pe_offset + 23] = char(flags >> 8);
    return bytes;
}

}  // namespace

TEST(LargeAddressPatch, SyntheticFiles)
{
    TempDir tmp;
    std::string valid = synthetic_pe(0x80, 0x0102);
    std::string patched = valid;
    // The large-address flag is 0x0020, held in the low byte: 0x02 becomes 0x22 and no other byte
    // may change.
    patched[0x80 + 22] = char(0x22);
    std::string flagged = synthetic_pe(0x80, 0x0122);
    std::string past_end = synthetic_pe(0x80, 0x0102);
    // Byte 61 is the second byte of the offset, so 0x80 becomes 0x1080, or 4224, in a file of 192
    // bytes.
    past_end[61] = char(0x10);  // offset 0x1080, beyond the file
    // At 79 characters it is longer than the 64-byte DOS header, so it is refused for its missing
    // "MZ" and not for its size.
    std::string text = "This is just a text file, long enough to hold a DOS header and more: 0123456789";

    struct Case {
        const char* what;
        std::string before;
        int code;
        std::string after;
    } cases[] = {
        {"valid", valid, 0, patched},
        {"already flagged", flagged, 0, flagged},
        {"no MZ", text, err_pe_no_mz, text},
        {"no PE signature", synthetic_pe(0x80, 0x0102, "NE\0\0"), err_pe_no_pe,
         synthetic_pe(0x80, 0x0102, "NE\0\0")},
        {"PE offset past the end", past_end, 5, past_end},
        {"shorter than a DOS header", "MZ tiny", 5, "MZ tiny"},
        {"empty", "", 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = tmp / "program.exe";
        write_file(path, c.before);
        EXPECT_EQ(c.code, make_file_large_address_aware(path));
        // Comparing the whole file shows that a refused or already flagged file keeps its exact
        // bytes and length.
        EXPECT_EQ(c.after, read_file(path));
    }
    EXPECT_EQ(ENOENT, make_file_large_address_aware(tmp / "missing.exe"));
}
