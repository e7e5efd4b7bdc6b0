// The transfer while another program takes over the temporaries it writes:
// a refused file is a failed try of its entry, fetched again and installed
// on its next try; the transfer ends only with every file the release's.
#include "../Files/temp_swapper.h"
#include "ins_transfer_fixture.h"

namespace {

using xfer_fixture::release_file;
using namespace swap_fixture;

class TransferSwap : public xfer_fixture::TransferTest {};

// Two files of 3 MB, written a slice per step, so that the racer takes
// their temporaries over half-way: a link to a victim file outside the
// destination, a folder, a hard link to the victim. The racer takes the
// first two temporaries it sees in their folder; the server sends nothing
// but the two files' first archives until it has taken two, so those two
// are the files' own, however the downloads run (a fast stream would
// otherwise bring the link's temporary, or a retry's, into that folder
// first).
TEST_F(TransferSwap, ATakenOverTemporaryIsATryThatFailed)
{
    std::vector<release_file> files = {
        {"All/big/one.bin", sky_test::noise(3 << 20, 11)},
        {"All/big/two.bin", sky_test::noise(3 << 20, 12)},
        {"All/readme.txt", "read me\n"},
        {"All/big/link", "one.bin", 0, true},
    };
    const std::string victim_bytes = "the victim's own bytes\n";
    for (swap_kind kind : {swap_symlink, swap_folder, swap_hard_link}) {
        SCOPED_TRACE(swap_kind_name(kind));
        sky_test::FakeClock clock;
        prepare(tmp.path() + std::to_string(int(kind)) + "/");
        publish(files);
        sky_test::ServerGate gate(root + "gate");
        ASSERT_TRUE(gate.ok());
        serve({"/a/R/All/big/one.bin.zip times=1", "/a/R/All/big/two.bin.zip times=1", "* " + gate.option()});
        stg.server_index = 0;
        const std::string victim = root + "victim", big = dest_dir_path + "big";
        sky_test::write_file(victim, victim_bytes);
        xfer_fixture::make_parent(big + "/");
        stg.rename_folder = 0;
        int ended = 0;
        {
            temp_swapper racer(big, kind, victim, 2);
            ended = install(&clock, [&] {
                racer.settle(big);
                if (racer.swapped() == 2 && gate.all_taken()) gate.release();
            });
            EXPECT_EQ(racer.swapped(), 2);
        }
        ASSERT_EQ(ended, 1);
        EXPECT_EQ(stg.install_error, 0);
        EXPECT_EQ(alerts.count(), 0u) << alerts.text();
        expect_installed(files);
        EXPECT_EQ(sky_test::read_file(victim), victim_bytes);
        struct stat st;
        ASSERT_EQ(stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
        // Each refusal is a failed try; the file came whole on the next.
        const std::string text = log.text().substr(log_from);
        int refused = 0;
        for (size_t at = 0; (at = text.find("replaced under its temporary name", at)) != std::string::npos; ++at)
            ++refused;
        EXPECT_EQ(refused, 2);
        EXPECT_EQ(server_failures(), 2);
        int big_requests = 0;
        for (const auto& p : requests_by_path())
            if (p.first.find(".bin.zip") != std::string::npos) big_requests += p.second;
        EXPECT_EQ(big_requests, 4);
    }
}

}  // namespace
