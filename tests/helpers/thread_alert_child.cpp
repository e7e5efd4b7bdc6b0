// thread_alert_child: the road of alerts raised on another thread, through
// the real alert channel. A thread of the layer raises a warning; the main
// thread drains the queues as its event loop does, which shows and logs it;
// the thread then raises a fatal alert, which ends that thread; the next
// drain shows and logs it and ends the program with status 1. Status 0
// means the fatal alert was lost; a signal means the process was aborted.
#include "bk_hooks.h"
#include "UTL_debug.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_thread.h"

static UTL_message_queue* warning_raised = nullptr;  // worker -> main
static UTL_message_queue* warning_shown = nullptr;   // main -> worker
static int token = 1;

static void* warn_then_fail(void*)
{
    MACIBM_ALERT(0, "Worker warning line", "", "", "", t_alert);
    UTL_message_queue_write(warning_raised, &token);
    UTL_message_queue_read(warning_shown, -1);
    MACIBM_ALERT(0, "Worker fatal line", "err=5.000000", "", "", t_exit);
    jer << "worker went on after its fatal alert\n";
    return nullptr;
}

int main()
{
    MACIBM_install_hooks();
    UTL_debug_init();
    jer.open("Log.txt", std::ios::out | std::ios::trunc);
    jer.setf(std::ios::fixed, std::ios::floatfield);
    THREAD_init();
    UTL_message_queue_create(&warning_raised);
    UTL_message_queue_create(&warning_shown);
    pthread_t thread, id, join;
    THREAD_create(warn_then_fail, nullptr, &thread, &id, &join, 1);

    UTL_message_queue_read(warning_raised, -1);
    THREAD_check_exception(1);  // one frame: shows the warning
    jer << "main thread goes on after the warning\n";
    UTL_message_queue_write(warning_shown, &token);
    UTL_thread_join(&thread, &join);
    jer << "worker ended\n";
    for (int frame = 0; frame < 3; ++frame) THREAD_check_exception(1);
    jer << "fatal alert was not shown\n";
    jer.close();
    return 0;
}
