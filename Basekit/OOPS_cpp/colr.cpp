// colr: the colour table.
#include "colr.h"

#include <cmath>
#include <cstring>

#include "bk_alert.h"

colr_class colr;

colr_class::colr_class() : tint{1, 1, 1}, pulse(0), spectrum_low(0), spectrum_high(0), spectrum_range(0)
{
    for (int i = 0; i < 256; ++i) gamma[i] = (unsigned char)(255.0 * std::pow(i / 255.0, 9.0 / 11.0) + 0.5);
    std::memset(colours, 0, sizeof colours);
    std::memset(spectrum, 0, sizeof spectrum);
}

void colr_class::assign(int id, float r, float g, float b)
{
    if (id < 0 || id >= colr_count) {
        MACIBM_ALERT(0, "Bad colr_class::assign call!", "colour id " + std::to_string(id), "", "", t_exit);
        return;
    }
    colours[id][0] = r;
    colours[id][1] = g;
    colours[id][2] = b;
}
