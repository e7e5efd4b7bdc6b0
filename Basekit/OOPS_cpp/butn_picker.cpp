// butn_picker: path and file pickers over the platform's folder chooser.
#include "butn_picker.h"

#include <algorithm>
#include <cstring>

#include "OGL_state.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "butn.h"
#include "UTL_convert.h"
#include "butn_text.h"
#include "oglp.h"

// [SECTION] internal helpers
namespace {

const int kChooserBytes = 500;  // the chooser's answer buffer, terminator included

bool whole_path_shown(int file_type) { return file_type == 20 || file_type == 21; }

// Where the last name of a path starts: after the '/' before it; a final
// '/' does not count, so a folder's last name keeps it.
size_t last_name_start(const std::string& path)
{
    if (path.size() < 2) return 0;
    const size_t slash = path.rfind('/', path.size() - 2);
    return slash == std::string::npos ? 0 : slash + 1;
}

// Wrong calls name the picker they came through.
bool args_ok(int window, int file_type, const char* window_alert, const char* type_alert)
{
    if (window < 998 || window > 999) {
        MACIBM_ALERT(0, window_alert, "", "", "", t_exit);
        return false;
    }
    if (file_type < 0 || file_type > 21) {
        MACIBM_ALERT(0, type_alert, "", "", "", t_exit);
        return false;
    }
    return true;
}

// Text into a caller's buffer of max_len bytes, cut to fit.
void store_text(std::string text, char* out, int max_len)
{
    if (max_len < 1) return;
    if (text.size() >= size_t(max_len)) text.resize(size_t(max_len) - 1);
    if (text.size() >= size_t(kChooserBytes)) {
        MACIBM_ALERT(0, "String too long!", text, "", "", t_exit);
        return;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
}

std::string buffer_text(const char* buf, int max_len)
{
    return max_len < 1 ? std::string() : std::string(buf, strnlen(buf, size_t(max_len)));
}

MACIBM_hook<BTN_folder_chooser> g_folder_chooser("folder chooser");  // installed by the shell

// The folder button: its sprite and, under the mouse, the help text and a
// press that opens the chooser. 1 with *chosen set when a folder was chosen.
int folder_button(float x, float y, const std::string& help, std::string* chosen)
{
    OGL_2dquad_d(BTN_sheet_ref, 0, 1.0f, x - 30, y - 10, 208 * div_512, 133 * div_512, 26, 26, 26 * div_512,
                 26 * div_512, al_blend);
    if (!BTN_mouse_in(x - 28, x - 6, y - 8, y + 12)) return 0;
    BTN_set_help(help);
    if (!mnw.mouse_down) return 0;
    char buf[kChooserBytes] = {};
    const BTN_folder_chooser chooser = g_folder_chooser.get();
    if (!chooser) return 0;
    if (!chooser("Please pick an Aerodeck to update", "Update", 1, nullptr, buf, sizeof(buf)))
        return 0;
    *chosen = buf;
    return 1;
}

}  // namespace

void BTN_set_folder_chooser(BTN_folder_chooser chooser) { g_folder_chooser.set(chooser); }

// [SECTION] shown path
std::string BTN_picker_display(const std::string& path, int file_type)
{
    return whole_path_shown(file_type) ? path : path.substr(last_name_start(path));
}

std::string BTN_picker_apply_edit(const std::string& path, int file_type, const std::string& shown)
{
    return whole_path_shown(file_type) ? shown : path.substr(0, last_name_start(path)) + shown;
}

// [SECTION] pickers
int BTN_select_path_stl(float x, float y, int window, int file_type, std::string* path, int max_len,
                        std::string label, float w, int auto_focus)
{
    if (!args_ok(window, file_type, "Bad open_save arg to BTN_select_file_stl!",
                 "Bad file_type arg to BTN_select_file_stl!"))
        return 0;
    std::string left, right, help;
    BTN_expand_label(label, &left, &right, &help);
    BTN_util_draw_label(x - 32, y, 0, left, 0);
    BTN_util_draw_label(x + w + 6, y, 2, right, 0);
    std::string display = BTN_picker_display(*path, file_type);
    const int edited = BTN_enterstring(x, y, &display, max_len, "", w, auto_focus);
    if (OGLE_input == &display) OGLE_input = nullptr;  // the copy dies here
    if (edited) *path = BTN_picker_apply_edit(*path, file_type, display);
    std::string chosen;
    if (!folder_button(x, y, help, &chosen)) return 0;
    *path = chosen;
    return 1;
}

int BTN_select_path_chr(float x, float y, int window, int file_type, char* path, int max_len, std::string label,
                        float w, int auto_focus)
{
    if (!args_ok(window, file_type, "Bad open_save arg to BTN_select_file_chr!",
                 "Bad file_type arg to BTN_select_file_chr!"))
        return 0;
    std::string s = buffer_text(path, max_len);
    const int result = BTN_select_path_stl(x, y, window, file_type, &s, max_len, label, w, auto_focus);
    store_text(s, path, max_len);
    return result;
}

int BTN_select_file_chr(float x, float y, int window, int file_type, char* name, std::string* folder, int max_len,
                        std::string label, float w)
{
    if (!args_ok(window, file_type, "Bad open_save arg to BTN_select_file_chr!",
                 "Bad file_type arg to BTN_select_file_chr!"))
        return 0;
    std::string full;
    get_path_with_path(full, *folder);
    full += buffer_text(name, max_len);
    const std::string before = full;
    const int result = BTN_select_path_stl(x, y, window, file_type, &full, max_len, label, w, 1);
    if (result) *folder = full;
    // A chosen folder gives its last name; a name typed into the field is
    // kept too, with the folder left as it was.
    if (result || full != before) store_text(BTN_picker_display(full, 0), name, max_len);
    return result;
}
