// ins_web: the maker's web host, site name and pages.
#include "ins_web.h"

#include "UTL_cmdline.h"
#include "bk_globals.h"

// [SECTION] settings
void WEB_take_command_line()
{
    if (!cmdline.has_option("--web_host")) return;
    const std::string name = cmdline.get_option("--web_host");
    if (!MACIBM_host_name_ok(name)) {
        jer << "Ignoring --web_host=\"" << name << "\": a web host is a bare host name; keeping " << web.host
            << "\n";
        return;
    }
    // WEB_url reads the host each time it is called, so pages opened after this go to the new
    // host. A refused name has already returned above, which leaves WEB_url building addresses
    // from the earlier host.
    web.host = name;
    jer << "Web host from the command line: " << web.host << "\n";
}

// [SECTION] pages
std::string WEB_url(const std::string& page) { return "http://" + web.host + page; }

int WEB_open_page(const std::string& page) { return MACIBM_open_web_page(WEB_url(page)); }
