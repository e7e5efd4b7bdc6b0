// tman: the texture manager, one global tman_class tman. A texture ref is
// both the caller's handle and the GL texture name the texture lives under:
// refs 1..1129 are manual (the caller picks them), refs from 1130 up are
// dynamic (handed out by name and reference-counted). The manager keeps the
// reference table, loads textures (the scratch image, or a DDS, PNG or BMP
// file found by content, scaled to the resolution level) and uploads them
// with their mip levels, binds refs through the binding cache, unloads,
// releases and purges them, and keeps three sticky flags of failed loads
// that the shell's frame loop reports once per kind. A failed load shows
// the blank grey texture 925, which tman_register_blank makes at start-up.
// Depends on: TEX_bind (binding, GL calls), the image readers (TEX_png,
// TEX_bmp, TEX_dds, TEX_utils), zmap (files), the command line ("--no_dds"),
// glExt, the state cache's num_units, the window record mnw (resolution
// level, window size), the scratch image, the thread layer's recursive
// mutexes, the alert channel and the log.
// The deferred scenery path (tman_async.cpp) splits a waiting slot's load
// into the file read, which may run on a worker, and the upload on the GL
// thread.
// Does not: decide when the scratch image is filled (callers do), draw, or
// mark slots as waiting or run the worker (the scenery loader does).
// Threads: everything that touches GL runs on the thread that owns the GL
// context; the table, counts and name map are guarded by one recursive
// mutex, which other modules take around single reads of a slot (lock,
// unlock). The failure flags are plain ints polled by the main thread.
#pragma once

#include <pthread.h>

#include <map>
#include <set>
#include <string>
#include <vector>

typedef int tex_fail_mode;  // 0 silent, 1 scenery, 2 aircraft, 3 installation, 4 fatal, other: log only
typedef int tex_load_time;  // 100 with the start-up progress line, 101, 102

const int tman_first_dynamic = 1130;  // refs below are manual
const int tman_blank_ref = 925;       // "t_blank_gray", shown by failed loads

// Slot states.
enum { tex_loaded = 100, tex_awaiting = 101, tex_unloaded = 102 };

// One entry of the reference table.
struct ref_dat_struct {
    std::string name = "un-inited";  // file path or scratch name last loaded
    int   gl_id = 0;       // GL name bound: the ref, 925's after a failed load, 0 unloaded
    float dx = 0, dy = 0;  // image size as loaded (after scaling), px
    float tex_dx = 0, tex_dy = 0;  // GL texture size, texels
    int   vram = 0;        // estimated video memory, bytes; 0 nothing uploaded
    int   format = 0;      // GL pixel format; 0 marks a free slot
    int   state = tex_unloaded;
    int   flags = 0;       // load flags last used
    int   fail_mode = 4;   // fail mode last used
    int   ref_count = -1;  // references to a dynamic ref; -1 manual or fresh
};

// One load in flight.
struct tex_load_vars {
    tex_fail_mode fail = 0;
    int         ref = 0;
    int         flags = 0;       // 0..0x3FFF
    int         format = 0;      // GL pixel format of the image read
    int         has_mips = 0;    // 1: data holds the whole chain of levels
    signed char bytes = 0;       // bytes per pixel
    int         alpha_follows_file = 0;
    int         dx = 0, dy = 0;          // image size after scaling, px
    int         tex_dx = 0, tex_dy = 0;  // texture size, texels
    std::string name;
    unsigned char* data = nullptr;  // pixels, rows bottom-up, tex_dx apart
};

// The deferred scenery loader's hook: completes the job in flight before a
// file load reuses the decode buffer.
class tman_force_finish_obj {
public:
    virtual ~tman_force_finish_obj() {}
    virtual void finish() = 0;
};

class tman_class {
public:
    tman_class();
    ~tman_class();
    tman_class(const tman_class&) = delete;
    tman_class& operator=(const tman_class&) = delete;

    // [loading] the ref now holding the name, or 0 (empty name, a manual
    // load that failed, a reload found by name that failed).
    int load_texture(tex_fail_mode fail, int ref, int flags, tex_load_time when, const std::string& name);
    int load_texture_int(tex_fail_mode fail, int ref, int flags, const std::string& name, int unused);
    // 0 nothing read, 1 the scratch image, 2 a file.
    int load_texture_io(tex_load_vars* record);
    // The upload, or the blank texture and the fail mode when io is 0.
    int load_texture_ogl(tex_load_vars* record, int io);

    // [deferred scenery] slots in state 101 wait for the scenery loader.
    // register takes the first waiting slot from the cursor up as the job
    // in flight (1) or finds none (0, the cursor goes to the end); work
    // reads its file (no GL, no lock: a worker may run it); finalize
    // uploads it, or shows the blank texture when the read failed, on the
    // GL thread. The caller does the locking around these three.
    int  load_scenery_async_register(tman_force_finish_obj* obj);
    void load_scenery_async_work();
    void load_scenery_async_finalize();
    // Locked: every waiting slot loaded at once, with a progress line every
    // 40th; one slot loaded unless it is loaded; the slots still waiting.
    void load_all_scenery_texes();
    void force_load_tex(int ref);
    int  num_remaining_async_texes();

    // [table]
    void bind_ref(int ref, int unit, int env_mode);
    void unload_texture(int ref);
    void unload_texture_internal(int ref, int unused);
    void release_texture(int ref);
    void purge_unused_texes();
    int  total_texes();
    int  loaded_texes();
    int  tot_vram();

    // [failure flags] 0 none, 1 failed since the reset, 2 muted.
    int  has_scene_load_fail() const { return scene_fail == 1; }
    int  has_plane_load_fail() const { return plane_fail == 1; }
    int  has_instl_load_fail() const { return instl_fail == 1; }
    void reset_scene_load_fail() { scene_fail = 0; }
    void reset_plane_load_fail() { plane_fail = 0; }
    void reset_instl_load_fail() { instl_fail = 0; }
    void mute_scene_load_fail() { scene_fail = 2; }
    void mute_plane_load_fail() { plane_fail = 2; }
    void mute_instl_load_fail() { instl_fail = 2; }

    float scale_rat() const;
    void  reset_bind();
    void  set_blend_level(int unit, float level);

    // Other modules read one slot field at a time between these.
    void lock();
    void unlock();

    int async_cursor = 0;   // first slot the deferred loading examines
    int loaded_count = 0;   // slots holding an uploaded texture
    int total_count = 0;    // slots given a name and format, not unloaded since
    std::vector<ref_dat_struct> ref_dat;  // indexed by ref; grows, never shrinks
    int scene_fail = 0, plane_fail = 0, instl_fail = 0;
    tex_load_vars* async_job = nullptr;   // deferred job in flight
    int async_result = 0;                 // its read result
    tman_force_finish_obj* force_finish = nullptr;
    pthread_mutex_t mutex;                // recursive
    std::map<std::string, int> tex_hash;  // name -> ref, first registration wins
    std::set<int> missing_reported;       // refs whose bind of nothing was reported
    int maxtexdim = 0;                    // GL_MAX_TEXTURE_SIZE at the last load

    // Grows the table with fresh slots so that it holds ref.
    void grow_table(int ref);
    // Drops the name map's entry for the slot's name when it points at ref.
    void forget_name(int ref);

private:
    void set_fail_flag_for(tex_fail_mode fail);
    int  load_failed(tex_load_vars* record);
};

extern tman_class tman;

// The manager's side of the drawing calls' door (OGL_texbind), installed by
// the shell at start-up: binding, loaded sizes, scratch loads, the binding
// cache.
struct OGL_tex_manager;
const OGL_tex_manager* tman_ogl_side();

// Start-up: registers the blank grey texture 925 (a small real texture),
// once GL is up and before any other texture loads.
void tman_register_blank();

// The start-up progress screen ("Loading bitmap " lines): an optional hook
// the shell installs; missing, nothing is shown.
typedef void (*tman_show_init_fn)(const std::string& line, float* fraction);
void tman_set_show_init(tman_show_init_fn fn);

// Free-standing steps of the load pipeline.
int   load_any_into_scratch(std::string name, int ref, int flags, int& format, int& has_mips,
                            signed char& bytes, int alpha_follows_file, int* dx, int* dy, int* tex_dx, int* tex_dy);
float TEX_get_scale(std::string name, int ref, int flags, int sw, int sh, int* dx, int* dy, int* tex_dx,
                    int* tex_dy, int source_kind);
void  check_dxy(int n, std::string name);

// Tests: forgets every slot, name, count and flag and the binding cache (a
// fresh GL context follows), without touching GL.
void tman_reset_for_tests();
