// MD5 throughput: digests a file read in 1 MiB pieces (as md5sum reads it,
// so the two compare the digest and not the way the bytes arrive) and prints
// the digest and the seconds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bk_hooks.h"
#include "md5.h"

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    if (argc != 2) {
        std::fprintf(stderr, "usage: md5_bench FILE\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    MD5_CTX ctx;
    MD5Init(&ctx);
    posix_fadvise(fd, 0, st.st_size, POSIX_FADV_SEQUENTIAL);
    std::vector<unsigned char> buffer(1 << 20);
    ssize_t n;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0) MD5UpdateWide(&ctx, buffer.data(), uint64_t(n));
    close(fd);
    MD5Final(&ctx);
    char text[33];
    MD5DigestToText(ctx.digest, text);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s %.3f\n", text, seconds);
    return 0;
}
