// ins_web: the maker's web host, site name and pages.
#include "ins_web.h"

#include "UTL_cmdline.h"
#include "bk_globals.h"
#include "plat_launch.h"

// [SECTION] globals
web_class web = {web_default_host, "www.corvane.example", "/serverlist.txt", "/demo.html", "/store.html"};

static WEB_page_opener g_page_opener = nullptr;  // null: the user's browser

// [SECTION] settings
bool WEB_host_name_ok(const std::string& name)
{
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

void WEB_take_command_line()
{
    if (!cmdline.has_option("--web_host")) return;
    const std::string name = cmdline.get_option("--web_host");
    if (!WEB_host_name_ok(name)) {
        jer << "Ignoring --web_host=\"" << name << "\": a web host is a bare host name; keeping " << web.host
            << "\n";
        return;
    }
    web.host = name;
    jer << "Web host from the command line: " << web.host << "\n";
}

// [SECTION] pages
std::string WEB_url(const std::string& page) { return "http://" + web.host + page; }

int WEB_open_page(const std::string& page)
{
    const std::string url = WEB_url(page);
    return g_page_opener ? g_page_opener(url) : PLAT_open_web_page(url);
}

void WEB_set_page_opener(WEB_page_opener opener) { g_page_opener = opener; }
