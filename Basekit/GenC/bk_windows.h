// bk_windows: the windows drawn inside the one real window, and clicks. A
// window is an id made current in mnw.current_window: 0 the main screen,
// the others modal panels of a fixed nominal size centred in the real
// window. MACIBM_startwind makes an id current and lays it out;
// MACIBM_handleclick takes a mouse-down (or Return in a modal window):
// menus, close boxes, the pick of an open menu (menu 1519 hands its pick
// back to the pop-up list); standard_gui draws the menu bar and the open
// menu at the end of each frame.
// Owns: the application's menu handler pointer and the open menu's panel
// bounds m_x1..m_y2. Depends on: the menu table, mnw, stls, the drawing
// module, the widget calls, plat_events (modifier state).
// Threads: main thread only.
#pragma once

// Makes the window id current (-1: none yet).
void MACIBM_startwind(int id);
// A mouse-down at mnw.mouse_x/y (from_key 0), or Return in a window other
// than 0 (from_key 1).
void MACIBM_handleclick(int from_key);
// The menu bar and the open menu; nothing while no menu is open.
void standard_gui();

// Modifier keys held now: option, shift; caps lock on.
int has_optionkey();
int has_shiftkey();
int has_capslock();

// Acceptance hooks of menus and items; always 1.
int accept_menu(int menu_index);
int accept_item(int item_code);

// The application's menu handler, called with the command code of a picked
// item of any menu but the pop-up list's; an optional hook (installed with
// the others, MACIBM_program_hooks); null: picks go nowhere.
typedef void (*MACIBM_menu_handler)(int code);
void MACIBM_set_menu_handler(MACIBM_menu_handler handler);

// The open menu's panel while standard_gui draws it, layout px.
extern float m_x1, m_y1, m_x2, m_y2;

// The mouse lies on the menu's title rectangle (edges included); a
// zero-size rectangle holds nothing.
struct menu_struct;
bool MACIBM_title_hit(const menu_struct& mu);

// The nominal size and title entry of a window id; false for the main
// screen and unlisted ids (the real window's size, title kept).
bool MACIBM_window_layout(int id, float* w, float* h, int* title_entry);
