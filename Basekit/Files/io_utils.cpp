// io_utils: elementary file operations and the MD5 text of a file.
#include "io_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "bk_alert.h"
#include "bk_globals.h"
#include "findPath.h"
#include "io_errcodes.h"
#include "md5.h"
#include "io_map.h"

// [SECTION] globals
const char* sErrFile = "";
int sErrLine = -1;

// [SECTION] helpers
bool io_copy_path(char (&buf)[io_path_buf_size], const std::string& text)
{
    if (text.size() > size_t(io_path_buf_size - 1)) {
        MACIBM_ALERT(0, "String too long!", text, "", "", t_exit);
        return false;
    }
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return true;
}

// Drops one final '/', except from the root itself.
static void drop_final_slash(std::string& path)
{
    if (path.size() > 1 && path.back() == '/') path.pop_back();
}

// stat of a joined data path, case-fixed first while g_case_sensitive is set.
static bool stat_data_path(const std::string& full, struct stat* st)
{
    if (!g_case_sensitive) return stat(full.c_str(), st) == 0;
    char c_path[io_path_buf_size];
    if (!io_copy_path(c_path, full)) return false;
    findPath(c_path);
    return stat(c_path, st) == 0;
}

// Joins app_path and path into buf after checking the prefix, the path and
// the join for length.
static bool join_checked(char (&buf)[io_path_buf_size], const char* path)
{
    const std::string tail = path ? path : "";
    return io_copy_path(buf, app_path) && io_copy_path(buf, tail) && io_copy_path(buf, app_path + tail);
}

// [SECTION] existence
bool file_exists(std::string path)
{
    struct stat st;
    return stat_data_path(app_path + path, &st) && !S_ISDIR(st.st_mode);
}

bool dir_exists(std::string path)
{
    std::string full = app_path + path;
    drop_final_slash(full);
    struct stat st;
    return stat_data_path(full, &st) && S_ISDIR(st.st_mode);
}

// [SECTION] changes
int delete_file(std::string path)
{
    std::string full = app_path + path;
    if (full.empty()) return ENOENT;
    int rc;
    if (full.back() == '/') {
        full.pop_back();
        rc = rmdir(full.c_str());
    } else {
        rc = unlink(full.c_str());
    }
    if (rc != 0) {
        IO_SET_ERR_LOC();
        return errno;
    }
    return 0;
}

int rename_file(const std::string& base, const std::string& old_name, const std::string& new_name)
{
    if (rename((base + old_name).c_str(), (base + new_name).c_str()) != 0) {
        IO_SET_ERR_LOC();
        return errno;
    }
    return 0;
}

static std::vector<std::string>* g_made_folders = nullptr;  // where made folders are noted; null: nowhere

void io_note_made_folders(std::vector<std::string>* list) { g_made_folders = list; }

int make_folder(const std::string& path)
{
    std::string folder = path;
    drop_final_slash(folder);
    if (mkdir(folder.c_str(), 0755) != 0) {
        IO_SET_ERR_LOC();
        return errno;
    }
    if (g_made_folders) g_made_folders->push_back(path);
    return 0;
}

int make_file_executable(const char* path)
{
    char c_path[io_path_buf_size];
    if (!join_checked(c_path, path)) return ENAMETOOLONG;
    // The C library sets the mode through a descriptor it opens on the
    // name without following a final link, so a link put there cannot
    // carry the mode elsewhere; unlike a descriptor opened for reading,
    // it needs no read permission on the file.
    return fchmodat(AT_FDCWD, c_path, 0755, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// [SECTION] links
bool is_sim_link(const char* path, std::string* target)
{
    char c_path[io_path_buf_size];
    if (!join_checked(c_path, path)) return false;
    // The whole target is read, so a long link text is never digested cut short.
    char text[PATH_MAX + 1];
    const ssize_t n = readlink(c_path, text, PATH_MAX);
    if (n < 0) return false;
    if (target) target->assign(text, size_t(n));
    return true;
}

// [SECTION] digest
// Digests a regular file's bytes with plain reads. The file is opened by the
// mapped reader's rules (same path checks, same "not found" cases), but its
// bytes are read, not mapped: a file cut short or failing while it is read
// gives an error code instead of a bus error, and a large file goes through
// a small cache-resident buffer instead of first touching every page of a
// fresh mapping.
static int digest_regular_file(const std::string& path, MD5_CTX& context)
{
    char c_path[io_path_buf_size];
    if (!zmap_full_path(path, c_path)) return err_file_open_read;
    size_t length = 0;
    const int fd = zmap_open_regular(c_path, &length);
    if (fd == -1) return err_file_open_read;
    if (length == 0) {
        close(fd);
        return err_file_open_read;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Whole 64-byte blocks that fit one digest update, so no byte is copied
    // into the digest's own buffer.
    unsigned char buffer[64 * 1023];
    int rc = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n > 0) {
            MD5Update(&context, buffer, uint16_t(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            rc = err_file_open_read;
            break;
        }
    }
    close(fd);
    return rc;
}

int calc_file_md5(const std::string& path, std::string& result)
{
    MD5_CTX context;
    MD5Init(&context);
    std::string target;
    if (is_sim_link(path.c_str(), &target)) {
        MD5UpdateWide(&context, reinterpret_cast<const unsigned char*>(target.data()), target.size());
    } else {
        const int rc = digest_regular_file(path, context);
        if (rc != 0) return rc;
    }
    MD5Final(&context);
    char text[33];
    MD5DigestToText(context.digest, text);
    result.assign(text, 32);
    return 0;
}

// [SECTION] error rules
bool show_del_err(int) { return false; }

bool show_make_dir_err(int code) { return code != 0 && code != EEXIST && code != -48; }
