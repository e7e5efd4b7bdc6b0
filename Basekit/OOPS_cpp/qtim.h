// qtim: movie recording. The global recorder qtim turns what the window
// shows into a movie file while the program runs: once per frame, after all
// drawing, it copies the finished picture into texture 405, scales it to the
// movie size on the GPU, reads it back (through a pixel-pack buffer when GL
// has them) and hands the frame record to a compressor thread, which
// compresses it as JPEG and appends it to the movie "Skyrova movie take-N.mov"
// in the working folder. qtim.cpp is the recording side (state machine,
// pacing, capture, the pool of frame records, the settings window);
// qtim_movie.cpp the writing side (the file, take numbers, the compressor
// thread, the flush protocol, the fatal alerts of the movie steps).
// Owns: the global qtim, the frame records, the two queues, the compressor
// thread, the open movie. Depends on: the platform movie writer
// (plat_movie), the thread layer, the clock ztim, the texture manager
// (texture 405 from the scratch image), glExt (pixel-pack buffers), the
// state cache, oglp, the widgets (settings window), mnw, the alert channel.
// Does not: record anything unless asked: nothing in the installer starts a
// recording, so the hook answers 0 and the shell swaps as usual.
// Threads: every member runs on the main thread with the window's context
// current; only the compressor thread (started here) runs QT_Thread. The two
// exchange frame records through the queues and nothing else.
#pragma once

#include <string>

// One frame on its way between the recorder and the compressor; owned by
// whoever last received it.
struct qtim_frame {
    float          seconds = 0;       // the stretch of time the frame stands for, s
    unsigned char* pixels = nullptr;  // movie width x height x 4 bytes, rows top first, A,R,G,B
};

// Recorder states.
enum { qtim_idle = 0, qtim_recording = 1, qtim_stop_requested = 2 };

class qtim_class {
public:
    qtim_class();
    ~qtim_class();
    qtim_class(const qtim_class&) = delete;
    qtim_class& operator=(const qtim_class&) = delete;

    // The shell's per-frame hook, after all drawing: 1 when the recorder has
    // swapped the buffers itself this frame, else 0.
    int  mov_per_frame();
    // Idle: starts a recording in new_state (1 records a movie). Recording:
    // stops once at least 3 records have come back. Nothing when disabled.
    void mov_toggle(int new_state);
    // Captures a frame when one is due and swaps; 0 only on the first frame
    // of a recording (the shell swaps that one).
    int  mov_add_frame();
    // "Quicktime Movie Recording..." at the bottom left, colour 57.
    void draw_record_lgt();
    // Stops a recording that runs, then ends the compressor thread.
    void stop_thread();
    // The recorder's settings window.
    void qtim_wind();

    int   enabled = 0;               // 1 when movies can be written
    int   state = qtim_idle;         // qtim_idle, qtim_recording, qtim_stop_requested
    int   movie_width = 320;         // px, 32..2048 in the settings window
    int   movie_height = 0;          // px, set at each start
    float frames_per_second = 20.0f; // 10..99 in the settings window
    int   returned_count = 0;        // records back from the compressor since the start
};

extern qtim_class qtim;

// [SECTION] pure rules (tests read them directly)
// The movie's height for a window: window height x movie width / window
// width, integer division.
int qtim_movie_height(int window_w, int window_h, int movie_w);
// Pacing: true when a frame is due at `now` (clock seconds) after `prev`
// at `fps`; *step is then the time it stands for: one period when less than
// two periods have passed (so small jitter does not stretch frames), else
// the whole gap.
bool qtim_frame_due(float now, float prev, float fps, float* step);
// A frame's sample duration in 1/600 s: seconds x 600 truncated, 1..60.
int qtim_sample_duration(float seconds);
// The name of take n: "Skyrova movie take-" n ".mov".
const char* qtim_take_name(int take, char (&buf)[64]);

// [SECTION] the writing side (qtim_movie.cpp)
// The compressor thread's entry; its argument is ignored.
void* QT_Thread(void*);
// A fatal alert of a movie step: message, detail, text and the library's
// result code with its sign.
void mov_alert(const std::string& message, const std::string& detail, const char* text, int code);

// Tests: the last take number used (starts at 0, never reset by the program).
int  qtim_last_take();
void qtim_set_last_take(int take);
