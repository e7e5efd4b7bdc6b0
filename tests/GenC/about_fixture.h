// about_fixture: what the about box's tests serve: a web root for the
// loopback test server holding the server list, the installer archive
// (a small program that records that it ran) and its detached signature,
// with keys made at run time. Shared by the in-process tests and the
// test that lets the box launch the program in a child process.
#pragma once

#include <sys/stat.h>

#include <string>

#include "../Files/io_zip_test_writer.h"
#include "sig_ed25519.h"
#include "test_support.h"

namespace about_test {

const std::string archive_path = "/updates/installer.zip";  // on the web host
const std::string program_name = "Skyrova Installer";       // the archive's first entry

// A server list offering release `final_version` (with its installer lines
// when `with_installer`) plus any extra lines.
inline std::string server_list(int final_version, bool with_installer, const std::string& extra = "")
{
    std::string text = "I\n820 version\nSERVERS\n\nFINAL Skyrova 9.10\nBETA Skyrova 9.20b1\n";
    if (final_version >= 0) text += "FINAL_VERSION " + std::to_string(final_version) + "\n";
    if (with_installer) text += "FINAL_INSTALLER_MAC www.corvane.example " + archive_path + "\n";
    return text + extra + "SERVER mirror1.example\n/m1/\nMirror one\nENDOFLIST\n";
}

// A program that writes "ran" and its argument count to `marker`.
inline std::string marker_program(const std::string& marker)
{
    return "#!/bin/sh\necho \"ran $#\" > '" + marker + "'\n";
}

// A key pair made for one test.
struct Key {
    Key() { SIG_make_key_pair(&seed, &pub); }
    std::string seed, pub;
};

// The web root: root/serverlist.txt and root/updates/.
inline void make_root(const std::string& root)
{
    ::mkdir(root.c_str(), 0755);
    ::mkdir((root + "updates").c_str(), 0755);
}

// The installer archive: the program first, then any extra entries.
inline void write_archive(const std::string& path, const std::string& marker,
                          const std::vector<zip_fixture::entry>& extra = {})
{
    std::vector<zip_fixture::entry> entries = {zip_fixture::file_entry(program_name, marker_program(marker), 0100755)};
    entries.insert(entries.end(), extra.begin(), extra.end());
    zip_fixture::write(path, entries);
}

}  // namespace about_test
