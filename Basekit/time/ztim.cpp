// ztim: the clock.
#include "ztim.h"

#include <cmath>
#include <iomanip>

#include "bk_globals.h"
#include "plat_time.h"

// [SECTION] globals
// Constant-initialised (its constructor is constexpr), so the clock is ready
// for the constructors of other files' globals.
ztim_class ztim;

// Longest first, in seconds. Entry i belongs to sim_once[i] and real_once[i], so the order and the
// count of nine must stay in step with those arrays.
const float ztim_once_intervals[9] = {10.0f, 5.0f, 2.0f, 1.0f, 0.5f, 0.2f, 0.1f, 0.05f, 0.025f};

// February is fixed at 28 days, so the table adds up to 365 and the last valid day_of_year is 364.
static const int days_in_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// [SECTION] measurement state
// One set for the program: kept between frames by the update.
struct update_state {
    bool  started = false;
    float start_time = 0;          // s, at the first update
    float period[2] = {0.02f, 0.02f};       // adaptive periods: main, interface
    int   counter[2] = {0, 0};              // frames of each kind
    // Value of elapsed when the kind was last adapted. It is also pulled forward while the other
    // kind runs, so time spent there is not counted as slow frames.
    float last_measured[2] = {0, 0};        // s
    float once_last[2][9] = {};             // last sample of each flag: sim, real
    // Starting at 999 makes the first update count as a mouse movement, unless the mouse really is
    // within 0.5 of that position.
    float last_mouse_x = 999, last_mouse_y = 999;
};
static update_state g_update;

// Shared by the microsecond functions.
static bool g_counter_started = false;
static uint64_t init_call = 0;    // counter at the first use
static uint64_t old_mark = 0;     // mark shared by del_time(null) and profile_chart
static bool g_profile_started = false;
static float g_profile_last_total = 0;  // s

enum { kind_main = 0, kind_interface = 1 };


// Clears the file's own state only: the members of ztim, such as elapsed and frame_period, keep
// their values until the next update writes them. The counter's zero point is taken anew at the
// next microsecs call.
void ztim_class::reset_for_tests()
{
    g_update = update_state();
    g_counter_started = false;
    init_call = old_mark = 0;
    g_profile_started = false;
    g_profile_last_total = 0;
}

// [SECTION] microseconds
uint64_t ztim_class::microsecs()
{
    uint64_t now = PLAT_microseconds();
    // The first call fixes the zero point and so returns 0; every later value is relative to it.
    if (!g_counter_started) {
        g_counter_started = true;
        init_call = now;
    }
    return now - init_call;
}

// Returns the microseconds since the mark and moves the mark to now. A mark of 0 yields the time
// since the counter's first use. The result is an int, so a gap has to stay below about 2147 s.
int ztim_class::del_time(uint64_t* last)
{
    uint64_t now = microsecs();
    uint64_t* mark = last ? last : &old_mark;
    int delta = int(now - *mark);
    *mark = now;
    return delta;
}

// [SECTION] frame step
// Every 10th frame of a kind the period moves toward the measured one by the
// fourth root of the clamped ratio.
static void adapt_period(ztim_class& clock, int kind)
{
    // The counter is read before it is raised, so a kind adapts on its first frame and then on its
    // 11th, 21st and so on.
    int before = g_update.counter[kind]++;
    if (before % 10 != 0) return;
    // The factor 0.1 turns the time of ten frames into a mean. With a period of 0.02 and 0.3 s
    // gone by, the mean is 0.03 and the ratio 1.5; its fourth root, about 1.107, moves the period
    // to about 0.0221 rather than straight to 0.03.
    float measured = ((clock.elapsed - g_update.last_measured[kind]) * 0.1f) / g_update.period[kind];
    if (measured < 0.5f) measured = 0.5f;
    if (measured > 1.5f) measured = 1.5f;
    clock.ratio = measured;
    float period = g_update.period[kind] * float(std::pow(measured, 0.25));
    if (period < 0.0010000999f) period = 0.0010000999f;
    // Below 19 frames per second the estimate stays at about 0.0526 s, so one simulated step
    // cannot grow without limit.
    if (period > 1.0f / 19.0f) period = 1.0f / 19.0f;
    g_update.period[kind] = period;
    g_update.last_measured[kind] = clock.elapsed;
}

// Expects sim_step to hold the plain period already, which is what time rates without a case, such
// as 1 and 7, keep. Only case 0 with a nonzero rate also changes sim_period; with a rate of 0 just
// the step stops.
static void apply_time_rate(ztim_class& clock, float period)
{
    switch (mnw.time_rate) {
        case 0:
            if (clock.rate != 0) clock.sim_period = clock.sim_step = period * clock.rate;
            else clock.sim_step = 0;
            break;
        case 2: clock.sim_step = period * -5.0f; break;
        case 3: clock.sim_step = -period; break;
        case 4: clock.sim_step = period * -0.2f; break;
        case 5: clock.sim_step = 0; break;
        case 6: clock.sim_step = period * 0.2f; break;
        case 8: clock.sim_step = period * 5.0f; break;
        default: break;
    }
}

static void adapt_frame_period(ztim_class& clock)
{
    const bool interface_case = mnw.current_window != 0 && mnw._sec_mon_inuse == 0;
    if (interface_case) {
        // Keeps the main kind's mark current while a window is open, so its next measurement
        // starts from when the window closed.
        g_update.last_measured[kind_main] = clock.elapsed;
        // Windows 995 to 999 adapt nothing: the periods and the step stay as the previous frame
        // left them.
        if (mnw.current_window < 995 || mnw.current_window > 999) {
            adapt_period(clock, kind_interface);
            clock.frame_period = clock.sim_period = clock.sim_step = g_update.period[kind_interface];
        } else {
            g_update.last_measured[kind_interface] = clock.elapsed;
        }
        return;
    }
    adapt_period(clock, kind_main);
    float period = g_update.period[kind_main];
    clock.frame_period = clock.sim_period = clock.sim_step = period;
    apply_time_rate(clock, period);
    g_update.last_measured[kind_interface] = clock.elapsed;
}

// A flag is 1 for a single update. The sample becomes t itself, not the old sample plus the
// interval, so a long stall raises a flag once instead of several times in a row. The absolute
// difference lets it work when time runs backwards too. For the 0.1 s flag last raised at 2.00, t
// = 2.12 raises it and t = 2.14 clears it.
static void raise_once_flags(int flags[9], float last[9], float t)
{
    for (int i = 0; i < 9; ++i) {
        flags[i] = 0;
        if (std::fabs(t - last[i]) > ztim_once_intervals[i]) {
            flags[i] = 1;
            last[i] = t;
        }
    }
}

static void keep_mouse_timing(float t)
{
    // All three results are taken before a press overwrites press_time; afterwards every press
    // would look like a double click. A press at 4.00 released at 4.10 is a click, and a second
    // press at 4.20 is a double click.
    const int held_long = mnw.mouse_held && t > mnw.press_time + 0.25f;
    const int double_click = mnw.mouse_down && t < mnw.press_time + 0.25f;
    const int click = mnw.mouse_up && t < mnw.press_time + 0.25f;
    mnw.held_long = held_long;
    mnw.double_click = double_click;
    mnw.click = click;
    if (mnw.mouse_down) {
        mnw.mouse_held = 1;
        mnw.mouse_move_time = mnw.press_time = t;
    }
    if (mnw.mouse_up) {
        mnw.mouse_held = 0;
        mnw.held_long = 0;
    }
    if (std::fabs(mnw.mouse_x - g_update.last_mouse_x) > 0.5f ||
        std::fabs(mnw.mouse_y - g_update.last_mouse_y) > 0.5f)
        mnw.mouse_move_time = t;
    g_update.last_mouse_x = mnw.mouse_x;
    g_update.last_mouse_y = mnw.mouse_y;
}

void ztim_class::ztim_update()
{
    // The division is done in double, so the large microsecond count loses precision only once, in
    // the final narrowing to float.
    const float now = float(double(microsecs()) / 1000000.0);
    if (!g_update.started) {
        g_update.started = true;
        g_update.start_time = now;
    }
    // Set before the steps below, which all measure against elapsed.
    elapsed = now - g_update.start_time;

    adapt_frame_period(*this);
    raise_once_flags(sim_once, g_update.once_last[0], sim_time);
    raise_once_flags(real_once, g_update.once_last[1], elapsed);
    keep_mouse_timing(elapsed);
}

// [SECTION] profiling
// The log keeps its own precision for the lines that follow a mark.
static void write_profile_mark(const std::string& label, int end)
{
    const int d = ztim_class::del_time(nullptr);
    // The mark is in microseconds and a tenth of it is printed, so 2500 shows as 250.
    jer << std::setw(1) << std::setprecision(0) << label << "=" << std::setw(6) << std::setprecision(0)
        << d * 0.1 << " | ";
    if (!end) return;
    const float now = float(double(ztim_class::microsecs()) / 1000000.0);
    // The first end mark has no predecessor, so its total is 0.
    if (!g_profile_started) {
        g_profile_started = true;
        g_profile_last_total = now;
    }
    const float total = now - g_profile_last_total;
    g_profile_last_total = now;
    jer << "   total: " << std::setw(5) << std::setprecision(3) << total << " sec for topwi=" << mnw.current_window
        << "\n";
}

void ztim_class::profile_chart(const std::string& label, int end)
{
    // With profiling off the shared mark does not move either, so the first figure after switching
    // it on covers the whole gap.
    if (!mnw.profile) return;
    const std::streamsize precision = jer.precision();
    const std::ios::fmtflags flags = jer.flags();
    jer.setf(std::ios::fixed, std::ios::floatfield);
    write_profile_mark(label, end);
    jer.precision(precision);
    jer.flags(flags);
}

// [SECTION] calendar
void ztim_class::current_month_day(int* month, int* day) const
{
    *month = 0;
    if (day_of_year < 31) {
        *day = day_of_year + 1;
        return;
    }
    // sum counts the days to the end of month m, before those to its start. Day 90 passes 31, 59
    // and 90 and stops at m = 3 with before = 90, giving day 1 of month 3: 1 April, since months
    // count from 0 and days from 1.
    int sum = 31;
    int before = 0;
    int m = 0;
    // Past the table's end (day 365 or more) the date stays 31 December.
    while (sum <= day_of_year && m < 11) {
        before = sum;
        ++m;
        sum += days_in_month[m];
    }
    if (sum <= day_of_year) {
        *month = 11;
        *day = 31;
        return;
    }
    *month = m;
    *day = day_of_year - before + 1;
}

// Fractions of a second are dropped and hours do not wrap at 24. 3725.9 gives 1 hour, 62 - 60 = 2
// minutes and 3725 - 3600 - 120 = 5 seconds.
void ztim_class::ztim_hrs_min_sec(float seconds, float* hours, float* minutes, float* secs)
{
    const int h = int(double(seconds) / 3600.0);
    const int m = int(double(seconds) / 60.0) - int(double(h) * 60.0);
    const int s = int(double(seconds)) - int(double(h) * 3600.0) - int(double(m) * 60.0);
    *hours = float(h);
    *minutes = float(m);
    *secs = float(s);
}
