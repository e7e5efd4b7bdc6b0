// UTL_cmdline: command-line options.
#include "UTL_cmdline.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bk_alert.h"
#include "bk_globals.h"

// Turns the process's arguments into a map from option name to value and answers the options that
// print something and end the process. Both entry points follow one path: the input is cut into
// arguments, split_key_value divides each one, and take logs and stores the pair. init_common runs
// only after parsing, because it decides by looking in the finished map. Parsing adds to whatever
// the map already holds, so a second start-up in the same process needs clear first. The command
// table is reached through an installed function, which must be set before init_common runs.
UTL_cmdline cmdline;

// [SECTION] help text
// The help text, one line per string.
static const char* const help_text =
    "Usage: Skyrova [options...]\n"
    "\n"
    "Skyrova can take a number of command-line flags, in the form of --flag or\n"
    "--flag=value.  OpenGL options are available for all Skyrova-related\n"
    "applications; the frame-rate test is only for Skyrova itself.  Here is a listof current flags:\n"
    "\n"
    "--help\n"
    "-h\n"
    "Prints this message listing all command-line options, then quits.\n"
    "\n"
    "--no_sound\n"
    "Runs without initializing sound - can help identify a problem with sound hardware.\n"
    "\n"
    "OPTIONS TO DISABLE HARDWARE ACCELERATION\n"
    "Normally Skyrova uses all available hardware capabilities to maximize framerate.\n"
    "These options force Skyrova not to use some aspects of hardware acceleration.\n"
    "This hurts framerate, but can sometimes allow you to work around driver bugs.\n"
    "--no_vbos\n"
    "This disables the use of vertex buffer objects, as defined by \n"
    "GL_ARB_vertex_buffer_object.  VBOs are used to accelerate all aspects of Skyrova\n"
    "drawing.\n"
    "--no_fbos\n"
    "Disable the use of framebuffer obects, even if the hardware supports them.\n"
    "--no_pbos\n"
    "Disable the use of pixelbuffer obects, even if the hardware supports them.\n"
    "--no_sprites\n"
    "This disables the use of point sprites, as defined by GL_ARB_point_sprite.\n"
    "Point sprites are used to accelerate runway lights, among other things.\n"
    "--no_pixel_counters\n"
    "This disables pixel counters, as defined by GL_ARB_occlusion_query.  Pixel\n"
    "counters are used to calculate sun glare, among other things.\n"
    "--no_aniso_filtering\n"
    "This disables anisotropic filtering of textures, as defined by\n"
    "GL_EXT_texture_filter_anisotropic.  Anisotropic filtering is used to make\n"
    "runways look better.\n"
    "--no_hw_mipmap\n"
    "This disables hardware accelerated mipmap-creation, as defined by\n"
    "GL_SGIS_generate_mipmap.  Skyrova will still use mipmapping, but it will\n"
    "create the mipmap images on the CPU instead of the GPU.\n"
    "--no_fshaders\n"
    "Disable the use of fragment shaders, even on hardware that reports having them.\n"
    "--no_vshaders\n"
    "Disable the use of vertex shaders, even on hardware that reports having them.\n"
    "--no_glsl\n"
    "Disable the use of GLSL, even on hardware theat supports it.\n"
    "--no_threaded_ogl\n"
    "Disable the use of OpenGL via multiple threads.\n"
    "\n"
    "OPTIONS TO ENABLE INCOMPATIBLE HARDWARE ACCELERATION\n"
    "Skyrova will in a few cases intentionally disable hardware acceleration\n"
    "to work around known driver compatibility bugs.  You can force Skyrova\n"
    "to use the feature anyway (if the card supports it) with these options,\n"
    "but they may cause the sim to crash.\n"
    "--use_vbos\n"
    "Forces the use of VBOs, even on drivers where we at one point found\n"
    "them to be unstable.\n"
    "--use_sprites\n"
    "Forces the use of point sprites, even on drivers where they cause bugs.\n"
    "--use_fshaders\n"
    "Force the use of fragment shaders, even if they would not normally be used.\n"
    "--use_vshaders\n"
    "Force the use of vertex shaders, even if they would not be used.\n"
    "--use_glsl\n"
    "Force the use of GLSL even on cards where we would avoid it due to driver compatibility problems.\n"
    "--force_run\n"
    "Skyrova will not run on a machine that does not appear to have some\n"
    "minimum requirements, like at least two texture units.  This will allow\n"
    "Skyrova to run no matter what the hardware looks like.  Please note that\n"
    "most of the time if Skyrova out-right refuses to run, it will probably\n"
    "crash later if --force_run is used.\n"
    "\n"
    "FRAMERATE TEST\n"
    "--fps_test=n\n"
    "This runs Skyrova in frame-rate test mode.  The number indicates a framerate\n"
    "test number, which is 3 digits indicating a combination of camera angle,\n"
    "scenery complexity, and weather settings.  Skyrova will run for 90 seconds\n"
    "and quit, outputting 3 framerates to the Log.txt file for panel view,\n"
    "no-panel view, and paused no-panel view.  This can be used to get repeatable\n"
    "performance measurements without changing preferences.  (The preferences\n"
    "file is ignored when the framerate test is in effect.)\n"
    "--require_fps=n\n"
    "When used after --fps_test this puts Skyrova into a pass-fail mode.  The\n"
    "sim will run only one 30 second test with the flight model paused.  The\n"
    "sim will then exit with 0 if the measured fps is higher than N or 1\n"
    "if the fps is lower.  This can be used to create a shell script that will\n"
    "automatically detect whether Skyrova performance is as expected.\n";
const char* UTL_cmdline_help_text() { return help_text; }

// [SECTION] parsing
static void split_key_value(const std::string& argument, std::string* key, std::string* value)
{
    // Only the first '=' divides, so a value may contain more of them: "--a=b=c" gives key "--a"
    // and value "b=c".
    size_t eq = argument.find('=');
    if (eq == std::string::npos) {
        *key = argument;
        // The value ends up empty here just as it does for "--flag=", so the map cannot tell the
        // two spellings apart.
        value->clear();
    } else {
        *key = argument.substr(0, eq);
        *value = argument.substr(eq + 1);
    }
}

// Both parsers store through here, so every stored option is also echoed. "--fps_test=2" is logged
// as '--fps_test'='2', while an option with an empty value shows its key alone.
void UTL_cmdline::take(const std::string& key, const std::string& value)
{
    // This test has to come before the assignment below, which creates the key and would make
    // every option look repeated. The value logged is the new one, not the one being replaced.
    if (options_.count(key))
        jer << "WARNING: command line option " << key << "=" << value << "included twice.\n";
    // The last occurrence wins: "--a=1 --a=2" leaves "2".
    options_[key] = value;
    jer << "     '" << key;
    if (!value.empty()) jer << "'='" << value;
    jer << "'\n";
}

void UTL_cmdline::init_unix(int argc, const char* const* argv)
{
    parse_unix(argc, argv);
    init_common();
}

void UTL_cmdline::init_win(const char* line)
{
    parse_win(line);
    init_common();
}

void UTL_cmdline::parse_unix(int argc, const char* const* argv)
{
    // Starts at 1 because argv[0] is the program's path. With argc 0 or 1 nothing is stored.
    for (int i = 1; i < argc; ++i) {
        std::string key, value;
        // A null entry is read as an empty string, since building a std::string from a null
        // pointer is undefined.
        split_key_value(argv[i] ? argv[i] : "", &key, &value);
        take(key, value);
    }
}

// Cuts at white space only. Quotes have no special meaning, so a quoted value containing a space
// becomes two arguments and keeps its quote characters. A null line counts as empty.
void UTL_cmdline::parse_win(const char* line)
{
    std::string text = line ? line : "";
    size_t i = 0;
    // Each pass skips blanks, then takes one run of non-blanks. In "--a  --b=1 " the first run is
    // 0 to 3 and the second 5 to 10. The casts to unsigned char matter because isspace is
    // undefined for negative char values other than EOF.
    while (i < text.size()) {
        while (i < text.size() && std::isspace((unsigned char)text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !std::isspace((unsigned char)text[i])) ++i;
        // Reached when only blanks were left: in the example above the third pass has start and i
        // both at 11, the end of the text.
        if (i == start) break;
        std::string key, value;
        split_key_value(text.substr(start, i - start), &key, &value);
        // A piece such as "=5" has no key and is dropped without a log line.
        if (!key.empty()) take(key, value);
    }
}

// [SECTION] print-and-exit options
static MACIBM_hook<UTL_cmdline_lister> g_lister("command table lister");

// Must be called before init_unix or init_win, as those may answer "--cmnds" and exit without
// returning to the caller.
void UTL_cmdline_set_lister(UTL_cmdline_lister lister) { g_lister.set(lister); }

static void print_commands(const std::string& which)
{
    // With no lister installed nothing is printed, yet init_common still ends the process with 0.
    if (UTL_cmdline_lister lister = g_lister.get()) lister(which);
}

void UTL_cmdline::init_common()
{
    // Checked before the help options, so when both are given only the command table is printed. A
    // bare "--cmnds" passes an empty string to the lister.
    if (has_option("--cmnds")) {
        print_commands(get_option("--cmnds"));
        std::fflush(stdout);
        std::exit(0);
    }
    // Presence alone decides; a value, as in "--help=x", is ignored. The exit status is 0 because
    // printing help counts as success.
    if (has_option("-h") || has_option("--help")) {
        std::printf("%s\n", help_text);
        std::fflush(stdout);
        std::exit(0);
    }
}

// [SECTION] queries
int UTL_cmdline::has_option(const char* key) const { return options_.count(key ? key : "") ? 1 : 0; }

// Returns a copy, which stays valid when the map changes later. An absent option and one without a
// value both give an empty string, so callers that care must ask has_option.
std::string UTL_cmdline::get_option(const char* key) const
{
    // Uses find rather than operator[], which would insert the missing key and make has_option
    // report it afterwards.
    auto it = options_.find(key ? key : "");
    return it == options_.end() ? std::string() : it->second;
}
