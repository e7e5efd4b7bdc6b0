// sig_ed25519: detached Ed25519 signatures over files.
#include "sig_ed25519.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

// [SECTION] internal helpers
static bool sodium_ready() { return sodium_init() >= 0; }

// Exactly 2 x n hexadecimal digits into n bytes.
static bool from_hex(const std::string& hex, unsigned char* out, size_t n)
{
    if (hex.size() != 2 * n) return false;
    size_t got = 0;
    // With no ignore list and no end pointer, sodium_hex2bin fails on any character that is not a
    // hexadecimal digit, so a space among the digits is refused.
    if (sodium_hex2bin(out, n, hex.c_str(), hex.size(), nullptr, &got, nullptr) != 0) return false;
    return got == n;
}

static std::string to_hex(const unsigned char* bytes, size_t n)
{
    std::vector<char> text(2 * n + 1);
    sodium_bin2hex(text.data(), text.size(), bytes, n);
    return std::string(text.data(), 2 * n);
}

// A whole regular file mapped read-only: a large download costs address
// space, not memory, and its size is known before anything is read.
struct mapped_file {
    explicit mapped_file(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            size = size_t(st.st_size);
            ok = true;
            // mmap refuses a length of zero, so an empty file skips it and stays ok with no
            // mapping. Callers must test ok, not bytes, to tell failure from emptiness.
            if (size > 0) {
                void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
                if (p == MAP_FAILED) ok = false;
                else bytes = static_cast<const unsigned char*>(p);
            }
        }
        ::close(fd);
    }
    ~mapped_file()
    {
        if (bytes) munmap(const_cast<unsigned char*>(bytes), size);
    }
    // A copy would hold the same address, and both destructors would unmap it.
    mapped_file(const mapped_file&) = delete;
    mapped_file& operator=(const mapped_file&) = delete;

    bool ok = false;                     // a regular file, readable (and mapped when not empty)
    size_t size = 0;                     // bytes
    const unsigned char* bytes = nullptr;  // null for an empty file
};

// The 64-byte private key that libsodium signs with, from its seed.
static bool secret_of(const std::string& seed_hex, unsigned char pk[crypto_sign_PUBLICKEYBYTES],
                      unsigned char sk[crypto_sign_SECRETKEYBYTES])
{
    unsigned char seed[crypto_sign_SEEDBYTES];
    if (!sodium_ready() || !from_hex(seed_hex, seed, sizeof(seed))) return false;
    const bool ok = crypto_sign_seed_keypair(pk, sk, seed) == 0;
    // sodium_memzero is used because a compiler may drop a plain memset of a buffer that is not
    // read again. The secret now lives on in sk, and wiping that falls to the caller.
    sodium_memzero(seed, sizeof(seed));
    return ok;
}

// [SECTION] verification
const char* SIG_result_text(int result)
{
    switch (result) {
    case sig_ok: return "signature good";
    case sig_no_file: return "the signed file cannot be read";
    case sig_no_signature: return "no signature";
    case sig_malformed: return "the signature is malformed";
    case sig_bad_key: return "the key is not 64 hexadecimal digits";
    case sig_mismatch: return "the signature does not match the file and the maker's key";
    default: return "unknown signature result";
    }
}

int SIG_verify_file(const std::string& file_path, const std::string& sig_path, const std::string& public_key_hex)
{
    // Ties the header's own sizes to libsodium's, so the header need not include sodium.h and a
    // difference stops the build.
    static_assert(sig_bytes == crypto_sign_BYTES && sig_key_bytes == crypto_sign_PUBLICKEYBYTES, "sizes");
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    // The checks run in the order key, signature, file, and the first failure is the one reported:
    // with both files missing the result is sig_no_signature.
    if (!sodium_ready() || !from_hex(public_key_hex, key, sizeof(key))) return sig_bad_key;
    const mapped_file sig(sig_path);
    if (!sig.ok) return sig_no_signature;
    // crypto_sign_verify_detached takes no signature length and reads 64 bytes, so a shorter file
    // has to be turned away before the call.
    if (sig.size != crypto_sign_BYTES) return sig_malformed;
    const mapped_file data(file_path);
    if (!data.ok) return sig_no_file;
    // Gives libsodium a valid address when the file is empty; the length passed with it is 0, so
    // the byte is not read.
    static const unsigned char nothing = 0;
    if (crypto_sign_verify_detached(sig.bytes, data.bytes ? data.bytes : &nothing, data.size, key) != 0)
        return sig_mismatch;
    return sig_ok;
}

// Writes bytes to a new temporary file beside path, then renames it over
// path: whatever path was (a link to another file, a file another program
// reads) is replaced, never written through.
static bool write_replacing(const std::string& path, const unsigned char* bytes, size_t n)
{
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    // O_EXCL makes the open fail when the name already exists, even as a link, so the bytes go
    // only into a file created by this call.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Returns ahead of the unlink below, which must not remove a file this call did not create.
    if (fd < 0) return false;
    const bool written = ::write(fd, bytes, n) == ssize_t(n);
    const bool closed = ::close(fd) == 0;
    // The rename is tried only after a full write and a successful close, so path keeps its old
    // content when either fails. Placing temp in the same directory normally keeps both names on
    // one file system, which rename needs.
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// [SECTION] keys and signing
void SIG_make_key_pair(std::string* private_seed_hex, std::string* public_key_hex)
{
    unsigned char seed[crypto_sign_SEEDBYTES];
    if (!sodium_ready()) return;
    randombytes_buf(seed, sizeof(seed));
    if (private_seed_hex) *private_seed_hex = to_hex(seed, sizeof(seed));
    if (public_key_hex) SIG_public_of(to_hex(seed, sizeof(seed)), public_key_hex);
    sodium_memzero(seed, sizeof(seed));
}

bool SIG_public_of(const std::string& private_seed_hex, std::string* public_key_hex)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    if (!secret_of(private_seed_hex, pk, sk)) return false;
    sodium_memzero(sk, sizeof(sk));
    if (public_key_hex) *public_key_hex = to_hex(pk, sizeof(pk));
    return true;
}

int SIG_sign_file(const std::string& file_path, const std::string& private_seed_hex, const std::string& sig_path)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    if (!secret_of(private_seed_hex, pk, sk)) return sig_bad_key;
    const mapped_file data(file_path);
    unsigned char sig[crypto_sign_BYTES];
    static const unsigned char nothing = 0;
    if (data.ok) crypto_sign_detached(sig, nullptr, data.bytes ? data.bytes : &nothing, data.size, sk);
    // Wiped before the outcome of the mapping is looked at, so sk is cleared on both returns
    // below.
    sodium_memzero(sk, sizeof(sk));
    // sig is filled only when the file could be read, so this return has to come before anything
    // is written to sig_path.
    if (!data.ok) return sig_no_file;
    return write_replacing(sig_path, sig, sizeof(sig)) ? sig_ok : sig_no_signature;
}
