// bk_about: the about box (MACIBM_about, window 994): the program's version
// and credits, the current full and beta releases read from the maker's
// server list, whether this build is current, and the download of a newer
// installer: its archive and detached signature on download slot 1, the
// Ed25519 check against the maker's key, unpacking into a folder of its
// own, and the launch of the program unpacked there.
// Owns: the about box's state (about_box), kept for the whole run, so an
// update in progress goes on when the box is opened again. Depends on: the
// HTTP client, the mapped-file reader, zip unpacking, the signature check,
// launching, the web settings, the windows module, the frame loop, the
// drawing and widget calls, mnw, stg (the key preference), bk_modal (a quit
// while the box is open ends the run as EXIT does).
// Does not: open itself (nothing in the installer's flow does), or unpack
// or run anything that is not signed by the key.
// Threads: main thread only.
#pragma once

#include <string>

// Where the newer installer stands.
enum {
    about_idle = 0,         // nothing to offer (yet)
    about_offer = 1,        // the update button is shown
    about_downloading = 2,  // fetching the archive, then its signature; checking; unpacking
    about_unpacked = 3,     // signed, checked and unpacked: launch it
    about_message = 4       // err_msg is shown
};

// What slot 1 fetches while downloading.
enum { about_fetch_archive = 0, about_fetch_signature = 1 };

struct about_state {
    int version_str_found = 0;      // a "FINAL" line has been read
    int list_wanted = 1;            // fetch the server list (again): at the start, on opening, after a failure
    std::string version_str_net;    // its text: the current full release's name
    int version_final = -1;         // "FINAL_VERSION", -1 never read
    int version_beta = -1;          // "BETA_VERSION", -1 never read
    std::string final_server, final_path;  // "FINAL_INSTALLER_MAC": host, path
    std::string beta_server, beta_path;    // "BETA_INSTALLER_MAC": host, path
    int is_latest = 1;              // this build is current
    int is_beta = 0;                // the release on offer is a beta
    std::string installer_server;   // host of the archive on offer
    std::string installer_path;     // its path on the host, begins with '/'
    std::string installer_app_name; // the program in the archive: its first entry
    std::string err_msg;            // the status message shown at the bottom
    int ins_state = about_idle;     // about_idle .. about_message
    int fetching = about_fetch_archive;  // in about_downloading
};
extern about_state about_box;

// Local files, relative to the working folder.
extern const char* const about_list_file;     // the downloaded server list
extern const char* const about_archive_file;  // the downloaded archive
extern const char* const about_signature_file;  // its signature
extern const char* const about_update_folder; // the folder the archive unpacks into

// The modal about box: returns when a window other than 994 is current.
void MACIBM_about();
// One pass of the box's loop (draw, poll, act), without the frame.
void MACIBM_about_pass();

// Reads the about box's keys of a server list file into s; false when the
// file is missing or its header is refused (nothing read). An installer
// line whose host is not a plain host name or whose path does not begin
// with '/' is logged and left out.
bool MACIBM_about_read_list(const std::string& path, about_state* s);
// Decides from the values read whether this build (version) is current and
// what is offered: is_latest, is_beta, err_msg, ins_state, and the archive's
// host and path.
void MACIBM_about_decide(about_state* s, int version);
// The maker's public key in use: the "_update_key" preference, else the
// built-in one.
std::string MACIBM_update_key();

// Back to the start of a run (tests).
void MACIBM_about_reset_for_tests();
