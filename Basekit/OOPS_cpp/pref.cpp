// pref: the preferences files, their scanner and the two preference sets.
#include "pref.h"

#include <climits>
#include <cstdint>

#include "UTL_cmdline.h"
#include "bk_globals.h"
#include "http.h"
#include "io_folders.h"
#include "io_output.h"
#include "zmap.h"

pref_class pref;

std::map<std::string, std::string>& PREF_one_run_values()
{
    static std::map<std::string, std::string> values;
    return values;
}

// [SECTION] helpers
static const char* const installer_file_name = "Skyrova Installer.prf";
static const char* const display_file_path = "Resources/preferences/Res Aerodeck.prf";

// A value holding one of these bytes would end its line early in the file
// and turn the rest into a setting of its own.
static bool breaks_a_line(const std::string& value)
{
    return value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int PREF_read_number(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && is_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // NOTE: the magnitude stops growing just past the int range, so any
    // number of digits clamps instead of overflowing.
    const int64_t cap = int64_t(INT_MAX) + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > cap) magnitude = cap;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    return value > INT_MAX ? INT_MAX : int(value);
}

void PREF_scan_records(zmap_class& map, std::map<std::string, std::string>& table)
{
    std::string key, value;
    while (map.cursor && map.cursor < map.end) {
        map.TXT_str_scan_space(&key);
        map.TXT_str_scan_eoln(&value);
        // The line-end scan stops on the next line's first key byte, so each
        // pass takes one record; an empty key only comes from a line that
        // held nothing but a NUL and is skipped.
        if (!key.empty()) table[key] = value;
    }
}

// The file's settings when it is mapped and its header accepted; otherwise
// the table stays empty (a missing, empty or foreign file).
static void load_table(const std::string& path, std::map<std::string, std::string>& table)
{
    zmap_class map(path);
    if (!map.begin) return;
    static const int versions[] = {pref_file_version, 0};
    if (map.check_file(hdr_text, versions, nullptr, nullptr) == 0) return;
    PREF_scan_records(map, table);
}

// [SECTION] one file access
scan_class::scan_class(const std::string& path, int mode_) : mode(mode_)
{
    // Write mode keeps what the file held, for values that cannot be written.
    load_table(path, table);
    if (mode == 1) ouf_open(path, hdr_text, pref_file_version, no_copyright);
}

scan_class::~scan_class()
{
    if (mode != 1) return;
    ouf.close();
    if (ouf.fail()) jer << "The preferences could not be written completely.\n";
}

bool scan_class::override_or_table(const char* key, std::string* text) const
{
    const std::string option = std::string("--pref:") + key;
    if (cmdline.has_option(option.c_str())) {
        *text = cmdline.get_option(option.c_str());
        return true;
    }
    auto it = table.find(key);
    if (it == table.end()) return false;
    *text = it->second;
    return true;
}

// Write mode: true when the setting still holds the value the command line
// gave for this run; the file's own line (if any) is then written instead.
bool scan_class::keeps_file_value(const char* key, const std::string& value)
{
    if (!one_run) return false;
    auto given = one_run->find(key);
    if (given == one_run->end() || given->second != value) return false;
    auto own = table.find(key);
    if (own != table.end() && !own->second.empty() && !breaks_a_line(own->second))
        ouf << key << " " << own->second << "\n";
    return true;
}

// Read mode: the run took a value the command line gave.
static void note_one_run(std::map<std::string, std::string>* one_run, const char* key, const std::string& value)
{
    const std::string option = std::string("--pref:") + key;
    if (one_run && cmdline.has_option(option.c_str())) (*one_run)[key] = value;
}

bool scan_class::int_io(int* value, const char* key)
{
    if (mode == 1) {
        if (!keeps_file_value(key, std::to_string(*value))) ouf << key << " " << *value << "\n";
        return false;
    }
    std::string text;
    if (!override_or_table(key, &text)) return false;
    *value = PREF_read_number(text);
    note_one_run(one_run, key, std::to_string(*value));
    return true;
}

bool scan_class::str_io(std::string* value, const char* key)
{
    if (mode == 1) {
        if (keeps_file_value(key, *value)) return false;
        std::string line_value = *value;
        if (breaks_a_line(line_value)) {
            jer << "Preference " << key << " holds a line break or NUL: not saved, the file keeps its"
                << " previous value.\n";
            auto it = table.find(key);
            line_value = it == table.end() ? std::string() : it->second;
        }
        if (!line_value.empty()) ouf << key << " " << line_value << "\n";
        return false;
    }
    std::string text;
    if (!override_or_table(key, &text)) return false;
    // An empty value is never written (see above), so reading one as "empty"
    // would not survive a save: the key keeps the value it had, as when absent.
    if (text.empty()) return false;
    // Only the command line can hand over a line break (a file line ends there).
    if (breaks_a_line(text)) {
        jer << "Preference " << key << " from the command line holds a line break: ignored.\n";
        return false;
    }
    *value = text;
    note_one_run(one_run, key, text);
    return true;
}

// [SECTION] the sets
std::string PREF_installer_file_path()
{
    std::string folder;
    get_OS_abs_path(os_dir_prefs, folder);
    return folder.empty() ? std::string() : folder + installer_file_name;
}

static void io_installer_set(scan_class& scan, pref_class& p)
{
    scan.int_io(&stg.download_os, "_download_os");
    scan.int_io(&stg.use_max_cpu, "_use_max_cpu");
    scan.int_io(&stg.rename_folder, "_rename_folder");
    scan.int_io(&stg.stream_count, "_stream_count");
    scan.int_io(&stg.log_actions, "_log_actions");
    scan.int_io(&stg.always_ask_dir, "_always_ask_dir");
    if (p.dest_dir_path) scan.str_io(p.dest_dir_path, "_dest_dir_path");
    scan.str_io(&http.proxy_host, "_proxy_host");
    scan.str_io(&http.proxy_port, "_proxy_port");
    // The port's number is made from its text during the run: a one-run
    // port keeps the file's number too.
    if (scan.mode == 1 && scan.one_run) {
        auto port = scan.one_run->find("_proxy_port");
        if (port != scan.one_run->end() && port->second == http.proxy_port)
            (*scan.one_run)["_proxy_port_int"] = std::to_string(http.proxy_port_int);
    }
    scan.int_io(&http.proxy_port_int, "_proxy_port_int");
    scan.str_io(&stg.update_key, "_update_key");
}

// A requested window side outside 600..9999 px falls back to the design size.
static int sane_side(int px, int fallback) { return px < 600 || px > 9999 ? fallback : px; }

static void io_display_set(scan_class& scan, pref_class& p)
{
    if (scan.mode == 1) {
        mnw._prefs_found = 1;
        p.res_req_all[0] = mnw.req_w;
        p.res_req_all[1] = mnw.req_h;
    }
    scan.int_io(&p.res_req_kvd[0], "_x_res_req_KVD");
    scan.int_io(&p.res_req_kvd[1], "_y_res_req_KVD");
    scan.int_io(&p.res_req_gmr[0], "_x_res_req_GMR");
    scan.int_io(&p.res_req_gmr[1], "_y_res_req_GMR");
    scan.int_io(&p.res_req_all[0], "_x_res_req_ALL");
    scan.int_io(&p.res_req_all[1], "_y_res_req_ALL");
    if (scan.mode == 0) {
        mnw.req_w = p.res_req_all[0];
        mnw.req_h = p.res_req_all[1];
    }
    scan.int_io(&mnw._col_res_req, "_col_res_req");
    scan.int_io(&mnw._set_res, "_set_res");
    scan.int_io(&mnw._lang, "_lang");
    scan.int_io(&mnw._alias_req, "_alias_req");
    scan.int_io(&mnw._keylist_up, "_keylist_up");
    scan.int_io(&mnw._sec_mon_inuse, "_sec_mon_inuse");
    scan.int_io(&mnw._prefs_found, "_prefs_found");
    mnw.req_w = sane_side(mnw.req_w, 1024);
    mnw.req_h = sane_side(mnw.req_h, 768);
}

void pref_class::IO_set(int set, int mode)
{
    std::string path = display_file_path;
    if (set != pref_set_display) {
        path = PREF_installer_file_path();
        if (path.empty()) {
            jer << "No preferences folder: the installer preferences are not "
                << (mode == 1 ? "saved" : "read") << ".\n";
            return;
        }
    }
    scan_class scan(path, mode);
    scan.one_run = &PREF_one_run_values();
    if (set == pref_set_display)
        io_display_set(scan, *this);
    else
        io_installer_set(scan, *this);
}

void PREF_write_installer_prefs() { pref.IO_set(pref_set_installer, 1); }
