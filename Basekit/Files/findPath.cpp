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

        bool matched;
        if (component == path) {
            matched = match_in_folder(".", component);
        } else if (component == path + 1 && path[0] == '/') {
            matched = match_in_folder("/", component);
        } else {
            // The folder is the text before the '/' that precedes the component.
            char* separator = component - 1;
            *separator = 0;
            matched = match_in_folder(path, component);
            *separator = '/';
        }

        if (!slash) return;
        *slash = '/';
        if (!matched) return;
        component = slash + 1;
    }
}
