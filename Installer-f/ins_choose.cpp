// ins_choose: per-file decisions and the changed-file question.
#include "ins_choose.h"

#include <algorithm>
#include <vector>

#include "bk_globals.h"
#include "ins_release.h"

// [SECTION] module state
// The question window the screen installed; null until then.
static CHO_question_window g_question_window = nullptr;

void CHO_set_question(CHO_question_window window) { g_question_window = window; }

// [SECTION] the question
cho_question CHO_question(const std::string& local_path, int deleting)
{
    cho_question q;
    q.first_line = deleting ? "I am about to DELETE:" : "I am about to install:";
    q.path = local_path;
    q.third_line = deleting
                       ? "because we no longer use this file, but it appears you have modified it. What to do?"
                       : "but it appears you have modified this file. What to do?";
    q.buttons[0] = {deleting ? "DELETE THE OLD FILE" : "OVERWRITE THE OLD FILE", 96, 53, 160, cho_act};
    q.buttons[1] = {"KEEP THE OLD FILE", 96, 28, 160, cho_keep};
    q.buttons[2] = {deleting ? "DELETE EVERY OLD FILE IN THIS DIRECTORY" : "OVERWRITE EVERY OLD FILE IN THIS DIRECTORY",
                    308, 53, 260, cho_act_folder};
    q.buttons[3] = {"KEEP EVERY OLD FILE IN THIS DIRECTORY", 308, 28, 260, cho_keep_folder};
    q.buttons[4] = {"CANCEL THE WHOLE INSTALLATION!", 584, 28, 200, cho_cancel};
    return q;
}

int select_alert(std::string local_path, int deleting)
{
    if (!g_question_window) return cho_cancel;
    const int answer = g_question_window(CHO_question(local_path, deleting));
    // A window replaced by someone else, or anything unexpected, cancels.
    return answer >= cho_act && answer <= cho_keep_folder ? answer : cho_cancel;
}

// [SECTION] decisions
// The folders whose changed files the user answered for at once.
struct folder_answers {
    std::vector<std::string> act;   // overwrite or delete every changed file
    std::vector<std::string> keep;  // keep every changed file
};

static bool listed(const std::vector<std::string>& folders, const std::string& folder)
{
    return std::find(folders.begin(), folders.end(), folder) != folders.end();
}

// The folder of a local path: up to and including its last '/'.
static std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// True when the local copy is some version's content (an earlier release's
// copy the user did not change, or the current one).
static bool matches_a_version(const file_history_struct& h, const std::string& have)
{
    for (const file_version_struct& v : h.versions)
        if (v.sig_want != sig_gone && v.sig_want == have) return true;
    return false;
}

// Whether to act on a changed file: from the folder answers, else by
// asking. Returns cho_act or cho_keep, or cho_cancel.
static int decide_changed(const file_version_struct& v, const std::string& local, folder_answers& folders)
{
    const std::string folder = folder_of(local);
    if (listed(folders.act, folder)) return cho_act;
    if (listed(folders.keep, folder)) return cho_keep;
    jer << "File: " << local << "  sig_want=" << v.sig_want << "  sig_have=" << v.sig_have << "\n";
    const int answer = select_alert(local, v.sig_want == sig_gone);
    if (answer == cho_act_folder) folders.act.push_back(folder);
    if (answer == cho_keep_folder) folders.keep.push_back(folder);
    if (answer == cho_act_folder) return cho_act;
    if (answer == cho_keep_folder) return cho_keep;
    return answer;
}

// Decides one history. Returns cho_act, cho_keep or cho_cancel.
static int decide(int index, folder_answers& folders)
{
    const file_history_struct& h = sim_info[size_t(index)];
    const file_version_struct& v = h.versions.back();
    if (!want_this_f(index, int(h.versions.size()) - 1, v.medium)) return cho_keep;
    const bool gone = v.sig_want == sig_gone;
    if (v.sig_have == sig_none) return gone ? cho_keep : cho_act;
    if (v.sig_have == v.sig_want) return cho_keep;
    if (matches_a_version(h, v.sig_have)) return cho_act;
    return decide_changed(v, REL_local_path(v.path), folders);
}

int choose_files()
{
    folder_answers folders;
    for (size_t i = 0; i < sim_info.size(); ++i) {
        const int decision = decide(int(i), folders);
        if (decision == cho_cancel) return 0;
        file_version_struct& v = sim_info[i].versions.back();
        const bool act = decision == cho_act;
        const bool gone = v.sig_want == sig_gone;
        v.fetch = act && !gone;
        v.nuke = act && gone;
    }
    return 1;
}
