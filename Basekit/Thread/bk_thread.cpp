// bk_thread: single-threaded first form of the thread layer's queries.
#include "bk_thread.h"

int THREAD_is_inited() { return 0; }
int THREAD_is_main_thread() { return 1; }
void THREAD_shutdown() {}
