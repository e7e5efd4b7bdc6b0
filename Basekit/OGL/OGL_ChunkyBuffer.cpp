// OGL_ChunkyBuffer: streams of 1024-byte blocks packed into one store.
#include "OGL_ChunkyBuffer.h"

#include <cstring>

#include "OGL_extensions.h"
#include "OGL_state.h"
#include "bk_alert.h"
#include "bk_memory.h"

// [SECTION] globals
UTL_stat g_mem_used("memory/chunky_buffers", stat_memory, 0);

// [SECTION] internal helpers
static chunky_block* new_block()
{
    // Pool memory runs no constructor, so the header fields are set by hand; the data bytes stay
    // unset until append fills them.
    chunky_block* b = static_cast<chunky_block*>(nedmalloc(sizeof(chunky_block)));
    b->next = nullptr;
    b->free_bytes = chunky_block_bytes;
    return b;
}

static int used_bytes(const chunky_block* b) { return chunky_block_bytes - b->free_bytes; }

// Frees a region's remaining blocks.
static void free_blocks(chunky_region* r)
{
    for (chunky_block* b = r->first_block; b;) {
        chunky_block* next = b->next;
        nedfree(b);
        b = next;
    }
    // The nulls carry meaning: is_packed reads a null first_block as packed, and append refuses a
    // region whose cur_block is null.
    r->first_block = r->cur_block = nullptr;
    r->write_ptr = nullptr;
}

// [SECTION] collecting
chunky_region* OGL_chunkybuffer::new_subregion()
{
    chunky_region* r = static_cast<chunky_region*>(nedmalloc(sizeof(chunky_region)));
    r->next = nullptr;
    r->first_block = r->cur_block = new_block();
    r->write_ptr = r->cur_block->bytes;
    r->offset = 0;
    if (last) last->next = r;
    else first = r;
    last = r;
    return r;
}

void OGL_chunkybuffer::append(chunky_region* r, const void* item, int bytes)
{
    if (!r || !r->cur_block || bytes <= 0 || bytes > chunky_block_bytes) {
        MACIBM_ALERT(0, "OGL_chunkybuffer::append", "An item must be 1 to 1024 bytes, before packing.", "", "",
                     t_exit);
        return;
    }
    // An item is never split: 32 bytes offered to a block with 1000 used open a new one. The 24
    // bytes left over are not counted by used_bytes, so packing closes the gap and the item lands
    // at byte 1000 of the stream.
    if (r->cur_block->free_bytes < bytes) {
        chunky_block* b = new_block();
        r->cur_block->next = b;
        r->cur_block = b;
        r->write_ptr = b->bytes;
    }
    std::memcpy(r->write_ptr, item, size_t(bytes));
    r->write_ptr += bytes;
    r->cur_block->free_bytes -= bytes;
}

// [SECTION] packing
void OGL_chunkybuffer::calc_offsets()
{
    // Starting from 0 lets repeated calls before packing give the same result. Streams of 1500 and
    // 200 bytes get offsets 0 and 1500, and size 1700.
    size = 0;
    for (chunky_region* r = first; r; r = r->next) {
        r->offset = size;
        for (chunky_block* b = r->first_block; b; b = b->next) size += used_bytes(b);
    }
}

// A buffer is packed once; packing frees the blocks, so a region without
// its first block tells a packed buffer.
static bool is_packed(const OGL_chunkybuffer& c)
{
    return c.vbo != 0 || c.data != nullptr || (c.first && !c.first->first_block);
}

bool OGL_chunkybuffer::pack_start()
{
    // Must come before calc_offsets: with the blocks gone it would reset size to 0, and the
    // destructor would then subtract the wrong amount from g_mem_used.
    if (is_packed(*this)) {
        MACIBM_ALERT(0, "OGL_chunkybuffer: a buffer is packed only once.", "", "", "", t_exit);
        return false;
    }
    calc_offsets();
    g_mem_used.value += float(size);
    return true;
}

void OGL_chunkybuffer::finalize_vbo(int static_data)
{
    // Tested before pack_start so that a refusal leaves the blocks and the statistic untouched.
    if (!glExt.vbo_avail) {
        MACIBM_ALERT(0, "OGL_chunkybuffer::finalize_vbo", "Vertex buffer objects are not available.", "", "",
                     t_exit);
        return;
    }
    if (!pack_start()) return;
    glExt.glGenBuffersARB(1, &vbo);
    GLint saved = 0;
    glCore.glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &saved);
    glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, vbo);
    // A null source only reserves size bytes; the loop then fills them block by block in the order
    // of calc_offsets, so each region's offset matches where its bytes land.
    glExt.glBufferDataARB(GL_ARRAY_BUFFER_ARB, size, nullptr, static_data ? GL_STATIC_DRAW_ARB : GL_STREAM_DRAW_ARB);
    data = nullptr;
    int at = 0;
    for (chunky_region* r = first; r; r = r->next) {
        for (chunky_block* b = r->first_block; b; b = b->next) {
            glExt.glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, at, used_bytes(b), b->bytes);
            at += used_bytes(b);
        }
        free_blocks(r);
    }
    glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, GLuint(saved));
}

void OGL_chunkybuffer::finalize_mem()
{
    if (!pack_start()) return;
    unsigned char* out = static_cast<unsigned char*>(nedmalloc(size_t(size)));
    data = out;
    for (chunky_region* r = first; r; r = r->next) {
        for (chunky_block* b = r->first_block; b; b = b->next) {
            // The length is cut to whole 4-byte words while out advances by the full count, which
            // keeps the region offsets valid.
            std::memcpy(out, b->bytes, size_t(used_bytes(b) / 4) * 4);
            out += used_bytes(b);
        }
        free_blocks(r);
    }
}

// [SECTION] mapping
void OGL_chunkybuffer::map()
{
    if (vbo == 0) return;
    glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, vbo);
    void* mapped = glExt.glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB);
    // The mapping belongs to the buffer object, not to the binding, so the pointer outlives this
    // unbind.
    glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    if (!mapped)
        MACIBM_ALERT(0, "Skyrova has run out of video card memory.", "I was unable to shift the scenery.",
                     "Try running Skyrova with lower rendering settings.",
                     "If that does not help, please report this to Corvane!", t_exit);
    data = mapped;
}

void OGL_chunkybuffer::unmap()
{
    if (vbo == 0) return;
    glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, vbo);
    glExt.glUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
    glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    data = nullptr;
}

// [SECTION] destruction
OGL_chunkybuffer::~OGL_chunkybuffer()
{
    // Only a packed buffer was counted: a size computed by calc_offsets
    // alone never entered the statistic.
    const bool counted = is_packed(*this) || !first;
    if (vbo != 0) {
        // Unbinding through OGL_state first keeps its caches from holding a name that GL may hand
        // out again. data is not freed in this branch: with a buffer object it is a mapping or
        // null, not pool memory.
        OGL_bind_vbo(0);
        OGL_bind_vbo_ind(0);
        glExt.glDeleteBuffersARB(1, &vbo);
    } else {
        nedfree(data);  // the memory-packed store, or null
    }
    for (chunky_region* r = first; r;) {
        chunky_region* next = r->next;
        free_blocks(r);
        nedfree(r);
        r = next;
    }
    // counted was worked out before the loop above, which clears and frees the regions that
    // is_packed reads.
    if (counted) g_mem_used.value -= float(size);
}
