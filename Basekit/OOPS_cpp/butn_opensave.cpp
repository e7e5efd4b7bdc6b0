// butn_opensave: the modal file browser.
//
// NOTE: the folders listed are the user's: names may hold blanks, Latin-1
// bytes, ':', '\', '-' or '|', and a folder may hold thousands of entries.
// The browser builds its folder strings only from listed names (never "."
// or "..", which the listing leaves out) and from a checked start path, so
// the path it hands back stays below the application folder.
#include "butn_opensave.h"

#include <algorithm>

#include "bk_alert.h"
#include "bk_globals.h"
#include "butn_button.h"
#include "butn_list.h"
#include "butn_preview.h"
#include "io_listing.h"
#include "io_utils.h"
#include "oglp.h"

// [SECTION] globals
static int g_level = 0;  // the pop-up item shown as current; kept between calls
static BTN_opensave_pass_fn g_pass_hook = nullptr;
// The shell's side, installed at start-up.
static MACIBM_hook<BTN_startwind_fn> g_startwind("file browser's window switch");
static MACIBM_hook<BTN_frame_fn> g_frame("file browser's frame");
static MACIBM_hook<void (*)(const char*)> g_modal_open("file browser named as open");
static MACIBM_hook<void (*)()> g_modal_close("file browser named as closed");
static MACIBM_hook<bool (*)()> g_quit_if_asked("file browser's quit handling");

namespace {

// Start folders (relative to the application folder) and the extensions
// Save appends, by file type.
struct type_row {
    const char* start;
    const char* save_ext;
};
const type_row kTypes[22] = {
    {"", ""},         {"", ""},         {"", ".BMP"},     {"", ".ACF"},
    {"", ".AFL"},     {"", ".WPN"},     {"", ".WAV"},     {"", ".OBJ"},
    {"", ""},         {"Output/situations/", ".SIT"},     {"Output/movies/", ".SMO"},
    {"Output/FMS plans/", ".FMS"},      {"", ""},         {"Drivona Output/tracks/", ".TRA"},
    {"Drivona Output/cars/", ".CAR"},   {"Orbitfray Reosources/spaceships/", ".SPA"},
    {"Orbitfray Resources/regions/", ".REG"},             {"", ""},
    {"", ".HGT"},     {"", ".TXT"},     {"sim/", ""},     {"sim/", ""},
};

const int kMaxLevels = 300;                            // the pop-up holds at most 300 items
const size_t kMaxPath = size_t(io_path_buf_size - 1);  // longest path the file layer takes
const int kFolderCode = 1;

enum pass_end { pass_go_on, pass_chosen, pass_cancelled };

// [SECTION] internal helpers
bool has_dotdot_component(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (path.compare(start, slash - start, "..") == 0) return true;
        start = slash + 1;
    }
    return false;
}

std::string folder_part(const std::string& path)
{
    std::string p = path;
    if (!p.empty() && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string cancel_label() { return stls[607].empty() ? std::string("Cancel") : stls[607]; }

bool in_range(const BTN_opensave_state& r) { return r.sel >= 0 && r.sel < r.count; }

void relist(BTN_opensave_state& r) { r.count = BTN_opensave_list(r.folder, r.file_type, &r.names, &r.types); }

// A new folder is shown: its listing, the middle item selected.
void show_folder(BTN_opensave_state& r, const std::string& folder)
{
    r.folder = folder;
    relist(r);
    r.sel = r.count / 2;
}

// What the preview shows: the selected item of the last listing.
std::string preview_path(const BTN_opensave_state& r)
{
    if (r.names.empty() || !in_range(r)) return "-";
    return r.folder + r.names[size_t(r.sel)];
}

// [SECTION] one pass
// The folder names stepping down beside the pop-up; the level of the folder.
void draw_levels(BTN_opensave_state& r)
{
    std::vector<std::string> shown;
    BTN_opensave_levels(r.folder, &r.levels, &shown, &r.popup);
    for (size_t k = 0; k < shown.size(); ++k)
        OGL_string(47, 30 + 10.0f * float(k), 405 - 10.0f * float(k), shown[k], 9999, charset_UI_diff_space, 0);
    for (size_t k = r.levels.size(); k-- > 0;)
        if (r.levels[k] == r.folder) {
            g_level = int(k);
            break;
        }
}

// Save: the typed name becomes the path, or the reason it cannot.
pass_end try_save(BTN_opensave_state& r, std::string* path)
{
    std::string out;
    r.refusal = BTN_opensave_save_path(r.folder, r.name, r.file_type, &out);
    r.refused_name = r.name;
    if (!r.refusal.empty()) return pass_go_on;
    *path = out;
    return pass_chosen;
}

// Open, Return or a double click: into a folder, or the file chosen.
pass_end open_or_enter(BTN_opensave_state& r, std::string* path)
{
    if (!in_range(r)) return pass_go_on;
    const size_t i = size_t(r.sel);
    if (r.types[i] == kFolderCode) {
        show_folder(r, r.folder + r.names[i] + "/");
        return pass_go_on;
    }
    if (mnw.current_window != BTN_open_window) return pass_go_on;
    *path = r.folder + r.names[i];
    return pass_chosen;
}

pass_end run_pass(BTN_opensave_state& r, std::string* path)
{
    stand_io_dialog(r.window, r.file_type, preview_path(r));
    relist(r);
    const bool save_window = mnw.current_window == BTN_save_window;
    const bool open_window = mnw.current_window == BTN_open_window;
    const int listed = BTN_list_and_search(0, 10, 180, 0, 0, &r.scroll, &r.sel, 0, r.count - 1,
                                           save_window ? &r.name : nullptr, "File:", BTN_name_from_vector,
                                           &r.names, nullptr, nullptr, BTN_type_from_vector, &r.types);
    draw_levels(r);
    // A refusal stays on screen until the name is edited.
    if (r.name != r.refused_name) r.refusal.clear();
    if (!r.refusal.empty()) OGL_string(45, 70, 14, r.refusal, 9999, charset_UI_diff_space, 0);
    const bool save = save_window && BTN_action(282, 18, 0, 0, 1, "Save", "-");
    const bool open = open_window && BTN_action(280, 18, 0, 0, 1, "Open", "-");
    if (BTN_action(33, 18, 0, 0, 1, cancel_label(), "-") || escape_hit) return pass_cancelled;
    if (BTN_textlist(150, 434, &g_level, r.popup, "")) {
        if (g_level >= 0 && size_t(g_level) < r.levels.size()) r.folder = r.levels[size_t(g_level)];
        return pass_go_on;  // listed on the next pass; the list clamps sel and scroll
    }
    if (save_window && (return_hit || save) && !r.name.empty()) return try_save(r, path);
    if (listed || (return_hit && open_window) || open) return open_or_enter(r, path);
    if (delete_hit && !r.folder.empty()) show_folder(r, BTN_opensave_parent(r.folder));
    return pass_go_on;
}

}  // namespace

// [SECTION] logic
const char* BTN_opensave_start_folder(int file_type)
{
    return file_type >= 0 && file_type <= 21 ? kTypes[file_type].start : "";
}

const char* BTN_opensave_save_extension(int file_type)
{
    return file_type >= 0 && file_type <= 21 ? kTypes[file_type].save_ext : "";
}

std::string BTN_opensave_first_folder(int file_type, const std::string& path)
{
    const std::string start = BTN_opensave_start_folder(file_type);
    if (path.empty()) return start;
    if (path.find('/') == std::string::npos) return "";
    const std::string folder = folder_part(path);
    if (path[0] == '/' || has_dotdot_component(path) || (app_path + folder).size() > kMaxPath) {
        jer << "File browser: the start path is not inside the application folder, using the start folder: "
            << path << "\n";
        return start;
    }
    return folder;
}

std::string BTN_opensave_parent(const std::string& folder) { return folder_part(folder); }

void BTN_opensave_levels(const std::string& folder, std::vector<std::string>* levels,
                         std::vector<std::string>* shown_names, std::string* popup)
{
    levels->assign(1, std::string());
    shown_names->clear();
    *popup = "Aerodeck folder-";
    size_t start = 0;
    while (start < folder.size() && int(levels->size()) < kMaxLevels) {
        size_t slash = folder.find('/', start);
        if (slash == std::string::npos) break;  // a folder string ends in '/'
        std::string shown = folder.substr(start, slash - start);
        std::replace(shown.begin(), shown.end(), '-', ' ');
        std::replace(shown.begin(), shown.end(), '|', ' ');
        *popup += shown + "-";
        shown_names->push_back(shown);
        levels->push_back(folder.substr(0, slash + 1));
        start = slash + 1;
    }
    popup->pop_back();
}

std::string BTN_opensave_save_path(const std::string& folder, const std::string& name, int file_type,
                                   std::string* out)
{
    if (name.empty()) return "Type a name first.";
    if (name.find('/') != std::string::npos) return "A name cannot hold '/'.";
    std::string last = name;
    if (last.size() > 4 && last[last.size() - 4] == '.') last.resize(last.size() - 4);
    last += BTN_opensave_save_extension(file_type);
    if (last == "." || last == "..") return "That name cannot be used.";
    const std::string full = folder + last;
    if ((app_path + full).size() > kMaxPath) return "The name is too long for this folder.";
    *out = full;
    return std::string();
}

int BTN_opensave_list(const std::string& folder, int file_type, std::vector<std::string>* names,
                      std::vector<int>* types)
{
    opensave_getitems(folder, file_type, *names, *types);
    // An entry whose path (a folder's with its '/') no file call can take
    // is left out rather than offered and refused later.
    const size_t room = kMaxPath - std::min(kMaxPath, (app_path + folder).size());
    size_t kept = 0;
    for (size_t i = 0; i < names->size(); ++i) {
        if ((*names)[i].size() + ((*types)[i] == kFolderCode ? 1 : 0) > room) continue;
        if (kept != i) {
            (*names)[kept] = std::move((*names)[i]);
            (*types)[kept] = (*types)[i];
        }
        ++kept;
    }
    names->resize(kept);
    types->resize(kept);
    return int(kept);
}

// [SECTION] callbacks
std::string BTN_name_from_vector(int index, void* ref)
{
    return (*static_cast<std::vector<std::string>*>(ref))[size_t(index)];
}

int BTN_type_from_vector(int index, void* ref) { return (*static_cast<std::vector<int>*>(ref))[size_t(index)]; }

// [SECTION] the dialog
// The dialog named as open for the shell's quit line while it lives.
struct modal_scope {
    modal_scope()
    {
        if (const auto open = g_modal_open.get()) open("the file browser");
    }
    ~modal_scope()
    {
        if (const auto close = g_modal_close.get()) close();
    }
};

static bool quit_asked()
{
    const auto quit_if_asked = g_quit_if_asked.get();
    return quit_if_asked ? quit_if_asked() : app_done != 0;
}

int BTN_opensave(int open_save, int file_type, std::string* path)
{
    if (open_save != BTN_open_window && open_save != BTN_save_window) {
        MACIBM_ALERT(0, "Bad open_save arg to BTN_opensave!", "", "", "", t_exit);
        return 0;
    }
    if (file_type < 0 || file_type > 21) {
        MACIBM_ALERT(0, "Bad file_type arg to BTN_opensave!", "", "", "", t_exit);
        return 0;
    }
    const BTN_startwind_fn startwind = g_startwind.get();
    const BTN_frame_fn frame = g_frame.get();
    if (!startwind || !frame) return 0;  // no shell to run the dialog in: cancelled
    const int previous = mnw.current_window;
    BTN_opensave_state r;
    r.window = open_save;
    r.file_type = file_type;
    r.folder = BTN_opensave_first_folder(file_type, *path);
    relist(r);
    r.sel = r.scroll = r.count / 2;
    startwind(open_save);
    // The keys of the frame that opened the dialog belong to the screen
    // that opened it: they must not act in the dialog before it is seen.
    return_hit = escape_hit = delete_hit = 0;
    modal_scope open;
    while (mnw.current_window == open_save) {
        // A quit request (the window manager, a signal) ends the run as
        // EXIT does; while the run already ends, it closes as cancelled.
        const pass_end end = quit_asked() ? pass_cancelled : run_pass(r, path);
        if (end != pass_go_on) {
            // The key that ended the dialog is used up.
            return_hit = escape_hit = delete_hit = 0;
            startwind(previous);
            return end == pass_chosen ? 1 : 0;
        }
        if (g_pass_hook) g_pass_hook(r);
        frame();
    }
    return 0;
}

void BTN_opensave_set_modal(const BTN_modal_hooks& hooks)
{
    g_modal_open.set(hooks.open);
    g_modal_close.set(hooks.close);
    g_quit_if_asked.set(hooks.quit_if_asked);
}

void BTN_opensave_set_shell(BTN_startwind_fn startwind, BTN_frame_fn frame)
{
    g_startwind.set(startwind);
    g_frame.set(frame);
}

// [SECTION] test seam
void BTN_opensave_set_pass_hook(BTN_opensave_pass_fn fn) { g_pass_hook = fn; }

int BTN_opensave_level() { return g_level; }
