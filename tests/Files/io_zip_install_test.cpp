// The install job: one archived file put in place only when it is the
// listed file (one entry of the right name, size and MD5), through one
// temporary name of this process, renamed only while that name still holds
// what the job wrote; every refusal leaves the old file and no temporary.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "io_errcodes.h"
#include "io_utils.h"
#include "io_zip.h"
#include "io_zip_test_writer.h"
#include "temp_swapper.h"
#include "test_support.h"

using namespace zip_fixture;
using sky_test::path_exists;
using sky_test::read_file;
using sky_test::TempDir;
using sky_test::write_file;

namespace {

// The names in a folder that start with prefix.
std::vector<std::string> names_starting(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> out;
    DIR* d = opendir(folder.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind(prefix, 0) == 0) out.push_back(e->d_name);
    closedir(d);
    return out;
}

zip_install_request request_for(const TempDir& t, const std::string& leaf, const std::string& md5,
                                uint64_t max_bytes = UINT64_MAX)
{
    zip_install_request r;
    r.archive = t / "a.zip";
    r.folder = t / "dest/";
    r.leaf = leaf;
    r.max_bytes = max_bytes;
    r.md5_want = md5;
    return r;
}

const std::string kFinder = std::string("APPLSkyr") + std::string(8, '\0');

// The log line that refuses the archive of request r, which names the file
// it was to become, from "Refused archive" to the line's end; empty when
// there is none.
std::string refusal_line(const std::string& log, const zip_install_request& r)
{
    const std::string head = "Refused archive " + r.archive + " for " + r.folder + r.leaf + ": ";
    const size_t at = log.find(head);
    if (at == std::string::npos) return std::string();
    return log.substr(at, log.find('\n', at) - at);
}

// Each kind of archive against the file the listing wants: only the listed
// file is put in place, with its record; a refusal keeps the old file and
// its log line names the file the archive was to become, and why.
TEST(ZipInstall, OnlyTheListedFileReplacesTheOldOne)
{
    sky_test::LogCapture log;
    const std::string want = "the new file\n";
    entry cut = file_entry("f.txt", want);
    cut.bad_crc = true;
    struct row {
        const char*        what;
        std::vector<entry> entries;
        std::string        md5;       // "" the file's own
        uint64_t           max_bytes;
        zip_install_status status;
        std::string        result;    // what f.txt holds afterwards
        std::string        why;       // the refusal line's reason; "" none, "-" the unpacking's own failure lines
    } rows[] = {
        {"the listed file", {file_entry("f.txt", want)}, "", UINT64_MAX, zip_install_done, want, ""},
        {"with its record", {file_entry("f.txt", want), file_entry("__MACOSX/._f.txt", apple_double(kFinder, "rsrc"))},
         "", UINT64_MAX, zip_install_done, want, ""},
        {"other bytes", {file_entry("f.txt", "not this release's")}, "", UINT64_MAX, zip_install_bad_archive, "old",
         "its file has MD5 " + sky_test::md5_hex("not this release's") + ", the directory lists " +
             sky_test::md5_hex(want) + "."},
        {"an extra entry", {file_entry("f.txt", want), file_entry("g.txt", "x")}, "", UINT64_MAX,
         zip_install_bad_archive, "old", "it does not hold just the file f.txt."},
        {"another name", {file_entry("g.txt", want)}, "", UINT64_MAX, zip_install_bad_archive, "old",
         "it does not hold just the file f.txt."},
        {"larger than listed", {file_entry("f.txt", want)}, "", 5, zip_install_bad_archive, "old",
         "it is damaged or larger than listed."},
        {"a wrong CRC", {cut}, "", UINT64_MAX, zip_install_bad_archive, "old", "-"},
        {"a malformed record", {file_entry("f.txt", want), file_entry("__MACOSX/._f.txt", "junk")}, "", UINT64_MAX,
         zip_install_bad_archive, "old", "-"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        TempDir t;
        mkdir((t / "dest").c_str(), 0755);
        write_file(t / "dest/f.txt", "old");
        write(t / "a.zip", r.entries);
        const std::string md5 = r.md5.empty() ? sky_test::md5_hex(want) : r.md5;
        const zip_install_request request = request_for(t, "f.txt", md5, r.max_bytes);
        log.clear();
        const zip_install_result result = zip_install_file(request);
        if (r.why != "-") {
            EXPECT_EQ(refusal_line(log.text(), request),
                      r.why.empty() ? "" : "Refused archive " + t / "a.zip" + " for " + t / "dest/f.txt" + ": " + r.why)
                << log.text();
        }
        EXPECT_EQ(result.status, r.status);
        EXPECT_EQ(result.code != 0, r.status != zip_install_done);
        EXPECT_EQ(read_file(t / "dest/f.txt"), r.result);
        EXPECT_FALSE(has_temp_files(t / "dest"));
        EXPECT_FALSE(path_exists(t / "dest/g.txt"));
        EXPECT_EQ(path_exists(t / "dest/._f.txt"), r.status == zip_install_done && r.entries.size() == 2);
    }
}

// A link's digest is that of its target text; a link out of the folder
// is refused.
TEST(ZipInstall, LinksAreCheckedByTheirTarget)
{
    sky_test::LogCapture log;
    TempDir t;
    mkdir((t / "dest").c_str(), 0755);
    write(t / "a.zip", {link_entry("l", "f.txt")});
    EXPECT_EQ(zip_install_file(request_for(t, "l", sky_test::md5_hex("f.txt"))).status, zip_install_done);
    std::string target;
    EXPECT_TRUE(is_sim_link((t / "dest/l").c_str(), &target));
    EXPECT_EQ(target, "f.txt");

    write(t / "a.zip", {link_entry("m", "../../etc/passwd")});
    EXPECT_EQ(zip_install_file(request_for(t, "m", sky_test::md5_hex("../../etc/passwd"))).status,
              zip_install_bad_archive);
    EXPECT_FALSE(path_exists(t / "dest/m"));
    EXPECT_FALSE(has_temp_files(t / "dest"));
}

// Writing fails at the destination (a folder stands at the name): not the
// archive's fault, and the folder is untouched.
TEST(ZipInstall, AFolderAtTheNameIsAWriteFailure)
{
    TempDir t;
    mkdir((t / "dest").c_str(), 0755);
    mkdir((t / "dest/f.txt").c_str(), 0755);
    write_file(t / "dest/f.txt/inside", "user data");
    write(t / "a.zip", {file_entry("f.txt", "new")});
    const zip_install_result r = zip_install_file(request_for(t, "f.txt", sky_test::md5_hex("new")));
    EXPECT_EQ(r.status, zip_install_write_failed);
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(read_file(t / "dest/f.txt/inside"), "user data");
    EXPECT_FALSE(has_temp_files(t / "dest"));
}

// A job ended before its last step, and a job whose temporary was replaced
// behind its back (another program at the same name), put nothing in place.
TEST(ZipInstall, OnlyWhatTheJobWroteAndHashedIsRenamed)
{
    sky_test::LogCapture log;
    TempDir t;
    mkdir((t / "dest").c_str(), 0755);
    write_file(t / "dest/f.bin", "old");
    const std::string data = sky_test::noise(3 << 20, 1);
    write(t / "a.zip", {file_entry("f.bin", data)});

    zip_install_job* job = zip_install_start(request_for(t, "f.bin", sky_test::md5_hex(data)));
    EXPECT_FALSE(zip_install_step(job, 1 << 20));
    EXPECT_EQ(zip_install_end(job).status, zip_install_cancelled);
    EXPECT_EQ(read_file(t / "dest/f.bin"), "old");
    EXPECT_FALSE(has_temp_files(t / "dest"));

    job = zip_install_start(request_for(t, "f.bin", sky_test::md5_hex(data)));
    while (!zip_install_step(job, 1 << 20)) {
    }
    // The one temporary of this job carries this process's id.
    const std::vector<std::string> temps = names_starting(t / "dest", ".skyzip-" + std::to_string(getpid()) + "-");
    ASSERT_EQ(temps.size(), 1u);
    write_file(t / "other", "another file's bytes");
    ASSERT_EQ(rename((t / "other").c_str(), (t / "dest/" + temps[0]).c_str()), 0);
    const zip_install_result r = zip_install_end(job);
    EXPECT_EQ(r.status, zip_install_bad_archive);
    EXPECT_EQ(read_file(t / "dest/f.bin"), "old");
    EXPECT_EQ(refusal_line(log.text(), request_for(t, "f.bin", "")),
              "Refused archive " + t / "a.zip" + " for " + t / "dest/f.bin" +
                  ": its file was removed or replaced under its temporary name before it was put in place.");
}

// What stands at a name, not following a link: "file:" and its bytes,
// "link:" and its target, "folder", or "none".
std::string what_stands(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "none";
    if (S_ISDIR(st.st_mode)) return "folder";
    if (!S_ISLNK(st.st_mode)) return "file:" + read_file(path);
    char target[512];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    return "link:" + std::string(target, size_t(n > 0 ? n : 0));
}

// A folder for a racer: dest/f.bin holding "old", a victim file beside
// dest, and the archive of f.bin (its bytes and record, or a link to
// "f.txt") with the request that installs it.
struct raced_folder {
    TempDir t;
    std::string dest = t / "dest", leaf = t / "dest/f.bin", victim = t / "victim";
    std::string in_place;  // what_stands(leaf) once installed
    zip_install_request request;

    raced_folder(bool link, const std::string& data, const std::string& record, const std::string& victim_bytes)
    {
        mkdir(dest.c_str(), 0755);
        write_file(leaf, "old");
        write_file(victim, victim_bytes);
        if (link) zip_fixture::write(t / "a.zip", {link_entry("f.bin", "f.txt")});
        else zip_fixture::write(t / "a.zip", {file_entry("f.bin", data), file_entry("__MACOSX/._f.bin", record)});
        request = request_for(t, "f.bin", sky_test::md5_hex(link ? "f.txt" : data));
        in_place = link ? "link:f.txt" : "file:" + data;
    }
};

// Another program puts something else under the job's temporary while the
// job writes it (or holds it): a link to a victim file, a folder, a hard
// link to the victim. The archive is refused: nothing but the old file or
// the listed one ever stands at the name, the victim keeps its bytes and
// its one name, nothing is left behind, and the next try installs the file.
// The plain unpacking refuses to put a swapped file in place as well.
TEST(ZipInstall, ATemporarySwappedByAnotherProgramIsNeverPutInPlace)
{
    using namespace swap_fixture;
    sky_test::LogCapture log;
    const std::string data = sky_test::noise(3 << 20, 4), victim_bytes = "the victim's own bytes\n";
    const std::string record = apple_double(kFinder, "rsrc");
    struct row {
        const char* what;
        swap_kind   kind;
        int         skip;      // temporaries the racer lets pass: 1 is the record's
        bool        link;      // the archive holds a link to "f.txt" instead of the file
        bool        unpacking; // the plain unpacking (zip_job_*) instead of the install job
    } rows[] = {
        {"the file's temporary", swap_symlink, 0, false, false},
        {"the file's temporary", swap_folder, 0, false, false},
        {"the file's temporary", swap_hard_link, 0, false, false},
        {"the record's temporary", swap_symlink, 1, false, false},
        {"the record's temporary", swap_hard_link, 1, false, false},
        {"the link's temporary", swap_symlink, 0, true, false},
        {"the link's temporary", swap_folder, 0, true, false},
        {"an unpacked file's temporary", swap_symlink, 0, false, true},
        {"an unpacked file's temporary", swap_hard_link, 0, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.what) + " taken over by " + swap_kind_name(r.kind));
        raced_folder f(r.link, data, record, victim_bytes);
        const TempDir& t = f.t;
        const std::string &dest = f.dest, &leaf = f.leaf, &victim = f.victim, &in_place = f.in_place;
        const zip_install_request& request = f.request;
        std::set<std::string> seen;  // what stood at the name between steps
        {
            temp_swapper racer(dest, r.kind, victim, 1, r.skip);
            int err = 0;
            if (r.unpacking) {
                zip_unpack_job* job = zip_job_start(request.archive, request.folder, nullptr, 0, "", UINT64_MAX, &err);
                ASSERT_NE(job, nullptr);
                for (bool done = false; !done;) {
                    err = zip_job_step(job, 256 << 10, &done);
                    seen.insert(what_stands(leaf));
                    racer.settle(dest);
                }
                zip_job_end(job);
                EXPECT_EQ(err, err_zip_read);
            } else {
                zip_install_job* job = zip_install_start(request);
                for (bool done = false; !done;) {
                    done = zip_install_step(job, 256 << 10);
                    seen.insert(what_stands(leaf));
                    racer.settle(dest);
                }
                const zip_install_result result = zip_install_end(job);
                EXPECT_EQ(result.status, zip_install_bad_archive);
                EXPECT_EQ(result.code, err_zip_read);
            }
            EXPECT_EQ(racer.swapped(), 1);
        }
        seen.insert(what_stands(leaf));
        for (const std::string& s : seen) {
            EXPECT_TRUE(s == "file:old" || s == in_place) << s.substr(0, 40);
        }
        EXPECT_EQ(what_stands(victim), "file:" + victim_bytes);
        struct stat st;
        ASSERT_EQ(stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_FALSE(has_temp_files(dest));
        EXPECT_TRUE(names_starting(dest, ".swap-").empty());
        EXPECT_FALSE(path_exists(t / "dest/._f.bin"));

        // The next try, with no one in the way.
        if (r.unpacking) EXPECT_EQ(zip_to_file(request.archive, request.folder, nullptr, 0), 0);
        else EXPECT_EQ(zip_install_file(request).status, zip_install_done);
        EXPECT_TRUE(what_stands(leaf) == in_place);
        EXPECT_EQ(path_exists(t / "dest/._f.bin"), !r.link);
        EXPECT_FALSE(has_temp_files(dest));
    }
    EXPECT_NE(log.text().find("replaced under its temporary name"), std::string::npos);
    EXPECT_NE(log.text().find("made to hold something else"), std::string::npos);
}

// Another program removes the job's temporary the moment it is closed
// after writing (a link as it appears), or as it appears, and at once
// makes its own thing under the name; a freed inode number is often handed
// straight to that thing. The job's file stays open until its name's last
// check, so its number can never pass for the racer's: whatever the racer
// made is never put in place, and the next try installs the file.
TEST(ZipInstall, ATemporaryRemovedAndMadeAnewByAnotherProgramIsNeverPutInPlace)
{
    using namespace swap_fixture;
    sky_test::LogCapture log;
    const std::string data = sky_test::noise(3 << 20, 5), victim_bytes = "the victim's own bytes\n";
    const std::string record = apple_double(kFinder, "rsrc");
    struct row {
        const char* what;
        swap_kind   kind;
        swap_when   when;
        int         skip;        // temporaries the racer lets pass: 1 is the record's
        bool        link;        // the archive holds a link to "f.txt" instead of the file
        bool        racer_acts;  // a temporary is there for the racer to take
    } rows[] = {
        // A file is closed only once it is in place: nothing to take.
        {"the file's temporary as it is closed", swap_symlink, swap_replace_as_closed, 0, false, false},
        {"the file's temporary as it is closed", swap_own_file, swap_replace_as_closed, 0, false, false},
        {"the record's temporary as it is closed", swap_own_file, swap_replace_as_closed, 1, false, false},
        {"the link's temporary as it appears", swap_symlink, swap_replace_as_closed, 0, true, true},
        {"the link's temporary as it appears", swap_own_file, swap_replace_as_closed, 0, true, true},
        {"the file's temporary as it appears", swap_symlink, swap_replace_as_made, 0, false, true},
        {"the file's temporary as it appears", swap_own_file, swap_replace_as_made, 0, false, true},
        {"the file's temporary as it appears", swap_folder, swap_replace_as_made, 0, false, true},
        {"the file's temporary as it appears", swap_removed, swap_replace_as_made, 0, false, true},
        {"the record's temporary as it appears", swap_own_file, swap_replace_as_made, 1, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.what) + ", made anew as " + swap_kind_name(r.kind));
        raced_folder f(r.link, data, record, victim_bytes);
        const TempDir& t = f.t;
        const std::string &dest = f.dest, &leaf = f.leaf, &victim = f.victim, &in_place = f.in_place;
        const zip_install_request& request = f.request;
        std::set<std::string> seen;  // what stood at the names between steps
        zip_install_result result;
        int swapped = 0;
        {
            temp_swapper racer(dest, r.kind, victim, 1, r.skip, false, r.when);
            zip_install_job* job = zip_install_start(request);
            for (bool done = false; !done;) {
                done = zip_install_step(job, 256 << 10);
                racer.drain(dest);
                seen.insert(what_stands(leaf));
            }
            result = zip_install_end(job);
            racer.drain(dest);
            swapped = racer.swapped();
        }
        EXPECT_EQ(swapped, r.racer_acts ? 1 : 0);
        EXPECT_EQ(result.status, swapped ? zip_install_bad_archive : zip_install_done);
        EXPECT_EQ(result.code, swapped ? int(err_zip_read) : 0);
        seen.insert(what_stands(leaf));
        seen.insert(what_stands(t / "dest/._f.bin"));
        for (const std::string& s : seen) {
            EXPECT_TRUE(s == "file:old" || s == in_place || s == "file:" + record || s == "none") << s.substr(0, 40);
        }
        EXPECT_EQ(what_stands(victim), "file:" + victim_bytes);
        struct stat st;
        ASSERT_EQ(stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_FALSE(has_temp_files(dest));

        // The next try, with no one in the way.
        if (swapped) {
            EXPECT_EQ(zip_install_file(request).status, zip_install_done);
        }
        EXPECT_EQ(what_stands(leaf), in_place);
        if (!r.link) {
            EXPECT_EQ(what_stands(t / "dest/._f.bin"), "file:" + record);
        }
        EXPECT_FALSE(has_temp_files(dest));
    }
    EXPECT_NE(log.text().find("replaced under its temporary name"), std::string::npos);
}

// Two processes installing different files into one folder at the same
// time never take each other's bytes: every file holds its own archive's.
TEST(ZipInstall, TwoProcessesInOneFolderKeepTheirOwnBytes)
{
    TempDir t;
    mkdir((t / "dest").c_str(), 0755);
    const std::string a = sky_test::noise(400000, 2), b = sky_test::noise(400000, 3);
    write(t / "a.zip", {file_entry("a.bin", a)});
    write(t / "b.zip", {file_entry("b.bin", b)});
    zip_install_request ra = request_for(t, "a.bin", sky_test::md5_hex(a));
    zip_install_request rb = request_for(t, "b.bin", sky_test::md5_hex(b));
    rb.archive = t / "b.zip";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int bad = 0;
        for (int i = 0; i < 20; ++i) bad += zip_install_file(rb).status != zip_install_done;
        _exit(bad);
    }
    int bad = 0;
    for (int i = 0; i < 20; ++i) bad += zip_install_file(ra).status != zip_install_done;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(bad, 0);
    EXPECT_TRUE(read_file(t / "dest/a.bin") == a);
    EXPECT_TRUE(read_file(t / "dest/b.bin") == b);
    EXPECT_FALSE(has_temp_files(t / "dest"));
}

}  // namespace
