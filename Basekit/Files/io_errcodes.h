// io_errcodes: the program's own file and transfer failure codes (0 is
// success; other codes are errno values or negative file-system codes).
// error_str (io_errors) gives each its message.
#pragma once

enum {
    err_zip_open = 20001,           // a zip archive cannot be opened
    err_zip_read = 20002,           // an entry is short, or its name leaves the output folder
    err_zip_create = 20003,         // an archive cannot be created
    err_zip_write = 20004,          // kept in the table; not returned
    err_zip_fork_too_big = 20005,   // a resource fork of 2 GB or more
    err_file_open_read = 20006,     // a file cannot be opened (mapped) to read
    err_net_reconnect = 20007,      // kept in the table; not returned
    err_net_bad_state = 20008,      // kept in the table; not returned
    err_net_alloc = 20009,          // no connection could be allocated
    err_net_write_disk = 20010,     // kept in the table; not returned
    err_net_host_not_found = 20011, // the server name cannot be looked up
    err_zip_fork_header = 20012,    // an AppleDouble record is malformed
    err_pe_no_mz = 20013,           // no DOS header signature
    err_pe_no_pe = 20014            // no PE signature
};
