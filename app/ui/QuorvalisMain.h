#pragma once

#include <functional>

// Runs QuorvalisX from start-up to quit and returns the process exit status. atStart, when
// given, runs once the application can reach the user, before the documents named on the
// command line open.
int QuorvalisMain(int argc, char** argv, const std::function<void()>& atStart = {});
