// OGL_shader: GLSL programs, their conditional families, the source-text
// helpers and the reload command. ARB programs are in OGL_shader_prog.cpp.
#include "OGL_shader.h"

#include <cstdio>
#include <stdexcept>

#include "OGL_extensions.h"
#include "UTL_remote_cmd.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "io_map.h"

// [SECTION] globals
std::set<OGL_shader*> OGL_shader::shaders;
// The program bind() last made active, or null. bind() skips the GL call when it matches, so code
// that changes the GL program without updating this pointer must put the same program back, as
// rebind_after_alert does.
OGL_shader* OGL_shader::current_shader = nullptr;
static UTL_remote_cmd cmd_do_pick_tex(remote_cmd_reload_shaders, "Reload Pixel Shaders...", do_reload);

// What a build attempt found.
enum build_result { build_ok = 0, build_missing, build_failed };

// [SECTION] source text
std::string OGL_shader_prefix(const char* prefix)
{
    // The result always holds at least one line. A caller's own prefix is taken as it stands, so
    // it must end with a newline, or the first #define or the first line of the shader file joins
    // its last line.
    return (prefix && *prefix) ? std::string(prefix) : std::string("// no prefix\n");
}

bool OGL_shader_read_source(const std::string& path, std::string& out)
{
    io_map_class map(path);
    if (!map.begin) return false;
    // The bytes are copied because the mapping ends with this function. On failure out keeps its
    // old contents.
    out.assign(reinterpret_cast<const char*>(map.begin), size_t(map.end - map.begin));
    return true;
}

int OGL_shader_variant_id(const std::vector<int>& counts, const int* flags)
{
    int id = 0;
    // A mixed-radix number whose first define is the lowest digit. With counts {2, 3} and flags
    // {1, 2}, i = 1 gives 2 and i = 0 gives 1 + 2 * 2 = 5, the last of the six ids. Each flag must
    // lie in 0 to count - 1, or two combinations share an id. With no defines the id is 0.
    for (size_t i = counts.size(); i-- > 0;) id = flags[i] + counts[i] * id;
    return id;
}

void OGL_shader_variant_flags(const std::vector<int>& counts, int id, int* flags)
{
    // The inverse of OGL_shader_variant_id: with counts {2, 3}, id 5 gives 5 % 2 = 1, then 2 % 3 =
    // 2. flags needs room for counts.size() values, and a count of 0 would divide by zero.
    for (size_t i = 0; i < counts.size(); ++i) {
        flags[i] = id % counts[i];
        id /= counts[i];
    }
}

// Appends one line per define, such as "#define NAME 1", after the base text. out is written only
// on success, so a refused prefix leaves it as it was.
bool OGL_shader_variant_prefix(const std::string& base, const std::vector<std::string>& names, const int* flags,
                               std::string& out)
{
    std::string text = base;
    for (size_t i = 0; i < names.size(); ++i) {
        text += "#define " + names[i] + " " + std::to_string(flags[i]) + "\n";
        if (text.size() >= size_t(shader_prefix_capacity)) return false;
    }
    // Covers the case the loop cannot: a base that is too long by itself with no defines to add.
    if (text.size() >= size_t(shader_prefix_capacity)) return false;
    out = text;
    return true;
}

// [SECTION] info log
void log_shader_obj(const std::string& name, const std::string& prefix, GLhandleARB handle)
{
    GLint length = 0;
    glExt.glGetObjectParameterivARB(handle, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    std::string text;
    // The reported length counts the terminating NUL, so 1 means an empty log.
    if (length > 1) {
        std::vector<char> buf(size_t(length) + 1, 0);
        GLsizei written = 0;
        glExt.glGetInfoLogARB(handle, length - 1, &written, buf.data());
        // The count from the driver is bounded at both ends before use, so assign stays inside the
        // buffer of length + 1 bytes.
        if (written > length) written = length - 1;
        text.assign(buf.data(), size_t(written < 0 ? 0 : written));
    }
    jer << "=====" << name << "=====\n";
    jer << "   (prefix:\n" << prefix << "end prefix)\n";
    jer << text << "\n";
    jer.flush();
}

// [SECTION] GLSL building
// A compiled shader object from the prefix and the file's bytes, both
// handed over with their lengths (the mapping has no terminating NUL).
// ok is cleared, and the info log written, when it does not compile.
static GLhandleARB compile_stage(GLenum type, const std::string& path, const std::string& prefix,
                                 const std::string& source, bool& ok)
{
    GLhandleARB obj = glExt.glCreateShaderObjectARB(type);
    // The prefix comes first so that its defines are in force for the whole file. GL copies both
    // strings during glShaderSourceARB, so they need to live no longer than that call.
    const GLcharARB* texts[2] = {prefix.data(), source.data()};
    const GLint lengths[2] = {GLint(prefix.size()), GLint(source.size())};
    glExt.glShaderSourceARB(obj, 2, texts, lengths);
    glExt.glCompileShaderARB(obj);
    GLint status = 0;
    glExt.glGetObjectParameterivARB(obj, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    // ok is only ever cleared, so one flag can gather the results of several stages. The object is
    // returned even when it failed, and the caller must delete it.
    if (!status) {
        log_shader_obj(path, prefix, obj);
        ok = false;
    }
    return obj;
}

static bool link_program(GLhandleARB program, const std::string& name, const std::string& prefix)
{
    glExt.glLinkProgramARB(program);
    GLint status = 0;
    glExt.glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &status);
    if (!status) log_shader_obj(name, prefix, program);
    return status != 0;
}

// One build from the files on disk. The new shaders are linked first in a
// trial program, so a failure leaves the working program as it was.
int OGL_shader::try_build(std::string& missing)
{
    std::string vsrc, fsrc;
    // The fragment file is read only if the vertex file was, so when both are absent the vertex
    // path is the one reported.
    const bool have_v = OGL_shader_read_source(vertex_path, vsrc);
    const bool have_f = have_v && OGL_shader_read_source(fragment_path, fsrc);
    if (!have_v || !have_f) {
        missing = have_v ? fragment_path : vertex_path;
        jer << "Shader file missing, empty or unreadable: " << missing << "\n";
        jer.flush();
        return build_missing;
    }
    // Both stages are compiled and the link is tried even after an error, so one attempt logs the
    // messages of every step.
    bool ok = true;
    const GLhandleARB v = compile_stage(GL_VERTEX_SHADER_ARB, vertex_path, prefix, vsrc, ok);
    const GLhandleARB f = compile_stage(GL_FRAGMENT_SHADER_ARB, fragment_path, prefix, fsrc, ok);
    const GLhandleARB trial = glExt.glCreateProgramObjectARB();
    glExt.glAttachObjectARB(trial, v);
    glExt.glAttachObjectARB(trial, f);
    if (!link_program(trial, vertex_path + "+" + fragment_path, prefix)) ok = false;
    // Deleting the trial detaches v and f but does not delete them; they are still needed below,
    // or are freed in the failure branch.
    glExt.glDeleteObjectARB(trial);
    if (!ok) {
        glExt.glDeleteObjectARB(v);
        glExt.glDeleteObjectARB(f);
        return build_failed;
    }
    // The trial linked: the same objects link into the program itself.
    if (vertex_shader) {
        // The old stage must leave before the new one is attached, or the program would link two
        // main functions for the same stage. On the first build the handles are 0 and there is
        // nothing to remove.
        glExt.glDetachObjectARB(program, vertex_shader);
        glExt.glDeleteObjectARB(vertex_shader);
    }
    if (fragment_shader) {
        glExt.glDetachObjectARB(program, fragment_shader);
        glExt.glDeleteObjectARB(fragment_shader);
    }
    vertex_shader = v;
    fragment_shader = f;
    glExt.glAttachObjectARB(program, v);
    glExt.glAttachObjectARB(program, f);
    // The object already owns v and f here, so a failure deletes nothing: the next successful
    // trial or release() frees them.
    if (!link_program(program, vertex_path + "+" + fragment_path, prefix)) return build_failed;
    // A link may move uniforms and resets their values, so locations are asked for again after
    // each build, and callers must set the values again after a reload. A name the linked program
    // does not use gets -1.
    for (size_t i = 0; i < uniform_names.size(); ++i)
        uniform_locs[i] = glExt.glGetUniformLocationARB(program, uniform_names[i].c_str());
    return build_ok;
}

// The alert window unbinds the GLSL program before it draws; the shader
// recorded as current is bound again so it goes on drawing.
static void rebind_after_alert()
{
    // Calls GL directly, since bind() would return early: current_shader still names this program.
    if (OGL_shader::current_shader) glExt.glUseProgramObjectARB(OGL_shader::current_shader->program);
}

void OGL_shader::reload(int retry)
{
    // Each pass reads the files again, so a file corrected while the alert is up is picked up by
    // the next attempt. With retry 0 the first failure raises a fatal alert instead.
    for (int attempt = 1;; ++attempt) {
        std::string missing;
        const int result = try_build(missing);
        if (result == build_ok) {
            // A later attempt means an alert has been shown; success at the first attempt has
            // disturbed no binding.
            if (attempt > 1) rebind_after_alert();
            return;
        }
        const int type = retry ? t_alert : t_exit;
        if (result == build_missing)
            MACIBM_ALERT(0, "We were unable to load the shader file:", missing, "",
                         "Re-run the Skyrova installer/updater to correct this problem.", type);
        else
            MACIBM_ALERT(0, "There was a problem processing a GLSL pixel shader.",
                         "You may need to rerun the installer or update your graphics drivers.", vertex_path,
                         fragment_path, type);
        if (attempt >= shader_reload_attempts) break;
    }
    jer << "Shader " << vertex_path << "+" << fragment_path << " still does not build after "
        << shader_reload_attempts << " tries: the previous program stays.\n";
    jer.flush();
    rebind_after_alert();
}

void OGL_shader::reload_all_shaders(int retry)
{
    // A copy: a fatal alert in a test may unwind while the set is walked.
    const std::set<OGL_shader*> all = shaders;
    for (OGL_shader* s : all) s->reload(retry);
}

void do_reload() { OGL_shader::reload_all_shaders(1); }

// [SECTION] GLSL object
void OGL_shader::construct(const std::string& vertex_file, const std::string& fragment_file, const std::string& pre)
{
    shaders.insert(this);
    vertex_path = shader_folder + vertex_file;
    fragment_path = shader_folder + fragment_file;
    prefix = OGL_shader_prefix(pre.c_str());
    program = glExt.glCreateProgramObjectARB();
    vertex_shader = fragment_shader = 0;
    // try_build writes locations by index, so this must have the size of uniform_names before the
    // first reload.
    uniform_locs.assign(uniform_names.size(), 0);
    // C++ runs no destructor for an object whose constructor throws, so without this catch the
    // shaders set would keep a dangling pointer.
    try {
        reload(0);
    } catch (...) {
        release();  // a fatal alert unwinding (tests): leave no registered, half-made object
        throw;
    }
}

OGL_shader::OGL_shader(const std::string& vertex_file, const std::string& fragment_file, const std::string& pre,
                       const std::vector<std::string>& uniforms)
    : uniform_names(uniforms)
{
    construct(vertex_file, fragment_file, pre);
}

static std::vector<std::string> name_list(const char* const* names)
{
    std::vector<std::string> out;
    // The list ends at a null pointer; a null list gives an empty result.
    for (; names && *names; ++names) out.push_back(*names);
    return out;
}

OGL_shader::OGL_shader(const char* vertex_file, const char* fragment_file, const char* pre,
                       const char* const* uniforms)
    : uniform_names(name_list(uniforms))
{
    construct(vertex_file ? vertex_file : "", fragment_file ? fragment_file : "", pre ? pre : "");
}

void OGL_shader::release()
{
    shaders.erase(this);
    // Unbinding comes before deletion: GL postpones deleting a program in use, and current_shader
    // would be left pointing at a dead object.
    if (current_shader == this) unbind_shaders();
    if (fragment_shader) glExt.glDeleteObjectARB(fragment_shader);
    if (vertex_shader) glExt.glDeleteObjectARB(vertex_shader);
    if (program) glExt.glDeleteObjectARB(program);
    // With the handles at zero, a second release() does nothing.
    fragment_shader = vertex_shader = program = 0;
}

OGL_shader::~OGL_shader() { release(); }

void OGL_shader::bind()
{
    if (current_shader == this) return;
    glExt.glUseProgramObjectARB(program);
    current_shader = this;
}

void OGL_shader::unbind_shaders()
{
    if (!current_shader) return;
    glExt.glUseProgramObjectARB(0);
    current_shader = nullptr;
}

GLint OGL_shader::get_uniform_loc(int index) const
{
    if (index < 0) throw std::out_of_range("OGL_shader::get_uniform_loc");
    // at() throws the same exception for an index past the end. The result may be -1, which the
    // glUniform calls silently ignore.
    return uniform_locs.at(size_t(index));
}

// [SECTION] conditional family
OGL_shader_conditional::OGL_shader_conditional(const char* vertex, const char* fragment, const char* const* uniforms,
                                               const char* const* defines, const int* counts, const char* base)
    : base_prefix(base ? base : ""), vertex_file(vertex ? vertex : ""), fragment_file(fragment ? fragment : ""),
      uniform_names(name_list(uniforms)), define_names(name_list(defines))
{
    long long total = 1;
    for (size_t i = 0; i < define_names.size(); ++i) {
        const int n = counts ? counts[i] : 2;
        value_counts.push_back(n);
        // The limit is checked after every factor, so the product cannot overflow. Counts {256,
        // 256} reach 65536 and pass; a further define with 2 values makes 131072 and is refused. A
        // count below 1 turns the total to 0, which is refused too, and null counts mean two
        // values for each define.
        total *= n < 1 ? 0 : n;
        if (total < 1 || total > shader_max_variants) {
            MACIBM_ALERT(0, "OGL_shader_conditional", "Each define takes at least one value, and there may be no "
                         "more than 65536 variants.", define_names[i], "", t_exit);
            return;
        }
    }
    // Only empty slots are made here; each variant is compiled when first bound. A family without
    // defines has the single id 0.
    variants.assign(size_t(total), nullptr);
}

OGL_shader_conditional::~OGL_shader_conditional()
{
    for (OGL_shader* v : variants) delete v;
}

void OGL_shader_conditional::build(int id)
{
    if (id < 0 || size_t(id) >= variants.size()) {
        MACIBM_ALERT(0, "OGL_shader_conditional::build", "The variant id is outside the table.", "", "", t_exit);
        return;
    }
    std::vector<int> flags(define_names.size(), 0);
    flags_from_id(id, flags.data());
    std::string text;
    // The text is made before the old variant is deleted, so a prefix that is too long leaves that
    // variant usable.
    if (!OGL_shader_variant_prefix(base_prefix, define_names, flags.data(), text)) {
        MACIBM_ALERT(0, "OGL_shader_conditional::build", "The prefix and its defines exceed 2047 characters.",
                     vertex_file, fragment_file, t_exit);
        return;
    }
    delete variants[size_t(id)];
    // Cleared before the new shader is made: if its constructor throws, the slot must not keep the
    // freed pointer, which the destructor would delete again.
    variants[size_t(id)] = nullptr;
    variants[size_t(id)] = new OGL_shader(vertex_file, fragment_file, text, uniform_names);
}

void OGL_shader_conditional::bind(int id)
{
    // The first bind of an id reads, compiles and links its shader on the spot; later binds reuse
    // it. An id outside the table also goes to build, which raises the alert.
    if (id < 0 || size_t(id) >= variants.size() || !variants[size_t(id)]) build(id);
    if (id < 0 || size_t(id) >= variants.size() || !variants[size_t(id)]) return;  // after the build's alert
    variants[size_t(id)]->bind();
}

GLint OGL_shader_conditional::get_uniform_loc(int id, int index) const
{
    // The variant must have been built by bind or build first, as an unbuilt slot holds null. An
    // id outside the table throws std::out_of_range.
    return variants.at(size_t(id))->get_uniform_loc(index);
}
