// folders_probe: a small program for the folder and launching tests.
//   folders_probe --folders          prints the standard folders, the
//                                    temporary folder's mode, removes it
//   folders_probe --launch PATH ARG  launches PATH in place of itself;
//                                    prints the code when that fails
//   folders_probe [ARGS...]          (as the launched program) writes its
//                                    arguments, one a line, to the file
//                                    named by SKY_PROBE_RECORD
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bk_hooks.h"
#include "io_folders.h"

static int print_folders()
{
    for (int code = 0; code <= 5; ++code) {
        std::string folder = "(unchanged)";
        get_OS_abs_path(code, folder);
        printf("%d=%s\n", code, folder.c_str());
    }
    std::string dest = "(unchanged)";
    get_default_dest_path(dest);
    printf("dest=%s\n", dest.c_str());

    std::string temp, again;
    get_OS_abs_path(os_dir_temp, temp);
    get_OS_abs_path(os_dir_temp, again);
    struct stat st;
    if (stat(temp.c_str(), &st) != 0) return 2;
    printf("temp_mode=%o\n", unsigned(st.st_mode & 0777));
    printf("temp_same=%d\n", temp == again ? 1 : 0);
    FILE* f = fopen((temp + "download.zip").c_str(), "w");
    if (f) fclose(f);
    remove_OS_temp_folder();
    printf("temp_after=%s\n", stat(temp.c_str(), &st) == 0 ? "exists" : "gone");
    return 0;
}

static int record_arguments(int argc, char** argv)
{
    const char* record = getenv("SKY_PROBE_RECORD");
    if (!record) return 3;
    // Written aside and renamed, so the test never reads half a record.
    std::string partial = std::string(record) + ".part";
    FILE* f = fopen(partial.c_str(), "w");
    if (!f) return 4;
    for (int i = 0; i < argc; ++i) fprintf(f, "%s\n", argv[i]);
    fclose(f);
    return rename(partial.c_str(), record) == 0 ? 0 : 5;
}

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    if (argc == 2 && strcmp(argv[1], "--folders") == 0) return print_folders();
    if (argc == 4 && strcmp(argv[1], "--launch") == 0) {
        int code = launch_app(argv[2], argv[3]);
        printf("returned=%d\n", code);
        return 0;
    }
    return record_arguments(argc, argv);
}
