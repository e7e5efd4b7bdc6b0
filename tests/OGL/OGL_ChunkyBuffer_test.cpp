// Chunky vertex buffers: offsets and packing, drawing from the packed
// buffer object (and from memory on a driver without buffer objects) read
// back as pixels, mapping, the memory statistic and the failed-map alert.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "OGL_ChunkyBuffer.h"
#include "OGL_state.h"
#include "UTL_stat.h"
#include "gl_real_driver.h"
#include "gl_test_context.h"
#include "test_support.h"

using gl_test::near;

namespace {

// The context size in pixels. lit_count reads the whole area, so a stray pixel anywhere changes
// its result.
const int W = 64, H = 48;

// Appends n 4-byte words counting up from `from`.
void fill_words(OGL_chunkybuffer& c, chunky_region* r, int n, int from = 0)
{
    // Words go in one at a time, so a long run fills one block and goes on in the next: 256 words
    // make exactly 1024 bytes, and the 257th needs a new block.
    for (int i = 0; i < n; ++i) {
        const int v = from + i;
        c.append(r, &v, 4);
    }
}

// An axis-parallel rectangle as four (x, y) float vertices.
void append_rect(OGL_chunkybuffer& c, chunky_region* r, float x, float y, float w, float h)
{
    // The corners go round the edge, as GL_QUADS needs; listed row by row they would give a
    // crossed shape. Eight floats make 32 bytes, the size each rectangle adds to the offsets
    // below.
    const float v[8] = {x, y, x, y + h, x + w, y + h, x + w, y};
    c.append(r, v, sizeof v);
}

// Draws the four vertices at `offset` of the bound array buffer (or of the
// memory block `base`) in white.
void draw_quad_at(const void* base, int offset)
{
    OGL_setstate(fog_fals, 0, lit_fals, al_none, deR_fals, deW_fals);
    glColor4f(1, 1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    // With an array buffer bound, GL reads this pointer as a byte offset into the buffer, so
    // callers pass a null base. With none bound it is a real address, and base is the memory
    // block. Stride 0 means the (x, y) pairs are tightly packed.
    glVertexPointer(2, GL_FLOAT, 0, static_cast<const unsigned char*>(base) + offset);
    glDrawArrays(GL_QUADS, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Counts pixels with any colour at all. Rectangles here have whole-number corners, so one of w by
// h lights exactly w * h pixels, and a wrong offset shows up as a wrong count.
int lit_count(const gl_test::Context& gl)
{
    int n = 0;
    for (const gl_test::Pixel& p : gl.area(0, 0, W, H)) n += (p.r || p.g || p.b) ? 1 : 0;
    return n;
}

// Leaves array buffer 0 bound, whatever was bound before, so a caller that wants to draw from a
// buffer has to bind it again afterwards.
GLint buffer_param(GLuint vbo, GLenum which)
{
    GLint v = 0;
    glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, vbo);
    glExt.glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, which, &v);
    glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return v;
}

// Stands in for a driver that has the map entry point but cannot map: the lookup succeeds and only
// the call gives null.
void* APIENTRY failing_map(GLenum, GLenum) { return nullptr; }

// The per-frame count of array-buffer binds that reached GL (0 before the
// first one makes the statistic).
float vbo_bind_count()
{
    UTL_stat::init_stats();
    for (const UTL_stat* s : UTL_stat::registered(stat_per_frame))
        if (std::string("num_xdl_bind") == s->name) return s->value;
    return 0;
}

}  // namespace

// A region starts where the used bytes of the regions before it end, not at a block boundary. 375
// words are 1500 bytes in two 1024-byte blocks, yet the next region starts at 1500, not 2048. An
// empty region shares its offset with the one after it, as with 40 and 40.
TEST(OGL_chunkybuffer, OffsetsFollowTheUsedBytesOfEachStream)
{
    struct Case {
        const char* name;
        std::vector<int> words;       // 4-byte words per region
        std::vector<int> offsets;
        int size;
        int blocks_of_first;          // blocks chained in the first region
    };
    const std::vector<Case> rows = {
        {"no regions", {}, {}, 0, 0},
        {"1500 and 100 bytes", {375, 25}, {0, 1500}, 1600, 2},
        {"an untouched region adds nothing", {10, 0, 3}, {0, 40, 40}, 52, 1},
        {"exactly one full block", {256, 1}, {0, 1024}, 1028, 1},
    };
    for (const Case& c : rows) {
        SCOPED_TRACE(c.name);
        OGL_chunkybuffer buf;
        std::vector<chunky_region*> regions;
        for (size_t i = 0; i < c.words.size(); ++i) {
            regions.push_back(buf.new_subregion());
            fill_words(buf, regions.back(), c.words[i], int(i) * 10000);
        }
        buf.calc_offsets();
        EXPECT_EQ(buf.size, c.size);
        for (size_t i = 0; i < regions.size(); ++i) EXPECT_EQ(regions[i]->offset, c.offsets[i]) << i;
        int blocks = 0;
        // With no regions there is no first one to walk, and the expected count is 0.
        if (buf.first)
            for (chunky_block* b = buf.first->first_block; b; b = b->next) ++blocks;
        EXPECT_EQ(blocks, c.blocks_of_first);
    }
}

TEST(OGL_chunkybuffer, MemoryPackingJoinsTheStreamsAndCountsItsSize)
{
    EXPECT_STREQ(g_mem_used.name, "memory/chunky_buffers");
    EXPECT_EQ(g_mem_used.kind, stat_memory);
    // The statistic is global and may already count other buffers, so the test compares against
    // this starting value instead of zero.
    const float before = g_mem_used.value;
    {
        OGL_chunkybuffer buf;
        chunky_region* a = buf.new_subregion();
        chunky_region* b = buf.new_subregion();
        fill_words(buf, a, 375, 0);     // crosses a block boundary
        fill_words(buf, b, 25, 5000);
        buf.finalize_mem();
        ASSERT_NE(buf.data, nullptr);
        EXPECT_EQ(buf.size, 1600);
        EXPECT_EQ(b->offset, 1500);
        // Packing empties the region's block chain, but its offset stays valid, as drawing needs
        // it to find the stream in the packed store.
        EXPECT_EQ(a->first_block, nullptr);
        EXPECT_FLOAT_EQ(g_mem_used.value, before + 1600);
        const int* words = static_cast<const int*>(buf.data);
        // The first stream was split after word 256, so an unbroken count up to 374 shows that the
        // blocks were joined without a gap.
        for (int i = 0; i < 375; ++i) ASSERT_EQ(words[i], i) << i;
        for (int i = 0; i < 25; ++i) ASSERT_EQ(words[375 + i], 5000 + i) << i;
        // A memory-packed buffer has no buffer object: mapping does nothing.
        EXPECT_FALSE(buf.is_mapped());
        buf.map();
        buf.unmap();
        EXPECT_EQ(buf.data, words);
    }
    // Destroying the buffer took its 1600 bytes off the statistic again.
    EXPECT_FLOAT_EQ(g_mem_used.value, before);
    {
        // Offsets computed but never packed: nothing to count or uncount.
        OGL_chunkybuffer buf;
        fill_words(buf, buf.new_subregion(), 8);
        buf.calc_offsets();
        buf.map();
        EXPECT_EQ(buf.data, nullptr);
    }
    EXPECT_FLOAT_EQ(g_mem_used.value, before);
}

TEST(OGL_chunkybuffer, WrongCallsAreFatalAlerts)
{
    sky_test::AlertRecorder alerts;
    OGL_chunkybuffer buf;
    chunky_region* r = buf.new_subregion();
    std::vector<unsigned char> big(1025);
    // One byte more than a block holds. A single append is not split over blocks, so this is
    // refused even on an empty region.
    EXPECT_THROW(buf.append(r, big.data(), 1025), sky_test::FatalAlert);
    buf.finalize_mem();
    // Four bytes would fit easily; it is the earlier packing that closes the buffer, both to
    // appends and to a second packing.
    EXPECT_THROW(buf.append(r, big.data(), 4), sky_test::FatalAlert);
    EXPECT_THROW(buf.finalize_mem(), sky_test::FatalAlert);
}

TEST(OGL_chunkybuffer, QuadFromThePackedBufferObjectLandsAtItsOffset)
{
    GL_TEST_CONTEXT(gl, W, H);
    gl_real::Restore restore;
    gl_real::detect();
    ASSERT_EQ(glExt.vbo_avail, 1);
    const float before = g_mem_used.value;
    float binds = 0;
    {
        OGL_chunkybuffer buf;
        chunky_region* filler = buf.new_subregion();
        chunky_region* left = buf.new_subregion();
        chunky_region* right = buf.new_subregion();
        fill_words(buf, filler, 300, 1);  // 1200 bytes ahead of the quads
        append_rect(buf, left, 4, 4, 10, 8);
        append_rect(buf, right, 40, 30, 6, 6);

        // A different buffer is bound first, so that packing has a binding other than 0 to bring
        // back.
        GLuint other = 0;
        glExt.glGenBuffersARB(1, &other);
        glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, other);
        buf.finalize_vbo(1);
        GLint bound = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
        EXPECT_EQ(GLuint(bound), other) << "the binding before packing comes back";
        EXPECT_EQ(buf.size, 1264);
        // 1200 filler bytes plus the 32 of the left quad; the right quad's own 32 bring the size
        // to 1264.
        EXPECT_EQ(right->offset, 1232);
        EXPECT_EQ(buffer_param(buf.vbo, GL_BUFFER_SIZE_ARB), 1264);
        EXPECT_EQ(buffer_param(buf.vbo, GL_BUFFER_USAGE_ARB), GL_STATIC_DRAW_ARB);
        EXPECT_FLOAT_EQ(g_mem_used.value, before + 1264);

        // buffer_param left nothing bound, and with a null base the draw needs this buffer to be
        // the current one.
        glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buf.vbo);
        draw_quad_at(nullptr, right->offset);
        EXPECT_TRUE(near(gl.at(42, 32), 255, 255, 255));
        // The right quad is 6 by 6 pixels. Had the offset pointed at the left quad, 80 would be
        // lit.
        EXPECT_EQ(lit_count(gl), 36);
        gl.clear(0, 0, 0);
        draw_quad_at(nullptr, left->offset);
        EXPECT_TRUE(near(gl.at(4, 4), 255, 255, 255));
        // The quad covers x 4 to 13 and y 4 to 11, so these two pixels are its opposite corners;
        // with the count of 10 * 8 they fix its place exactly.
        EXPECT_TRUE(near(gl.at(13, 11), 255, 255, 255));
        EXPECT_EQ(lit_count(gl), 80);

        // Map, move the right quad, unmap, draw again.
        buf.map();
        ASSERT_TRUE(buf.is_mapped());
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
        // Mapping leaves no array buffer bound, so the draw further down binds the buffer again.
        EXPECT_EQ(bound, 0);
        // The mapped block has the packed layout, so a region's offset finds its vertices here
        // just as it does for drawing.
        float* v = reinterpret_cast<float*>(static_cast<unsigned char*>(buf.data) + right->offset);
        const float moved[8] = {20, 20, 20, 22, 22, 22, 22, 20};
        for (int i = 0; i < 8; ++i) v[i] = moved[i];
        // Has to come before the draw: GL does not allow drawing from a buffer that is still
        // mapped.
        buf.unmap();
        EXPECT_FALSE(buf.is_mapped());
        gl.clear(0, 0, 0);
        glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buf.vbo);
        draw_quad_at(nullptr, right->offset);
        glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        // The moved quad spans 20 to 22 both ways, so 2 * 2 pixels. 36 would mean that the write
        // never reached the buffer object.
        EXPECT_EQ(lit_count(gl), 4);
        EXPECT_TRUE(near(gl.at(21, 21), 255, 255, 255));
        glExt.glDeleteBuffersARB(1, &other);

        // The binding caches hold the buffer: destruction resets them.
        OGL_bind_vbo(buf.vbo);
        // Read while the buffer still exists, so that the bind made by its destruction falls
        // between this reading and the next.
        binds = vbo_bind_count();
    }
    EXPECT_FLOAT_EQ(g_mem_used.value, before);
    // Exactly one more bind reached GL. The check on the binding below could not show this alone,
    // since GL itself goes back to 0 when a bound buffer is deleted.
    EXPECT_EQ(vbo_bind_count(), binds + 1);
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
    EXPECT_EQ(bound, 0);

    OGL_chunkybuffer stream, empty;
    append_rect(stream, stream.new_subregion(), 0, 0, 1, 1);
    // The argument picks the usage hint: 0 gives stream, 1 gives static.
    stream.finalize_vbo(0);
    EXPECT_EQ(buffer_param(stream.vbo, GL_BUFFER_USAGE_ARB), GL_STREAM_DRAW_ARB);
    empty.finalize_vbo(1);
    // A buffer without regions still gets a buffer object, of size 0.
    EXPECT_NE(empty.vbo, 0u);
    EXPECT_EQ(buffer_param(empty.vbo, GL_BUFFER_SIZE_ARB), 0);
    // Both buffers are still alive here: 32 bytes for the one quad and nothing for the empty
    // buffer.
    EXPECT_FLOAT_EQ(g_mem_used.value, before + 32);
}

TEST(OGL_chunkybuffer, WithoutBufferObjectsTheMemoryStoreDraws)
{
    GL_TEST_CONTEXT(gl, W, H);
    gl_real::Restore restore;
    // Taking away a single entry point is enough to turn the whole feature off.
    gl_real::detect({{"glBufferDataARB", nullptr}});
    ASSERT_EQ(glExt.vbo_avail, 0) << "a driver lacking a buffer entry point has no buffer objects";
    OGL_chunkybuffer buf;
    fill_words(buf, buf.new_subregion(), 7);
    chunky_region* quad = buf.new_subregion();
    append_rect(buf, quad, 10, 10, 5, 5);
    buf.finalize_mem();
    // No array buffer is in use, so base is the real address of the packed memory. The quad starts
    // at byte 28, after the seven filler words.
    draw_quad_at(buf.data, quad->offset);
    EXPECT_EQ(lit_count(gl), 25);
    EXPECT_TRUE(near(gl.at(14, 14), 255, 255, 255));
}

TEST(OGL_chunkybuffer, FailedMapIsTheOutOfVideoMemoryAlert)
{
    GL_TEST_CONTEXT(gl, W, H);
    gl_real::Restore restore;
    // The entry point is replaced, not removed, so detection still reports buffer objects and the
    // failure comes only when map is called.
    gl_real::detect({{"glMapBufferARB", gl_real::as_proc(failing_map)}});
    ASSERT_EQ(glExt.vbo_avail, 1);
    sky_test::AlertRecorder alerts;
    OGL_chunkybuffer buf;
    append_rect(buf, buf.new_subregion(), 0, 0, 1, 1);
    buf.finalize_vbo(1);
    EXPECT_THROW(buf.map(), sky_test::FatalAlert);
    ASSERT_EQ(alerts.count(), 1u);
    const sky_test::RecordedAlert& a = alerts.alerts()[0];
    EXPECT_EQ(a.type, 2);
    EXPECT_EQ(a.lines[0], "Skyrova has run out of video card memory.");
    EXPECT_EQ(a.lines[1], "I was unable to shift the scenery.");
    EXPECT_EQ(a.lines[2], "Try running Skyrova with lower rendering settings.");
    EXPECT_EQ(a.lines[3], "If that does not help, please report this to Corvane!");
    EXPECT_NE(a.file.find("OGL_ChunkyBuffer"), std::string::npos);
    // The alert leaves map by an exception, yet the buffer counts as unmapped and nothing stays
    // bound. Code that runs after the alert would not get the chance to tidy up, so keep that
    // order when changing map.
    EXPECT_FALSE(buf.is_mapped());
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
    EXPECT_EQ(bound, 0);
}
