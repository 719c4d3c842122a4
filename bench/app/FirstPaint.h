#pragma once
// Tells when a top-level window has been painted for the first time: after
// the whole paint pass that began with the window's own paint event, so its
// children are painted and the backing store is flushed too.

#include <QObject>

#include <functional>

class QWidget;

// Calls `painted` once, from the event loop, after the window's first paint
// pass. The watcher is a child of the window and goes with it.
void WhenFirstPainted(QWidget* window, std::function<void()> painted);

// A helper program started by the benchmark writes the CPU time it has used
// so far (all threads, seconds as a double) to the file descriptor named by
// its first argument when its window has been painted.
void SignalFirstPaint(int argc, char** argv);
