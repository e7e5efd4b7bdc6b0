// plat_dialog: the file and folder chooser as a zenity or kdialog process.
#include "plat_dialog.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "plat_launch.h"

// [SECTION] argument vectors
// NOTE: every text goes in an argument of its own or after '=' in one, so
// no title or path can read as an option or reach a shell.
static std::vector<std::string> zenity_args(const plat_choose_request& r)
{
    std::vector<std::string> args = {"zenity", "--file-selection", "--title=" + r.title};
    if (r.mode == plat_choose_folder) args.push_back("--directory");
    if (r.mode == plat_choose_save) args.push_back("--save");
    std::string start;
    if (!r.start_folder.empty()) start = r.start_folder.back() == '/' ? r.start_folder : r.start_folder + "/";
    if (r.mode == plat_choose_save) start += r.default_name;
    if (!start.empty()) args.push_back("--filename=" + start);
    return args;
}

static std::vector<std::string> kdialog_args(const plat_choose_request& r)
{
    static const char* const verbs[3] = {"--getopenfilename", "--getsavefilename", "--getexistingdirectory"};
    std::vector<std::string> args = {"kdialog", "--title=" + r.title, verbs[r.mode]};
    // The start is always absolute here, so it cannot read as an option.
    if (!r.start_folder.empty()) {
        std::string start = r.start_folder;
        if (r.mode == plat_choose_save) start += (start.back() == '/' ? "" : "/") + r.default_name;
        args.push_back(start);
    }
    return args;
}

// [SECTION] running one chooser
struct chooser_run {
    std::string answer;     // standard output, at most the cap
    bool overflow = false;  // more arrived than the cap
    int status = -1;        // exit status; -1 when it did not exit normally
};

// Reads the child's whole output (so it never blocks on a full pipe), keeps
// at most cap bytes, then waits for it.
static void collect(int fd, pid_t child, size_t cap, chooser_run& run)
{
    char chunk[4096];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const size_t room = cap - run.answer.size();
        if (size_t(n) > room) run.overflow = true;
        run.answer.append(chunk, size_t(n) > room ? room : size_t(n));
    }
    int wstatus = 0;
    while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {}
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// False when the program could not be started at all.
static bool run_chooser(const std::vector<std::string>& args, size_t cap, chooser_run& run)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t child = 0;
    const int e = PLAT_spawn(args[0], args, 1, &child, fds[1]);
    close(fds[1]);
    if (e == 0) collect(fds[0], child, cap, run);
    close(fds[0]);
    return e == 0;
}

// [SECTION] the chooser
plat_choice PLAT_choose_path(const plat_choose_request& request, std::string& out)
{
    if (request.mode < plat_choose_open || request.mode > plat_choose_folder) return plat_answer_bad;
    // Room for the line end and a final '/' that is dropped below.
    const size_t cap = request.max_length + 2;
    chooser_run run;
    if (!run_chooser(zenity_args(request), cap, run) && !run_chooser(kdialog_args(request), cap, run))
        return plat_no_chooser;
    if (run.status == 1) return plat_cancelled;
    if (run.status != 0) return plat_answer_bad;

    std::string path = run.answer;
    if (!run.overflow && !path.empty() && path.back() == '\n') path.pop_back();
    if (request.mode == plat_choose_folder && path.size() > 1 && path.back() == '/') path.pop_back();
    if (run.overflow || path.size() > request.max_length) return plat_answer_too_long;
    // A NUL would silently cut the path handed on as a C string.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return plat_answer_bad;
    out = path;
    return plat_chosen;
}
