// io_errors: the messages of the file and transfer failure codes. Owns the
// constant table kErrMsgs (own codes, then C-library error numbers, then the
// old file-system codes) and error_str, which the installer, the builder and
// the about box put into their alerts.
// Depends on: io_errcodes (the own codes), <cerrno>. Does not: log, alert or
// translate; the texts are shown to users exactly as they stand.
// Threads: any thread (the table is constant, the result is a new string).
#pragma once

#include <string>

// One row of the message table; the table ends with a row whose text is null.
struct io_err_msg {
    int         code;     // own code, errno value or negative file-system code
    const char* message;  // the sentence shown to the user
};

extern const io_err_msg kErrMsgs[];

// The message of a code, or "Unknown error occurred (<code>)" when no row has it.
std::string error_str(int code);
