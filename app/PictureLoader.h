#pragma once
// How the Convert picture panel gets its picture without ever holding up the
// editor: the file is read on a worker thread of its own into the small
// intermediate (ReducedPicture), which the loader keeps; every fit, zoom-out
// and offset is then scaled from it at once, and the file is read again only
// for a framing that needs more detail than it holds. The finer cells read
// for such a zoom are kept beside the whole picture's, so that going back
// reads nothing either. A read can be cancelled
// (Escape); the panel only ever gets a finished intermediate.
//
// Files are opened as every input is (without waiting, a regular file only),
// so a FIFO or a device named photo.png is refused at once.

#include "PictureDecoder.h"
#include "WorkerThread.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Throws tamvero::PictureError "Cannot open file NAME" unless the file opens
// without waiting and is a regular file.
void CheckPictureFile(const std::string& fileName);

class PictureLoader : public QObject {
    Q_OBJECT
public:
    // Makes the intermediate for a framing; runs on the loader's thread, so
    // it must share nothing with the GUI thread but what it captured.
    using Reduce = std::function<tamvero::ReducedPicture(const tamvero::Framing&,
                                                         const tamvero::DecodeControl&)>;

    // A file, read for a width x height page.
    static Reduce FromFile(const QString& fileName, int width, int height);
    // An image already in memory (a paste).
    static Reduce FromImage(const QImage& image, int width, int height);

    PictureLoader(Reduce reduce, int width, int height, QObject* parent = nullptr);
    // Stops a read still running and waits for it.
    ~PictureLoader() override;

    // Asks for the picture framed so. True when the kept intermediate holds
    // what the framing needs: Holding() serves it at once. Otherwise a read
    // starts (or is queued behind the running one) and `loaded` or `failed`
    // follows; a later Want replaces a framing still waiting.
    bool Want(const tamvero::Framing& framing);
    // Stops the running read; `cancelled` follows.
    void Cancel();

    bool Busy() const { return reading_; }
    // The kept intermediate that holds what the framing needs, if any.
    const tamvero::ReducedPicture* Holding(const tamvero::Framing& framing) const;
    // The part of the running read done, 0 to 1000.
    int Progress() const { return progress_->load(); }
    // The whole picture's cells, once read.
    const tamvero::ReducedPicture* Whole() const { return whole_ ? &*whole_ : nullptr; }

signals:
    // A read ended and its intermediate is kept; the framing it was read for.
    void loaded(const tamvero::Framing& framing);
    void failed(const QString& message);
    void cancelled();
    // A read has taken longer than a moment (100 ms): time to show progress.
    void slow();
    // The read is over (loaded, failed or cancelled); nothing is pending.
    void idle();

private:
    void Start(const tamvero::Framing& framing);
    void Finished(std::optional<tamvero::ReducedPicture> reduced, const QString& error,
                  bool wasCancelled, const tamvero::Framing& framing);

    Reduce reduce_;
    int width_;
    int height_;
    std::optional<tamvero::ReducedPicture> whole_;   // every fit's cells, the whole picture
    std::optional<tamvero::ReducedPicture> detail_;  // finer cells, last read for a zoom
    bool reading_ = false;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::shared_ptr<std::atomic<int>> progress_ = std::make_shared<std::atomic<int>>(0);
    std::optional<tamvero::Framing> pending_;
    int generation_ = 0;                     // which start a slow() timer belongs to
    WorkerThread thread_{"picture reader"};  // last: it stops first
};
