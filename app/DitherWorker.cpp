#include "DitherWorker.h"

#include <QMetaObject>

#include <exception>
#include <utility>

DitherWorker::DitherWorker(QObject* parent)
    : QObject(parent)
{
}

DitherWorker::~DitherWorker()
{
    {
        const std::lock_guard lock(mutex_);
        ++latest_;  // nothing more is delivered
        if (stale_)
            stale_->store(true);
    }
    thread_.Stop();
}

void DitherWorker::Start(tamvero::ScaledPicture page, tamvero::OneBitOptions options)
{
    auto stale = std::make_shared<std::atomic<bool>>(false);
    unsigned long long number = 0;
    {
        const std::lock_guard lock(mutex_);
        number = ++latest_;
        if (stale_)
            stale_->store(true);  // the job in hand or waiting is superseded
        stale_ = stale;
    }
    thread_.Post([this, number, page = std::move(page), options, stale] {
        Run(number, page, options, *stale);
    });
}

void DitherWorker::Cancel()
{
    const std::lock_guard lock(mutex_);
    if (stale_)
        stale_->store(true);
    ++latest_;  // whatever is being computed is now stale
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

void DitherWorker::Run(unsigned long long number, const tamvero::ScaledPicture& page,
                       const tamvero::OneBitOptions& options, const std::atomic<bool>& stale)
{
    if (stale.load())
        return;  // superseded before it began
    std::vector<std::uint8_t> black;
    try {
        black = tamvero::Dither(page, options, &stale);
    } catch (const std::exception&) {
        // The panel checks its options; nothing to show for bad ones.
    }
    const std::lock_guard lock(mutex_);
    if (number != latest_)
        return;  // a newer request came meanwhile: its job follows
    result_ = std::move(black);
    finished_ = number;
    done_.notify_all();
    // The object stops the thread before it goes, so the queued call is
    // safe; it runs on the GUI thread, where the object lives.
    QMetaObject::invokeMethod(
        this, [this, number] { Deliver(number); }, Qt::QueuedConnection);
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
