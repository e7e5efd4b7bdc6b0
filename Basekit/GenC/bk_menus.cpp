// bk_menus: the menu table and the menus file reader.
#include "bk_menus.h"

#include "UTL_convert.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "io_output.h"
#include "zmap.h"

// [SECTION] state
static float g_bar_edge = 0;  // running left edge of the menu bar, layout px

// [SECTION] widths
static int char_width(unsigned char c)
{
    // The row number plus 2 is the width, so a character moves to another width by moving to
    // another string. Bytes above 127 are written as escapes and compared as unsigned char, as
    // plain char may be signed.
    static const char* const by_width[10] = {
        ",.",                     // 2
        " '/:;I\\`ijl|\xFB",      // 3
        "!()-J[]frst",            // 4
        "c",                      // 5
        "#$*0123456789?EFLPSTZ^_aekvxyz\xBF\xC1\xC9\xCD\xD1\xD3\xDA\xE1\xE9\xED\xF1\xF3\xFA",  // 6
        "+<=>BCKRVXYbdghnopqu",   // 7
        "&ADGHNU",                // 8
        "@OQw",                   // 9
        "Mm",                     // 10
        "%W",                     // 11
    };
    for (int w = 0; w < 10; ++w)
        for (const char* p = by_width[w]; *p; ++p)
            if (static_cast<unsigned char>(*p) == c) return w + 2;
    // A byte found in none of the rows adds nothing to a text's width.
    return 0;
}

float menu_dx(const std::string& text)
{
    // Korean text holds two bytes per glyph (see char_string_to_int_string), so 8 px per byte
    // gives 16 px per glyph: three glyphs are 6 bytes, 48 px.
    if (mnw._lang == 6) return float(text.size() * 8);
    int w = 0;
    for (unsigned char c : text) w += char_width(c);
    return float(w);
}

// [SECTION] checks
static bool menu_ok(int m) { return m >= 0 && m < menu_count && m < int(menu.size()); }

// Wrong calling code: a fatal alert naming the call.
static bool check_menu(int m, const char* call)
{
    if (menu_ok(m)) return true;
    MACIBM_ALERT(0, std::string("Bad ") + call + " call!", "menu " + std::to_string(m), "", "", t_exit);
    return false;
}

// [SECTION] table operations
void MACIBM_clear_menus(int mode)
{
    if (mode != 1) return;
    // menu_ok also tests the table's real size, so until this has run every menu index is refused.
    // It must come before the first MACIBM_create_menu.
    menu.assign(size_t(menu_count), menu_struct());
}

void MACIBM_clear_menu(int m)
{
    if (check_menu(m, "MACIBM_clear_menu")) menu[size_t(m)] = menu_struct();
}

void MACIBM_clear_items(int m)
{
    // Title, parent and box stay, so items can be appended again from 0 and land in the same
    // place.
    if (check_menu(m, "MACIBM_clear_items")) menu[size_t(m)].items.clear();
}

// The item that a submenu hangs from; null when it does not exist.
static const item_struct* item_of_code(int code)
{
    // An item code is menu * menu_items_max + item. A negative code can leave a negative
    // remainder, hence the test of i below.
    const int m = code / menu_items_max, i = code % menu_items_max;
    if (!menu_ok(m) || i < 0 || i >= int(menu[size_t(m)].items.size())) return nullptr;
    return &menu[size_t(m)].items[size_t(i)];
}

// A parent_code of 0 means a title in the menu bar, so item 0 of menu 0 cannot carry a submenu.
void MACIBM_create_menu(int m, int parent_code, std::string title)
{
    if (m > 1519 || m < 0 || !menu_ok(m)) {
        MACIBM_ALERT(0, "Menu index out of range in create_menu!", "", "", title, t_exit);
        return;
    }
    // A long title is cut, while an item text that is too long is a fatal alert in
    // MACIBM_append_menu. The width below is that of the cut title.
    if (title.size() > 40) title.resize(40);
    menu_struct& mu = menu[size_t(m)];
    mu.title = title;
    const int w = int(menu_dx(title) + 30);
    if (parent_code != 0) {
        mu.parent = parent_code / menu_items_max;
        // A submenu of an item that does not exist has no place to open from.
        const item_struct* from = item_of_code(parent_code);
        if (!from) {
            MACIBM_ALERT(0, "Bad MACIBM_create_menu call!", "no item " + std::to_string(parent_code), "", title,
                         t_exit);
            return;
        }
        // The submenu copies its item's box as it is now, so the parent's items must be laid out
        // before this call.
        mu.l = from->l;
        mu.b = from->b;
        mu.r = from->r;
        mu.t = from->t;
        return;
    }
    mu.parent = -1;
    // Menu 0 restarts the bar and each later title begins where the last one ended, so bar menus
    // are created from left to right. "File" is 6+3+3+6 = 18 px plus 30: it spans 0 to 48, and the
    // next title starts at 48.
    if (m == 0) g_bar_edge = 0;
    mu.l = int16_t(g_bar_edge);
    g_bar_edge += float(w);
    mu.r = int16_t(g_bar_edge);
    // y grows upwards: the bar is the top 18 px of the window, 750 to 768 in a window 768 high.
    mu.b = int16_t(mnw.window_h - 18);
    mu.t = int16_t(mnw.window_h);
    // This title keeps its own box but takes no room in the bar: the next one starts at the same
    // left edge.
    if (title == "Plugins") g_bar_edge -= float(w);
}

static bool check_item_args(int m, int item, const std::string& text, bool check_text)
{
    const char* problem = nullptr;
    if (m > 1519 || !menu_ok(m)) problem = "Menu index out of range in append_menu!";
    else if (item > 299) problem = "Item index out of range in append_menu!";
    else if (check_text && text.size() > 39) problem = "Menu name too long in append_menu!";
    if (!problem) return true;
    MACIBM_ALERT(0, problem, "", "", text, t_exit);
    return false;
}

// Rows stack down from the title (a submenu starts on its item's row); all
// items up to `last` share the widest text's width.
static void lay_out_items(menu_struct& mu, int last)
{
    std::vector<item_struct>& items = mu.items;
    item_struct& it = items[size_t(last)];
    // A text that begins with '-' is a separator, 2 px high.
    const int h = it.text.size() && it.text[0] == '-' ? 2 : (it.flag ? 14 : 12);
    // Under a bar title whose b is 750, a 12 px first row runs from 748 down to 736. A submenu's
    // first row is instead its parent item's box moved down by 2, whatever h is.
    if (last == 0) {
        it.t = int16_t(mu.parent == -1 ? mu.b - 2 : mu.t - 2);
        it.b = int16_t(mu.parent == -1 ? mu.b - h - 2 : mu.b - 2);
    } else {
        // The row hangs from the one before it, which must already be laid out: append items in
        // rising order.
        it.t = items[size_t(last) - 1].b;
        it.b = int16_t(it.t - h);
    }
    float w = 0;
    for (int i = 0; i <= last; ++i) {
        const float wi = menu_dx(items[size_t(i)].text) + 30;
        if (wi > w) w = wi;
    }
    for (int i = 0; i <= last; ++i) {
        items[size_t(i)].l = mu.l;
        items[size_t(i)].r = int16_t(mu.l + int(w));
    }
}

void MACIBM_append_menu(int m, int item, int code, std::string text, int plain)
{
    if (m < 0 || item < 0) return;
    if (!check_item_args(m, item, text, true)) return;
    menu_struct& mu = menu[size_t(m)];
    // Skipped indices become default items. The resize may move the vector's storage, so the
    // reference to the item is taken only afterwards.
    if (int(mu.items.size()) <= item) mu.items.resize(size_t(item) + 1);
    item_struct& it = mu.items[size_t(item)];
    it.text = text;
    it.code = code;
    it.flag = (mnw._lang == 6 && !plain) ? 1 : 0;
    lay_out_items(mu, item);
}

void MACIBM_remove_menu_item(int m, int item)
{
    if (m < 0 || item < 0) return;
    if (!check_item_args(m, item, "", false)) return;
    std::vector<item_struct>& items = menu[size_t(m)].items;
    if (item >= int(items.size())) {
        MACIBM_ALERT(0, "Bad MACIBM_remove_menu_item call!", "no item " + std::to_string(item), "", "", t_exit);
        return;
    }
    // Later rows move up by the removed row's height: with 748 to 736 gone, the row at 736 to 724
    // takes its place. The widths are not worked out again.
    const int h = items[size_t(item)].t - items[size_t(item)].b;
    items.erase(items.begin() + item);
    for (size_t i = size_t(item); i < items.size(); ++i) {
        items[i].b = int16_t(items[i].b + h);
        items[i].t = int16_t(items[i].t + h);
    }
}

// [SECTION] glyph numbers
void char_string_to_int_string(std::string* text)
{
    if (!text || text->empty() || (*text)[0] == '-' || (*text)[0] == '=') return;
    const std::string& s = *text;
    std::string out;
    size_t i = 0;
    for (;;) {
        while (i < s.size() && s[i] == ' ') ++i;
        if (i >= s.size()) break;
        int n = 0;
        // At most three characters make one number, so "1234" reads as 123 and then 4. A leading
        // '+' counts as 1: "+05" is 105.
        for (int d = 0; d < 3 && i < s.size() && s[i] != ' '; ++d, ++i) {
            const char c = s[i];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c == '+' ? 1 : c == '-' ? -1 : 0;
            n = n * 10 + digit;
        }
        if (n < 0) continue;
        // Two base-127 digits, each raised by 1 so that no byte is zero: 300 gives 2 and 46,
        // stored as 3 and 47.
        out += char(n / 127 + 1);
        out += char(n % 127 + 1);
    }
    *text = out;
}

// [SECTION] menus files
std::string MACIBM_menus_folder(int lang)
{
    static const char* const folders[7] = {"menus/english/", "menus/french/", "menus/german/",
                                           "menus/italian/", "menus/spanish/", "menus/portugese/",
                                           "menus/korean/"};
    return lang >= 0 && lang <= 6 ? folders[lang] : "";
}

// One line "code text": the code up to the first blank, the text after the
// blanks that follow it, to the line end.
static bool next_line(zmap_class& z, std::string* code, std::string* text)
{
    // Blank lines and zero bytes are skipped here too, so an empty line never comes back as an
    // entry.
    while (z.cursor < z.end && (*z.cursor == ' ' || *z.cursor == '\t' || *z.cursor == '\r' ||
                                *z.cursor == '\n' || *z.cursor == 0))
        ++z.cursor;
    if (z.cursor >= z.end) return false;
    const unsigned char* start = z.cursor;
    while (z.cursor < z.end && *z.cursor != '\r' && *z.cursor != '\n' && *z.cursor != 0) ++z.cursor;
    const std::string line(reinterpret_cast<const char*>(start), size_t(z.cursor - start));
    // With no blank in the line, the whole of it is the code and the text is empty; a lone "-",
    // which ends a menu's items, is read that way.
    const size_t blank = line.find_first_of(" \t");
    *code = line.substr(0, blank);
    const size_t rest = blank == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", blank);
    *text = rest == std::string::npos ? "" : line.substr(rest);
    return true;
}

// A menus file is outside input: what the table cannot take is logged and
// skipped, never a fatal alert.
static bool fits_table(int m, int item, const std::string& text, const std::string& path)
{
    // The callers count m and item up from 0, so only the upper limits need a test.
    if (m < menu_count && item < menu_items_max && text.size() <= 39) return true;
    jer << "Menus file " << path << ": menu " << m << " item " << item << " \"" << text
        << "\" does not fit the menu table; skipped.\n";
    return false;
}

void MACIBM_read_menus(const std::string& prefix, const std::string& file)
{
    const std::string path = prefix + MACIBM_menus_folder(mnw._lang) + file;
    zmap_class z(path);
    static const int versions[2] = {1, 0};
    // This alert is not the fatal kind: the function returns with the menu table unchanged.
    if (!z.begin || !z.check_file(hdr_text, versions, nullptr, nullptr)) {
        MACIBM_ALERT(0, "Cannot open file!", path, "Trash this copy and re-install Skyrova.", "", t_alert);
        return;
    }
    const bool korean = mnw._lang == 6;
    std::string code, text;
    for (int m = 0; next_line(z, &code, &text); ++m) {
        if (korean) char_string_to_int_string(&text);
        const int parent = int(str_to_int(code));
        // The title goes in as "" because MACIBM_create_menu cuts a long one itself. A parent item
        // must already be in the table, so submenus come after their parents in the file.
        const bool menu_fits = fits_table(m, 0, "", path) && (parent == 0 || item_of_code(parent));
        if (menu_fits) MACIBM_create_menu(m, parent, text);
        // The items of a skipped menu are still read up to its closing "-", or the next title
        // would be taken from among them. m and i advance past skipped entries, so the later ones
        // keep the indices that codes refer to.
        for (int i = 0; next_line(z, &code, &text) && !(code == "-" && text.empty()); ++i) {
            // Converted before the length test, which must see the bytes that will be stored: 19
            // glyphs (38 bytes) fit, 20 do not.
            if (korean) char_string_to_int_string(&text);
            if (menu_fits && fits_table(m, i, text, path)) MACIBM_append_menu(m, i, int(str_to_int(code)), text, 0);
        }
    }
}
