// A racer, as another program on the machine could be: a thread that
// watches a folder tree (inotify) and takes one of the unpacking
// temporaries (".skyzip-PID-N.tmp") to put something else under its name:
// a link to a victim file, a folder, a hard link to the victim, a file of
// its own, or nothing at all.
// It acts in one of two ways:
// - exchange as made: as soon as a temporary appears, the thing is made
//   under a name of its own and exchanged with the temporary (renameat2,
//   RENAME_EXCHANGE), so a temporary already renamed away leaves no name
//   behind; what the exchange brought out is removed.
// - replace as closed: the moment a temporary is closed after writing (a
//   link, which is never written, as it appears), the temporary is removed
//   and the thing made at once under its name. Replace as made does the
//   same as the temporary appears. The file system often hands
//   the freed inode number straight to the new thing; the racer counts how
//   often (reused()).
// The racer takes the temporaries in the order it acts on them and swaps
// those from the skip-th on, at most limit of them. It takes this process's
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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace swap_fixture {

enum swap_kind {
    swap_symlink,    // a link to the victim
    swap_folder,     // a folder with a file in it
    swap_hard_link,  // another name of the victim
    swap_own_file,   // a file of the racer's own (racer_bytes)
    swap_removed     // nothing: the temporary is only removed (replace as closed)
};

enum swap_when {
    swap_exchange_as_made,   // exchanged for the thing as the temporary appears
    swap_replace_as_made,    // removed and the thing made anew as it appears
    swap_replace_as_closed   // removed and the thing made anew as it is closed
};

const char* const racer_bytes = "the racer's own bytes\n";

inline const char* swap_kind_name(swap_kind k)
{
    return k == swap_symlink     ? "a link"
           : k == swap_folder    ? "a folder"
           : k == swap_hard_link ? "a hard link"
           : k == swap_own_file  ? "a file of its own"
                                 : "nothing";
}

class temp_swapper {
public:
    temp_swapper(const std::string& root, swap_kind kind, const std::string& victim, int limit, int skip = 0,
                 bool every_process = false, swap_when when = swap_exchange_as_made)
        : kind_(kind), when_(when), victim_(victim), limit_(limit), skip_(skip),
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

    // Swaps (replace as closed) whose new thing got the inode number the
    // temporary had.
    int reused() const { return reused_.load(); }

    // Waits (at most 20 s) until the racer has dealt with every event of
    // folder so far: a file made there after them is seen by the racer.
    void drain(const std::string& folder)
    {
        const int mark = ++marks_;
        const std::string name = folder + "/.racer-mark-" + std::to_string(mark);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
        for (int i = 0; i < 20000 && marked_.load() < mark; ++i) usleep(1000);
        unlink(name.c_str());
    }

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
        const uint32_t events = when_ == swap_replace_as_closed ? IN_CREATE | IN_CLOSE_WRITE : IN_CREATE;
        const int w = inotify_add_watch(inotify_, folder.c_str(), events | IN_ONLYDIR);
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
                if (ev->len) seen(ev->wd, ev->name, ev->mask);
            }
        }
    }

    void seen(int wd, const std::string& name, uint32_t mask)
    {
        std::string where;
        {
            std::lock_guard<std::mutex> hold(lock_);
            where = folders_[wd];
        }
        if (name.rfind(".racer-mark-", 0) == 0) {
            marked_ = std::atoi(name.c_str() + 12);
            return;
        }
        if (name.rfind(prefix_, 0) != 0) {
            if ((mask & IN_CREATE) && (mask & IN_ISDIR) && name.rfind(".swap-", 0) != 0)
                watch_tree(where + "/" + name);
            return;
        }
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tmp") != 0) return;
        const std::string path = where + "/" + name;
        {
            // The racer's own thing under a name it took is no new temporary.
            std::lock_guard<std::mutex> hold(lock_);
            if (taken_.count(path)) return;
        }
        struct stat st;
        // Replacing as closed: a file waits for its close; a link is never
        // written, so it is taken as it appears.
        if (when_ == swap_replace_as_closed && (mask & IN_CREATE) &&
            (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)))
            return;
        if (seen_++ >= skip_ && swapped() < limit_ &&
            (when_ == swap_exchange_as_made ? swap(where, name) : replace(path)))
            ++swapped_;
        // NOTE: the racer's own thing made under the name is reported after
        // this returns, and is then known as taken.
        std::lock_guard<std::mutex> hold(lock_);
        taken_.insert(path);
    }

    // Makes the racer's thing at path; false when it could not.
    bool make(const std::string& path) const
    {
        switch (kind_) {
        case swap_symlink: return symlink(victim_.c_str(), path.c_str()) == 0;
        case swap_folder:  // not empty, so only a removal of the whole tree takes it away
            return mkdir(path.c_str(), 0755) == 0 && close(open((path + "/inside").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)) == 0;
        case swap_hard_link: return link(victim_.c_str(), path.c_str()) == 0;
        case swap_own_file: {
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) return false;
            const bool written = write(fd, racer_bytes, strlen(racer_bytes)) == ssize_t(strlen(racer_bytes));
            close(fd);
            return written;
        }
        case swap_removed: return true;
        }
        return false;
    }

    // Puts the racer's thing under where/name; false when the name was
    // gone already.
    bool swap(const std::string& where, const std::string& name)
    {
        const std::string own = where + "/.swap-" + std::to_string(seen_), tmp = where + "/" + name;
        if (!make(own)) return false;
        const bool done = renameat2(AT_FDCWD, own.c_str(), AT_FDCWD, tmp.c_str(), RENAME_EXCHANGE) == 0;
        // After the exchange own names what the temporary held.
        std::error_code ignored;
        std::filesystem::remove_all(own, ignored);
        return done;
    }

    // Removes the temporary at path and makes the racer's thing there at
    // once; false when the temporary was gone already.
    bool replace(const std::string& path)
    {
        struct stat before, after;
        if (lstat(path.c_str(), &before) != 0 || unlink(path.c_str()) != 0) return false;
        if (!make(path)) return true;
        if (kind_ != swap_removed && lstat(path.c_str(), &after) == 0 && after.st_ino == before.st_ino) ++reused_;
        return true;
    }

    const swap_kind kind_;
    const swap_when when_;
    const std::string victim_;
    const int limit_, skip_;
    const std::string prefix_;  // the temporaries it takes
    int inotify_ = -1;
    int stop_[2] = {-1, -1};
    int seen_ = 0;  // temporaries seen, racer thread only
    std::atomic<int> swapped_{0};
    std::atomic<int> reused_{0};
    std::atomic<int> marked_{0};  // the last mark the racer has seen
    int marks_ = 0;               // marks made, test thread only
    mutable std::mutex lock_;
    std::map<int, std::string> folders_;  // watch -> folder
    std::set<std::string> taken_;         // temporaries the racer has dealt with
    std::thread thread_;
};

}  // namespace swap_fixture
