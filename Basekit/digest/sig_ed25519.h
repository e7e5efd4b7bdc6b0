// sig_ed25519: detached Ed25519 signatures (libsodium) over a whole file's
// bytes, so the program can tell that a file it downloaded is the one the
// maker signed. A signature file holds exactly the 64 signature bytes; a
// key is written as 64 hexadecimal digits (the public key, or the private
// key's 32-byte seed).
// Owns nothing. Depends on libsodium. Does not: fetch, unpack or run what
// it checks, or keep any key.
// Threads: any.
#pragma once

#include <cstddef>
#include <string>

enum {
    sig_ok = 0,          // the signature is the key holder's, over exactly these bytes
    sig_no_file = 1,     // the file cannot be read
    sig_no_signature = 2,  // the signature file is missing or unreadable
    sig_malformed = 3,   // the signature file is not 64 bytes
    sig_bad_key = 4,     // the key text is not 64 hexadecimal digits
    sig_mismatch = 5     // a signature, but not of this file by this key
};
const size_t sig_bytes = 64;      // one signature
const size_t sig_key_bytes = 32;  // one public key, one private seed

// What a result means, for messages and the log.
const char* SIG_result_text(int result);

// Checks that sig_path holds the signature of the bytes of file_path by the
// holder of the public key (hexadecimal). Fails closed: anything but a good
// signature is a result other than sig_ok.
int SIG_verify_file(const std::string& file_path, const std::string& sig_path, const std::string& public_key_hex);

// ---- making keys and signatures (the maker's tool) ----
// A fresh key pair: the private seed and the public key, both as text.
void SIG_make_key_pair(std::string* private_seed_hex, std::string* public_key_hex);
// The public key of a private seed; false when the text is not a seed.
bool SIG_public_of(const std::string& private_seed_hex, std::string* public_key_hex);
// Writes the signature of file_path by the seed's holder to sig_path,
// through a new temporary file renamed into place (a link at sig_path is
// replaced, never followed). sig_ok, sig_no_file, sig_bad_key, or
// sig_no_signature when sig_path cannot be written.
int SIG_sign_file(const std::string& file_path, const std::string& private_seed_hex, const std::string& sig_path);
