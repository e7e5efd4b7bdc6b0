// OGL_texbind: the door of the drawing calls to the texture manager.
#include "OGL_texbind.h"

#include "bk_alert.h"

// [SECTION] state
static MACIBM_hook<const OGL_tex_manager*> g_manager("texture manager side of the drawing calls");
static OGL_tex_binder g_test_binder = nullptr;  // a test's binder, in place of the manager's

// [SECTION] public
void OGL_set_tex_manager(const OGL_tex_manager* manager) { g_manager.set(manager); }

const OGL_tex_manager* OGL_tex_manager_side() { return g_manager.get(); }

void OGL_bind_tex(int ref, int unit, int env_mode)
{
    if (g_test_binder) {
        g_test_binder(ref, unit, env_mode);
        return;
    }
    if (const OGL_tex_manager* manager = g_manager.get()) manager->bind(ref, unit, env_mode);
}

void OGL_set_tex_binder(OGL_tex_binder binder) { g_test_binder = binder; }
