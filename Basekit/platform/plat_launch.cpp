// plat_launch: posix_spawn for programs and the web browser.
#include "plat_launch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Starts child processes through posix_spawn and hands its error number straight back. Opening a
// web page uses the same spawn path, then remembers the child's id in a file-wide list. Nothing
// waits for those children; the next page request sweeps the list without blocking, so finished
// ones don't pile up as zombies.
extern char** environ;

// [SECTION] state
struct plat_launch_state {
    std::vector<pid_t> browser_starters;  // xdg-open processes not reaped yet
};
static plat_launch_state g_launch;

// [SECTION] spawning
int PLAT_spawn(const std::string& program, const std::vector<std::string>& args, int search_path,
               pid_t* pid, int stdout_fd, int new_group)
{
    if (program.empty() || args.empty()) return EINVAL;
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which outlive the spawn call; the cast only
    // satisfies the char* const[] parameter.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // NOTE: ignored signals and the blocked mask survive exec; a program we
    // start must not inherit ours (SIGPIPE ignored would change its writes).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (new_group) {
        // Group 0 makes the child's own id its group id.
        posix_spawnattr_setpgroup(&attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);

    pid_t child = 0;
    int e = search_path ? posix_spawnp(&child, program.c_str(), &actions, &attr, argv.data(), environ)
                        : posix_spawn(&child, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // On failure *pid keeps its old value.
    if (e == 0 && pid) *pid = child;
    return e;
}

// [SECTION] web pages
static void reap_browser_starters()
{
    std::vector<pid_t>& list = g_launch.browser_starters;
    for (size_t i = 0; i < list.size();) {
        int status = 0;
        pid_t done = waitpid(list[i], &status, WNOHANG);
        // A result of 0 means still running, so the id stays. ECHILD means there is no such child
        // left to wait for; keeping the id would retry it forever.
        if (done == list[i] || (done < 0 && errno == ECHILD)) {
            // The last id fills the gap and i stays put so it is checked too: {7, 8, 9} with 7
            // finished becomes {9, 8}, and 9 comes next.
            list[i] = list.back();
            list.pop_back();
        } else {
            ++i;
        }
    }
}

int PLAT_open_web_page(const std::string& url)
{
    reap_browser_starters();
    if (url.empty() || url[0] == '-') return EINVAL;
    pid_t child = 0;
    int e = PLAT_spawn("xdg-open", {"xdg-open", url}, 1, &child);
    if (e == 0) g_launch.browser_starters.push_back(child);
    return e;
}
