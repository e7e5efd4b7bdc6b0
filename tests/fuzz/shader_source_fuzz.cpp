// Fuzz target: what the shader module reads and composes from outside
// text: a source file's bytes through the mapped reader (any bytes, NULs,
// no final newline, empty), the prefix of a variant from a base prefix and
// its defines (the 2048-character limit), and the variant numbering, whose
// id and flags must turn into each other.
//
// Input: byte 0 the number of defines (mod 6), then per define its value
// count (mod 8, + 1) and its value (mod the count); then the base prefix up
// to the first NUL; the rest is the source file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "OGL_shader.h"
#include "test_support.h"

static void check(bool ok)
{
    if (!ok) std::abort();
}

static void numbering(const std::vector<int>& counts, const std::vector<int>& flags)
{
    long long total = 1;
    for (int c : counts) total *= c;
    const int id = OGL_shader_variant_id(counts, flags.data());
    check(id >= 0 && id < total);
    std::vector<int> back(counts.size(), -1);
    OGL_shader_variant_flags(counts, id, back.data());
    check(back == flags);
}

static void variant_prefix(const std::string& base, const std::vector<int>& flags)
{
    std::vector<std::string> names;
    std::string lines;
    for (size_t i = 0; i < flags.size(); ++i) {
        names.push_back("FLAG_" + std::to_string(i));
        lines += "#define " + names.back() + " " + std::to_string(flags[i]) + "\n";
    }
    std::string out = "unchanged";
    const bool fits = OGL_shader_variant_prefix(base, names, flags.data(), out);
    check(fits == (base.size() + lines.size() < size_t(shader_prefix_capacity)));
    check(fits ? out == base + lines : out == "unchanged");
    check(OGL_shader_prefix(base.c_str()) == (base.empty() ? "// no prefix\n" : base));
}

static void source_file(const std::string& bytes)
{
    static sky_test::TempDir* dir = new sky_test::TempDir();  // one folder for the whole run
    const std::string path = *dir / "source.glsl";
    sky_test::write_file(path, bytes);
    std::string read = "stale";
    const bool ok = OGL_shader_read_source(path, read);
    check(ok == !bytes.empty());
    if (ok) check(read == bytes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    const int defines = size ? data[at++] % 6 : 0;
    std::vector<int> counts, flags;
    for (int i = 0; i < defines; ++i) {
        const int count = at < size ? data[at++] % 8 + 1 : 2;
        counts.push_back(count);
        flags.push_back(at < size ? data[at++] % count : 0);
    }
    size_t nul = at;
    while (nul < size && data[nul] != 0) ++nul;
    const std::string base(reinterpret_cast<const char*>(data) + at, nul - at);
    const std::string source = nul < size ? std::string(reinterpret_cast<const char*>(data) + nul + 1, size - nul - 1)
                                          : std::string();
    numbering(counts, flags);
    variant_prefix(base, flags);
    source_file(source);
    return 0;
}
