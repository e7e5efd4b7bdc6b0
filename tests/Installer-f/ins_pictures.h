// Pictures the drive script saved ("shot"), read back for comparison.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TEX_png.h"
#include "bk_memory.h"
#include "test_support.h"

namespace ins_pictures {

// Pixels of a saved picture, rows bottom-up, GL_RGB; empty when unreadable.
inline std::vector<unsigned char> picture(const std::string& path, int* w, int* h)
{
    const std::string bytes = sky_test::read_file(path);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    unsigned char* data = nullptr;
    TEX_image_desc d;
    if (!TEX_load_png(path, b, b + bytes.size(), data, 0, GL_RGB, 0, 0, 0, d)) return {};
    std::vector<unsigned char> px(data, data + size_t(d.dx) * size_t(d.dy) * 3);
    nedfree(data);
    *w = d.dx;
    *h = d.dy;
    return px;
}

// True when rows [from, to) of the two pictures (bottom-up) differ.
inline bool rows_differ(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int w, int from,
                        int to)
{
    const size_t s = size_t(from) * size_t(w) * 3, e = size_t(to) * size_t(w) * 3;
    return a.size() != b.size() || e > a.size() ||
           !std::equal(a.begin() + long(s), a.begin() + long(e), b.begin() + long(s));
}

// How many pixels of two pictures of one size differ.
inline size_t pixels_differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    size_t n = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
}

}  // namespace ins_pictures
