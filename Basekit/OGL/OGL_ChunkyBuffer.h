// OGL_ChunkyBuffer: OGL_chunkybuffer collects vertex data in independent
// streams (regions) that grow in 1024-byte blocks, then packs every stream
// one after another into one store: a GL vertex buffer object or one block
// of main memory. After packing each region knows its byte offset in the
// store, so one buffer serves every stream. A buffer object may be mapped
// for writing afterwards. The packed bytes of all live buffers are counted
// in the statistic "memory/chunky_buffers".
// Owns: the regions and blocks of each buffer, its packed memory block and
// its buffer object. Depends on: glExt's buffer entry points, the binding
// caches of OGL_state, the pool-allocator names, the statistics registry,
// the alert channel.
// Does not: draw, or pack twice (a buffer is packed once).
// Threads: main thread only, with the GL context current.
#pragma once

#include "UTL_stat.h"

const int chunky_block_bytes = 1024;  // data bytes of one block

// A header and 1024 data bytes, allocated as one piece.
struct chunky_block {
    chunky_block* next;                       // next block of the same stream
    int           free_bytes;                 // free bytes at the end of the data, 0..1024
    unsigned char bytes[chunky_block_bytes];  // the first 1024 - free_bytes are used
};

// One stream of the buffer, in creation order.
struct chunky_region {
    chunky_region* next;          // next region
    chunky_block*  first_block;   // null after packing
    chunky_block*  cur_block;     // block being filled
    unsigned char* write_ptr;     // next free byte of cur_block
    int            offset;        // byte offset of the stream in the packed store
};

class OGL_chunkybuffer {
public:
    OGL_chunkybuffer() = default;
    ~OGL_chunkybuffer();
    OGL_chunkybuffer(const OGL_chunkybuffer&) = delete;
    OGL_chunkybuffer& operator=(const OGL_chunkybuffer&) = delete;

    // A new stream after the last one, with one fresh block.
    chunky_region* new_subregion();
    // Appends one item of `bytes` bytes (1..1024) to a region of this buffer:
    // written at write_ptr, or at the start of a fresh block chained after
    // cur_block when it does not fit. Items are 4-byte values or groups of
    // them (the memory packing copies whole 4-byte words). An item of a
    // wrong size, or an append after packing, is a fatal alert (a wrong call).
    void append(chunky_region* region, const void* item, int bytes);

    // Every region's offset and the total size, from the blocks.
    void calc_offsets();
    // Packs into a new buffer object: GL_STATIC_DRAW_ARB when static_data
    // is non-zero, else GL_STREAM_DRAW_ARB. Needs glExt.vbo_avail.
    void finalize_vbo(int static_data);
    // Packs into one block of main memory held in data.
    void finalize_mem();

    // Maps the buffer object for writing into data; nothing without one. A
    // failed map is the fatal out-of-video-memory alert.
    void map();
    // Ends the mapping and clears data; nothing without a buffer object.
    void unmap();
    bool is_mapped() const { return vbo != 0 && data != nullptr; }

    void*          data = nullptr;   // packed memory, or the write mapping of vbo; else null
    unsigned int   vbo = 0;          // GL buffer object name after finalize_vbo
    int            size = 0;         // total bytes of all regions
    chunky_region* first = nullptr;  // first region
    chunky_region* last = nullptr;   // last region

private:
    bool pack_start();  // false after the alert for a second packing
};

// The packed bytes of every live buffer ("memory/chunky_buffers").
extern UTL_stat g_mem_used;
