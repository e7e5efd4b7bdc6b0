// ins_tidy: the folders an install made, taken back when it installed
// nothing.
#include "ins_tidy.h"

#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "bk_globals.h"
#include "io_utils.h"

// [SECTION] state
static std::vector<std::string> made;  // folders made by this install, in the order made

// [SECTION] public
void TIDY_start_noting()
{
    made.clear();
    io_note_made_folders(&made);
}

void TIDY_stop_noting() { io_note_made_folders(nullptr); }

// Removes the noted folders for which keep() is false and that are empty,
// children before parents, and forgets the list; logs how many went.
template <class keep_fn>
static int remove_made(keep_fn keep)
{
    TIDY_stop_noting();
    int removed = 0, tried = 0;
    // Parents are made before their children: the reverse order empties
    // the children first. rmdir takes only an empty folder, so anything
    // that came to hold a file stays.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        if (keep(*it)) continue;
        ++tried;
        if (rmdir(it->c_str()) == 0) ++removed;
    }
    if (tried)
        jer << "Removed " << removed << " of the " << tried
            << " folders this install made (the others are not empty).\n";
    made.clear();
    return removed;
}

int TIDY_remove_made_folders()
{
    return remove_made([](const std::string&) { return false; });
}

int TIDY_remove_made_folders_inside(const std::string& folder)
{
    return remove_made([&folder](const std::string& path) {
        char* real = ::realpath(path.c_str(), nullptr);
        const std::string at = real ? real : "";
        std::free(real);
        return folder.empty() || at.size() <= folder.size() || at.compare(0, folder.size(), folder) != 0 ||
               at[folder.size()] != '/';
    });
}
