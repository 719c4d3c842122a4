#pragma once
// A thread of its own for work that takes longer than a frame (a picture's
// read, the tone-and-detail search), as in Qt's worker-object idiom: a
// QThread running its event loop, where the jobs posted to it run one after
// another, in the order posted. It starts with its owner and ends with it:
// the owner first tells the job in hand to stop (the flag that job looks
// at), then Stop() ends the loop, drops the jobs not begun and waits, so no
// thread outlives its panel or runs on at exit.
//
// A job hands its result back with QMetaObject::invokeMethod(owner, ...,
// Qt::QueuedConnection): it runs on the owner's thread, and is dropped with
// the owner if that is gone by then. The owner stops the thread in its own
// destructor, before any member a job uses goes.

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class WorkerThread {
public:
    // `name` is the thread's, as a debugger or `top -H` shows it.
    explicit WorkerThread(const char* name);
    ~WorkerThread();  // Stop()
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `job` on the thread after the jobs posted before it.
    void Post(std::function<void()> job);
    // Waits for the job in hand, drops the others; nothing runs after it.
    void Stop();

private:
    QThread thread_;
    std::atomic<bool> stopping_{false};
    std::unique_ptr<QObject> context_;  // lives on the thread: the jobs' receiver
};
