// Zip fixtures built in code: a small writer over minizip that can make
// any entry a test needs (any name, attributes, date, a wrong CRC, a
// declared size larger than the data), a reader that lists an archive, an
// AppleDouble record builder, and a snapshot of a folder tree that does not
// follow links, to show that nothing changed where nothing may change.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "unzip.h"
#include "zip.h"
#include "test_support.h"

namespace zip_fixture {

struct entry {
    std::string name;
    std::string data;
    uint32_t attributes = 0;     // external attributes as stored
    bool     stored = false;     // stored instead of deflated
    bool     bad_crc = false;    // record a CRC that does not match the data
    uint64_t claimed_size = 0;   // when non-zero, the uncompressed size recorded (stored data)
    tm_zip   date = {0, 0, 12, 15, 5, 2020};
};

inline entry file_entry(const std::string& name, const std::string& data, uint32_t mode = 0100644)
{
    entry e;
    e.name = name;
    e.data = data;
    e.attributes = mode << 16;
    return e;
}

inline entry link_entry(const std::string& name, const std::string& target)
{
    entry e;
    e.name = name;
    e.data = target;
    e.attributes = 0xA1ED0000u;
    e.stored = true;
    e.date = tm_zip{0, 0, 0, 0, 0, 0};
    return e;
}

inline entry folder_entry(const std::string& name)
{
    entry e;
    e.name = name;
    e.attributes = 040755u << 16;
    return e;
}

// Writes the archive; fails the test when minizip refuses.
inline void write(const std::string& path, const std::vector<entry>& entries)
{
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr) << path;
    for (const entry& e : entries) {
        zip_fileinfo info = {};
        info.tmz_date = e.date;
        info.external_fa = e.attributes;
        bool raw = e.bad_crc || e.claimed_size;
        int method = e.stored || raw ? 0 : Z_DEFLATED;
        ASSERT_EQ(zipOpenNewFileInZip4_64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          method, method ? Z_DEFAULT_COMPRESSION : 0, raw ? 1 : 0,
                                          -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                          (3 << 8) | 20, 0, 0),
                  ZIP_OK);
        if (!e.data.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zf, e.data.data(), unsigned(e.data.size())), ZIP_OK);
        }
        if (raw) {
            uLong crc = crc32(0, (const Bytef*)e.data.data(), uInt(e.data.size()));
            uint64_t size = e.claimed_size ? e.claimed_size : e.data.size();
            ASSERT_EQ(zipCloseFileInZipRaw64(zf, size, e.bad_crc ? crc ^ 0x5a5a5a5au : crc), ZIP_OK);
        } else {
            ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
        }
    }
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// One entry as read back.
struct listed {
    std::string name;
    uint32_t attributes = 0;
    unsigned long method = 0;
    std::string data;
};

inline std::vector<listed> list(const std::string& path)
{
    std::vector<listed> out;
    unzFile uf = unzOpen64(path.c_str());
    if (!uf) return out;
    for (int err = unzGoToFirstFile(uf); err == UNZ_OK; err = unzGoToNextFile(uf)) {
        unz_file_info64 info;
        char name[1024];
        if (unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        listed l;
        l.name = name;
        l.attributes = uint32_t(info.external_fa);
        l.method = info.compression_method;
        l.data.resize(size_t(info.uncompressed_size));
        if (unzOpenCurrentFile(uf) == UNZ_OK) {
            int n = l.data.empty() ? 0 : unzReadCurrentFile(uf, &l.data[0], unsigned(l.data.size()));
            l.data.resize(n > 0 ? size_t(n) : 0);
            unzCloseCurrentFile(uf);
        }
        out.push_back(l);
    }
    unzClose(uf);
    return out;
}

inline std::string be32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// An AppleDouble record as the packer writes it: header, two descriptors
// (Finder information at 50, the fork at 82), the Finder information (the
// given 16 bytes then 16 zero bytes) and the fork.
inline std::string apple_double(const std::string& finder16, const std::string& fork)
{
    std::string r = be32(0x00051607) + be32(0x00020000) + std::string(16, '\0');
    r += std::string{0, 2};
    r += be32(9) + be32(50) + be32(32);
    r += be32(2) + be32(82) + be32(uint32_t(fork.size()));
    r += finder16 + std::string(16, '\0') + fork;
    return r;
}

// Every object below a folder, links not followed: its path relative to the
// folder, mapped to its kind and content (file bytes or link target).
inline std::map<std::string, std::string> snapshot(const std::string& folder,
                                                   const std::string& skip = "")
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = fs::relative(it->path(), folder).string();
        if (!skip.empty() && (rel == skip || rel.rfind(skip + "/", 0) == 0)) {
            if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink())
            out[rel] = "link:" + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[rel] = "folder";
        else
            out[rel] = "file:" + sky_test::read_file(it->path().string());
    }
    return out;
}

// Temporary names the unpacker leaves behind would start with this.
inline bool has_temp_files(const std::string& folder)
{
    for (auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.path().filename().string().rfind(".skyzip-", 0) == 0) return true;
    return false;
}

inline unsigned file_mode(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0xffffffffu;
}

}  // namespace zip_fixture
