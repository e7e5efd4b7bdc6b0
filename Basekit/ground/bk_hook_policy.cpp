// bk_hook_policy: the release build's answer to a hook called before it was
// installed: a log line, and the caller goes on without it. The tests link
// their own answer (a fatal alert), so this file holds nothing else: the
// linker must be free to leave it out.
#include "bk_alert.h"

bool MACIBM_hooks_fatal() { return false; }
