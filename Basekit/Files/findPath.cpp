// findPath: case-insensitive path resolution, one component at a time.
#include "findPath.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

// [SECTION] helpers
// Looks in folder for an entry equal to name but for letter case and, when
// one is found, copies its spelling over name (same length by definition).
static bool match_in_folder(const char* folder, char* name)
{
    DIR* dir = opendir(folder);
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name) == 0) {
            std::memcpy(name, entry->d_name, std::strlen(name));
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Corrects the last component of path (which ends there) from a listing
// of the folder that holds it.
static bool match_component(char* path, char* component)
{
    if (component == path) return match_in_folder(".", component);
    if (component == path + 1 && path[0] == '/') return match_in_folder("/", component);
    // The folder is the text before the '/' that precedes the component.
    char* separator = component - 1;
    *separator = 0;
    const bool matched = match_in_folder(path, component);
    *separator = '/';
    return matched;
}

// [SECTION] public
void findPath(char* path)
{
    struct stat st;
    if (!path || stat(path, &st) == 0) return;

    char* component = path;
    if (*component == '/') ++component;
    for (;;) {
        char* slash = std::strchr(component, '/');
        if (slash) *slash = 0;

        // A component that exists as written is kept without listing its
        // folder, which for a folder of thousands of entries costs far more.
        const bool matched = stat(path, &st) == 0 || match_component(path, component);

        if (!slash) return;
        *slash = '/';
        if (!matched) return;
        component = slash + 1;
    }
}
