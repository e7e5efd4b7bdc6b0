// OGL_shader_prog: ARB assembly vertex and fragment programs.
#include <cstdio>

#include "OGL_extensions.h"
#include "OGL_shader.h"
#include "bk_alert.h"
#include "bk_globals.h"

// [SECTION] globals
const GLenum shader_types[2] = {GL_FRAGMENT_PROGRAM_ARB, GL_VERTEX_PROGRAM_ARB};
// The constructor inserts and the destructor erases, so reload_all_shaders can reach each live
// program. The set holds plain pointers and does not own them.
std::set<OGL_shader_prog*> OGL_shader_prog::shaders;
// Indexed by kind, like shader_types, because vertex and fragment programs are bound to separate
// targets. The pointers must never outlive their objects, since rebind_current reads through them.
OGL_shader_prog* OGL_shader_prog::current_shader[2] = {nullptr, nullptr};

// [SECTION] internal helpers
static const char* kind_word(int kind) { return kind == shader_kind_vertex ? "vertex" : "fragment"; }

// The target bound back to the current program of the kind, or to none.
static void rebind_current(int kind)
{
    const OGL_shader_prog* cur = OGL_shader_prog::current_shader[kind];
    glExt.glBindProgramARB(shader_types[kind], cur ? cur->program : 0);
}

// [SECTION] loading
// Loads one text: 1 loaded, 0 refused (a syntax error shows its alert).
int OGL_shader_prog::load_once(const std::string& text)
{
    // The text is loaded into whatever is bound to the target, so this program is bound directly,
    // without touching current_shader. Both outcomes then call rebind_current, which keeps GL in
    // step with the record that bind() trusts.
    const GLenum target = shader_types[kind];
    glExt.glBindProgramARB(target, program);
    while (glGetError() != GL_NO_ERROR) {
    }  // an error left by earlier calls is not this text's
    glExt.glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()), text.data());
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) {
        // Starts at 1 so that a query that writes nothing gives no warning. Exceeding the native
        // limits is only logged, and the load still counts as a success.
        GLint native = 1;
        glExt.glGetProgramivARB(target, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &native);
        if (!native) jer << "Warning: " << (kind == shader_kind_vertex ? "vertex" : "pixel") << " shader " << path
                         << " not under native limits.\n";
        rebind_current(kind);
        return 1;
    }
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    const GLubyte* gl_text = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    // Copied at once because GL owns the string and later GL calls may change it. A null answer
    // becomes an empty detail.
    const std::string detail = gl_text ? reinterpret_cast<const char*>(gl_text) : "";
    jer << "Shader " << path << " did not load: GL error " << error << " at " << position << ": " << detail << "\n";
    jer.flush();
    rebind_current(kind);
    // The alert needs an error position. With -1 the refusal appears only in the log, and reload
    // goes straight on to its next attempt.
    if (position != -1) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%f", double(position));
        stl_global = buf;
        MACIBM_ALERT(0, std::string("There was an error with your ") + kind_word(kind) + " program", stl_global, "",
                     detail, t_alert);
    }
    return 0;
}

void OGL_shader_prog::reload(int)
{
    // The file is read again on each pass, so a correction saved while the alert is up is used by
    // the next load. A file that cannot be read ends the reload at once, without using up the
    // remaining attempts.
    for (int attempt = 1; attempt <= shader_reload_attempts; ++attempt) {
        std::string text;
        if (!OGL_shader_read_source(path, text)) {
            jer << "Shader file missing, empty or unreadable: " << path << "\n";
            jer.flush();
            // Fatal while there is no program yet; a reload keeps the old one.
            MACIBM_ALERT(0, "Unable to load shader", path, "", "You may need to reinstall Skyrova.",
                         loaded ? t_alert : t_exit);
            return;
        }
        if (load_once(text)) {
            // Never set back to 0, so a later unreadable file raises an ordinary alert instead of
            // the fatal one.
            loaded = 1;
            return;
        }
    }
    jer << "Shader " << path << " still does not load after " << shader_reload_attempts << " tries: "
        << (loaded ? "the previous program stays.\n" : "it has no program.\n");
    jer.flush();
}

void OGL_shader_prog::reload_all_shaders(int unused)
{
    // Walks a copy, so a change to the registry during a reload cannot invalidate the iteration.
    const std::set<OGL_shader_prog*> all = shaders;
    for (OGL_shader_prog* p : all) p->reload(unused);
}

// [SECTION] object
OGL_shader_prog::OGL_shader_prog(int program_kind, const char* file) : kind(program_kind == 1 ? 1 : 0)
{
    shaders.insert(this);
    glExt.glGenProgramsARB(1, &program);
    path = std::string(shader_folder) + (file ? file : "");
    // The destructor does not run for an object whose constructor throws, so the registry entry
    // and the GL name have to be released here before the exception goes on.
    try {
        reload(0);
    } catch (...) {
        shaders.erase(this);  // a fatal alert unwinding (tests)
        glExt.glDeleteProgramsARB(1, &program);
        throw;
    }
}

OGL_shader_prog::~OGL_shader_prog()
{
    // Must come before the delete, while the record still points here. unbind_shaders clears both
    // kinds, so a current program of the other kind has to be bound again too.
    if (current_shader[kind] == this) unbind_shaders();
    glExt.glDeleteProgramsARB(1, &program);
    shaders.erase(this);
}

void OGL_shader_prog::bind()
{
    // A repeated bind costs no GL call. This relies on each change of binding going through this
    // class, because the record is not checked against GL.
    if (current_shader[kind] == this) return;
    glEnable(shader_types[kind]);
    glExt.glBindProgramARB(shader_types[kind], program);
    current_shader[kind] = this;
}

void OGL_shader_prog::unbind_shaders()
{
    for (int k = 0; k < 2; ++k) {
        // A kind with no recorded program is skipped, so its target is neither disabled nor
        // unbound.
        if (!current_shader[k]) continue;
        glDisable(shader_types[k]);
        glExt.glBindProgramARB(shader_types[k], 0);
        current_shader[k] = nullptr;
    }
}
