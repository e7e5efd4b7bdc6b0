// Detached Ed25519 signatures over files, and the maker's signing tool:
// a key file only its owner can read and never overwritten, signatures
// that hold for exactly one file and one key, and verification that fails
// closed on everything else.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "sig_ed25519.h"
#include "test_support.h"

namespace {

const std::string tool = SKY_SIGN_TOOL;

// Runs the tool inside dir and answers its exit status. Each run writes to the same out.txt and
// err.txt, so a test must read what it needs from them before the next call.
int run_tool(const std::vector<std::string>& args, const sky_test::TempDir& dir)
{
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), args.begin(), args.end());
    return sky_test::run_program(argv, {}, dir.path(), dir / "out.txt", dir / "err.txt", 30);
}

}  // namespace

TEST(Signature, HoldsForOneFileAndOneKeyOnly)
{
    sky_test::TempDir dir;
    std::string seed, pub, other_seed, other_pub;
    SIG_make_key_pair(&seed, &pub);
    SIG_make_key_pair(&other_seed, &other_pub);
    // The public key is text: 32 bytes as 64 hexadecimal digits.
    ASSERT_EQ(pub.size(), 64u);
    ASSERT_NE(seed, other_seed);
    std::string again;
    // The seed alone is enough to get the public key back, which is why a key file need not hold
    // both.
    ASSERT_TRUE(SIG_public_of(seed, &again));
    EXPECT_EQ(again, pub);

    sky_test::write_file(dir / "a", "the archive's bytes");
    sky_test::write_file(dir / "b", "another file");
    sky_test::write_file(dir / "empty", "");
    ASSERT_EQ(SIG_sign_file(dir / "a", seed, dir / "a.sig"), sig_ok);
    ASSERT_EQ(SIG_sign_file(dir / "empty", seed, dir / "empty.sig"), sig_ok);
    ::mkdir((dir / "folder.sig").c_str(), 0755);
    // An Ed25519 signature is 64 bytes, so these two are one byte short and one byte long. Both
    // begin with genuine signature bytes, so only a check of the exact length tells them apart
    // from a damaged signature.
    sky_test::write_file(dir / "short.sig", sky_test::read_file(dir / "a.sig").substr(0, 63));
    sky_test::write_file(dir / "long.sig", sky_test::read_file(dir / "a.sig") + "x");
    // Each row changes one thing from a pair that verifies, so its result code names that cause.
    // The folder stands once as the signature and once as the signed file, and must count as
    // absent in both places. Of the bad keys, one has 63 digits, one has the right length but ends
    // in a letter that is no hexadecimal digit, and one is empty.
    struct row {
        const char* file;
        const char* sig;
        std::string key;
        int result;
    } rows[] = {
        {"a", "a.sig", pub, sig_ok},
        {"empty", "empty.sig", pub, sig_ok},
        {"a", "a.sig", other_pub, sig_mismatch},
        {"b", "a.sig", pub, sig_mismatch},
        {"empty", "a.sig", pub, sig_mismatch},
        {"a", "missing.sig", pub, sig_no_signature},
        {"a", "folder.sig", pub, sig_no_signature},
        {"folder.sig", "a.sig", pub, sig_no_file},
        {"a", "short.sig", pub, sig_malformed},
        {"a", "long.sig", pub, sig_malformed},
        {"missing", "a.sig", pub, sig_no_file},
        {"a", "a.sig", pub.substr(1), sig_bad_key},
        {"a", "a.sig", pub.substr(0, 63) + "g", sig_bad_key},
        {"a", "a.sig", "", sig_bad_key},
    };
    for (const row& r : rows)
        EXPECT_EQ(SIG_verify_file(dir / r.file, dir / r.sig, r.key), r.result) << r.file << " " << r.sig;
    EXPECT_EQ(SIG_sign_file(dir / "a", "not a seed", dir / "x.sig"), sig_bad_key);
    // A refused seed must not leave an output file behind.
    EXPECT_FALSE(sky_test::path_exists(dir / "x.sig"));
}

TEST(SignTool, KeyFileIsPrivateAndNeverOverwrittenAndSignaturesVerify)
{
    sky_test::TempDir dir;
    ASSERT_EQ(run_tool({"keygen", dir / "maker.key"}, dir), 0) << sky_test::read_file(dir / "err.txt");
    std::string pub = sky_test::read_file(dir / "out.txt");
    // 64 digits and the newline, which is dropped below because the key is later passed as an
    // argument and compared without it.
    ASSERT_EQ(pub.size(), 65u);
    pub.pop_back();
    struct stat st;
    ASSERT_EQ(::stat((dir / "maker.key").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string key_text = sky_test::read_file(dir / "maker.key");
    EXPECT_EQ(key_text.find(pub), std::string::npos);  // the file holds the private seed, not the public key

    EXPECT_EQ(run_tool({"keygen", dir / "maker.key"}, dir), 1);  // an existing file stays as it was
    EXPECT_EQ(sky_test::read_file(dir / "maker.key"), key_text);

    ASSERT_EQ(run_tool({"public", dir / "maker.key"}, dir), 0);
    EXPECT_EQ(sky_test::read_file(dir / "out.txt"), pub + "\n");

    sky_test::write_file(dir / "installer.zip", "PK archive bytes");
    ASSERT_EQ(run_tool({"sign", dir / "maker.key", dir / "installer.zip"}, dir), 0);
    // The tool puts the signature beside the file, under its name with ".sig" added, and the
    // library accepts it as it stands.
    EXPECT_EQ(SIG_verify_file(dir / "installer.zip", dir / "installer.zip.sig", pub), sig_ok);
    EXPECT_EQ(run_tool({"verify", pub, dir / "installer.zip"}, dir), 0);
    // Only the archive changes; the signature from before stays, so verify must now fail with
    // status 1.
    sky_test::write_file(dir / "installer.zip", "PK archive bytes, changed");
    EXPECT_EQ(run_tool({"verify", pub, dir / "installer.zip"}, dir), 1);

    EXPECT_EQ(run_tool({"sign", dir / "installer.zip", dir / "installer.zip"}, dir), 1);  // not a key file
    // Missing arguments give status 2, apart from the 1 of a refused or failed operation.
    EXPECT_EQ(run_tool({"sign"}, dir), 2);
}

// The maker signs in folders where links may wait: the signature and the
// key never go through a link to another file, and a key others can read
// is refused before anything is signed with it.
TEST(SignTool, NeverWritesThroughALinkAndRefusesAKeyOthersCanRead)
{
    sky_test::TempDir dir;
    sky_test::write_file(dir / "precious.txt", "precious\n");
    // A relative target is resolved from the link's own folder, so this one leads to the file
    // written above.
    ASSERT_EQ(::symlink("precious.txt", (dir / "linked.key").c_str()), 0);
    // This target does not exist. A check that follows links would find nothing here, and a plain
    // create would then make nowhere.txt.
    ASSERT_EQ(::symlink("nowhere.txt", (dir / "dangling.key").c_str()), 0);
    for (const char* key : {"linked.key", "dangling.key"}) {
        EXPECT_EQ(run_tool({"keygen", dir / key}, dir), 1) << key;
    }
    EXPECT_EQ(sky_test::read_file(dir / "precious.txt"), "precious\n");
    EXPECT_FALSE(sky_test::path_exists(dir / "nowhere.txt"));

    ASSERT_EQ(run_tool({"keygen", dir / "maker.key"}, dir), 0);
    std::string pub = sky_test::read_file(dir / "out.txt");
    pub.pop_back();
    sky_test::write_file(dir / "c.zip", "PK the archive");
    sky_test::write_file(dir / "d.zip", "PK another archive");
    // For signatures the outcome differs from keygen: signing succeeds, and the link itself gives
    // way to a regular file while its target stays untouched.
    ASSERT_EQ(::symlink("precious.txt", (dir / "c.zip.sig").c_str()), 0);
    ASSERT_EQ(::symlink("gone.txt", (dir / "d.zip.sig").c_str()), 0);
    for (const char* zip : {"c.zip", "d.zip"}) {
        SCOPED_TRACE(zip);
        ASSERT_EQ(run_tool({"sign", dir / "maker.key", dir / zip}, dir), 0) << sky_test::read_file(dir / "err.txt");
        struct stat st;
        // lstat looks at the name itself; stat would follow a link left in place and report on its
        // target instead.
        ASSERT_EQ(::lstat((dir / zip + ".sig").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced by the signature";
        EXPECT_EQ(SIG_verify_file(dir / zip, dir / zip + ".sig", pub), sig_ok);
    }
    EXPECT_EQ(sky_test::read_file(dir / "precious.txt"), "precious\n");
    EXPECT_FALSE(sky_test::path_exists(dir / "gone.txt"));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "a temporary file is left";

    // Like ssh: a key file readable or writable by the group or others is
    // refused, with the reason; the owner's own modes are fine.
    struct row {
        // The refused modes each open one more door: 0640 reading by the group, 0604 reading by
        // others, 0620 only writing by the group, and 0644 reading by both.
        mode_t mode;
        int status;
    } rows[] = {{0600, 0}, {0400, 0}, {0644, 1}, {0640, 1}, {0604, 1}, {0620, 1}};
    for (const row& r : rows) {
        // The trace prints the mode in decimal, so 0600 shows as 384.
        SCOPED_TRACE(r.mode);
        ::unlink((dir / "c.zip.sig").c_str());
        // The same key file is used for every row, so only its mode can change the outcome.
        ASSERT_EQ(::chmod((dir / "maker.key").c_str(), r.mode), 0);
        EXPECT_EQ(run_tool({"sign", dir / "maker.key", dir / "c.zip"}, dir), r.status);
        // The signature of the row before was removed above, so a file found here comes from this
        // run; a refused key must leave none.
        EXPECT_EQ(sky_test::path_exists(dir / "c.zip.sig"), r.status == 0);
        EXPECT_EQ(run_tool({"public", dir / "maker.key"}, dir), r.status);
        if (r.status) {
            // err.txt now holds the message of the "public" run, the latest one. The wording is
            // the same for 0620, where the group can write but not read.
            EXPECT_NE(sky_test::read_file(dir / "err.txt").find("can be read by others"), std::string::npos);
        }
    }
}
