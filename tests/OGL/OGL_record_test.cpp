// The recording layer on a real GL context: the signature of a frame's
// calls changes with every kind of change that changes pixels, and stays
// the same for a repeat of the same frame.
#include "gl_test_context.h"

#include "OGL_record.h"

namespace {

// What one test frame draws.
struct scene {
    float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    float corner = 10;            // the quad's first vertex, px
    GLuint texture = 0;           // bound while drawing, 0 none
    bool blend = false;
    float shift = 0;              // a translation loaded with the matrix, px
    bool relative_shift = false;  // the shift is applied on top of the matrix the last frame left
    float vector_red = 1;         // glColor3fv's red
    GLuint buffer = 0;            // bound through the loaded entry point
};

void draw(const scene& s)
{
    glMatrixMode(GL_MODELVIEW);
    if (!s.relative_shift) glLoadIdentity();
    glTranslatef(s.shift, 0, 0);
    if (s.blend) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glColor4f(s.colour[0], s.colour[1], s.colour[2], s.colour[3]);
    glBegin(GL_QUADS);
    glVertex2f(s.corner, s.corner);
    glVertex2f(40, 10);
    glVertex2f(40, 40);
    glVertex2f(10, 40);
    glEnd();
    const GLfloat c[3] = {s.vector_red, 0, 0};
    glColor3fv(c);
    if (glExt.glBindBufferARB) glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, s.buffer);
}

uint64_t signature_of(const scene& s)
{
    draw(s);
    return OGL_record_take().signature;
}

}  // namespace

TEST(OGL_record, EveryChangeThatChangesPixelsChangesTheSignature)
{
    GL_TEST_CONTEXT(gl, 64, 64);
    OGL_record_attach();
    glExt.init_extensions();
    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    for (GLuint t : textures) {
        const unsigned char texel[4] = {0, 255, 0, 255};
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    }
    scene base;
    base.texture = textures[0];
    OGL_record_take();

    // The same frame again sends the same calls from the same matrices.
    const uint64_t first = signature_of(base);
    EXPECT_EQ(signature_of(base), first) << "a repeat of the same frame";
    EXPECT_EQ(signature_of(base), first) << "and again";

    struct row {
        const char* what;
        void (*change)(scene&);
    };
    static GLuint other_texture;
    other_texture = textures[1];
    const row rows[] = {
        {"colour", [](scene& s) { s.colour[1] = 0.41f; }},
        {"alpha", [](scene& s) { s.colour[3] = 0.5f; }},
        {"vertex", [](scene& s) { s.corner = 11; }},
        {"texture bind", [](scene& s) { s.texture = other_texture; }},
        {"state enable", [](scene& s) { s.blend = true; }},
        {"matrix", [](scene& s) { s.shift = 1; }},
        {"colour vector behind a pointer", [](scene& s) { s.vector_red = 0.5f; }},
        {"loaded entry point's argument", [](scene& s) { s.buffer = 3; }},
    };
    for (const row& r : rows) {
        scene changed = base;
        r.change(changed);
        EXPECT_NE(signature_of(changed), first) << r.what;
        EXPECT_EQ(signature_of(base), first) << "back from " << r.what;
    }

    // The same relative calls from the matrix the previous frame left draw
    // somewhere else each time.
    scene drifting = base;
    drifting.relative_shift = true;
    drifting.shift = 2;
    const uint64_t drift1 = signature_of(drifting);
    EXPECT_NE(signature_of(drifting), drift1) << "a matrix that moves on every frame";
    EXPECT_EQ(signature_of(base), first) << "a frame that loads its matrix draws as before the drift";

    // Texture contents: an upload on this thread or on a worker's context.
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    const unsigned char texel[4] = {0, 255, 0, 255};
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_NE(signature_of(base), first) << "an upload, even of the same texels";
    const uint64_t after_upload = signature_of(base);
    EXPECT_EQ(signature_of(base), after_upload);
    const unsigned char red[4] = {255, 0, 0, 255};
    gl_test::upload_texel_from_worker(textures[0], red);
    EXPECT_NE(signature_of(base), after_upload) << "an upload on another thread";
    const uint64_t after_worker = signature_of(base);
    EXPECT_EQ(signature_of(base), after_worker);
    unsigned char seen[4] = {0, 0, 0, 0};
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, seen);
    EXPECT_EQ(seen[0], 255) << "the worker's texel is in the texture";
    OGL_record_take();
    glDeleteTextures(2, textures);
}

TEST(OGL_record, ReadsAreCountedAndThoseWhileDiscardingToo)
{
    GL_TEST_CONTEXT(gl, 16, 16);
    OGL_record_attach();
    OGL_record_take();
    EXPECT_EQ(OGL_record_take().reads, 0);
    gl.at(1, 1);
    OGL_frame_calls calls = OGL_record_take();
    EXPECT_EQ(calls.reads, 1);
    EXPECT_EQ(calls.undrawn_uses, 0);
    ASSERT_TRUE(OGL_record_set_discard(true)) << "the test context has GL 3.0";
    const uint64_t before = OGL_record_take().signature;
    gl.at(1, 1);
    EXPECT_TRUE(OGL_record_discarding());
    OGL_record_set_discard(false);
    calls = OGL_record_take();
    EXPECT_EQ(calls.reads, 1);
    EXPECT_EQ(calls.undrawn_uses, 1);
    EXPECT_NE(calls.signature, before);
    EXPECT_FALSE(OGL_record_discarding());
}

TEST(OGL_record, LoadedEntryPointsAreKindedByTheirNames)
{
    const struct {
        const char* name;
        OGL_rec_kind kind;
    } rows[] = {
        {"glBindBufferARB", OGL_rec_draw},         {"glUseProgramObjectARB", OGL_rec_draw},
        {"glGetProgramivARB", OGL_rec_get},        {"glIsEnabled", OGL_rec_get},
        {"glGenBuffersARB", OGL_rec_get},          {"glCheckFramebufferStatusEXT", OGL_rec_get},
        {"glGenerateMipmapEXT", OGL_rec_upload},   {"glBufferSubDataARB", OGL_rec_upload},
        {"glCompressedTexImage2DARB", OGL_rec_upload}, {"glMapBufferARB", OGL_rec_upload},
        {"glCopyTexSubImage2D", OGL_rec_read},     {"glReadPixels", OGL_rec_read},
    };
    for (const auto& r : rows) EXPECT_EQ(OGL_rec_kind_of(r.name), r.kind) << r.name;
}
