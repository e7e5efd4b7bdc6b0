// bk_web: what the shell does with the maker's web settings (the global
// record web, kept with the other global records in bk_globals so that
// every layer may read it): the built-in public key that newer installers
// must be signed with, the host-name check, and go_to_URL, which opens a
// page in the user's browser.
// Owns: the page opener in use. Depends on: the record web, the
// platform's browser starter, the alert channel (wrong calls only).
// Does not: fetch anything, or read the command line (the installer's
// ins_web takes "--web_host").
// Threads: main thread only.
#pragma once

#include <string>

#include "bk_globals.h"  // the record web itself, read by every layer

// The maker's Ed25519 public key (64 hexadecimal digits) that a newer
// installer's archive must be signed with, unless the preference
// "_update_key" (stg.update_key) names another. The private key is kept
// by the maker, never here.
static const char* const web_update_key_default =
    "f0bf5989fdc584426b69994a933857c26896f8f101bff3ca46d31b7602b19049";

// True for a name the HTTP client can send as a host: not empty, only
// letters, digits, '-', '_' and '.'.
bool MACIBM_host_name_ok(const std::string& name);

// Longest address go_to_URL takes, characters.
const size_t web_url_max = 499;

// Opens the address in the user's browser without waiting. An address
// longer than web_url_max is a fatal alert "String too long!" (a caller's
// mistake: the addresses are the program's own settings).
void go_to_URL(std::string url);

// Opens the address: 0, or the error of the browser starter.
int MACIBM_open_web_page(const std::string& url);

// Test seam: what opens a page (given the whole address); null restores
// the user's browser.
typedef int (*MACIBM_page_opener)(const std::string& url);
void MACIBM_set_page_opener(MACIBM_page_opener opener);
