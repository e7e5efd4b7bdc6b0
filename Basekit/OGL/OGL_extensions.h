// OGL_extensions: what the GL implementation behind the main window can do,
// found once at start-up: a flag per feature the framework may use, the
// entry points of every extension it calls through pointers, the largest
// texture side, the GL limits and strings of the render record ren, and the
// log lines about them. Beside it, glCore holds the few core GL calls that
// the capability check and the state cache make through the loader, so that
// tests can fake a driver or count calls.
// Owns: the globals glExt and glCore. Depends on: the platform GL loader,
// the command line, the log jer, the alert channel. Does not: change any
// flag after start-up, or make a context current.
// Threads: init_* on the main thread before the worker threads exist; any
// thread reads glExt afterwards without locking.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// The Mac GL function lookup, served by the platform loader. It answers null
// for any name that does not begin with "gl", so the Mac-only context calls
// ("CGLEnable" and the like) are simply absent here.
void* aglGetProcAddress(const char* name);

// ---- entry-point groups, in the order they are stored and loaded ----
#define OGL_PROCS_VBO(X) \
    X(PFNGLBINDBUFFERARBPROC, glBindBufferARB) \
    X(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB) \
    X(PFNGLGENBUFFERSARBPROC, glGenBuffersARB) \
    X(PFNGLISBUFFERARBPROC, glIsBufferARB) \
    X(PFNGLBUFFERDATAARBPROC, glBufferDataARB) \
    X(PFNGLBUFFERSUBDATAARBPROC, glBufferSubDataARB) \
    X(PFNGLGETBUFFERSUBDATAARBPROC, glGetBufferSubDataARB) \
    X(PFNGLMAPBUFFERARBPROC, glMapBufferARB) \
    X(PFNGLUNMAPBUFFERARBPROC, glUnmapBufferARB) \
    X(PFNGLGETBUFFERPARAMETERIVARBPROC, glGetBufferParameterivARB) \
    X(PFNGLGETBUFFERPOINTERVARBPROC, glGetBufferPointervARB)

#define OGL_PROCS_VPROG(X) \
    X(PFNGLVERTEXATTRIB1DARBPROC, glVertexAttrib1dARB) \
    X(PFNGLVERTEXATTRIB1DVARBPROC, glVertexAttrib1dvARB) \
    X(PFNGLVERTEXATTRIB1FARBPROC, glVertexAttrib1fARB) \
    X(PFNGLVERTEXATTRIB1FVARBPROC, glVertexAttrib1fvARB) \
    X(PFNGLVERTEXATTRIB1SARBPROC, glVertexAttrib1sARB) \
    X(PFNGLVERTEXATTRIB1SVARBPROC, glVertexAttrib1svARB) \
    X(PFNGLVERTEXATTRIB2DARBPROC, glVertexAttrib2dARB) \
    X(PFNGLVERTEXATTRIB2DVARBPROC, glVertexAttrib2dvARB) \
    X(PFNGLVERTEXATTRIB2FARBPROC, glVertexAttrib2fARB) \
    X(PFNGLVERTEXATTRIB2FVARBPROC, glVertexAttrib2fvARB) \
    X(PFNGLVERTEXATTRIB2SARBPROC, glVertexAttrib2sARB) \
    X(PFNGLVERTEXATTRIB2SVARBPROC, glVertexAttrib2svARB) \
    X(PFNGLVERTEXATTRIB3DARBPROC, glVertexAttrib3dARB) \
    X(PFNGLVERTEXATTRIB3DVARBPROC, glVertexAttrib3dvARB) \
    X(PFNGLVERTEXATTRIB3FARBPROC, glVertexAttrib3fARB) \
    X(PFNGLVERTEXATTRIB3FVARBPROC, glVertexAttrib3fvARB) \
    X(PFNGLVERTEXATTRIB3SARBPROC, glVertexAttrib3sARB) \
    X(PFNGLVERTEXATTRIB3SVARBPROC, glVertexAttrib3svARB) \
    X(PFNGLVERTEXATTRIB4NBVARBPROC, glVertexAttrib4NbvARB) \
    X(PFNGLVERTEXATTRIB4NIVARBPROC, glVertexAttrib4NivARB) \
    X(PFNGLVERTEXATTRIB4NSVARBPROC, glVertexAttrib4NsvARB) \
    X(PFNGLVERTEXATTRIB4NUBARBPROC, glVertexAttrib4NubARB) \
    X(PFNGLVERTEXATTRIB4NUBVARBPROC, glVertexAttrib4NubvARB) \
    X(PFNGLVERTEXATTRIB4NUIVARBPROC, glVertexAttrib4NuivARB) \
    X(PFNGLVERTEXATTRIB4NUSVARBPROC, glVertexAttrib4NusvARB) \
    X(PFNGLVERTEXATTRIB4BVARBPROC, glVertexAttrib4bvARB) \
    X(PFNGLVERTEXATTRIB4DARBPROC, glVertexAttrib4dARB) \
    X(PFNGLVERTEXATTRIB4DVARBPROC, glVertexAttrib4dvARB) \
    X(PFNGLVERTEXATTRIB4FARBPROC, glVertexAttrib4fARB) \
    X(PFNGLVERTEXATTRIB4FVARBPROC, glVertexAttrib4fvARB) \
    X(PFNGLVERTEXATTRIB4IVARBPROC, glVertexAttrib4ivARB) \
    X(PFNGLVERTEXATTRIB4SARBPROC, glVertexAttrib4sARB) \
    X(PFNGLVERTEXATTRIB4SVARBPROC, glVertexAttrib4svARB) \
    X(PFNGLVERTEXATTRIB4UBVARBPROC, glVertexAttrib4ubvARB) \
    X(PFNGLVERTEXATTRIB4UIVARBPROC, glVertexAttrib4uivARB) \
    X(PFNGLVERTEXATTRIB4USVARBPROC, glVertexAttrib4usvARB) \
    X(PFNGLVERTEXATTRIBPOINTERARBPROC, glVertexAttribPointerARB) \
    X(PFNGLENABLEVERTEXATTRIBARRAYARBPROC, glEnableVertexAttribArrayARB) \
    X(PFNGLDISABLEVERTEXATTRIBARRAYARBPROC, glDisableVertexAttribArrayARB) \
    X(PFNGLPROGRAMSTRINGARBPROC, glProgramStringARB) \
    X(PFNGLBINDPROGRAMARBPROC, glBindProgramARB) \
    X(PFNGLDELETEPROGRAMSARBPROC, glDeleteProgramsARB) \
    X(PFNGLGENPROGRAMSARBPROC, glGenProgramsARB) \
    X(PFNGLPROGRAMENVPARAMETER4DARBPROC, glProgramEnvParameter4dARB) \
    X(PFNGLPROGRAMENVPARAMETER4DVARBPROC, glProgramEnvParameter4dvARB) \
    X(PFNGLPROGRAMENVPARAMETER4FARBPROC, glProgramEnvParameter4fARB) \
    X(PFNGLPROGRAMENVPARAMETER4FVARBPROC, glProgramEnvParameter4fvARB) \
    X(PFNGLPROGRAMLOCALPARAMETER4DARBPROC, glProgramLocalParameter4dARB) \
    X(PFNGLPROGRAMLOCALPARAMETER4DVARBPROC, glProgramLocalParameter4dvARB) \
    X(PFNGLPROGRAMLOCALPARAMETER4FARBPROC, glProgramLocalParameter4fARB) \
    X(PFNGLPROGRAMLOCALPARAMETER4FVARBPROC, glProgramLocalParameter4fvARB) \
    X(PFNGLGETPROGRAMENVPARAMETERDVARBPROC, glGetProgramEnvParameterdvARB) \
    X(PFNGLGETPROGRAMENVPARAMETERFVARBPROC, glGetProgramEnvParameterfvARB) \
    X(PFNGLGETPROGRAMLOCALPARAMETERDVARBPROC, glGetProgramLocalParameterdvARB) \
    X(PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC, glGetProgramLocalParameterfvARB) \
    X(PFNGLGETPROGRAMIVARBPROC, glGetProgramivARB) \
    X(PFNGLGETPROGRAMSTRINGARBPROC, glGetProgramStringARB) \
    X(PFNGLGETVERTEXATTRIBDVARBPROC, glGetVertexAttribdvARB) \
    X(PFNGLGETVERTEXATTRIBFVARBPROC, glGetVertexAttribfvARB) \
    X(PFNGLGETVERTEXATTRIBIVARBPROC, glGetVertexAttribivARB) \
    X(PFNGLGETVERTEXATTRIBPOINTERVARBPROC, glGetVertexAttribPointervARB) \
    X(PFNGLISPROGRAMARBPROC, glIsProgramARB)

#define OGL_PROCS_OCCLUDE(X) \
    X(PFNGLGENQUERIESARBPROC, glGenQueriesARB) \
    X(PFNGLDELETEQUERIESARBPROC, glDeleteQueriesARB) \
    X(PFNGLISQUERYARBPROC, glIsQueryARB) \
    X(PFNGLBEGINQUERYARBPROC, glBeginQueryARB) \
    X(PFNGLENDQUERYARBPROC, glEndQueryARB) \
    X(PFNGLGETQUERYIVARBPROC, glGetQueryivARB) \
    X(PFNGLGETQUERYOBJECTIVARBPROC, glGetQueryObjectivARB) \
    X(PFNGLGETQUERYOBJECTUIVARBPROC, glGetQueryObjectuivARB)

#define OGL_PROCS_SHAD_OBJS(X) \
    X(PFNGLDELETEOBJECTARBPROC, glDeleteObjectARB) \
    X(PFNGLGETHANDLEARBPROC, glGetHandleARB) \
    X(PFNGLDETACHOBJECTARBPROC, glDetachObjectARB) \
    X(PFNGLCREATESHADEROBJECTARBPROC, glCreateShaderObjectARB) \
    X(PFNGLSHADERSOURCEARBPROC, glShaderSourceARB) \
    X(PFNGLCOMPILESHADERARBPROC, glCompileShaderARB) \
    X(PFNGLCREATEPROGRAMOBJECTARBPROC, glCreateProgramObjectARB) \
    X(PFNGLATTACHOBJECTARBPROC, glAttachObjectARB) \
    X(PFNGLLINKPROGRAMARBPROC, glLinkProgramARB) \
    X(PFNGLUSEPROGRAMOBJECTARBPROC, glUseProgramObjectARB) \
    X(PFNGLVALIDATEPROGRAMARBPROC, glValidateProgramARB) \
    X(PFNGLUNIFORM1FARBPROC, glUniform1fARB) \
    X(PFNGLUNIFORM2FARBPROC, glUniform2fARB) \
    X(PFNGLUNIFORM3FARBPROC, glUniform3fARB) \
    X(PFNGLUNIFORM4FARBPROC, glUniform4fARB) \
    X(PFNGLUNIFORM1IARBPROC, glUniform1iARB) \
    X(PFNGLUNIFORM2IARBPROC, glUniform2iARB) \
    X(PFNGLUNIFORM3IARBPROC, glUniform3iARB) \
    X(PFNGLUNIFORM4IARBPROC, glUniform4iARB) \
    X(PFNGLUNIFORM1FVARBPROC, glUniform1fvARB) \
    X(PFNGLUNIFORM2FVARBPROC, glUniform2fvARB) \
    X(PFNGLUNIFORM3FVARBPROC, glUniform3fvARB) \
    X(PFNGLUNIFORM4FVARBPROC, glUniform4fvARB) \
    X(PFNGLUNIFORM1IVARBPROC, glUniform1ivARB) \
    X(PFNGLUNIFORM2IVARBPROC, glUniform2ivARB) \
    X(PFNGLUNIFORM3IVARBPROC, glUniform3ivARB) \
    X(PFNGLUNIFORM4IVARBPROC, glUniform4ivARB) \
    X(PFNGLUNIFORMMATRIX2FVARBPROC, glUniformMatrix2fvARB) \
    X(PFNGLUNIFORMMATRIX3FVARBPROC, glUniformMatrix3fvARB) \
    X(PFNGLUNIFORMMATRIX4FVARBPROC, glUniformMatrix4fvARB) \
    X(PFNGLGETOBJECTPARAMETERFVARBPROC, glGetObjectParameterfvARB) \
    X(PFNGLGETOBJECTPARAMETERIVARBPROC, glGetObjectParameterivARB) \
    X(PFNGLGETINFOLOGARBPROC, glGetInfoLogARB) \
    X(PFNGLGETATTACHEDOBJECTSARBPROC, glGetAttachedObjectsARB) \
    X(PFNGLGETUNIFORMLOCATIONARBPROC, glGetUniformLocationARB) \
    X(PFNGLGETACTIVEUNIFORMARBPROC, glGetActiveUniformARB) \
    X(PFNGLGETUNIFORMFVARBPROC, glGetUniformfvARB) \
    X(PFNGLGETUNIFORMIVARBPROC, glGetUniformivARB) \
    X(PFNGLGETSHADERSOURCEARBPROC, glGetShaderSourceARB)

#define OGL_PROCS_VSHADER(X) \
    X(PFNGLBINDATTRIBLOCATIONARBPROC, glBindAttribLocationARB) \
    X(PFNGLGETACTIVEATTRIBARBPROC, glGetActiveAttribARB) \
    X(PFNGLGETATTRIBLOCATIONARBPROC, glGetAttribLocationARB)

#define OGL_PROCS_GSHADER(X) \
    X(PFNGLPROGRAMPARAMETERIEXTPROC, glProgramParameteriEXT)

#define OGL_PROCS_FRAMEBUF(X) \
    X(PFNGLISRENDERBUFFEREXTPROC, glIsRenderbufferEXT) \
    X(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT) \
    X(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT) \
    X(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT) \
    X(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT) \
    X(PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC, glGetRenderbufferParameterivEXT) \
    X(PFNGLISFRAMEBUFFEREXTPROC, glIsFramebufferEXT) \
    X(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT) \
    X(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT) \
    X(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT) \
    X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT) \
    X(PFNGLFRAMEBUFFERTEXTURE1DEXTPROC, glFramebufferTexture1DEXT) \
    X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT) \
    X(PFNGLFRAMEBUFFERTEXTURE3DEXTPROC, glFramebufferTexture3DEXT) \
    X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT) \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC, glGetFramebufferAttachmentParameterivEXT) \
    X(PFNGLGENERATEMIPMAPEXTPROC, glGenerateMipmapEXT)

#define OGL_PROCS_TEX_COMP(X) \
    X(PFNGLCOMPRESSEDTEXIMAGE3DARBPROC, glCompressedTexImage3DARB) \
    X(PFNGLCOMPRESSEDTEXIMAGE2DARBPROC, glCompressedTexImage2DARB) \
    X(PFNGLCOMPRESSEDTEXIMAGE1DARBPROC, glCompressedTexImage1DARB) \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE3DARBPROC, glCompressedTexSubImage3DARB) \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DARBPROC, glCompressedTexSubImage2DARB) \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE1DARBPROC, glCompressedTexSubImage1DARB) \
    X(PFNGLGETCOMPRESSEDTEXIMAGEARBPROC, glGetCompressedTexImageARB)
#define OGL_DECLARE_PROC(type, name) type name = nullptr;

class OGL_extensions {
public:
    OGL_extensions() = default;

    // Makes the GL library's functions reachable and loads glCore; 0 on
    // success, else a non-zero code after a fatal alert. Called each time
    // the shell creates a GL context.
    int init_entry_points();
    // Detects, adjusts and logs the capabilities (needs a current context).
    void init_extensions();

    // Entry points: null until loaded, and null when the driver lacks one.
    OGL_PROCS_VBO(OGL_DECLARE_PROC)
    OGL_PROCS_VPROG(OGL_DECLARE_PROC)
    OGL_PROCS_OCCLUDE(OGL_DECLARE_PROC)
    OGL_PROCS_SHAD_OBJS(OGL_DECLARE_PROC)
    OGL_PROCS_VSHADER(OGL_DECLARE_PROC)
    OGL_PROCS_GSHADER(OGL_DECLARE_PROC)
    OGL_PROCS_FRAMEBUF(OGL_DECLARE_PROC)
    OGL_PROCS_TEX_COMP(OGL_DECLARE_PROC)

    // Capability flags, 0 or 1.
    int multitex_avail = 0;     // multitexturing
    int tex_clamp_avail = 0;    // edge-clamp texture wrap
    int add_env_avail = 0;      // additive texture environment
    int combine_avail = 0;      // combiner texture environment
    int dis_fog_avail = 0;      // eye-distance fog
    int tex_comp_avail = 0;     // compressed textures
    int vbo_avail = 0;          // vertex buffer objects
    int pbo_avail = 0;          // pixel buffer objects
    int vprog_avail = 0;        // assembly vertex programs
    int fprog_avail = 0;        // assembly fragment programs
    int automini_avail = 0;     // hardware mipmap generation
    int aniso_avail = 0;        // anisotropic filtering
    int fsaa_avail = 0;         // multisampling
    int sprites_avail = 0;      // point sprites
    int depth_tex_avail = 0;    // depth textures
    int occlude_avail = 0;      // occlusion queries ("pixel counters")
    int shad_objs_avail = 0;    // shader objects
    int vshader_avail = 0;      // GLSL vertex shaders
    int fshader_avail = 0;      // GLSL fragment shaders
    int gshader_avail = 0;      // geometry shaders
    int glsl_avail = 0;         // the GLSL language
    int first_gen_shaders = 0;  // first-generation fragment hardware (log only)
    int framebuf_avail = 0;     // framebuffer objects
    int threaded_avail = 1;     // threads may own contexts shared with the main one

    int max_tex_size = 0;       // largest texture side, texels
};

#undef OGL_DECLARE_PROC

extern OGL_extensions glExt;

// The core GL calls made through the loader (see the header block).
typedef void (APIENTRY* OGL_pfn_enable)(GLenum cap);
typedef GLboolean (APIENTRY* OGL_pfn_is_enabled)(GLenum cap);
typedef void (APIENTRY* OGL_pfn_depth_mask)(GLboolean flag);
typedef void (APIENTRY* OGL_pfn_active_texture)(GLenum unit);
typedef const GLubyte* (APIENTRY* OGL_pfn_get_string)(GLenum name);
typedef void (APIENTRY* OGL_pfn_get_integerv)(GLenum name, GLint* out);
typedef void (APIENTRY* OGL_pfn_get_floatv)(GLenum name, GLfloat* out);

struct OGL_core_procs {
    OGL_pfn_enable         glEnable = nullptr;
    OGL_pfn_enable         glDisable = nullptr;
    OGL_pfn_is_enabled     glIsEnabled = nullptr;
    OGL_pfn_depth_mask     glDepthMask = nullptr;
    OGL_pfn_active_texture glActiveTextureARB = nullptr;
    OGL_pfn_get_string     glGetString = nullptr;
    OGL_pfn_get_integerv   glGetIntegerv = nullptr;
    OGL_pfn_get_floatv     glGetFloatv = nullptr;
    bool loaded() const { return glEnable != nullptr; }
};

extern OGL_core_procs glCore;

// The GL version number of a version string: major x 100 + minor x 10
// ("2.1 ..." is 210); 100 when it cannot be read.
int OGL_version_number(const char* version);
