// bk_menus: the menu table `menu` (1520 menus of up to 300 items; item
// code = menu x 300 + item; menu 1519 is the widgets' pop-up list) and the
// operations that fill it: reset, menu-bar menus and submenus, items, and
// a whole menu set read from a menus file of a language folder.
// Owns: the menu bar's running left edge. Depends on: the globals (menu,
// mnw), the mapped-file reader zmap, the text conversion, the alert
// channel, the log. Does not: draw or pick (bk_windows does).
// Threads: main thread only.
#pragma once

#include <string>

const int menu_count = 1520;     // menus in the table
const int menu_items_max = 300;  // items per menu
const int menu_popup = 1519;     // the widgets' pop-up list

// mode 1: exactly 1520 cleared menus; any other mode does nothing.
void MACIBM_clear_menus(int mode);
// Clears one menu (title, parent -1, rectangle 0, no items) / its items.
// An index outside 0..1519 is a fatal alert naming the call.
void MACIBM_clear_menu(int menu_index);
void MACIBM_clear_items(int menu_index);
// A menu-bar menu (parent_code 0) laid out along the bar, or a submenu
// hanging from item parent_code % 300 of menu parent_code / 300.
void MACIBM_create_menu(int menu_index, int parent_code, std::string title);
// Sets one item and lays the menu's items out; plain keeps the item out of
// the Korean glyph charset. Negative indices do nothing.
void MACIBM_append_menu(int menu_index, int item, int code, std::string text, int plain);
// Removes one item; the items below move up by its height.
void MACIBM_remove_menu_item(int menu_index, int item);
// Reads prefix + the language's menus folder + file into the table.
void MACIBM_read_menus(const std::string& prefix, const std::string& file);

// The width of a menu text in pixels.
float menu_dx(const std::string& text);
// A text of decimal glyph numbers, in place, to the two-byte glyph form.
void char_string_to_int_string(std::string* text);
// The menus folder of a language ("menus/english/" ...), "" for others.
std::string MACIBM_menus_folder(int lang);
