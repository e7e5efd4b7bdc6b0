// bk_dialogs: the chooser, alerts and progress report over the platform
// layer, and the byte-order flips.
#include "bk_dialogs.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "bk_alert.h"
#include "bk_event.h"
#include "bk_globals.h"
#include "bk_modal.h"
#include "bk_windows.h"
#include "butn_frame.h"
#include "io_folders.h"
#include "oglp.h"
#include "plat_dialog.h"

// [SECTION] helpers
// Dialog texts keep to 255 bytes; the cut never splits a UTF-8 character,
// which the dialogs would show as garbage.
static std::string dialog_text(const char* text)
{
    std::string s = text ? text : "";
    if (s.size() <= 255) return s;
    size_t cut = 255;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return s.substr(0, cut);
}

// The start location as an absolute folder, or empty when it names none.
static std::string start_folder(const char* location)
{
    io_file_ref ref;
    if (!location || !*location || FilePathToFSRefAndName(location, &ref, nullptr) != 0) return "";
    struct stat st;
    return stat(ref.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ref.path : "";
}

// [SECTION] chooser
static int g_chooser_missing = 0;  // the last chooser call found no chooser program
static const int chooser_window = 997;  // the panel shown while the chooser is open

// One frame of the panel that stands for the chooser's own window.
static void chooser_pass(const plat_choose_request& request)
{
    OGL_plot_back_col();
    BTN_fillwin(1, 21);
    const float W = mnw.nominal_w;
    const char* what = request.mode == choose_folder ? "Choosing a folder..." : "Choosing a file...";
    OGL_string(43, W / 2, 95, what, 0.9f * W, charset_UI_diff_space, 1);
    OGL_string(43, W / 2, 65, request.title, 0.9f * W, charset_UI_diff_space, 1);
    OGL_string(43, W / 2, 35, "The chooser is open in a window of its own.", 0.9f * W, charset_UI_diff_space, 1);
}

// Runs the chooser while the window keeps drawing its panel; a quit stops
// the chooser and ends the run. Without the GL window (start-up, tests of
// the platform layer) it simply waits.
static plat_choice run_chooser(const plat_choose_request& request, std::string& chosen)
{
    if (!ogl_inited) return PLAT_choose_path(request, chosen);
    plat_chooser* chooser = PLAT_chooser_start(request);
    if (!chooser) return plat_no_chooser;
    const int previous = mnw.current_window;
    MACIBM_startwind(chooser_window);
    MACIBM_modal open(request.mode == choose_folder ? "the folder chooser" : "the file chooser");
    plat_choice choice = plat_cancelled;
    while (!PLAT_chooser_poll(chooser, 0, &choice, chosen)) {
        if (app_done) {
            PLAT_chooser_end(chooser);
            chooser = nullptr;
            MACIBM_modal_quit_if_asked();
            choice = plat_cancelled;
            break;
        }
        chooser_pass(request);
        MACIBM_event_proc();
    }
    PLAT_chooser_end(chooser);
    MACIBM_startwind(previous);
    return choice;
}

int FilePathChooserMissing() { return g_chooser_missing; }

int GetFilePathFromUser(int mode, const char* message, const char* action_label, int pref_key,
                        const char* start_location, char* io_path, size_t io_path_size)
{
    (void)action_label;
    (void)pref_key;
    if (!io_path || io_path_size < 2) {
        MACIBM_ALERT(0, "Bad GetFilePathFromUser call!", "", "", "", t_exit);
        return 0;
    }
    if (mode < choose_file_open || mode > choose_folder) return 0;

    plat_choose_request request;
    request.mode = mode;
    request.title = dialog_text(message);
    request.start_folder = start_folder(start_location);
    if (mode == choose_file_save) request.default_name = std::string(io_path, strnlen(io_path, io_path_size));
    request.max_length = io_path_size - 1;

    std::string chosen;
    const plat_choice choice = run_chooser(request, chosen);
    g_chooser_missing = choice == plat_no_chooser;
    switch (choice) {
    case plat_chosen:
        std::memcpy(io_path, chosen.c_str(), chosen.size() + 1);
        return 1;
    case plat_cancelled:
        return 0;
    case plat_no_chooser:
        jer << "No file chooser: neither zenity nor kdialog could be started; taken as cancelled.\n";
        return 0;
    case plat_answer_too_long:
        jer << "The chosen path is longer than " << request.max_length << " characters: refused.\n";
        return 0;
    default:
        jer << "The file chooser failed or gave no absolute path.\n";
        return 0;
    }
}

// [SECTION] alerts and progress
int DoUserAlert(const char* text)
{
    return PLAT_message_box(plat_box_stop, dialog_text(text), {"OK"}) == 0 ? 0 : -1;
}

int ConfirmMessage(const char* message, const char* ok_label, const char* cancel_label)
{
    const std::string ok = ok_label ? dialog_text(ok_label) : "OK";
    const std::string cancel = cancel_label ? dialog_text(cancel_label) : "Cancel";
    return PLAT_message_box(plat_box_caution, dialog_text(message), {ok, cancel}) == 0 ? 1 : 0;
}

int ShowProgressMessage(const char* text, const float* progress)
{
    jer << "Progress: " << dialog_text(text);
    if (progress && *progress >= 0) jer << " (" << int((*progress > 1 ? 1.0f : *progress) * 1000.0f) << "/1000)";
    else if (progress && *progress < 0) jer << " (working)";
    jer << "\n";
    return 0;
}

// [SECTION] byte order
void EndianFlipShort(int16_t* value)
{
    const uint16_t v = uint16_t(*value);
    *value = int16_t(uint16_t((v >> 8) | (v << 8)));
}

void EndianFlipLong(int32_t* value) { *value = int32_t(__builtin_bswap32(uint32_t(*value))); }
