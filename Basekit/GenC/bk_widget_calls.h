// bk_widget_calls: the widget calls the shell makes (alert window, start-up
// screen, tooltip, menus, keys), each with a plain stand-in for a program
// linked without the widget library: flat panels and bars, a button that
// is a framed rectangle with its label, no focus ring.
// NOTE: the widget functions are referenced weakly: a program that links
// the widget library gets the real ones, any other gets the stand-ins, and
// the shell never needs to know which.
// Depends on: the drawing module oglp, mnw. Threads: main thread only.
#pragma once

#include <string>

int  MACIBM_btn_action(float x, float y, float width, int is_on, int mode, const std::string& label);
void MACIBM_btn_frame1(int type, float x_centre, float y_centre, float width, int colour);
void MACIBM_btn_frame2(int type, float x, float y, float width, float height, const std::string& title);
void MACIBM_btn_fillwin(int style, int content);
void MACIBM_btn_subwin(float reserve, int type, float x, float y, float width, float height, float* next_x,
                  float* next_y);
int  MACIBM_btn_zap_boxes(int variant);
void MACIBM_btn_util_element(float x, float y, float sheet_x, float sheet_y, float half_w, float half_h, int colour);
int  MACIBM_btn_is_int(float x, float y, int* value, int choice, const std::string& label);
void MACIBM_btn_begin_focus_ring();
int  MACIBM_btn_dispatch_to_focus(int character, int key, int flags);

// Test seam: a stand-in for the focused field that sees every key offered
// to it (character, key value, flags) and answers whether it took it; null
// restores the widget library's.
typedef int (*MACIBM_focus_dispatch)(int character, int key, int flags);
void MACIBM_set_focus_dispatch(MACIBM_focus_dispatch dispatch);

// 1 when the widget library is linked in.
int MACIBM_has_widgets();
