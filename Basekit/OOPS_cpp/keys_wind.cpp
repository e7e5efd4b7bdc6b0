// keys_wind: the key assignment screen. A scrolling list of the key
// bindings with their commands, a button that adds a binding, and for the
// binding selected for change its command's path and description, a
// column of command groups and a column (wrapping into more) of the
// commands of the selected group. A key pressed while a binding is
// selected is assigned to it with its modifiers and taken from any other
// binding, so a key combination is bound once.
#include <string>
#include <vector>

#include "UTL_convert.h"
#include "bk_globals.h"
#include "butn_button.h"
#include "butn_frame.h"
#include "butn_slider.h"
#include "cmnd.h"
#include "keys.h"
#include "oglp.h"

// [SECTION] globals
namespace {

keys_wind_state g_wind;

const int kRowsShown = 34;         // bindings shown at once
const float kColumnStep = 148;     // px between command columns
const char* const kInstruction =
    "Select the key you'd like to program from the list on the left of this screen and hit any key you like! Then "
    "select the group above and the item at right to assign some funtion to that keypress!";

// [SECTION] internal helpers
std::string command_path(int index)
{
    return index >= 0 && size_t(index) < cmnd.paths.size() ? cmnd.paths[size_t(index)] : std::string();
}

std::string command_description(int index)
{
    return index >= 0 && size_t(index) < cmnd.descriptions.size() ? cmnd.descriptions[size_t(index)] : std::string();
}

std::string binding_label(const key_binding& b)
{
    const std::string flags = keys_class::flag_to_str(b.flags);
    return "-" + (flags == "<none>" ? std::string() : flags + " ") + keys_class::vkey_to_str(b.key);
}

// The panels: the list on the left, three in the middle column, one on the
// right. Returns the middle column's left edge.
float layout()
{
    float next_y = 0;
    BTN_subwin(34, 16, 10, 10, 380, -1, "", &wx1, &wy1);
    wx1 += 20;
    BTN_subwin(34, 13, wx1, 10, 184, 270, "", &wx2, &next_y);
    BTN_subwin(34, 15, wx1, next_y, 184, 100, "", &wx2, &next_y);
    BTN_subwin(34, 13, wx1, next_y, 184, -1, "", &wx2, &next_y);
    BTN_subwin(34, 13, wx2, 10, -1, -1, "", &wx3, &next_y);
    return wx1;
}

// The new binding shows in the last row.
void add_binding(keys_class& k)
{
    k.bindings.push_back({0, 0, cmnd.get_cmnd_by_name("sim/operation/none"), 0});
    const int n = int(k.bindings.size());
    if (n > kRowsShown) g_wind.k_cen = n - kRowsShown;
}

// A key pressed while binding i is selected becomes its key; no other
// binding keeps that combination.
void assign_last_key(keys_class& k, size_t i)
{
    k.bindings[i].key = k.last_key;
    k.bindings[i].flags = k.last_flags;
    for (size_t j = 0; j < k.bindings.size(); ++j) {
        if (j == i || k.bindings[j].key != k.last_key || k.bindings[j].flags != k.last_flags) continue;
        k.bindings[j].key = 0;
        k.bindings[j].flags = 0;
    }
}

void binding_rows(keys_class& k)
{
    for (size_t i = 0; i < k.bindings.size(); ++i) {
        const int r = int(i) - g_wind.k_cen;
        if (r < 0 || r >= kRowsShown) continue;
        const int on = int(i) == g_wind.k_change;
        if (BTN_action(88, 689.0f - 20 * r, 140, on, 1, binding_label(k.bindings[i]), "-"))
            g_wind.k_change = on ? -1 : int(i);
        OGL_string(45, 164, 685.0f - 20 * r, command_path(k.bindings[i].cmnd), 9999, charset_UI_diff_space, 0);
        if (int(i) == g_wind.k_change && mnw.key_hit) assign_last_key(k, i);
    }
}

// The groups beside the selected command's own: a click picks another.
bool group_column(std::string* group)
{
    std::string root;
    get_path_with_path(root, *group);
    std::vector<std::string> names;
    cmnd.get_cmds_in_path(root, names);
    bool changed = false;
    float y = 685;
    for (const std::string& g : names) {
        int on = root + g == *group;
        if (BTN_bool(wx1 + 18, y, &on, "|" + g, 1)) {
            *group = root + g;
            changed = true;
        }
        y -= 15;
    }
    return changed;
}

// The commands of the group, in columns; a click, or the first command of
// a group chosen this frame, becomes the binding's command.
void command_columns(key_binding& b, const std::string& group, bool group_changed, std::string* path)
{
    std::vector<std::string> names;
    cmnd.get_cmds_in_path(group, names);
    float x = wx2 + 18, y = 685;
    for (size_t e = 0; e < names.size(); ++e) {
        if (y < 20) {
            x += kColumnStep;
            y = 685;
        }
        int on = group + names[e] == *path;
        if (BTN_bool(x, y, &on, "|-" + names[e], 1) || (group_changed && e == 0)) {
            *path = group + names[e];
            b.cmnd = cmnd.get_cmnd_by_name(*path);
        }
        y -= 15;
    }
}

}  // namespace

keys_wind_state& keys_wind_now() { return g_wind; }

// [SECTION] the screen
void keys_class::keys_wind()
{
    const float x0 = layout();
    if (g_wind.k_change >= int(bindings.size())) g_wind.k_change = -1;
    if (g_wind.k_change >= 0) {
        const int c = bindings[size_t(g_wind.k_change)].cmnd;
        OGL_string(47, x0 + 10, 370, command_path(c), 174, charset_UI_diff_space, 0);
        OGL_string(47, x0 + 10, 340, command_description(c), 174, charset_UI_diff_space, 0);
    }
    OGL_string(43, x0 + 92, 260, kInstruction, 164, charset_UI_diff_space, 1);
    if (BTN_action(x0 + 92, 30, 0, 0, 1, "Add New Key Assignment", "-")) add_binding(*this);
    BTN_vert_slider(0, wx1 - 15, g_wind.y1, g_wind.y2, 0, int(bindings.size()) - kRowsShown, &g_wind.k_cen);
    binding_rows(*this);
    if (g_wind.k_change < 0) return;
    key_binding& b = bindings[size_t(g_wind.k_change)];
    std::string path = command_path(b.cmnd), group;
    get_path_with_path(group, path);
    const bool changed = group_column(&group);
    command_columns(b, group, changed, &path);
}
