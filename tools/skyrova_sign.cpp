// skyrova_sign: the maker's signing tool for installer archives (Ed25519).
//
//   skyrova_sign keygen PRIVATE_KEY_FILE      make a key pair
//   skyrova_sign public PRIVATE_KEY_FILE      print the public key again
//   skyrova_sign sign PRIVATE_KEY_FILE FILE   write FILE.sig
//   skyrova_sign verify PUBLIC_KEY FILE       check FILE.sig
//
// keygen writes the private key (its 32-byte seed as 64 hexadecimal digits
// and a line feed) to a new file readable by its owner only (mode 0600; an
// existing file is never overwritten) and prints the public key, which goes
// into the program's built-in default or a user's "_update_key"
// preference. The private key stays with the maker, never in a source tree;
// public and sign refuse a key file that others can read. sign writes
// FILE.sig through a new temporary file renamed into place, so a link
// named FILE.sig is replaced, never written through.
// Exit status: 0 done, 1 failed (the reason on standard error), 2 a wrong
// command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bk_hooks.h"
#include "sig_ed25519.h"

// [SECTION] private key file
static int write_private_key(const std::string& path, const std::string& seed_hex)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(path.c_str());
        return 1;
    }
    const std::string text = seed_hex + "\n";
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (::close(fd) != 0 || !ok) {
        std::fprintf(stderr, "%s: the key could not be written\n", path.c_str());
        ::unlink(path.c_str());
        return 1;
    }
    return 0;
}

// The seed of a private key file: its first line. A key file that others
// may read is refused, as ssh refuses one: the key may already have leaked,
// and signing with it would hide that.
static bool read_private_key(const std::string& path, std::string* seed_hex)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(path.c_str());
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
        std::fprintf(stderr, "%s: the private key file can be read by others (mode %04o); "
                             "make it private with chmod 600\n", path.c_str(), unsigned(st.st_mode & 07777));
        ::close(fd);
        return false;
    }
    std::string text;
    char buf[256];
    for (ssize_t n; S_ISREG(st.st_mode) && text.size() < 4096 && (n = ::read(fd, buf, sizeof(buf))) > 0;)
        text.append(buf, size_t(n));
    ::close(fd);
    *seed_hex = text.substr(0, text.find('\n'));
    if (!SIG_public_of(*seed_hex, nullptr)) {
        std::fprintf(stderr, "%s: not a private key file made by keygen\n", path.c_str());
        return false;
    }
    return true;
}

// [SECTION] commands
static int keygen(const std::string& key_file)
{
    std::string seed, pub;
    SIG_make_key_pair(&seed, &pub);
    if (seed.empty()) {
        std::fprintf(stderr, "no random source for a key\n");
        return 1;
    }
    if (write_private_key(key_file, seed) != 0) return 1;
    std::printf("%s\n", pub.c_str());
    return 0;
}

static int print_public(const std::string& key_file)
{
    std::string seed, pub;
    if (!read_private_key(key_file, &seed) || !SIG_public_of(seed, &pub)) return 1;
    std::printf("%s\n", pub.c_str());
    return 0;
}

static int sign(const std::string& key_file, const std::string& file)
{
    std::string seed;
    if (!read_private_key(key_file, &seed)) return 1;
    const int r = SIG_sign_file(file, seed, file + ".sig");
    if (r != sig_ok) std::fprintf(stderr, "%s: %s\n", file.c_str(), SIG_result_text(r));
    return r == sig_ok ? 0 : 1;
}

static int verify(const std::string& public_key, const std::string& file)
{
    const int r = SIG_verify_file(file, file + ".sig", public_key);
    std::printf("%s: %s\n", file.c_str(), SIG_result_text(r));
    return r == sig_ok ? 0 : 1;
}

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3) return keygen(argv[2]);
    if (command == "public" && argc == 3) return print_public(argv[2]);
    if (command == "sign" && argc == 4) return sign(argv[2], argv[3]);
    if (command == "verify" && argc == 4) return verify(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: skyrova_sign keygen PRIVATE_KEY_FILE\n"
                 "       skyrova_sign public PRIVATE_KEY_FILE\n"
                 "       skyrova_sign sign PRIVATE_KEY_FILE FILE\n"
                 "       skyrova_sign verify PUBLIC_KEY FILE\n");
    return 2;
}
