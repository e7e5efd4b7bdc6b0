// ins_web: the installer's side of the maker's web settings (the global
// web of bk_web: web host, site name, pages). The web host can be replaced
// on the command line with "--web_host=NAME" (a test or mirror host); the
// download servers themselves come from the server list (ins_serverlist).
// Depends on: the command line, the log jer, the platform's browser
// starter. Does not: fetch anything (the screen and the HTTP client do).
// Threads: main thread only.
#pragma once

#include <string>

#include "bk_web.h"

// Takes "--web_host=NAME" from the command line. A name that is not a
// plain host name is refused with a log line and the host stays as it was.
void WEB_take_command_line();

// "http://" + host + page.
std::string WEB_url(const std::string& page);

// Opens a page of the web host in the user's browser. 0, or the error of
// the browser starter.
int WEB_open_page(const std::string& page);
