// ins_fetch: the two downloads before a comparison: the server list from
// the maker's web host (HTTP slot 0) and the release's directory archive
// from the current server (slot 1). Both are polled once per frame and
// retried without end, after pauses of 1, 2, 4 ... 30 s, so a machine
// without network neither floods the network nor the log: each failed try
// writes one line (the HTTP client writes its failure block once per kind).
// A directory archive that cannot be unpacked is a failed download like
// any other: another server is chosen, with no alert. Once every server
// has failed since it last worked, the screen is given a note saying so.
// Owns: the fetch state (pauses, tries, the note). Depends on: the HTTP
// client, the server list and choice (ins_serverlist), the directory
// archive (ins_directory), the web settings, the installer globals and
// stg, the clock ztim, the log jer. Does not: draw, read the directory.
// Threads: main thread only.
#pragma once

#include <string>

// While stg.server_count is -1: one poll of the server list, read when it
// has arrived. Nothing while a pause runs.
void FETCH_poll_server_list();

// While stg.dir_state is 0 and there are servers: one poll of the
// directory archive from the current server; unpacked into the temporary
// folder when it has arrived (stg.dir_state 1).
void FETCH_poll_directory();

// What the screen shows while every server has failed to give the
// directory: three lines; false when there is nothing to say.
bool FETCH_no_directory_note(std::string lines[3]);

// What the screen shows once the server list has failed three tries in a
// row: what failed (the proxy when one is set and could not be reached,
// the status when the server answered) and when the next try is, as one
// line; false before that, and once the list has been read.
bool FETCH_list_failure_note(std::string* line);

// The pause before the next try of the server list and of the directory,
// s (0 before the first failure). For the screen and tests.
float FETCH_list_pause();
float FETCH_directory_pause();

// Forgets pauses, tries and the note (tests; a new run starts so).
void FETCH_reset();
