// colr: the colour table. Drawing calls name colours by id (0..103); the
// table holds their RGB, the light tint that scales ids 0..45, the highlight
// pulse the shell's frame writes, a gamma table and a 1000-step
// spectrum with its on-screen scale. It also applies the colour-id rule by
// which every drawing call turns an id and an alpha into the GL colour.
// Owns: the global colr. Depends on: the render record ren (monochrome mode,
// global alpha, light levels), the state cache and OGL_number for the scale,
// the alert channel for ids outside the table.
// Threads: main thread only.
#pragma once

const int colr_count = 104;

class colr_class {
public:
    colr_class();

    // Sets one colour; components 0..1. An id outside 0..103 is a fatal
    // alert naming the call.
    void assign(int id, float r, float g, float b);
    // The highlight pulse at clock time t (s): colours 78..83 and pulse
    // follow sin(20 t), between 0.4 and 1. The shell's frame calls it.
    void pulse_highlights(float t);
    // Raises each component of the light tint to at least 0.75.
    void set_lites_for_interface();
    // Colour 48 from the light levels of ren: 0 tint at least the second
    // level, 1 the second level, 2 the first level; else a fatal alert.
    void set_lit_col(int col_type);
    // Fills the spectrum: 0 rainbow, 1 red, 2 green, 3 blue ramps; other
    // modes leave it unchanged.
    void spectrum_init(int mode);
    // Draws a 1000 px tall scale of the spectrum at (x, y) with its end
    // values low and high.
    void spectrum_plotscale(float x, float y, float low, float high, int decimals);

    // The colour-id rule: sets the GL colour for colour id `id` with the
    // call's alpha. An id outside the table is a fatal alert naming `call`
    // (wrong calling code); false then, and nothing is set.
    bool set_gl_colour(int id, float alpha, const char* call) const;

    unsigned char gamma[256];      // gamma[i] = 255 x (i/255)^(9/11), rounded
    float colours[colr_count][3];  // r, g, b of each id, 0..1
    float tint[3];                 // light tint of ids 0..45, 0..1
    float pulse;                   // highlight pulse 0.4..1, written each frame
    float spectrum_low, spectrum_high, spectrum_range;  // value range of the last scale
    float spectrum[1000][3];       // r, g, b of 1000 equal steps
};

extern colr_class colr;

// Sets the GL colour for a value 0..1 on a black-red-yellow-green-blue-violet
// scale (below 0 black, above 1 as 1), with the global alpha.
void OGL_spectrum_rgb(float f);

// The colour-id rule without GL: the colour (r, g, b, a) that
// colr.set_gl_colour gives GL for a valid id (a is 1 when it sets no alpha).
void colr_rule_colour(int id, float alpha, float out[4]);
