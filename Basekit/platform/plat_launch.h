// plat_launch: starting other programs: one given by its path with an
// argument vector, and the user's web browser on a page. Never through a
// shell, so no argument can change what is run.
// Owns: the list of browser starters not yet reaped. Depends on POSIX
// posix_spawn. Does not: wait for a started program (the caller decides).
// Threads: main thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts program with the argument vector args (args[0] included) and this
// process's environment. search_path non-zero looks the program up on PATH
// when it holds no '/'. Signals start with their default actions and none
// blocked. Returns 0 with the child's id in *pid (when pid is not null), or
// the error number when no program could be started: glibc reports a
// missing or unrunnable program here, not in the child. A stdout_fd of 0 or
// more becomes the child's standard output. new_group non-zero starts it
// in a process group of its own, so that it and its children can be
// stopped together (kill of minus its id).
int PLAT_spawn(const std::string& program, const std::vector<std::string>& args, int search_path,
               pid_t* pid, int stdout_fd = -1, int new_group = 0);

// Opens the page in the user's browser through xdg-open, not waited for
// (finished starters are reaped on the next call). A page that is empty or
// begins with '-' (it would read as an option) is refused with EINVAL.
int PLAT_open_web_page(const std::string& url);
