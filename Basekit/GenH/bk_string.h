// bk_string: shared string constants of the program (version, data paths,
// region names). Depends on nothing; any thread may read them.
#pragma once

#include <string>

// The version string and number: the log header prints both, the HTTP
// client sends the last four characters of the string, the builder writes
// the number into directory records.
static const char* const version_string = "Skyrova 9.00 Beta-15";
static const int version_number = 90015;

static const char* const build_name = version_string;
static const char* const data_path = "Resources/default data/";
static const char* const acf_path = "Aircraft/";
static const char* const wpn_path = "Weapons/";
static const char* const afl_path = "Airfoils/";
static const char* const apt_path_def = "LOWI";
static const char* const no_install_name = "Not Yet Scanned";
static const char* const acf_path_def = "Aircraft/General Aviation/Cirrus TheJet/c4.acf";
static const char* const region_names[10] = {
    "South America", "USA", "Canada", "Africa", "Europe",
    "Asia", "Australia", "West Mars", "East Mars", "Moon"};
