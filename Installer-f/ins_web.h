// ins_web: where the installer finds the maker's hosts and pages: the web
// host that serves the server list, the site name shown in messages, and
// the download and store pages, as settings in one place (the global web).
// The web host can be replaced on the command line with
// "--web_host=NAME" (a test or mirror host); the download servers
// themselves come from the server list (ins_serverlist).
// Depends on: the command line, the log jer, the platform's browser
// starter. Does not: fetch anything (the screen and the HTTP client do).
// Threads: main thread only.
#pragma once

#include <string>

struct web_class {
    std::string host;           // the maker's web host: a bare host name, no scheme, no '/'
    std::string site_name;      // the site as named in messages to the user
    std::string serverlist_page;  // path of the server list on the web host, begins with '/'
    std::string download_page;  // page with the newest installer, begins with '/'
    std::string store_page;     // page that lists the maker's products, begins with '/'
};

extern web_class web;

// The default host when the command line names none.
static const char* const web_default_host = "www.corvane.example";

// True for a name the HTTP client can send as a host: not empty, only
// letters, digits, '-', '_' and '.'.
bool WEB_host_name_ok(const std::string& name);

// Takes "--web_host=NAME" from the command line. A name that is not a
// plain host name is refused with a log line and the host stays as it was.
void WEB_take_command_line();

// "http://" + host + page.
std::string WEB_url(const std::string& page);

// Opens a page of the web host in the user's browser. 0, or the error of
// the browser starter.
int WEB_open_page(const std::string& page);

// Test seam: what opens a page (given the whole address); null restores
// the user's browser.
typedef int (*WEB_page_opener)(const std::string& url);
void WEB_set_page_opener(WEB_page_opener opener);
