// The test build's answer to a hook called before it was installed: a fatal
// alert, so that a test meets the missing hook where it is called. Linked
// into every test program in place of the library's answer (a log line).
#include "bk_alert.h"

bool MACIBM_hooks_fatal() { return true; }
