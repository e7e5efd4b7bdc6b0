// The preferences files: both sets written and read back, command-line
// overrides, hostile files, and values that cannot be written.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UTL_cmdline.h"
#include "bk_globals.h"
#include "http.h"
#include "ins_globals.h"
#include "pref.h"
#include "test_support.h"

using sky_test::AlertRecorder;
using sky_test::LogCapture;
using sky_test::TempDir;
using sky_test::path_exists;
using sky_test::read_file;
using sky_test::write_file;

namespace {

// Every setting of both sets, so a test can set, compare and restore them.
struct Settings {
    // now() and start_values fill this struct by position with brace lists, so a field added or
    // moved here must change in both, and in apply(). The compiler accepts two swapped ints
    // without a word.
    int download_os, use_max_cpu, rename_folder, stream_count, log_actions, always_ask_dir;
    std::string dest, proxy_host, proxy_port;
    int proxy_port_int;
    int req_w, req_h, col, set_res, lang, alias, keylist, sec_mon, found;
    // Index 0 is the width and index 1 the height: the display set writes them as the _x_res_req_
    // and _y_res_req_ keys.
    int kvd[2], gmr[2];

    // Takes a copy by value, strings included, so a later apply() or read of the preferences
    // cannot change a snapshot already taken.
    static Settings now()
    {
        return {stg.download_os, stg.use_max_cpu, stg.rename_folder, stg.stream_count, stg.log_actions,
                stg.always_ask_dir, dest_dir_path, http.proxy_host, http.proxy_port, http.proxy_port_int,
                mnw.req_w, mnw.req_h, mnw._col_res_req, mnw._set_res, mnw._lang, mnw._alias_req,
                mnw._keylist_up, mnw._sec_mon_inuse, mnw._prefs_found,
                {pref.res_req_kvd[0], pref.res_req_kvd[1]}, {pref.res_req_gmr[0], pref.res_req_gmr[1]}};
    }
    // The reverse of now(): overwrites the live globals. stg.update_key is not among the fields,
    // so neither this nor the fixture's tear-down resets it; a test that sets it has to clear it
    // itself.
    void apply() const
    {
        stg.download_os = download_os, stg.use_max_cpu = use_max_cpu, stg.rename_folder = rename_folder;
        stg.stream_count = stream_count, stg.log_actions = log_actions, stg.always_ask_dir = always_ask_dir;
        dest_dir_path = dest, http.proxy_host = proxy_host, http.proxy_port = proxy_port;
        http.proxy_port_int = proxy_port_int;
        mnw.req_w = req_w, mnw.req_h = req_h, mnw._col_res_req = col, mnw._set_res = set_res;
        mnw._lang = lang, mnw._alias_req = alias, mnw._keylist_up = keylist;
        mnw._sec_mon_inuse = sec_mon, mnw._prefs_found = found;
        pref.res_req_kvd[0] = kvd[0], pref.res_req_kvd[1] = kvd[1];
        pref.res_req_gmr[0] = gmr[0], pref.res_req_gmr[1] = gmr[1];
    }
};

// The installer's start values (the display fields as the record starts).
const Settings start_values = {1, 0, 1, 0, 0, 0, "/home/u/Skyrova/", "", "", 0,
                               0, 0, 0, 0, 0, 0, 1, 0, 0, {0, 0}, {0, 0}};

// Compares the ten installer fields and leaves the display fields out, so a display value may
// differ unnoticed here. EXPECT rather than ASSERT lets one run report every field that differs;
// `where` tells which step or table row it was.
void expect_installer_equal(const Settings& want, const Settings& got, const std::string& where)
{
    EXPECT_EQ(want.download_os, got.download_os) << where;
    EXPECT_EQ(want.use_max_cpu, got.use_max_cpu) << where;
    EXPECT_EQ(want.rename_folder, got.rename_folder) << where;
    EXPECT_EQ(want.stream_count, got.stream_count) << where;
    EXPECT_EQ(want.log_actions, got.log_actions) << where;
    EXPECT_EQ(want.always_ask_dir, got.always_ask_dir) << where;
    EXPECT_EQ(want.dest, got.dest) << where;
    EXPECT_EQ(want.proxy_host, got.proxy_host) << where;
    EXPECT_EQ(want.proxy_port, got.proxy_port) << where;
    EXPECT_EQ(want.proxy_port_int, got.proxy_port_int) << where;
}

// A fresh preferences folder, command line and settings for one test;
// everything is put back afterwards.
class Prefs : public ::testing::Test {
protected:
    // The member initialisers have run by now, so saved_ and saved_app_path_ already hold the
    // values from before the test, and start_values can overwrite the globals.
    void SetUp() override
    {
        // The text is copied into old_config_ before setenv, which may invalidate the pointer
        // getenv returned. had_config_ keeps "not set" apart from "set but empty", since tear-down
        // must unset the variable in the first case.
        const char* old = getenv("XDG_CONFIG_HOME");
        had_config_ = old != nullptr;
        if (old) old_config_ = old;
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
        start_values.apply();
        // The one-run values outlive a test, and a save compares against them; leftovers would
        // change which values the next test's file gets.
        PREF_one_run_values().clear();
    }
    void TearDown() override
    {
        if (had_config_) setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        // The command line is global as well: an override left in it would win over the file in
        // the next test that reads the preferences.
        cmdline.clear();
        PREF_one_run_values().clear();
        saved_.apply();
        app_path = saved_app_path_;
    }
    // Where the installer set lands while XDG_CONFIG_HOME points at dir_. The display set does not
    // use this path; it lies below app_path.
    std::string file() const { return dir_ / "Skyrova Installer.prf"; }
    void command_line(std::vector<const char*> args)
    {
        // parse_unix gets an argv-style array, so a program name goes in front of the options. The
        // vector is taken by value, which makes the insert local to this call.
        args.insert(args.begin(), "installer");
        cmdline.clear();
        cmdline.parse_unix(int(args.size()), args.data());
    }

    TempDir dir_;
    LogCapture log_;
    AlertRecorder alerts_;
    // Initialised when the fixture is constructed, before SetUp() applies start_values; moved into
    // SetUp() after that call it would save the wrong values.
    Settings saved_ = Settings::now();
    std::string saved_app_path_ = app_path;
    bool had_config_ = false;
    std::string old_config_;
};

// The two lines a file must begin with to be read at all: the order letter, then the version. The
// hostile-file cases show that a lower-case letter or version 9000 makes the reader ignore every
// key below.
const char* const header = "I\n9001 version\n";

}  // namespace

// [SECTION] the installer set
TEST_F(Prefs, InstallerSetRoundTripsEveryKeyInItsOrder)
{
    // The installer's globals hand their destination to the preferences.
    ASSERT_EQ(&dest_dir_path, pref.dest_dir_path);

    // Each installer field gets a value unlike its start value, so a key that is not written or
    // not read back shows up as a difference.
    Settings set = start_values;
    set.download_os = 3, set.use_max_cpu = 1, set.rename_folder = 0, set.stream_count = 4;
    set.log_actions = 1, set.always_ask_dir = -7;
    set.dest = "/home/u/My Sims/Skyrova 9 ";  // inner and trailing blanks survive
    set.proxy_host = "proxy.example.net", set.proxy_port = "3128", set.proxy_port_int = 3128;
    set.apply();
    PREF_write_installer_prefs();
    // The whole file is compared, which pins the order of the keys and also proves that no extra
    // line, such as an update key, is written.
    EXPECT_EQ(std::string(header) +
                  "_download_os 3\n_use_max_cpu 1\n_rename_folder 0\n_stream_count 4\n_log_actions 1\n"
                  "_always_ask_dir -7\n_dest_dir_path /home/u/My Sims/Skyrova 9 \n"
                  "_proxy_host proxy.example.net\n_proxy_port 3128\n_proxy_port_int 3128\n",
              read_file(file()));

    // Puts the globals back first; otherwise the comparison would pass even if the read did
    // nothing.
    start_values.apply();
    // The second argument picks the direction: 0 reads the file into the globals, 1 writes them
    // out.
    pref.IO_set(pref_set_installer, 0);
    expect_installer_equal(set, Settings::now(), "read back");
    EXPECT_EQ(0u, alerts_.count());
}

// The maker's key for newer installers: saved after the other keys when
// the user set one, read back; none saved while the built-in one is used.
TEST_F(Prefs, UpdateKeyIsSavedOnlyWhenSet)
{
    const std::string key(64, 'a');
    stg.update_key = key;
    PREF_write_installer_prefs();
    const std::string text = read_file(file());
    // The tail is 78 characters: 1 for the line feed before the key, 12 for "_update_key " with
    // its blank, 64 for the value and 1 for the closing line feed. Matching the end of the text
    // proves that the key comes last.
    EXPECT_EQ(text.substr(text.size() - 78), "\n_update_key " + key + "\n");
    stg.update_key.clear();
    pref.IO_set(pref_set_installer, 0);
    EXPECT_EQ(stg.update_key, key);
    // The file still holds the key line from the first save, so this second save must drop an
    // existing line, not just avoid adding one. It also leaves the global empty for later tests.
    stg.update_key.clear();
    PREF_write_installer_prefs();
    EXPECT_EQ(std::string::npos, read_file(file()).find("_update_key"));
}

TEST_F(Prefs, EmptyStringsWriteNoLineAndMissingKeysKeepTheirValues)
{
    // stream_count 2 is the marker that the file really was read; without it, "missing keys keep
    // their values" would also hold for a read that does nothing.
    Settings set = start_values;
    set.stream_count = 2;
    set.dest = "";
    set.apply();
    PREF_write_installer_prefs();
    const std::string text = read_file(file());
    EXPECT_EQ(std::string::npos, text.find("_proxy_host"));
    EXPECT_EQ(std::string::npos, text.find("_dest_dir_path"));

    // Both strings absent from the file are non-empty here: the host set below and the start value
    // of dest. A reader that cleared missing keys would lose them.
    Settings before = start_values;
    before.proxy_host = "kept.example.net";
    before.apply();
    pref.IO_set(pref_set_installer, 0);
    Settings want = before;
    want.stream_count = 2;
    expect_installer_equal(want, Settings::now(), "absent keys");

    // No file at all: every value stays.
    ASSERT_EQ(0, std::remove(file().c_str()));
    pref.IO_set(pref_set_installer, 0);
    expect_installer_equal(want, Settings::now(), "no file");
}

TEST_F(Prefs, CommandLineOverridesWinForTheRunAndTheFileKeepsItsOwnValues)
{
    const std::string stored = std::string(header) + "_stream_count 1\n_proxy_host file.example.net\n"
                                                     "_proxy_port 8080\n_proxy_port_int 8080\n";
    // The pass with a file must come second: the save after the loop works on that file and on the
    // one-run values this pass leaves behind.
    for (bool with_file : {false, true}) {
        if (with_file) write_file(file(), stored);
        else std::remove(file().c_str());
        start_values.apply();
        // Forgets the overrides of the previous pass, so each pass records its own.
        PREF_one_run_values().clear();
        command_line({"--pref:_stream_count=3", "--pref:_proxy_host=cli host ", "--pref:_dest_dir_path=/tmp/a b/",
                      "--pref:_proxy_port_int=junk", "--pref:_unknown=1"});
        pref.IO_set(pref_set_installer, 0);
        Settings want = start_values;
        want.stream_count = 3, want.proxy_host = "cli host ", want.dest = "/tmp/a b/";
        // The port has no override, so it shows the layer below: 8080 from the file, or the empty
        // start value without one.
        if (with_file) want.proxy_port = "8080";
        want.proxy_port_int = 0;  // not a number reads as 0
        expect_installer_equal(want, Settings::now(), with_file ? "over a file" : "without a file");
    }
    // Saved: the user's own values, not the run's; a key the file did not
    // hold gets no line.
    PREF_write_installer_prefs();
    const std::string text = read_file(file());
    for (const char* line : {"\n_stream_count 1\n", "\n_proxy_host file.example.net\n", "\n_proxy_port_int 8080\n"})
        EXPECT_NE(std::string::npos, text.find(line)) << line << text;
    for (const char* gone : {"cli host", "_dest_dir_path", "_unknown", "_stream_count 3"})
        EXPECT_EQ(std::string::npos, text.find(gone)) << gone << text;
}

// A save tells a one-run value from a user's choice by comparing: a setting still equal to its
// override keeps the file's value, one that differs is saved as it stands.
TEST_F(Prefs, AOneRunValueChangedDuringTheRunIsSaved)
{
    write_file(file(), std::string(header) + "_stream_count 1\n_proxy_port 8080\n_proxy_port_int 8080\n");
    command_line({"--pref:_stream_count=3", "--pref:_proxy_port=3128"});
    pref.IO_set(pref_set_installer, 0);
    // This number has no override of its own, yet it must not be saved while the port's text is
    // still the one-run 3128: a file with port 8080 and number 3128 would contradict itself.
    http.proxy_port_int = 3128;  // the run makes the number from the port's text
    const struct {
        const char* what;
        int stream_count;    // set during the run
        std::string saved;   // lines the file must hold
    } cases[] = {
        {"unchanged", 3, "_stream_count 1\n_proxy_port 8080\n_proxy_port_int 8080\n"},
        {"changed in the preferences window", 2, "_stream_count 2\n_proxy_port 8080\n_proxy_port_int 8080\n"},
    };
    // 3 equals the override, so the file keeps 1; 2 differs from it, so 2 is saved.
    for (const auto& c : cases) {
        stg.stream_count = c.stream_count;
        PREF_write_installer_prefs();
        const std::string text = read_file(file());
        // Cuts `saved` into lines and looks for each with a line feed in front, so that a match
        // must start at a line's beginning. For "_stream_count 1\n" the first line feed is at 15,
        // and the next line starts at 16.
        for (size_t at = 0, end; (end = c.saved.find('\n', at)) != std::string::npos; at = end + 1)
            EXPECT_NE(std::string::npos, text.find("\n" + c.saved.substr(at, end - at + 1))) << c.what << text;
    }
    // A port typed in during the run is saved with its number.
    http.proxy_port = "9090", http.proxy_port_int = 9090;
    // 9090 no longer equals the override 3128, so the text and its number are now both saved.
    PREF_write_installer_prefs();
    EXPECT_NE(std::string::npos, read_file(file()).find("\n_proxy_port 9090\n_proxy_port_int 9090\n"));
}

// [SECTION] hostile files
TEST_F(Prefs, HostileFilesAreReadWithoutHarm)
{
    // A file refused for its header leaves the start values 0, "" and 0, which is what the first
    // four rows expect. In the others a repeated key takes its last value, numbers beyond int
    // clamp to its limits, and a number ends at the first character that does not belong to it:
    // "+12abc" gives 12, "x80" gives 0.
    const struct {
        const char* what;
        // Rows with a NUL pass an explicit length, because a std::string made from a plain literal
        // would stop at that NUL.
        std::string bytes;
        int stream_count;       // expected after reading
        std::string proxy_host;
        int proxy_port_int;
    } cases[] = {
        {"no header", "_stream_count 4\n_proxy_host h\n", 0, "", 0},
        {"version 9000", "I\n9000 version\n_stream_count 4\n", 0, "", 0},
        {"lower-case order letter", "i\n9001 version\n_stream_count 4\n", 0, "", 0},
        {"header only, no line end", "I\n9001 version", 0, "", 0},
        {"unknown keys and a repeat", std::string(header) + "_bogus 9\n_stream_count 2\n zz\n_stream_count 4\n", 4,
         "", 0},
        {"huge numbers clamp", std::string(header) + "_stream_count 99999999999999999999999\n"
                                                     "_proxy_port_int -99999999999\n", INT_MAX, "", INT_MIN},
        {"int limits exactly", std::string(header) + "_stream_count 2147483647\n_proxy_port_int -2147483648\n",
         INT_MAX, "", INT_MIN},
        {"numbers with junk", std::string(header) + "_stream_count   +12abc\n_proxy_port_int x80\n", 12, "", 0},
        {"CR ends a value", std::string(header) + "_proxy_host evil\r_stream_count 3\r\n", 3, "evil", 0},
        {"NUL ends a value", std::string(header) + std::string("_proxy_host ab\0_stream_count 1\n", 30), 1, "ab", 0},
        {"key without value", std::string(header) + "_proxy_host\n_stream_count\n", 0, "", 0},
        // The destination's value starts with a NUL: it reads as empty and must
        // leave the start value, as saving an empty value leaves the key out.
        {"NUL right after the key", std::string(header) + std::string("_dest_dir_path \0a!\n_stream_count 5\n", 35), 5, "",
         0},
        {"CR LF and blank lines", "I\r\n9001 version\r\n\r\n  _proxy_host  a b \r\n\t_stream_count 2\r\n", 2,
         "a b ", 0},
        {"binary bytes", std::string(header) + std::string("\xff\xfe\x01 \x80\n\x7f\x00\x1b[2J", 13), 0, "", 0},
    };
    for (const auto& c : cases) {
        write_file(file(), c.bytes);
        start_values.apply();
        pref.IO_set(pref_set_installer, 0);
        EXPECT_EQ(c.stream_count, stg.stream_count) << c.what;
        EXPECT_EQ(c.proxy_host, http.proxy_host) << c.what;
        EXPECT_EQ(c.proxy_port_int, http.proxy_port_int) << c.what;

        // What was read is saved and reads back the same.
        const Settings read = Settings::now();
        // Whatever the reader accepted must be something the writer can store: the values are
        // saved, reset and read once more. For a refused file this also checks that a save
        // replaces it with a readable one.
        PREF_write_installer_prefs();
        start_values.apply();
        pref.IO_set(pref_set_installer, 0);
        expect_installer_equal(read, Settings::now(), std::string(c.what) + ", saved and read again");
    }
    EXPECT_EQ(0u, alerts_.count());
}

TEST_F(Prefs, ValuesThatWouldBreakTheFileAreNotWritten)
{
    // Saves good values first, so there is something to fall back on: a refused value must leave
    // the key's previous line in place.
    Settings set = start_values;
    set.proxy_host = "good.example.net", set.dest = "/home/u/Old/";
    set.apply();
    PREF_write_installer_prefs();

    const struct {
        const char* what;
        std::string value;
    } cases[] = {
        {"LF", "/home/u/x\n_stream_count 4"},
        {"CR", "/home/u/x\r_always_ask_dir 1"},
        {"NUL", std::string("/home/u/x\0_log_actions 1", 24)},
    };
    for (const auto& c : cases) {
        // Emptied for each row, so the messages found below belong to this row's value and not to
        // an earlier one.
        log_.clear();
        dest_dir_path = c.value;
        // Written as it stands, this would add a _download_os line of its own, and the next read
        // would set 9. Comparing the full set below catches such a smuggled key as well as a
        // changed host.
        http.proxy_host = "evil\n_download_os 9";
        PREF_write_installer_prefs();
        EXPECT_NE(std::string::npos, log_.text().find("Preference _dest_dir_path holds a line break")) << c.what;
        EXPECT_NE(std::string::npos, log_.text().find("Preference _proxy_host holds a line break")) << c.what;

        start_values.apply();
        pref.IO_set(pref_set_installer, 0);
        expect_installer_equal(set, Settings::now(), c.what);  // the file kept the previous values
    }

    // With no previous file such a value writes no line at all.
    ASSERT_EQ(0, std::remove(file().c_str()));
    http.proxy_host = "a\nb";
    PREF_write_installer_prefs();
    EXPECT_EQ(std::string::npos, read_file(file()).find("_proxy_host"));

    // A line break given on the command line is refused when read.
    start_values.apply();
    // The break would matter later, when the run's value is saved, so it is refused on reading:
    // the host stays at its empty start value.
    command_line({"--pref:_proxy_host=x\n_stream_count 4"});
    log_.clear();
    pref.IO_set(pref_set_installer, 0);
    EXPECT_EQ("", http.proxy_host);
    EXPECT_NE(std::string::npos, log_.text().find("Preference _proxy_host from the command line holds a line break"));
}

TEST_F(Prefs, NoPreferencesFolderIsLoggedAndNothingIsWritten)
{
    // A configuration "folder" that is a file cannot be used.
    write_file(dir_ / "plain", "x");
    // No folder can be made below a regular file, so this path fails whatever rights the test runs
    // with. HOME is pointed below the same file, so that a folder derived from it fails too.
    setenv("XDG_CONFIG_HOME", (dir_ / "plain").c_str(), 1);
    const char* old_home = getenv("HOME");
    // Copied before setenv, which may invalidate the old pointer. The fixture does not look after
    // HOME, so this test puts it back itself, ahead of the last checks.
    const std::string saved_home = old_home ? old_home : "";
    setenv("HOME", (dir_ / "plain/home").c_str(), 1);
    EXPECT_EQ("", PREF_installer_file_path());
    // Neither the start value nor a default, so the check below shows that the failed read left
    // the setting alone.
    stg.stream_count = 3;
    PREF_write_installer_prefs();
    pref.IO_set(pref_set_installer, 0);
    if (old_home) setenv("HOME", saved_home.c_str(), 1);
    EXPECT_EQ(3, stg.stream_count);
    EXPECT_NE(std::string::npos, log_.text().find("No preferences folder: the installer preferences are not saved."));
    EXPECT_NE(std::string::npos, log_.text().find("No preferences folder: the installer preferences are not read."));
}

// [SECTION] the display set
TEST_F(Prefs, DisplaySetRoundTripsAndAlwaysMarksItselfFound)
{
    // The display file is found through app_path, not through XDG_CONFIG_HOME; the fixture
    // restores app_path afterwards.
    app_path = dir_.path();
    ASSERT_EQ(0, mkdir((dir_ / "Resources").c_str(), 0755));  // the writer makes "preferences/"
    Settings set = start_values;
    set.req_w = 1280, set.req_h = 960, set.col = 32, set.set_res = 1, set.lang = 5, set.alias = 4;
    // found is 0 on purpose: the writer must put _prefs_found 1 in the file regardless, and the
    // read then sets it to 1.
    set.keylist = 0, set.sec_mon = 1, set.found = 0;
    set.kvd[0] = 800, set.kvd[1] = 600, set.gmr[0] = 1600, set.gmr[1] = 1200;
    set.apply();
    pref.IO_set(pref_set_display, 1);
    EXPECT_EQ(std::string(header) +
                  "_x_res_req_KVD 800\n_y_res_req_KVD 600\n_x_res_req_GMR 1600\n_y_res_req_GMR 1200\n"
                  "_x_res_req_ALL 1280\n_y_res_req_ALL 960\n_col_res_req 32\n_set_res 1\n_lang 5\n"
                  "_alias_req 4\n_keylist_up 0\n_sec_mon_inuse 1\n_prefs_found 1\n",
              read_file(dir_ / "Resources/preferences/Res Aerodeck.prf"));

    start_values.apply();
    pref.IO_set(pref_set_display, 0);
    const Settings got = Settings::now();
    EXPECT_EQ(1280, got.req_w);
    EXPECT_EQ(960, got.req_h);
    EXPECT_EQ(32, got.col);
    EXPECT_EQ(1, got.set_res);
    EXPECT_EQ(5, got.lang);
    EXPECT_EQ(4, got.alias);
    EXPECT_EQ(0, got.keylist);
    EXPECT_EQ(1, got.sec_mon);
    EXPECT_EQ(1, got.found);
    EXPECT_EQ(800, got.kvd[0]);
    EXPECT_EQ(1200, got.gmr[1]);
}

// Both bounds are included: 600 and 9999 are kept, 599 and 10000 are not.
TEST_F(Prefs, DisplaySizesOutsideTheirRangeFallBack)
{
    app_path = dir_.path();
    ASSERT_EQ(0, mkdir((dir_ / "Resources").c_str(), 0755));
    // Made by hand here because the test writes the file itself; in the round trip the writer
    // creates this folder.
    ASSERT_EQ(0, mkdir((dir_ / "Resources/preferences").c_str(), 0755));
    const struct {
        int w, h, want_w, want_h;
    } cases[] = {
        {320, 200, 1024, 768}, {10000, 10000, 1024, 768}, {9999, 9999, 9999, 9999},
        {600, 600, 600, 600},  {599, 599, 1024, 768},     {-5, INT_MAX, 1024, 768},
    };
    // The settings are not reset between rows, which shows that the fallback is a fixed 1024 x 768
    // and not the last good size: 599 x 599 follows the accepted 600 x 600 and still gives 1024 x
    // 768.
    for (const auto& c : cases) {
        write_file(dir_ / "Resources/preferences/Res Aerodeck.prf",
                   std::string(header) + "_x_res_req_ALL " + std::to_string(c.w) + "\n_y_res_req_ALL " +
                       std::to_string(c.h) + "\n");
        pref.IO_set(pref_set_display, 0);
        EXPECT_EQ(c.want_w, mnw.req_w) << c.w;
        EXPECT_EQ(c.want_h, mnw.req_h) << c.h;
    }
}
