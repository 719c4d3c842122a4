#pragma once
// Dithering that may take longer than a frame, done off the GUI thread: the
// panel shows a fast result at once and takes this one when it is ready.
// One worker thread, one job at a time; a newer request makes an older one
// stop (or never begin), and a result that is no longer the newest is
// dropped, so what `ready` hands over is always whole and always for the
// latest request.

#include "Dither.h"
#include "WorkerThread.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DitherWorker : public QObject {
    Q_OBJECT
public:
    explicit DitherWorker(QObject* parent = nullptr);
    ~DitherWorker() override;  // waits for the job in hand, drops the rest
    DitherWorker(const DitherWorker&) = delete;
    DitherWorker& operator=(const DitherWorker&) = delete;

    // Dithers the page with the options; the result comes through `ready`.
    void Start(tamvero::ScaledPicture page, tamvero::OneBitOptions options);
    // Forgets the latest request: no `ready` for it.
    void Cancel();
    // Whether the latest request's result is still to come.
    bool Pending() const;
    // Blocks until the latest request's result is there and hands it over
    // (no `ready` follows for it). Empty when there is no request.
    std::optional<std::vector<std::uint8_t>> Wait();

signals:
    // On the GUI thread: the latest request's result, whole.
    void ready(const std::vector<std::uint8_t>& black);

private:
    // On the worker thread: the search, its result kept if still wanted.
    void Run(unsigned long long number, const tamvero::ScaledPicture& page,
             const tamvero::OneBitOptions& options, const std::atomic<bool>& stale);
    void Deliver(unsigned long long number);

    mutable std::mutex mutex_;
    std::condition_variable done_;     // a result for Wait
    unsigned long long latest_ = 0;    // the newest request's number; 0 none
    unsigned long long finished_ = 0;  // the number of the result in `result_`
    std::vector<std::uint8_t> result_;
    // The newest request's flag, set once it is superseded or cancelled: its
    // search ends early, or never begins.
    std::shared_ptr<std::atomic<bool>> stale_;
    WorkerThread thread_{"dither"};
};
