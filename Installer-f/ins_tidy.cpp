// ins_tidy: the folders an install made, taken back when it installed
// nothing.
#include "ins_tidy.h"

#include <unistd.h>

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

int TIDY_remove_made_folders()
{
    TIDY_stop_noting();
    int removed = 0;
    // Parents are made before their children: the reverse order empties
    // the children first. rmdir takes only an empty folder, so anything
    // that came to hold a file stays.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (rmdir(it->c_str()) == 0) ++removed;
    if (!made.empty())
        jer << "Removed " << removed << " of the " << made.size()
            << " folders this install made (the others are not empty).\n";
    made.clear();
    return removed;
}
