#include "WorkerThread.h"

#include <QMetaObject>

#include <utility>

WorkerThread::WorkerThread(const char* name)
    : context_(std::make_unique<QObject>())
{
    thread_.setObjectName(QLatin1String(name));
    context_->moveToThread(&thread_);
    thread_.start();
}

WorkerThread::~WorkerThread() { Stop(); }

void WorkerThread::Post(std::function<void()> job)
{
    if (context_ == nullptr)
        return;
    QMetaObject::invokeMethod(
        context_.get(),
        [this, job = std::move(job)] {
            if (!stopping_.load())
                job();
        },
        Qt::QueuedConnection);
}

void WorkerThread::Stop()
{
    if (context_ == nullptr)
        return;
    // The loop, once told to quit, still hands out the events it already
    // holds: the flag is what keeps those jobs from running.
    stopping_.store(true);
    thread_.quit();
    thread_.wait();
    // The thread has ended: the context is no longer in use there, and its
    // deletion takes the jobs still queued for it, unrun.
    context_.reset();
}
