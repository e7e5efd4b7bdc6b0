// bk_web: the maker's web host and pages as settings in one place (the
// global web): the host that serves the server list, the site name shown to
// the user (start-up screen, messages, the about box), the pages opened in
// the browser, and the built-in public key that newer installers must be
// signed with. go_to_URL opens a page in the user's browser.
// Owns: the global web and the page opener in use. Depends on: the
// platform's browser starter, the alert channel (wrong calls only).
// Does not: fetch anything, or read the command line (the installer's
// ins_web takes "--web_host").
// Threads: main thread only.
#pragma once

#include <string>

struct web_class {
    std::string host;             // the maker's web host: a bare host name, no scheme, no '/'
    std::string site_name;        // the site as named in messages to the user
    std::string serverlist_page;  // path of the server list on the web host, begins with '/'
    std::string download_page;    // page with the newest installer, begins with '/'
    std::string store_page;       // page that lists the maker's products, begins with '/'
    std::string home_page;        // the maker's home page, begins with '/'
};

extern web_class web;

// The default host when the command line names none.
static const char* const web_default_host = "www.corvane.example";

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
