#pragma once
// The whole start of the program, from an empty process to the event loop.

#include <functional>

class QQuickWindow;

struct StartHooks {
    // Called once, when the window has shown its first frame.
    std::function<void(QQuickWindow *)> first_frame;
};

// Runs the dashboard in the current working folder; returns the exit status.
int run_dashboard(int argc, char **argv, const StartHooks &hooks = {});
