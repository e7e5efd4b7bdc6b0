// OGL_state: the fixed-function GL state cache and the buffer-binding
// caches. Every drawing routine states its whole GL state with OGL_setstate
// on every call; the cache talks to GL only for what differs from what it
// last set, so a frame of many small widgets costs a handful of GL calls.
// Owns: the cached state, num_units and the two bind counters. Depends on:
// glCore and glExt (calls go through the loader), ren's usable texture units.
// Does not: notice GL state changed behind its back, or another context made
// current (the caches are per process).
// Threads: main thread only (the first call's set-up is guarded).
#pragma once

// Argument values of OGL_setstate.
enum {
    fog_true = 0, fog_fals = 1,              // fog on / off (anything but 0 is off)
    lit_true = 2, lit_fals = 3,              // lighting and light 0 on / off
    al_none = 4, al_blend = 5, al_test = 6, al_both = 7,  // blending, alpha test
    deR_true = 8, deR_fals = 9,              // depth test on / off
    deW_true = 10, deW_fals = 11,            // depth writes on / off
};

// States fog, texture units (0 for none), lighting, alpha, depth test and
// depth write, calling GL only for what changed.
void OGL_setstate(int fog, int textures, int lighting, int alpha, int depth_test, int depth_write);

// Texture units the cache last enabled (capped to the usable units).
extern int num_units;

// One-entry caches of the vertex-array and index-array buffer bindings; a
// real bind adds 1 to the per-frame statistic "num_xdl_bind" or
// "num_xdl_bind_ind" (UTL_stat, made on the first real bind). Only while
// glExt.vbo_avail is on.
void OGL_bind_vbo(const unsigned long& buffer);
void OGL_bind_vbo_ind(const unsigned long& buffer);

// Forget every cache, so the next OGL_setstate reads GL again (tests, and
// a test's fresh context).
void OGL_state_reset_for_tests();
