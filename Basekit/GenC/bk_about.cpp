// bk_about: the about box and the verified self-update.
//
// Index of this file:
// [SECTION] state
// [SECTION] server list
// [SECTION] decision
// [SECTION] download, check and unpack
// [SECTION] drawing
// [SECTION] public
#include "bk_about.h"

#include <climits>
#include <cstdio>

#include "bk_alert.h"
#include "bk_event.h"
#include "bk_globals.h"
#include "bk_modal.h"
#include "bk_string.h"
#include "bk_web.h"
#include "bk_windows.h"
#include "butn_button.h"
#include "butn_frame.h"
#include "http.h"
#include "io_errors.h"
#include "io_folders.h"
#include "io_output.h"
#include "io_utils.h"
#include "io_zip.h"
#include "oglp.h"
#include "plat_folders.h"
#include "sig_ed25519.h"
#include "zmap.h"

// [SECTION] state
about_state about_box;

const char* const about_list_file = "Resources/preferences/serverlist.txt";
const char* const about_archive_file = "Resources/preferences/installer.zip";
const char* const about_signature_file = "Resources/preferences/installer.zip.sig";
const char* const about_update_folder = "Resources/preferences/update/";

static const int about_window = 994;
static const char* const about_files_folder = "Resources/preferences/";

void MACIBM_about_reset_for_tests() { about_box = about_state(); }

std::string MACIBM_update_key() { return stg.update_key.empty() ? web_update_key_default : stg.update_key; }

// [SECTION] server list
static const int serverlist_versions[] = {820, 0};

// An integer with an optional sign that fits an int; false otherwise.
static bool parse_int(const std::string& text, int* out)
{
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    if (i >= text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        if (v > INT_MAX) return false;
    }
    *out = int(negative ? -v : v);
    return true;
}

static void take_version(zmap_class& map, const char* key, int* value)
{
    std::string text;
    map.TXT_str_scan_space(&text);
    map.TXT_str_scan_eoln(nullptr);
    if (!parse_int(text, value)) jer << "Server list: " << key << " \"" << text << "\" is not a number; ignored.\n";
}

// An installer line: a host, then the path as the rest of the line. Only a
// host the client can send and a path from the server's root are kept.
static void take_installer(zmap_class& map, const char* key, std::string* server, std::string* path)
{
    std::string host, where;
    map.TXT_str_scan_space(&host);
    map.TXT_str_scan_eoln(&where);
    if (!MACIBM_host_name_ok(host) || where.empty() || where[0] != '/') {
        jer << "Server list: " << key << " needs a plain host name and a path beginning with '/'; ignored.\n";
        return;
    }
    *server = host;
    *path = where;
}

static void read_line(zmap_class& map, about_state* s)
{
    std::string key;
    map.TXT_str_scan_space(&key);
    if (key == "FINAL") {
        map.TXT_str_scan_eoln(&s->version_str_net);
        s->version_str_found = 1;
    } else if (key == "FINAL_INSTALLER_MAC") {
        take_installer(map, "FINAL_INSTALLER_MAC", &s->final_server, &s->final_path);
    } else if (key == "BETA_INSTALLER_MAC") {
        take_installer(map, "BETA_INSTALLER_MAC", &s->beta_server, &s->beta_path);
    } else if (key == "FINAL_VERSION") {
        take_version(map, "FINAL_VERSION", &s->version_final);
    } else if (key == "BETA_VERSION") {
        take_version(map, "BETA_VERSION", &s->version_beta);
    } else {
        map.TXT_str_scan_eoln(nullptr);  // "BETA" and every other line
    }
}

bool MACIBM_about_read_list(const std::string& path, about_state* s)
{
    zmap_class map(path);
    if (!map.begin || map.check_file(hdr_text, serverlist_versions, "SERVERS", nullptr) == 0) return false;
    while (map.cursor < map.end) {
        const unsigned char* before = map.cursor;
        read_line(map, s);
        // NOTE: a line that starts with a byte no scanner takes (a NUL) must
        // not stop the reading in place.
        if (map.cursor == before) ++map.cursor;
    }
    return true;
}

// [SECTION] decision
static std::string newer_without_installer(int beta)
{
    return std::string(beta ? "There is a newer beta of Skyrova available! Visit "
                            : "There is a new version of Skyrova available! Visit ") +
           web.site_name + " to download the update.";
}

void MACIBM_about_decide(about_state* s, int version)
{
    s->is_latest = 1;
    s->is_beta = 0;
    s->ins_state = about_message;
    if (s->version_final == -1) {
        s->err_msg = "Can't connect to the net to find latest version.";
    } else if (s->version_final == version) {
        s->err_msg = "Your version of Skyrova is up to date.";
    } else if (s->version_final < version) {
        if (s->version_beta <= version) s->err_msg = "You have the latest Skyrova beta.";
        else s->is_beta = 1, s->is_latest = 0;
    } else {
        s->is_latest = 0;
    }
    if (s->is_latest) return;
    s->installer_server = s->is_beta ? s->beta_server : s->final_server;
    s->installer_path = s->is_beta ? s->beta_path : s->final_path;
    if (s->installer_server.empty() || s->installer_path.empty()) s->err_msg = newer_without_installer(s->is_beta);
    else s->ins_state = about_offer;
}

// A list that arrived is not fetched again until the box opens again, even
// without a "FINAL" line: each fetch would decide anew. A failed fetch is
// tried again on the next pass.
static void poll_server_list(about_state& s)
{
    PLAT_make_folders(about_files_folder, 0755);
    if (http.net_check(0, web.host, web.serverlist_page, about_list_file) != 1) return;
    s.list_wanted = 0;
    if (!MACIBM_about_read_list(about_list_file, &s))
        jer << "About box: the server list's header is not one this program reads.\n";
    // NOTE: a download under way keeps the decision that started it.
    if (s.ins_state == about_downloading || s.ins_state == about_unpacked) return;
    MACIBM_about_decide(&s, version_number);
}

// [SECTION] download, check and unpack
static void fail(about_state& s, const std::string& message)
{
    s.err_msg = message;
    s.ins_state = about_message;
    s.fetching = about_fetch_archive;
    jer << "About box: " << message << "\n";
}

static std::string code_text(const char* format, int code)
{
    char text[600];
    std::snprintf(text, sizeof(text), format, error_str(code).c_str(), code);
    return text;
}

// Nothing is unpacked unless the archive's signature is the maker's.
static void check_and_unpack(about_state& s)
{
    const int sig = SIG_verify_file(about_archive_file, about_signature_file, MACIBM_update_key());
    if (sig != sig_ok) {
        fail(s, std::string("The downloaded installer is not signed by the maker (") + SIG_result_text(sig) +
                    "), so it was not unpacked or launched.");
        return;
    }
    // A folder of its own, emptied first: the archive's entries cannot land
    // anywhere else, and nothing of an older download is left to launch.
    PLAT_remove_tree(about_update_folder);
    PLAT_make_folders(about_update_folder, 0755);
    std::string first;
    const int code = zip_to_file(about_archive_file, about_update_folder, &first, 0);
    if (code != 0) {
        fail(s, code_text("There was an error unzipping the installer: %s (%d)", code));
        return;
    }
    if (!first.empty() && first.back() == '/') first.pop_back();
    s.installer_app_name = first;
    s.ins_state = about_unpacked;
    jer << "About box: the installer is signed by the maker and unpacked: " << about_update_folder << first << "\n";
}

static void start_download(about_state& s)
{
    delete_file(about_archive_file);
    delete_file(about_signature_file);
    PLAT_make_folders(about_files_folder, 0755);
    s.fetching = about_fetch_archive;
    s.ins_state = about_downloading;
}

// The archive, then its signature beside it on the same host; 0 while
// running.
static int poll_download(about_state& s)
{
    const bool signature = s.fetching == about_fetch_signature;
    const int r = http.net_check(1, s.installer_server, signature ? s.installer_path + ".sig" : s.installer_path,
                                 signature ? about_signature_file : about_archive_file);
    if (r == 2) {
        fail(s, signature ? "I was unable to download the installer's signature, so it was not unpacked or launched."
                          : "I was unable to download the installer from the net.");
    } else if (r == 1 && !signature) {
        s.fetching = about_fetch_signature;
    } else if (r == 1) {
        s.fetching = about_fetch_archive;
        check_and_unpack(s);
    }
    return r;
}

static void launch(about_state& s)
{
    const int code = launch_app(std::string(about_update_folder) + s.installer_app_name, app_path);
    fail(s, code_text("There was an error launching the installer: %s (%d)", code));
}

// [SECTION] drawing
static float text_line(int colour, float y, const std::string& text, float W)
{
    return OGL_string(colour, 20, y, text, W - 40, charset_UI_diff_space, 0);
}

// The version, credits and what the server list said; answers the y of the
// last line drawn.
static float draw_texts(const about_state& s, float W, float H)
{
    float y = H - 45;
    y = text_line(49, y, version_string, W);
    y = text_line(49, y, "The Skyrova installer and updater, by Corvane.", W);
    y = text_line(49, y, web.site_name, W) - 10;
    y = text_line(47, y,
                  s.version_str_found ? "The current version of Skyrova at is now " + s.version_str_net + "."
                                      : "I could not connect to the net to find the current version of Skyrova at " +
                                            web.site_name + "!",
                  W);
    y = text_line(47, y, "You can grab an installer at " + web.site_name + " to update to it!", W) - 10;
    y = text_line(49, y, "Thanks to everyone who flew the betas and sent in their logs.", W);
    return y + 10;
}

static void draw_progress(float y)
{
    const down_class* d = http.slots[1];
    std::string text = "Downloading the installer...";
    if (d && d->content_length > 0) {
        const long long p = d->received * 100 / d->content_length;
        text += std::to_string(p < 0 ? 0 : p > 100 ? 100 : p) + "% complete";
    }
    OGL_string(58, 20, y - 40, text, 0, charset_UI_diff_space, 0);
}

// [SECTION] public
void MACIBM_about_pass()
{
    about_state& s = about_box;
    if (!s.version_str_found && s.list_wanted) poll_server_list(s);
    const float W = mnw.nominal_w, H = mnw.nominal_h;
    OGL_plot_back_col();
    BTN_fillwin(1, 21);
    BTN_subwin(0, 15, -1, 35, -1, -1, "", &wx, &wy);
    const float y = draw_texts(s, W, H);
    if (BTN_action(191, 17, 0, 0, 1, "Go to " + web.site_name + " for free updates and tons of other cool stuff!",
                   "-"))
        go_to_URL("http://" + web.host + web.home_page);
    switch (s.ins_state) {
    case about_offer:
        if (BTN_action(492, 17, 0, 0, 1, s.is_beta ? " Get New Beta! " : "Update Skyrova!", "-")) start_download(s);
        break;
    case about_downloading:
        if (poll_download(s) == 0) draw_progress(y);
        break;
    case about_unpacked:
        launch(s);
        break;
    case about_message:
        OGL_string(58, 20, y - 40, s.err_msg, W - 40, charset_UI_diff_space, 0);
        break;
    default:
        break;
    }
}

void MACIBM_about()
{
    about_box.list_wanted = 1;
    MACIBM_startwind(about_window);
    MACIBM_modal open("the about box");
    while (mnw.current_window == about_window) {
        if (MACIBM_modal_quit_if_asked()) {
            MACIBM_startwind(0);
            return;
        }
        MACIBM_about_pass();
        MACIBM_event_proc();
    }
}
