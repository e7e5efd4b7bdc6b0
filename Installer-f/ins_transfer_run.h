// ins_transfer_run: runs the transfer engine on its own thread, so that
// downloads, hand-offs to the workers, checks and renames go on while the
// frame rests or draws. The thread steps grab_files as the streams'
// connections are ready and never while the frame holds the engine: the
// frame takes the hold for its own work (MACIBM_set_frame_hold) and gives
// it for the pump's wait and the rasterising, so everything the engine
// writes and the screen shows (the stream table, the progress counters,
// stg, the current file, the destination, the clock the engine reads) is
// read and written by one thread at a time. The engine's log lines and
// alerts are kept in order and put in the log and on screen by the main
// thread (XRUN_publish), alerts where they happened among the lines.
// A modal window opened while the frame holds the engine pauses the
// transfer, as it pauses the frames.
// Owns: the thread, its hold and its outbox. Depends on: the engine
// (ins_transfer), the thread layer, the log jer, the alert channel, the
// frame loop's hold (bk_event).
// Does not: decide what a transfer does (the engine does), draw, or end
// the screen's phase.
// Threads: every XRUN_ function is called on the main thread; the thread
// it starts only calls the engine.
#pragma once

// [SECTION] the frame's side
// The frame hold the application installs with MACIBM_set_frame_hold.
void XRUN_take();
void XRUN_give();

// [SECTION] the transfer
// Starts the thread on the stream table as it stands (after
// reset_streams); the transfer's start time (next.start_time) is now. It
// steps only once the frame gives the hold, which the caller then has: it
// is called from the frame's work.
void XRUN_start();

// The thread was started and its end not yet taken by XRUN_result or
// XRUN_stop.
bool XRUN_running();

// The engine's log lines and alerts since the last call, in the order they
// happened: the lines go to jer, the alerts are shown between them.
void XRUN_publish();

// What the engine's last step returned once it reported the end (1 every
// entry handled; stg.install_error after an unpacking failure), the thread
// then joined and what it left published; 0 while it runs or when none
// was started.
int XRUN_result();

// Stops the thread after its current step (waiting for it with the hold
// given up, so it may finish the step), publishes what it left and resets
// the streams (reset_streams). Without a thread, only the reset.
void XRUN_stop_and_reset();
