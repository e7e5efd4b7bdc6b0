// Shared set-up of the installer tests: the installer's globals at their
// start values, alerts recorded, the log captured, web pages recorded
// instead of opened, and directory files and server lists written in code.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bk_globals.h"
#include "bk_string.h"
#include "ins_directory.h"
#include "ins_globals.h"
#include "ins_release.h"
#include "ins_web.h"
#include "test_support.h"

namespace ins_fixture {

inline std::vector<std::string>& opened_pages()
{
    static std::vector<std::string> pages;
    return pages;
}

inline int record_page(const std::string& url)
{
    opened_pages().push_back(url);
    return 0;
}

// Puts every installer global these modules touch at its start value.
inline void reset_installer_state()
{
    dest_dir_path.clear();
    install_name = no_install_name;
    for (int i = 0; i < max_servers; ++i) server_name[i] = server_path[i] = server_desc[i] = "";
    sim_info.clear();
    deleted_files.clear();
    this_install_has_exes = 0;
    stg = stg_class();
    stg.server_count = -1;
    stg.download_os = 1;
    stg.file_action = 3;
    stg.rename_folder = 1;
    app_done = 0;
    mnw.window_w = 1024;
    mnw.window_h = 768;
    opened_pages().clear();
}

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_installer_state();
        MACIBM_set_page_opener(record_page);
    }
    void TearDown() override
    {
        MACIBM_set_page_opener(nullptr);
        DIR_set_progress_draw(nullptr);
        reset_installer_state();
    }

    sky_test::AlertRecorder alerts;
    sky_test::LogCapture log;
    sky_test::TempDir tmp;
};

// A directory file: the header the builder writes, then the body.
inline std::string directory_text(const std::string& body, const std::string& version = "900")
{
    return "I\n" + version + " version\nINSTALLER\n\n" + body;
}

// One FILE line with the usual medium 0 and version.
inline std::string file_line(int platform, int zip_kb, int size_kb, const std::string& sig, const std::string& name)
{
    return "FILE 0 " + std::to_string(platform) + " 90015 " + std::to_string(zip_kb) + " " +
           std::to_string(size_kb) + " " + sig + " " + name + "\n";
}

// A server list: header, then the body.
inline std::string serverlist_text(const std::string& body) { return "I\n820 version\nSERVERS\n" + body; }

}  // namespace ins_fixture
