// qtim_probe: reads a movie back with Debian's ffprobe and ffmpeg, which
// know nothing of our writer: the streams, the video stream's facts, each
// packet's duration, and the decoded frames as PNG images.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TEX_png.h"
#include "TEX_utils.h"
#include "test_support.h"

namespace qtim_probe {

struct Movie {
    int streams = 0;                // streams of any kind
    std::string codec, time_base;   // of the video stream
    int width = 0, height = 0, frames = 0;
    std::vector<int> durations;     // per packet, time-base units
};

// Runs a tool and answers its standard output; "" when it failed.
inline std::string run_tool(const sky_test::TempDir& dir, const std::vector<std::string>& argv)
{
    const std::string out = dir / "tool_out.txt", err = dir / "tool_err.txt";
    const int status = sky_test::run_program(argv, {}, "", out, err, 60);
    if (status != 0) {
        ADD_FAILURE() << argv[0] << " failed (" << status << "): " << sky_test::read_file(err);
        return "";
    }
    return sky_test::read_file(out);
}

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

inline Movie probe(const sky_test::TempDir& dir, const std::string& path)
{
    Movie m;
    const std::string ffprobe = "/usr/bin/ffprobe";
    m.streams = int(lines_of(run_tool(dir, {ffprobe, "-v", "error", "-show_entries", "stream=index", "-of",
                                             "csv=p=0", path}))
                        .size());
    for (const std::string& line :
         lines_of(run_tool(dir, {ffprobe, "-v", "error", "-select_streams", "v:0", "-show_entries",
                                 "stream=codec_name,width,height,time_base,nb_frames", "-of", "default=nw=1", path}))) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name") m.codec = value;
        if (key == "time_base") m.time_base = value;
        if (key == "width") m.width = std::atoi(value.c_str());
        if (key == "height") m.height = std::atoi(value.c_str());
        if (key == "nb_frames") m.frames = std::atoi(value.c_str());
    }
    for (const std::string& line : lines_of(run_tool(dir, {ffprobe, "-v", "error", "-select_streams", "v:0",
                                                           "-show_entries", "packet=duration", "-of", "csv=p=0",
                                                           path})))
        m.durations.push_back(std::atoi(line.c_str()));
    return m;
}

// One decoded frame, RGB, rows bottom first (as the PNG reader gives them).
struct Frame {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
};

// Every frame of the movie through ffmpeg to PNG files, read back.
inline std::vector<Frame> decode(const sky_test::TempDir& dir, const std::string& path, int w, int h)
{
    // The frames of a movie decoded before go first: a shorter movie would
    // otherwise seem to end with them.
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%03d.png", i);
        if (std::remove((dir / name).c_str()) != 0) break;
    }
    run_tool(dir, {"/usr/bin/ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough", "-start_number", "0",
                   dir / "frame_%03d.png"});
    std::vector<Frame> frames;
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%03d.png", i);
        if (!sky_test::path_exists(dir / name)) break;
        const std::string file = sky_test::read_file(dir / name);
        Frame f;
        f.w = w;
        f.h = h;
        f.rgb.assign(size_t(w) * size_t(h) * 3, 0);
        unsigned char* data = f.rgb.data();
        TEX_image_desc desc;
        const auto* b = reinterpret_cast<const unsigned char*>(file.data());
        if (!TEX_load_png(name, b, b + file.size(), data, f.rgb.size(), GL_RGB, 0, 0, 0, desc) || desc.dx != w ||
            desc.dy != h) {
            ADD_FAILURE() << "frame " << i << " did not read as " << w << " x " << h;
            break;
        }
        frames.push_back(f);
    }
    return frames;
}

inline bool near_rgb(const unsigned char* p, int r, int g, int b, int tolerance)
{
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

}  // namespace qtim_probe
