// tman_async: deferred scenery texture loading. A slot in state 101 waits
// for the scenery loader, whose worker reads the file while the upload
// stays on the thread that owns the GL context. The job in flight uses the
// module's decode buffer; a synchronous file load first asks the loader's
// force-finish object to complete it (tman_load).
//
// NOTE: a file that vanished or was damaged between register and the read
// is an ordinary failed load: the read answers 0 and finalize gives the
// slot the blank texture, the fail mode's flag and its log line.
#include <algorithm>
#include <string>

#include "tman.h"
#include "tman_internal.h"

// [SECTION] globals
// The one record the deferred path fills: one job is in flight at a time.
static tex_load_vars async_vars;

const int kProgressEvery = 40;  // loads between progress lines

// [SECTION] internal helpers
static bool waiting(const ref_dat_struct& slot) { return slot.state == tex_awaiting; }

static int count_waiting(const tman_class& t)
{
    int n = 0;
    for (size_t ref = size_t(std::max(t.async_cursor, 0)); ref < t.ref_dat.size(); ++ref)
        if (waiting(t.ref_dat[ref])) ++n;
    return n;
}

static std::string file_part(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// [SECTION] the job in flight
int tman_class::load_scenery_async_register(tman_force_finish_obj* obj)
{
    for (size_t ref = size_t(std::max(async_cursor, 0)); ref < ref_dat.size(); ++ref) {
        const ref_dat_struct& slot = ref_dat[ref];
        if (!waiting(slot)) continue;
        async_vars = tex_load_vars();
        async_vars.fail = slot.fail_mode;
        async_vars.ref = int(ref);
        async_vars.flags = slot.flags;
        async_vars.name = slot.name;
        async_job = &async_vars;
        force_finish = obj;
        return 1;
    }
    async_cursor = int(ref_dat.size());
    return 0;
}

void tman_class::load_scenery_async_work()
{
    if (async_job) async_result = load_texture_io(async_job);
}

void tman_class::load_scenery_async_finalize()
{
    if (!force_finish) return;
    if (async_job) load_texture_ogl(async_job, async_result);
    force_finish = nullptr;
    async_job = nullptr;
}

// [SECTION] loading at once
void tman_class::load_all_scenery_texes()
{
    tman_guard guard(*this);
    const int total = count_waiting(*this);
    int k = 0;
    for (size_t ref = size_t(std::max(async_cursor, 0)); ref < ref_dat.size(); ++ref) {
        if (!waiting(ref_dat[ref])) continue;
        const ref_dat_struct slot = ref_dat[ref];
        if (k % kProgressEvery == 0) {
            // The progress screen draws and swaps: not under the lock.
            unlock();
            tman_show_progress("Loading scenery texture " + file_part(slot.name) + ".", float(k) / float(total));
            lock();
        }
        load_texture_int(slot.fail_mode, int(ref), slot.flags, slot.name, 0);
        ++k;
    }
    async_cursor = int(ref_dat.size());
}

void tman_class::force_load_tex(int ref)
{
    tman_guard guard(*this);
    if (ref < 0 || size_t(ref) >= ref_dat.size()) return;
    const ref_dat_struct slot = ref_dat[size_t(ref)];
    // A free slot has no file to load: nothing to force.
    if (slot.state == tex_loaded || slot.format == 0) return;
    load_texture_int(slot.fail_mode, ref, slot.flags, slot.name, 0);
}

int tman_class::num_remaining_async_texes()
{
    tman_guard guard(*this);
    return count_waiting(*this);
}
