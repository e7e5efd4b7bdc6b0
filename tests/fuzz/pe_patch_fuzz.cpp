// Fuzz target: the large-address patch on arbitrary file contents. Whatever
// the bytes, the file keeps its size, and only a file with both signatures
// changes, in the one flag bit of its COFF characteristics.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io_errcodes.h"
#include "io_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A memory file, so the fuzzer never touches the disk.
    int fd = memfd_create("pe_patch_fuzz", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return 0;
    }
    int result = make_file_large_address_aware("/proc/self/fd/" + std::to_string(fd));

    std::vector<uint8_t> after(size + 1);
    ssize_t got = pread(fd, after.data(), after.size(), 0);
    close(fd);
    if (got != ssize_t(size)) abort();

    size_t changed_at = size;
    for (size_t i = 0; i < size; ++i) {
        if (after[i] == data[i]) continue;
        if (changed_at != size) abort();  // more than one byte changed
        changed_at = i;
    }
    if (changed_at == size) return 0;
    // The one change: bit 0x20 set at PE offset + 22, in a file that passed.
    if (result != 0 || size < 64 || data[0] != 'M' || data[1] != 'Z') abort();
    uint32_t pe = uint32_t(data[60]) | uint32_t(data[61]) << 8 | uint32_t(data[62]) << 16 |
                  uint32_t(data[63]) << 24;
    if (uint64_t(pe) + 22 != changed_at || memcmp(data + pe, "PE\0\0", 4) != 0) abort();
    if (after[changed_at] != (data[changed_at] | 0x20)) abort();
    return 0;
}
