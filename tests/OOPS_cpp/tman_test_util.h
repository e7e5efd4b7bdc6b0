// tman_test_util: a texture manager as at start-up (empty table, the blank
// texture 925 registered, resolution level 5) for one test, with alerts
// recorded, the log captured and the progress lines collected.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OGL_extensions.h"
#include "UTL_cmdline.h"
#include "bk_globals.h"
#include "test_support.h"
#include "tman.h"

namespace tman_test {

inline std::vector<std::string>& progress_lines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void collect_progress(const std::string& line, float*) { progress_lines().push_back(line); }

// A w x h RGBA image in the scratch image, every texel (r, g, b, a).
inline void fill_scratch(int w, int h, unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255)
{
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        unsigned char* p = scratch_array + i * 4;
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
    scratch_dx = w;
    scratch_dy = h;
}

// Holds the manager's state for one test and puts the globals it reads back.
class Fresh {
public:
    Fresh()
    {
        saved_ext_ = glExt;
        saved_level_ = mnw.tex_res_level;
        saved_w_ = mnw.window_w, saved_h_ = mnw.window_h, saved_depth_ = mnw.window_depth;
        glExt = OGL_extensions();
        mnw.tex_res_level = 5;
        cmdline.clear();
        progress_lines().clear();
        tman_set_show_init(collect_progress);
        tman_reset_for_tests();
        tman_register_blank();
    }
    ~Fresh()
    {
        tman_reset_for_tests();
        tman_set_show_init(nullptr);
        cmdline.clear();
        glExt = saved_ext_;
        mnw.tex_res_level = saved_level_;
        mnw.window_w = saved_w_, mnw.window_h = saved_h_, mnw.window_depth = saved_depth_;
    }
    Fresh(const Fresh&) = delete;
    Fresh& operator=(const Fresh&) = delete;

private:
    OGL_extensions saved_ext_;
    int saved_level_ = 0, saved_w_ = 0, saved_h_ = 0, saved_depth_ = 0;
};

inline const ref_dat_struct& slot(int ref) { return tman.ref_dat.at(size_t(ref)); }

}  // namespace tman_test
