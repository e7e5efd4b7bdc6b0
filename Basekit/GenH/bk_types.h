// bk_types: basic types and the build-time constants shared by every module.
// Owns nothing; depends on nothing. Any thread may include it.
#pragma once

#include <cstddef>
#include <cstdint>

typedef unsigned char  xbyt;  // 8-bit byte
typedef int32_t        xint;  // 32-bit signed
typedef uint32_t       xuin;  // 32-bit unsigned
typedef int64_t        xlng;  // 64-bit signed
typedef uint64_t       xuln;  // 64-bit unsigned

// Alert types, shared by the alert channel and the alert record.
enum { t_lang = 0, t_alert = 1, t_exit = 2 };

// Release and build switches: this program is the network installer.
const int is_net = 1;        // release type: network install
const int is_dvd = 0;        // disc-install mode off
const int install_type = 0;  // full product
const int is_build = 0;      // the release builder is not this program's mode

// C-string buffers hold this many characters (the terminator included).
const int str_buf_len = 500;
