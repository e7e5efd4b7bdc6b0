// bk_log_stream: the log's stream type, an output stream over a file
// descriptor. Start-up opens the log itself (no link followed, not emptied
// by name, locked) and hands the stream that descriptor, so the lines go
// to the very file that was checked and locked. Programs that keep a log
// of their own (tools, test programs) open one by name, also without
// following a link.
// Owns: its buffer; the descriptor only when it opened it by name.
// Depends on: POSIX open/write. Does not: lock, or pick the log's folder.
// Threads: one writer at a time, as any stream.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <streambuf>
#include <string>

// [SECTION] buffer
// Lines gather here and go out with write(2) on flush or when full. With
// no descriptor a write fails, as a closed file stream's does.
class log_buffer : public std::streambuf {
public:
    log_buffer() { setp(space_, space_ + sizeof(space_)); }
    ~log_buffer() override { release(); }
    log_buffer(const log_buffer&) = delete;
    log_buffer& operator=(const log_buffer&) = delete;

    // Writes go to fd from now on, at its offset; owned: closed on release.
    void use(int fd, bool owned)
    {
        release();
        fd_ = fd;
        owned_ = owned;
    }
    // Writes out what is pending and lets the descriptor go (closing it
    // when owned); false when a write or the close failed.
    bool release()
    {
        bool ok = drain();
        if (owned_ && fd_ >= 0 && ::close(fd_) != 0) ok = false;
        fd_ = -1;
        owned_ = false;
        return ok;
    }
    int fd() const { return fd_; }

protected:
    int_type overflow(int_type c) override
    {
        if (!drain() || fd_ < 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }
    // Only where the next byte goes (tellp): the file's offset plus what is pending.
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override
    {
        if (off != 0 || dir != std::ios::cur || fd_ < 0) return pos_type(off_type(-1));
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        return at < 0 ? pos_type(off_type(-1)) : pos_type(off_type(at) + off_type(pptr() - pbase()));
    }

private:
    // The pending bytes written out; they are dropped when that fails.
    bool drain()
    {
        const char* p = pbase();
        const char* const end = pptr();
        bool ok = p == end || fd_ >= 0;
        while (ok && p < end) {
            const ssize_t n = ::write(fd_, p, size_t(end - p));
            if (n > 0) p += n;
            else if (n < 0 && errno == EINTR) continue;
            else ok = false;
        }
        setp(space_, space_ + sizeof(space_));
        return ok;
    }

    char space_[4096];  // pending bytes
    int fd_ = -1;       // the log's descriptor, -1 when none
    bool owned_ = false;  // opened by name here: closed on release
};

// [SECTION] stream
// The calls of a file stream that the program's log uses (open, is_open,
// close, rdbuf), plus attach for a descriptor opened elsewhere.
class log_stream : public std::ostream {
public:
    log_stream() : std::ostream(nullptr) { std::ostream::rdbuf(&buf_); }

    // Writes go to fd, which the caller keeps open (and closes) itself.
    void attach(int fd)
    {
        buf_.use(fd, false);
        clear();
    }
    // Opens path for writing, emptied (or appended to with app), never
    // through a link; the stream fails when it cannot.
    void open(const std::string& path, std::ios::openmode mode = std::ios::out | std::ios::trunc)
    {
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | ((mode & std::ios::app) ? O_APPEND : 0) |
                          ((mode & std::ios::trunc) ? O_TRUNC : 0);
        const int fd = ::open(path.c_str(), flags, 0644);
        buf_.use(fd, true);
        if (fd < 0) setstate(std::ios::failbit);
        else clear();
    }
    bool is_open() const { return buf_.fd() >= 0; }
    // Pending lines written out and the descriptor let go; a failure leaves
    // the stream failed, as a file stream's close does.
    void close()
    {
        if (!is_open() || !buf_.release()) setstate(std::ios::failbit);
    }
    // The stream's own buffer, even while another is set through std::ios.
    log_buffer* rdbuf() const { return const_cast<log_buffer*>(&buf_); }

private:
    log_buffer buf_;
};
