#pragma once
// Dithering that may take longer than a frame, done off the GUI thread: the
// panel shows a fast result at once and takes this one when it is ready.
// One thread, one job at a time; a newer request replaces an older one that
// has not started, and a result that is no longer the newest is dropped, so
// what `ready` hands over is always whole and always for the latest request.

#include "Dither.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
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
    struct Job {
        unsigned long long number;
        tamvero::ScaledPicture page;
        tamvero::OneBitOptions options;
    };
    void Run();
    void Deliver(unsigned long long number);

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // a job or the end for the thread
    std::condition_variable done_;  // a result for Wait
    std::optional<Job> next_;
    unsigned long long latest_ = 0;    // the newest request's number; 0 none
    unsigned long long finished_ = 0;  // the number of the result in `result_`
    std::vector<std::uint8_t> result_;
    bool stopping_ = false;
    // Set when the job in hand is no longer wanted: the search ends early.
    std::atomic<bool> stale_{false};
    std::thread thread_;
};
