// OGL_shader: GPU programs for the renderer: a GLSL program of one vertex
// and one fragment shader (OGL_shader), a family of GLSL programs built
// from one pair of sources with different integer defines
// (OGL_shader_conditional, variants built on first use), and an ARB
// assembly vertex or fragment program (OGL_shader_prog, in
// OGL_shader_prog.cpp). Sources are files under "Resources/shaders/", read
// through the mapped-file reader. Every live object is in its class's
// registry so all can be read again from disk while the program runs; the
// remote command "Reload Pixel Shaders..." reloads every GLSL program.
// A program that fails to build at construction is a fatal alert (the
// installation is broken); a reload that fails shows its alert, lets the
// user mend the files a few times, and then keeps the previous program.
// Owns: the GL program and shader objects of each object, the registries
// and current-program records. Depends on: glExt's shader entry points
// (callers construct only while glsl_avail, fprog_avail or vprog_avail is
// on), io_map (the mapped reader), the log jer, the alert channel, the remote commands.
// Does not: test capability flags, or notice programs bound by other code.
// Threads: main thread only, with the GL context current.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <set>
#include <string>
#include <vector>

const char* const shader_folder = "Resources/shaders/";
const int shader_reload_attempts = 5;      // builds tried by a reload before it keeps the old program
const int shader_prefix_capacity = 2048;   // a variant's prefix, with its terminating NUL
const int shader_max_variants = 1 << 16;   // variants a conditional shader may have

// [SECTION] source text (no GL)
// The text compiled in front of both sources: the prefix, or
// "// no prefix\n" for a null or empty one.
std::string OGL_shader_prefix(const char* prefix);
// A file's bytes through the mapped-file reader; false when it is missing,
// empty, unreadable or not a regular file.
bool OGL_shader_read_source(const std::string& path, std::string& out);
// Mixed-radix variant numbering, the first define the lowest digit.
int OGL_shader_variant_id(const std::vector<int>& counts, const int* flags);
void OGL_shader_variant_flags(const std::vector<int>& counts, int id, int* flags);
// The base prefix, then "#define NAME VALUE\n" per define in order; false
// (out unchanged) when the text would not fit shader_prefix_capacity.
bool OGL_shader_variant_prefix(const std::string& base, const std::vector<std::string>& names, const int* flags,
                               std::string& out);

// [SECTION] GLSL program
class OGL_shader {
public:
    OGL_shader(const std::string& vertex_file, const std::string& fragment_file, const std::string& prefix,
               const std::vector<std::string>& uniforms);
    // uniforms: a list ending with a null pointer, or null for none.
    OGL_shader(const char* vertex_file, const char* fragment_file, const char* prefix, const char* const* uniforms);
    ~OGL_shader();
    OGL_shader(const OGL_shader&) = delete;
    OGL_shader& operator=(const OGL_shader&) = delete;

    void bind();
    static void unbind_shaders();
    // Location of uniform `index` (names order); past the end throws
    // std::out_of_range.
    GLint get_uniform_loc(int index) const;
    // Reads both files again and rebuilds the program. retry 0: a failure
    // is fatal. Non-zero: the alert is shown and the build tried again, up
    // to shader_reload_attempts builds, then the previous program stays.
    void reload(int retry);
    static void reload_all_shaders(int retry);

    GLhandleARB program = 0;          // created by the constructor, kept until destruction
    GLhandleARB vertex_shader = 0;    // 0 until the first build
    GLhandleARB fragment_shader = 0;
    std::string vertex_path;          // shader_folder + file name
    std::string fragment_path;
    std::string prefix;               // compiled in front of both sources
    std::vector<std::string> uniform_names;
    std::vector<GLint> uniform_locs;  // 0 until the first link, then GL's answer (-1 unused)

    static std::set<OGL_shader*> shaders;  // every live shader, by address
    static OGL_shader* current_shader;     // the shader last bound, or null

private:
    void construct(const std::string& vertex_file, const std::string& fragment_file, const std::string& pre);
    void release();
    int  try_build(std::string& missing);
};

// [SECTION] family of GLSL programs
class OGL_shader_conditional {
public:
    // Name lists end with a null pointer and may be null; counts run
    // parallel to the defines (null: 2 values each); base_prefix may be null.
    OGL_shader_conditional(const char* vertex_file, const char* fragment_file, const char* const* uniforms,
                           const char* const* defines, const int* counts, const char* base_prefix);
    ~OGL_shader_conditional();
    OGL_shader_conditional(const OGL_shader_conditional&) = delete;
    OGL_shader_conditional& operator=(const OGL_shader_conditional&) = delete;

    int  id_from_flags(const int* flags) const { return OGL_shader_variant_id(value_counts, flags); }
    void flags_from_id(int id, int* flags) const { OGL_shader_variant_flags(value_counts, id, flags); }
    void build(int id);
    void bind(int id);
    GLint get_uniform_loc(int id, int index) const;

    std::string base_prefix;
    std::string vertex_file, fragment_file;  // names without the folder
    std::vector<std::string> uniform_names;
    std::vector<std::string> define_names;
    std::vector<int> value_counts;           // values per define (0 .. count - 1)
    std::vector<OGL_shader*> variants;       // one slot per id; null until built; owned
};

// [SECTION] ARB assembly program
enum { shader_kind_fragment = 0, shader_kind_vertex = 1 };
extern const GLenum shader_types[2];  // GL target by kind

class OGL_shader_prog {
public:
    OGL_shader_prog(int kind, const char* file);
    ~OGL_shader_prog();
    OGL_shader_prog(const OGL_shader_prog&) = delete;
    OGL_shader_prog& operator=(const OGL_shader_prog&) = delete;

    void bind();
    static void unbind_shaders();
    // Loads the program text again; a syntax error shows its alert and is
    // tried again, up to shader_reload_attempts loads.
    void reload(int unused);
    static void reload_all_shaders(int unused);

    GLuint program = 0;   // from glGenProgramsARB
    int kind;             // shader_kind_fragment or shader_kind_vertex
    std::string path;     // shader_folder + file name
    int loaded = 0;       // 1 once a text has loaded

    static std::set<OGL_shader_prog*> shaders;
    static OGL_shader_prog* current_shader[2];  // bound program by kind, or null

private:
    int load_once(const std::string& text);
};

// Writes an object's info log to the log: its name, the prefix, the text.
void log_shader_obj(const std::string& name, const std::string& prefix, GLhandleARB handle);
// The remote command's callback: every GLSL program reloads with retry 1.
void do_reload();
