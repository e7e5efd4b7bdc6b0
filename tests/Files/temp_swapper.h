// A racer, as another program on the machine could be: a thread that
// watches a folder tree (inotify) and, as soon as one of this process's
// unpacking temporaries appears (".skyzip-PID-N.tmp"), puts something else
// under its name: a link to a victim file, a folder, or a hard link to the
// victim. The thing is made under a name of its own and exchanged with the
// temporary (renameat2, RENAME_EXCHANGE), so a temporary already renamed
// away leaves no name behind; what the exchange brought out is removed.
// The racer takes the temporaries in the order they appear and swaps those
// from the skip-th on, at most limit of them. It takes this process's
// temporaries, or those of any process when every_process is set (a
// program the test started).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace swap_fixture {

enum swap_kind {
    swap_symlink,   // a link to the victim
    swap_folder,    // an empty folder
    swap_hard_link  // another name of the victim
};

inline const char* swap_kind_name(swap_kind k)
{
    return k == swap_symlink ? "a link" : k == swap_folder ? "a folder" : "a hard link";
}

class temp_swapper {
public:
    temp_swapper(const std::string& root, swap_kind kind, const std::string& victim, int limit, int skip = 0,
                 bool every_process = false)
        : kind_(kind), victim_(victim), limit_(limit), skip_(skip),
          prefix_(every_process ? ".skyzip-" : ".skyzip-" + std::to_string(getpid()) + "-")
    {
        inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
        watch_tree(root);
        thread_ = std::thread([this] { run(); });
    }
    ~temp_swapper()
    {
        if (stop_[1] >= 0) (void)!write(stop_[1], "x", 1);
        thread_.join();
        for (int fd : {inotify_, stop_[0], stop_[1]})
            if (fd >= 0) close(fd);
    }
    temp_swapper(const temp_swapper&) = delete;
    temp_swapper& operator=(const temp_swapper&) = delete;

    // Swaps done so far.
    int swapped() const { return swapped_.load(); }

    // Waits until n swaps were done (at most 20 s); true when they were.
    bool wait_for(int n) const
    {
        for (int i = 0; i < 20000 && swapped() < n; ++i) usleep(1000);
        return swapped() >= n;
    }

    // Waits (at most 20 s) until every temporary of this process now in
    // folder has been taken by the racer, swapped or passed over, or the
    // racer has done all its swaps; so a write that spans several steps is
    // swapped before its next step.
    void settle(const std::string& folder) const
    {
        for (int i = 0; i < 20000 && swapped() < limit_ && !all_taken(folder); ++i) usleep(1000);
    }

private:
    void watch_tree(const std::string& folder)
    {
        const int w = inotify_add_watch(inotify_, folder.c_str(), IN_CREATE | IN_ONLYDIR);
        if (w < 0) return;
        {
            std::lock_guard<std::mutex> hold(lock_);
            folders_[w] = folder;
        }
        DIR* d = opendir(folder.c_str());
        if (!d) return;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name, path = folder + "/" + name;
            struct stat st;
            if (name != "." && name != ".." && name.rfind(".skyzip-", 0) != 0 && lstat(path.c_str(), &st) == 0 &&
                S_ISDIR(st.st_mode))
                watch_tree(path);
        }
        closedir(d);
    }

    bool all_taken(const std::string& folder) const
    {
        DIR* d = opendir(folder.c_str());
        if (!d) return true;
        bool taken = true;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            std::lock_guard<std::mutex> hold(lock_);
            if (name.rfind(prefix_, 0) == 0 && !taken_.count(folder + "/" + name)) taken = false;
        }
        closedir(d);
        return taken;
    }

    void run()
    {
        char buffer[16384] __attribute__((aligned(__alignof__(inotify_event))));
        for (;;) {
            pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
            const ssize_t n = read(inotify_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const inotify_event* ev = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + ev->len);
                if (ev->len) created(ev->wd, ev->name, (ev->mask & IN_ISDIR) != 0);
            }
        }
    }

    void created(int wd, const std::string& name, bool folder)
    {
        std::string where;
        {
            std::lock_guard<std::mutex> hold(lock_);
            where = folders_[wd];
        }
        if (name.rfind(prefix_, 0) != 0) {
            if (folder && name.rfind(".swap-", 0) != 0) watch_tree(where + "/" + name);
            return;
        }
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tmp") != 0) return;
        if (seen_++ >= skip_ && swapped() < limit_ && swap(where, name)) ++swapped_;
        std::lock_guard<std::mutex> hold(lock_);
        taken_.insert(where + "/" + name);
    }

    // Puts the racer's thing under where/name; false when the name was
    // gone already.
    bool swap(const std::string& where, const std::string& name)
    {
        const std::string own = where + "/.swap-" + std::to_string(seen_), tmp = where + "/" + name;
        const int made = kind_ == swap_symlink ? symlink(victim_.c_str(), own.c_str())
                         : kind_ == swap_folder ? mkdir(own.c_str(), 0755)
                                                : link(victim_.c_str(), own.c_str());
        if (made != 0) return false;
        const bool done = renameat2(AT_FDCWD, own.c_str(), AT_FDCWD, tmp.c_str(), RENAME_EXCHANGE) == 0;
        // After the exchange own names what the temporary held.
        if (unlink(own.c_str()) != 0) rmdir(own.c_str());
        return done;
    }

    const swap_kind kind_;
    const std::string victim_;
    const int limit_, skip_;
    const std::string prefix_;  // the temporaries it takes
    int inotify_ = -1;
    int stop_[2] = {-1, -1};
    int seen_ = 0;  // temporaries seen, racer thread only
    std::atomic<int> swapped_{0};
    mutable std::mutex lock_;
    std::map<int, std::string> folders_;  // watch -> folder
    std::set<std::string> taken_;         // temporaries the racer has dealt with
    std::thread thread_;
};

}  // namespace swap_fixture
