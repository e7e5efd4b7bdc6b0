// colr: the colour table. Drawing calls name colours by id (0..103); the
// table holds their RGB, the light tint that scales ids 0..45, the highlight
// pulse the clock writes every frame, a gamma table and the spectrum.
// Owns: the global colr. Depends on the alert channel for bad ids.
// Threads: main thread only.
#pragma once

const int colr_count = 104;

class colr_class {
public:
    colr_class();

    // Sets one colour; components 0..1.
    void assign(int id, float r, float g, float b);

    unsigned char gamma[256];      // gamma[i] = 255 * (i/255)^(9/11), rounded
    float colours[colr_count][3];  // r, g, b of each id, 0..1
    float tint[3];                 // light tint of ids 0..45
    float pulse;                   // highlight pulse 0.4..1, written each frame
    float spectrum_low, spectrum_high, spectrum_range;
    float spectrum[1000][3];
};

extern colr_class colr;
