// ztim: the clock. ztim.elapsed (real seconds since the first update) is
// "now" for every time-out and timed piece of the interface. Once per frame
// ztim_update measures real time, adapts the frame-period estimate, raises
// the once-per-interval flags and keeps the mouse-timing fields of mnw. The
// shell's frame (MACIBM_clock_frame) then drops the keyboard focus on a
// press and pulses the highlight colours 78..83.
// Owns: the global ztim. Depends on: the platform microsecond counter, the
// window record mnw and the log.
// Threads: main thread only; the microsecond functions on any thread.
#pragma once

#include <cstdint>
#include <string>

class ztim_class {
public:
    constexpr ztim_class()
        : rate(1.0f), frame_period(0.02f), sim_period(0.02f), sim_step(0), ratio(1.0f), frame_count(0),
          elapsed(0), sim_time(0), time_of_day{43200.0f, 43200.0f}, max_period(1.0f / 19.0f),
          day_of_year(90), sim_once{}, real_once{}
    {
    }

    void ztim_update();

    static uint64_t microsecs();
    static int del_time(uint64_t* last);
    static void profile_chart(const std::string& label, int end);
    void current_month_day(int* month, int* day) const;
    static void ztim_hrs_min_sec(float seconds, float* hours, float* minutes, float* secs);

    float rate;          // time-rate multiplier of the simulated step
    float frame_period;  // estimated real frame period, s
    float sim_period;    // frame period applied to simulated time, s
    float sim_step;      // signed simulated step of this frame, s
    float ratio;         // last measured actual/estimated frame time, 0.5..1.5
    int   frame_count;   // frames run (the event loop adds 1 per frame)
    float elapsed;       // real seconds since the first update
    float sim_time;      // simulated seconds; nothing advances it here
    float time_of_day[2];  // two times of day, s
    float max_period;    // longest frame period, s
    int   day_of_year;   // 0 = 1 January
    int   sim_once[9];   // simulated-time once-per-interval flags
    int   real_once[9];  // real-time once-per-interval flags

    // Forget the first-update time and every function-local measurement, so
    // a test can run the clock from its start again.
    static void reset_for_tests();
};

extern ztim_class ztim;

// The nine intervals of the once-per flags, s.
extern const float ztim_once_intervals[9];
