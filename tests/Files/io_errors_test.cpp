// The failure-message table and its look-up.
#include <cerrno>
#include <set>

#include <gtest/gtest.h>

#include "io_errcodes.h"
#include "io_errors.h"

TEST(ErrorStr, TableHoldsOwnCodesFirstAndNoCodeTwice)
{
    int rows = 0;
    std::set<int> seen;
    // The row with a null message ends the table and is not counted.
    for (const io_err_msg* row = kErrMsgs; row->message; ++row, ++rows) {
        // Codes are compared by number, so two names sharing one value, as EAGAIN and EWOULDBLOCK
        // do on Linux, would count as a repeat.
        EXPECT_TRUE(seen.insert(row->code).second) << "code " << row->code << " has two rows";
        if (rows < 12) {
            // The first twelve rows must run upward without gaps from err_zip_open: row 1 holds
            // that code itself, row 12 holds it plus 11.
            EXPECT_EQ(err_zip_open + rows, row->code) << "row " << rows + 1;
        }
    }
    // Pins the exact size, so adding or removing a row means changing this number too.
    EXPECT_EQ(79, rows);
}

// Checks exact wording, spelling included, so an edit to a listed message must be repeated here. A
// code with no row gets the fallback text with its number in parentheses, negative ones keeping
// their sign.
TEST(ErrorStr, MessagesAndFallback)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {err_net_reconnect, "We were unable to connct to the network due to an internal reconnect error"},
        {err_file_open_read, "We could not open a file to read from it"},
        {err_zip_fork_header, "Part of the downloaded zip file is corrupted (the resource fork header is bad)"},
        {-43, "File not found"},
        {-5000, "You have insufficient privileges for this operation"},
        {-48, "duplicate file name"},
        // C-library rows answer to this platform's numbers.
        {ENOTEMPTY, "Directory not empty"},
        {EAGAIN, "Resource temporarily unavailable"},
        {EDEADLK, "Resource deadlock avoided"},
        {ENAMETOOLONG, "File name too long"},
        {ENOSPC, "No space left on device. Perhaps your hard drive is full"},
        {EACCES, "Permission denied. Perhaps you do not have access to a directory or file system"},
        // No row: 0 is success, 20013 and 20014 have none, and numbers of
        // other platforms are not this platform's errors.
        {0, "Unknown error occurred (0)"},
        {err_pe_no_mz, "Unknown error occurred (20013)"},
        {err_pe_no_pe, "Unknown error occurred (20014)"},
        {-9999, "Unknown error occurred (-9999)"},
        {66, "Unknown error occurred (66)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, error_str(c.code)) << "code " << c.code;
}
