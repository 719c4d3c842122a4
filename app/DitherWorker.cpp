#include "DitherWorker.h"

#include <QMetaObject>

#include <exception>

DitherWorker::DitherWorker(QObject* parent)
    : QObject(parent),
      thread_([this] { Run(); })
{
}

DitherWorker::~DitherWorker()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        next_.reset();
        ++latest_;  // nothing more is delivered
        stale_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DitherWorker::Start(tamvero::ScaledPicture page, tamvero::OneBitOptions options)
{
    {
        const std::lock_guard lock(mutex_);
        ++latest_;
        next_ = Job{latest_, std::move(page), options};
        stale_ = true;  // the job in hand, if any, is superseded
    }
    wake_.notify_all();
}

void DitherWorker::Cancel()
{
    const std::lock_guard lock(mutex_);
    next_.reset();
    ++latest_;  // whatever is being computed is now stale
    stale_ = true;
    finished_ = latest_;
    result_.clear();
}

bool DitherWorker::Pending() const
{
    const std::lock_guard lock(mutex_);
    // A finished result waits in result_ until `ready` (or Wait) hands it
    // over: till then the panel still shows the stand-in.
    return latest_ != 0 && (finished_ != latest_ || !result_.empty());
}

std::optional<std::vector<std::uint8_t>> DitherWorker::Wait()
{
    std::unique_lock lock(mutex_);
    if (latest_ == 0)
        return std::nullopt;
    done_.wait(lock, [this] { return finished_ == latest_; });
    if (result_.empty())
        return std::nullopt;  // cancelled
    // Handed over here: Deliver, already queued, finds nothing new.
    ++latest_;
    finished_ = latest_;
    std::vector<std::uint8_t> result = std::move(result_);
    result_.clear();
    return result;
}

void DitherWorker::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || next_.has_value(); });
        if (stopping_)
            return;
        Job job = std::move(*next_);
        next_.reset();
        stale_ = false;  // under the lock: a later Start sets it again
        lock.unlock();
        std::vector<std::uint8_t> black;
        try {
            black = tamvero::Dither(job.page, job.options, &stale_);
        } catch (const std::exception&) {
            // The panel checks its options; nothing to show for bad ones.
        }
        lock.lock();
        if (job.number != latest_)
            continue;  // a newer request came meanwhile
        result_ = std::move(black);
        finished_ = job.number;
        done_.notify_all();
        // The object outlives the thread, so the queued call is safe; it
        // runs on the GUI thread, where the object lives.
        QMetaObject::invokeMethod(
            this, [this, number = job.number] { Deliver(number); }, Qt::QueuedConnection);
    }
}

void DitherWorker::Deliver(unsigned long long number)
{
    std::vector<std::uint8_t> black;
    {
        const std::lock_guard lock(mutex_);
        if (number != latest_ || finished_ != number || result_.empty())
            return;
        black = std::move(result_);
        result_.clear();
        ++latest_;  // delivered: nothing pending
        finished_ = latest_;
    }
    emit ready(black);
}
