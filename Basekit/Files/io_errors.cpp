// io_errors: the table of failure messages and its look-up.
#include "io_errors.h"

#include <cerrno>
#include <cstdio>

#include "io_errcodes.h"

// [SECTION] table
// NOTE: the C-library rows use this platform's errno numbers, so a code that
// an operation returns straight from errno finds its row; the texts keep the
// wording users have always seen.
const io_err_msg kErrMsgs[] = {
    {err_zip_open, "We were unable to open a zip file. It may be missing or damaged"},
    {err_zip_read, "We were unable to read from a zip file. It may be missing or damaged"},
    {err_zip_create, "We were unable to create a zip file"},
    {err_zip_write, "We were unable to write to a zip file. It may be missing or damaged"},
    {err_zip_fork_too_big,
     "We cannot compress a zip file because its source file resource fork is more than 2 GB. "
     "The source file is probably damaged"},
    {err_file_open_read, "We could not open a file to read from it"},
    {err_net_reconnect, "We were unable to connct to the network due to an internal reconnect error"},
    {err_net_bad_state, "We wre unable to connect to the network due to a bad state error"},
    {err_net_alloc, "We could not allocate a connection to the network"},
    {err_net_write_disk, "We could not write the incoming file from the web to disk"},
    {err_net_host_not_found, "We could not find the server over the network"},
    {err_zip_fork_header, "Part of the downloaded zip file is corrupted (the resource fork header is bad)"},

    {EAGAIN, "Resource temporarily unavailable"},
    {EDEADLK, "Resource deadlock avoided"},
    {ENAMETOOLONG, "File name too long"},
    {ENOSYS, "Function not implemented"},
    {ENOTEMPTY, "Directory not empty"},
    {EILSEQ, "Wide character encoding error"},
    {E2BIG, "Argument list too long"},
    {EACCES, "Permission denied. Perhaps you do not have access to a directory or file system"},
    {EBADF, "Bad file descriptor"},
    {EBUSY, "Device busy"},
    {ECHILD, "No child processes"},
    {EDOM, "Numerical argument out of domain"},
    {EEXIST, "File exists"},
    {EFAULT, "Bad address"},
    {EFBIG, "File too large"},
    {EINTR, "Interrupted system call"},
    {EINVAL, "Invalid argument"},
    {EIO, "Input/output error"},
    {EISDIR, "Is a directory"},
    {EMFILE, "Too many open files"},
    {EMLINK, "Too many links"},
    {ENFILE, "Too many open files in system"},
    {ENODEV, "Operation not supported by device"},
    {ENOENT, "No such file or directory"},
    {ENOEXEC, "Exec format error"},
    {ENOLCK, "No locks available"},
    {ENOMEM, "Out of memory"},
    {ENOSPC, "No space left on device. Perhaps your hard drive is full"},
    {ENOTDIR, "Not a directory"},
    {ENOTTY, "Inappropriate ioctl for device"},
    {ENXIO, "Device not configured"},
    {EPERM, "Operation not permitted. Perhaps you do not have access to a directory or file system"},
    {EPIPE, "Broken pipe"},
    {ERANGE, "Result too large"},
    {EROFS, "The destination file system is read-only"},
    {ESPIPE, "Illegal seek"},
    {ESRCH, "No such process"},
    {EXDEV, "Cross-device link"},

    // Codes of the old file system, still found in stored logs and passed on
    // by the folder and reference layer.
    {-43, "File not found"},
    {-50, "param err"},
    {-33, "Directory is full"},
    {-34, "The disk is full"},
    {-35, "no such volume"},
    {-36, "An internal I/O error occurred"},
    {-37, "bad name"},
    {-38, "file not open"},
    {-39, "end of file"},
    {-40, "position error"},
    {-41, "Memory is full"},
    {-42, "Too many files open"},
    {-44, "A disk is write protected"},
    {-45, "File locked"},
    {-46, "Hard disk is locked"},
    {-47, "A file is in use by another application"},
    {-48, "duplicate file name"},
    {-49, "File already open with write permissions by another application"},
    {-51, "refnum error"},
    {-52, "get file position error"},
    {-53, "A needed volume is offline"},
    {-54, "Permissions error - perhaps you do not have access to a directory"},
    {-56, "no such drive"},
    {-57, "Not a macintosh disk"},
    {-60, "bad master directory block"},
    {-61, "Write permissions error - perhaps you do not have enough access to a directory"},
    {-120, "directory not found"},
    {-108, "Out of memory (memory is full)"},
    {-5000, "You have insufficient privileges for this operation"},

    {0, nullptr}};

// [SECTION] look-up
std::string error_str(int code)
{
    // The search runs from the top and stops at the first row with the code, so if two rows ever
    // shared a code only the upper one would be shown. The loop ends on the null text, not on a
    // code: the closing row's 0 is never compared, and error_str(0) therefore falls through to the
    // numbered text below. A new row needs a non-null text and a place above the closing row, or
    // it is never reached. For -43 the scan passes the own codes and the errno rows, then returns
    // "File not found".
    for (const io_err_msg* row = kErrMsgs; row->message; ++row)
        if (row->code == code) return row->message;
    // A local buffer, so that threads asking at once cannot mix their texts.
    char text[256];
    // A code without a row, such as ELOOP, still reaches the user as a number that can be looked
    // up. The buffer leaves ample room: the fixed text takes 25 characters and the longest 32-bit
    // value, -2147483648, takes 11, so 36 characters and the terminator fit in 256. If the wording
    // grows, snprintf cuts it at the buffer's size instead of writing past the end.
    std::snprintf(text, sizeof(text), "Unknown error occurred (%d)", code);
    // The return type makes this a copy: the std::string is built from text before the array goes
    // out of scope. Handing back a const char* instead would leave the caller with a pointer into
    // a dead stack frame, although the table's own literals would survive such a change.
    return text;
}
