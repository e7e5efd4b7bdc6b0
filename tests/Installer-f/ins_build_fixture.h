// Shared set-up of the builder tests: a source tree written in code with
// the folders and files the checklist requires, a target base, an empty
// previous directory file, and the builder's record at its start values.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ins_build.h"
#include "ins_fixture.h"

namespace build_fixture {

namespace fs = std::filesystem;

class BuildTest : public ins_fixture::InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        bld = build_class();
        src = tmp / "src/";
        dst = tmp / "dst/";
        fs::create_directories(dst);
        bld.src_fold = src;
        bld.dst_fold_base = dst;
        bld.sim_name = BLD_release_name(0);
        bld.old_dir_path = tmp / "previous.txt";
        sky_test::write_file(bld.old_dir_path, ins_fixture::directory_text(""));
        for (const char* folder : {"All/Aircraft", "All/Airfoils", "All/Instructions", "All/Output", "All/Weapons",
                                   "All/Custom Scenery", "All/Resources/plugins", "Macintosh", "Windows", "Linux"})
            fs::create_directories(src + folder);
        file("All/Resources/menus/English/Skyrova.txt", "menus\n");
        file("All/Resources/text/English/Skyrova.txt", "texts\n");
    }
    void TearDown() override
    {
        // A fatal alert unwinds out of a build with the directory file open.
        if (ouf.is_open()) ouf.close();
        ouf.clear();
        BLD_set_key_source(nullptr);
        bld = build_class();
        InstallerTest::TearDown();
    }

    // A file of the source tree, its folders made as needed.
    void file(const std::string& rel, const std::string& bytes, int mode = 0644)
    {
        fs::create_directories(fs::path(src + rel).parent_path());
        sky_test::write_file(src + rel, bytes);
        chmod((src + rel).c_str(), mode_t(mode));
    }
    void link(const std::string& rel, const std::string& target)
    {
        fs::create_directories(fs::path(src + rel).parent_path());
        ASSERT_EQ(symlink(target.c_str(), (src + rel).c_str()), 0);
    }

    // The release folder of a base release under the target base.
    std::string release() const { return dst + BLD_release_name(0) + "/"; }

    std::string src, dst;
};

}  // namespace build_fixture
