// bk_web: the maker's web settings and the browser.
#include "bk_web.h"

#include "bk_alert.h"
#include "plat_launch.h"

// [SECTION] globals
// NOTE: the global web is defined with the other global records (the
// ground's bk_globals), so every folder may read the settings without
// depending on the shell.
static MACIBM_page_opener g_page_opener = nullptr;  // null: the user's browser

// [SECTION] public
bool MACIBM_host_name_ok(const std::string& name)
{
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

void MACIBM_set_page_opener(MACIBM_page_opener opener) { g_page_opener = opener; }

int MACIBM_open_web_page(const std::string& url)
{
    return g_page_opener ? g_page_opener(url) : PLAT_open_web_page(url);
}

// NOTE: the address goes to the browser starter whole, as one argument,
// whatever its length up to the limit; nothing cuts it.
void go_to_URL(std::string url)
{
    if (url.size() > web_url_max) MACIBM_ALERT(0, "String too long!", url, "", "", t_exit);
    MACIBM_open_web_page(url);
}
