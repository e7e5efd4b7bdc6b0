// tman_internal: what the texture manager's three source files share: the
// scoped lock, number formatting for alerts, the scale of a resolution
// level, the decode buffer and the progress-line hook.
// Threads: as tman.
#pragma once

#include <cstddef>
#include <string>

#include "tman.h"

// Holds the manager's recursive lock for a scope; released on unwind too.
class tman_guard {
public:
    explicit tman_guard(tman_class& t) : t_(t) { t_.lock(); }
    ~tman_guard() { t_.unlock(); }
    tman_guard(const tman_guard&) = delete;
    tman_guard& operator=(const tman_guard&) = delete;

private:
    tman_class& t_;
};

// printf-style number text ("%f", "%1.0f") for alert lines.
std::string tman_number(const char* format, double value);
// The scale of a texture-resolution level: 5 1.0 down to 0 1/32; others 1.
float tman_level_scale(int level);

// The decode buffer files are read into, 16 MiB, 16-byte aligned.
const size_t tman_decode_bytes = size_t(16) << 20;
unsigned char* tman_decode_buffer();

// Shows a start-up progress line through the shell's hook, if any.
void tman_show_init(const std::string& line);
// The same with the progress bar at `fraction` (0..1).
void tman_show_progress(const std::string& line, float fraction);
