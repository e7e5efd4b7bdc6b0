// A scenery folder for one test: a fresh temporary application folder with
// app_path pointed at it, the log captured, alerts recorded, and helpers to
// write packages and library files. The index is emptied afterwards.
#pragma once

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "bk_globals.h"
#include "io_locate.h"
#include "test_support.h"

class SceneryTree : public ::testing::Test {
protected:
    SceneryTree() : saved_app_path_(app_path), saved_case_(g_case_sensitive) { app_path = tmp_.path(); }
    ~SceneryTree() override
    {
        DSF_ClearLibrary();
        app_path = saved_app_path_;
        g_case_sensitive = saved_case_;
    }

    // Makes every folder of a relative path ending in '/'.
    void folder(const std::string& rel)
    {
        for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1))
            mkdir((tmp_.path() + rel.substr(0, slash)).c_str(), 0755);
    }
    void file(const std::string& rel, const std::string& bytes)
    {
        const size_t slash = rel.rfind('/');
        if (slash != std::string::npos) folder(rel.substr(0, slash + 1));
        sky_test::write_file(tmp_.path() + rel, bytes);
    }
    // A package's library file: the header, then body.
    void library(const std::string& package_folder, const std::string& body)
    {
        file(package_folder + "library.txt", "A\n800 version\nLIBRARY\n\n" + body);
    }
    std::string full(const std::string& rel) const { return tmp_.path() + rel; }

    sky_test::TempDir tmp_;
    sky_test::LogCapture log_;
    sky_test::AlertRecorder alerts_;

private:
    std::string saved_app_path_;
    int saved_case_;
};

// The entries of a virtual path as "package:real path" with flag letters
// (x exclude, e export, b backup) and the weight when it is not 1.
inline std::string entries_of(const std::string& virtual_path)
{
    std::string out;
    auto found = dsf_library.find(virtual_path);
    if (found == dsf_library.end()) return "-";
    for (const lib_entry* e = found->second; e; e = e->next) {
        if (!out.empty()) out += " ";
        out += std::to_string(e->package) + ":" + e->real_path;
        const uint32_t w = e->weight_flags & lib_weight_mask;
        if (e->weight_flags & lib_exclude_bit) out += "/x";
        if (e->weight_flags & lib_export_bit) out += "/e";
        if (e->weight_flags & lib_backup_bit) out += "/b";
        if (w != 1) out += "*" + std::to_string(w);
        if (e->region) out += "@" + e->region->name;
    }
    return out;
}

// The number of times text occurs in haystack.
inline int occurrences(const std::string& haystack, const std::string& text)
{
    int n = 0;
    for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1)) ++n;
    return n;
}
