// UTL_exce: the alert record passed between threads.
#include "UTL_exce.h"

#include <utility>

#include "bk_alert.h"
#include "bk_globals.h"

// [SECTION] state
static MACIBM_hook<const UTL_exce_passage*> g_passage("exception passage to the main thread");

// Report fetches this pointer afresh each time, so the record it points to must stay valid for as
// long as threads may report.
void UTL_exce_set_passage(const UTL_exce_passage* passage) { g_passage.set(passage); }

// [SECTION] construction
exce_class::exce_class() = default;

exce_class::exce_class(std::string l1, std::string l2, std::string l3, std::string l4, const char* f, int l,
                       int t)
    : line1(std::move(l1)), line2(std::move(l2)), line3(std::move(l3)), line4(std::move(l4)), file(f), line(l),
      type(t)
{
}

exce_class::~exce_class() = default;

// [SECTION] reporting
static void log_lines(const exce_class& e)
{
    jer << e.line1 << "\n" << e.line2 << "\n" << e.line3 << "\n" << e.line4 << "\n";
    // Flushing pushes the four lines out before the caller goes on to hand the record over or
    // return.
    jer.flush();
}

void exce_class::Report()
{
    const UTL_exce_passage* passage = g_passage.get();
    // With no passage installed the record counts as the main thread's own and goes straight to
    // the alert channel, so early failures still show.
    if (passage && passage->off_main_thread()) {
        jer << "EXCEPTION REPORTED FROM THREAD!!  File: " << file << ", line " << line << ".\n";
        log_lines(*this);
        // Only the main thread shows alerts and shuts down: hand it the record.
        passage->post(*this);
        // Without this return the alert would also be raised on the calling thread.
        return;
    }
    __MACIBM_alert(0, line1, line2, line3, line4, type, file, line);
}

void exce_class::LogAndContinue()
{
    jer << "Logging " << (type == 0 ? "non-fatal" : "fatal") << " Exception thrown from file: " << file
        << ", line " << line << ".\n";
    log_lines(*this);
}
