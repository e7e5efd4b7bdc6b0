// plat_alert: the platform's blocking stop alert, used before the GL window
// exists and for an alert raised while another is showing.
// Depends on: SDL2 message boxes (backend); with no display the two texts go
// to standard error. Main thread only.
#pragma once

#include <string>

// Shows a stop alert with the error text and its explanation, in that order,
// and blocks until it is dismissed.
void PLAT_stop_alert(const std::string& error, const std::string& explanation);
