// ins_art_data: the installer's four images in the program's constant data,
// raw 8-bit RGBA with the bottom row first, as the build converts them from
// assets/*.png. Each image has a start label and an end label; ins_art.cpp
// is the only reader. (An array literal of this size compiles far too slowly.)
#include "ins_art_paths.h"

#define ART_IMAGE(name, path) \
        .globl name; .type name, @object; .balign 16; \
name:   .incbin path; \
        .globl name##_end; name##_end: ; \
        .size name, name##_end - name

        .section .rodata.ins_art, "a", @progbits
ART_IMAGE(t_installer_dat, ART_INSTALLER)
ART_IMAGE(t_ins_back_1_dat, ART_BACK_1)
ART_IMAGE(t_ins_back_2_dat, ART_BACK_2)
ART_IMAGE(t_interface_dat, ART_INTERFACE)

        // The data needs no executable stack.
        .section .note.GNU-stack, "", @progbits
