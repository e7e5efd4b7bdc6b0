// plat_dialog: the file and folder chooser as a zenity or kdialog process.
#include "plat_dialog.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

// [SECTION] a running chooser
struct plat_chooser {
    plat_choose_request request;
    pid_t pid = -1;          // the chooser; -1 once reaped
    int fd = -1;             // read end of its standard output (non-blocking)
    size_t cap = 0;          // most bytes of the answer kept
    std::string answer;      // standard output, at most cap bytes
    bool overflow = false;   // more arrived than the cap
    bool eof = false;        // the pipe is at its end
    int status = -1;         // exit status; -1 when it did not exit normally
};

// False when the program could not be started at all.
static bool start_one(const std::vector<std::string>& args, plat_chooser& c)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    // The write end is the child's: blocking, as programs expect.
    fcntl(fds[1], F_SETFL, 0);
    pid_t child = 0;
    const int e = PLAT_spawn(args[0], args, 1, &child, fds[1], 1);
    close(fds[1]);
    if (e != 0) {
        close(fds[0]);
        return false;
    }
    c.pid = child;
    c.fd = fds[0];
    return true;
}

// Takes what the pipe holds now, keeping at most the cap (the rest is read
// and dropped, so the child never blocks on a full pipe).
static void drain(plat_chooser& c)
{
    char chunk[4096];
    while (!c.eof) {
        const ssize_t n = read(c.fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;  // nothing more for now
        if (n == 0) {
            c.eof = true;
            return;
        }
        const size_t room = c.cap - c.answer.size();
        if (size_t(n) > room) c.overflow = true;
        c.answer.append(chunk, size_t(n) > room ? room : size_t(n));
    }
}

// True once the child has exited (and is reaped).
static bool reaped(plat_chooser& c, int options)
{
    if (c.pid < 0) return true;
    int wstatus = 0;
    pid_t done;
    while ((done = waitpid(c.pid, &wstatus, options)) < 0 && errno == EINTR) {}
    if (done == 0) return false;
    c.status = done == c.pid && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    c.pid = -1;
    return true;
}

// What the finished chooser's answer means.
static plat_choice interpret(const plat_chooser& c, std::string& out)
{
    if (c.status == 1) return plat_cancelled;
    if (c.status != 0) return plat_answer_bad;
    std::string path = c.answer;
    if (!c.overflow && !path.empty() && path.back() == '\n') path.pop_back();
    if (c.request.mode == plat_choose_folder && path.size() > 1 && path.back() == '/') path.pop_back();
    if (c.overflow || path.size() > c.request.max_length) return plat_answer_too_long;
    // A NUL would silently cut the path handed on as a C string.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return plat_answer_bad;
    out = path;
    return plat_chosen;
}

// [SECTION] the chooser
plat_chooser* PLAT_chooser_start(const plat_choose_request& request)
{
    if (request.mode < plat_choose_open || request.mode > plat_choose_folder) return nullptr;
    plat_chooser* c = new plat_chooser;
    c->request = request;
    // Room for the line end and a final '/' that is dropped.
    c->cap = request.max_length + 2;
    if (start_one(zenity_args(request), *c) || start_one(kdialog_args(request), *c)) return c;
    delete c;
    return nullptr;
}

bool PLAT_chooser_poll(plat_chooser* c, int wait_ms, plat_choice* choice, std::string& out)
{
    if (!c || !choice) return false;
    if (!c->eof && wait_ms > 0) {
        pollfd p = {c->fd, POLLIN, 0};
        (void)poll(&p, 1, wait_ms);
    }
    drain(*c);
    // NOTE: a chooser that leaves a child holding the pipe has still
    // answered once it has exited: what the pipe held then is the answer.
    if (!reaped(*c, WNOHANG)) return false;
    drain(*c);
    *choice = interpret(*c, out);
    return true;
}

void PLAT_chooser_end(plat_chooser* c)
{
    if (!c) return;
    if (c->pid > 0) {
        // Still open: the chooser and whatever it started are stopped.
        kill(-c->pid, SIGTERM);
        for (int i = 0; i < 50 && !reaped(*c, WNOHANG); ++i) usleep(10000);
        if (c->pid > 0) {
            kill(-c->pid, SIGKILL);
            reaped(*c, 0);
        }
    }
    if (c->fd >= 0) close(c->fd);
    delete c;
}

plat_choice PLAT_choose_path(const plat_choose_request& request, std::string& out)
{
    if (request.mode < plat_choose_open || request.mode > plat_choose_folder) return plat_answer_bad;
    plat_chooser* c = PLAT_chooser_start(request);
    if (!c) return plat_no_chooser;
    plat_choice choice = plat_answer_bad;
    while (!PLAT_chooser_poll(c, 100, &choice, out)) {}
    PLAT_chooser_end(c);
    return choice;
}
