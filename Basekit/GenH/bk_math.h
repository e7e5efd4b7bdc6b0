// bk_math: unit conversion factors and small math constants shared by all
// modules. Each translation unit holds its own copy (internal linkage), set
// at its static initialisation. Depends on nothing; any thread.
#pragma once

// Float factors for converting units, each applied by multiplying, plus a few limits and a clamp
// helper: 100 metres times mtrstoft gives 328.084 feet. Many factors come in there-and-back pairs
// that are rounded separately, so a round trip lands close to the start value, not exactly on it.
// Nothing here is written at run time, and no order of use is needed.
static const float littogal = 0.264172f;
static const float kgstolbs = 2.204622f;
static const float mtrstoft = 3.28084f;
static const float watttohp = 0.001341022f;
static const float radtodeg = 57.29578f;
static const float degtorad = 0.01745329f;
static const float fpstokts = 0.5924838f;
static const float ktstomsc = 0.5144445f;
static const float msctokts = 1.943844f;
static const float rpmtorsc = 0.1047198f;
static const float rsctorpm = 9.549295f;
static const float fpmtomsc = 0.00508f;
static const float msctofpm = 196.8504f;
static const float nmtomtrs = 1852.0f;
static const float mtrstonm = 0.0005399568f;
static const float smtomtrs = 1609.344f;
static const float mtrstosm = 0.0006213712f;
static const float sftosmtr = 0.09290304f;
static const float smtrtosf = 10.76391f;
static const float lbstontn = 4.444427f;
static const float ntntolbs = 0.225001f;
static const float ftlbtonm = 1.354661f;
static const float nmtoftlb = 0.738192f;
static const float endtomed = 514.9391f;
static const float medtoend = 0.001941977f;
static const float enptomep = 47.83941f;
static const float meptoenp = 0.02090327f;
static const float enItomtI = 0.04214012f;
static const float mtltoenl = 23.73035f;
static const float pasto_hg = 0.0002952874f;
static const float hg_topas = 3386.531f;
static const float milto_hg = 0.02952874f;
static const float hg_tomil = 33.86531f;
static const float sm_to_nm = 0.8689762f;
static const float lbhtokgs = 0.0001259979f;
static const float kgstolbh = 7936.639f;
static const float pastopsi = 0.0001450326f;
static const float msctomph = 2.236936f;
static const float mphtomsc = 0.44704f;
// Same value as kgstolbh: 2.204622 pounds per kilogram times 3600 seconds per hour gives 7936.639.
static const float kgstopph = 7936.639f;

static const float scn_vis_ele = 30480.0f;
static const float loc_deg_per_dot = 1.2f;
static const float gls_deg_per_dot = 0.28f;
static const float prd_min = 1.0f / 1010.0f;

// The three arguments must deduce one type T. With lo <= hi, 12 in 0..10 gives 10 and -3 gives 0;
// a float NaN fails both tests and comes back unchanged.
template <class T> inline T intrp_clamp(T v, T lo, T hi) { return v < lo ? lo : (v > hi ? hi : v); }
