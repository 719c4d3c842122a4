#include "PictureLoader.h"

#include "FileName.h"
#include "FileSystem.h"
#include "ImageBuffer.h"
#include "PictureError.h"

#include <QTimer>

#include <utility>

using tamvero::DecodeControl;
using tamvero::Fault;
using tamvero::Framing;
using tamvero::PictureError;
using tamvero::ReducedPicture;
namespace platform = tamvero::platform;

namespace {

// How long a read may take before the panel shows its progress.
constexpr int kMomentMs = 100;

}  // namespace

void CheckPictureFile(const std::string& fileName)
{
    try {
        const platform::InputFile file(platform::PathFromUtf8(fileName));
        if (!file.IsRegular())
            throw PictureError(Fault::CannotOpenFile, fileName);
    } catch (const platform::SystemError&) {  // missing, a folder, no access
        throw PictureError(Fault::CannotOpenFile, fileName);
    }
}

PictureLoader::Reduce PictureLoader::FromFile(const QString& fileName, int width, int height)
{
    return [name = Utf8FileName(fileName), width, height](const Framing& framing,
                                                          const DecodeControl& control) {
        return tamvero::DecodeReduced(name, width, height, framing, control);
    };
}

PictureLoader::Reduce PictureLoader::FromImage(const QImage& image, int width, int height)
{
    auto buffer = std::make_shared<const tamvero::PixelBuffer>(tamvero::ToPixelBuffer(image));
    return [buffer, width, height](const Framing& framing, const DecodeControl&) {
        return tamvero::ReducePicture(*buffer, width, height, framing);
    };
}

PictureLoader::PictureLoader(Reduce reduce, int width, int height, QObject* parent)
    : QObject(parent),
      reduce_(std::move(reduce)),
      width_(width),
      height_(height)
{
}

PictureLoader::~PictureLoader()
{
    if (cancel_)
        cancel_->store(true);
    thread_.Stop();
}

const ReducedPicture* PictureLoader::Holding(const Framing& framing) const
{
    for (const std::optional<ReducedPicture>* kept : {&whole_, &detail_})
        if (*kept && tamvero::HoldsDetailFor(**kept, width_, height_, framing))
            return &**kept;
    return nullptr;
}

bool PictureLoader::Want(const Framing& framing)
{
    if (Holding(framing) != nullptr) {
        // What is being read or waiting is wanted no more.
        pending_.reset();
        if (reading_)
            cancel_->store(true);
        return true;
    }
    if (reading_)
        pending_ = framing;  // read after the running one, which it supersedes
    else
        Start(framing);
    return false;
}

void PictureLoader::Cancel()
{
    pending_.reset();
    if (cancel_)
        cancel_->store(true);
}

void PictureLoader::Start(const Framing& framing)
{
    if (reading_) {  // one read at a time: this one next
        pending_ = framing;
        return;
    }
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    progress_->store(0);
    const int generation = ++generation_;
    reading_ = true;
    // The job gets copies and shared flags only: nothing of the panel.
    // The whole picture's verdict, when kept, so that a read for finer
    // cells need not read the whole picture again for it.
    const std::optional<bool> drawing = whole_ ? whole_->drawing : std::nullopt;
    thread_.Post([this, reduce = reduce_, framing, cancel = cancel_, progress = progress_,
                  drawing] {
        DecodeControl control;
        control.cancel = cancel.get();
        control.drawing = drawing;
        control.progress = [progress](double done) {
            progress->store(static_cast<int>(done * 1000));
        };
        std::optional<ReducedPicture> reduced;
        QString error;
        bool wasCancelled = false;
        try {
            reduced = reduce(framing, control);
            wasCancelled = cancel->load();
        } catch (const tamvero::DecodeCancelled&) {
            wasCancelled = true;
        } catch (const std::exception& e) {
            error = QString::fromStdString(tamvero::FailureText(e, tamvero::Task::ReadPicture));
        } catch (...) {
            error = QString::fromStdString(tamvero::UnknownFailureText(tamvero::Task::ReadPicture));
        }
        // Back on the GUI thread. The loader stops the thread before it
        // goes, and the call is dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, reduced = std::move(reduced), error, wasCancelled, framing]() mutable {
                Finished(std::move(reduced), error, wasCancelled, framing);
            },
            Qt::QueuedConnection);
    });
    QTimer::singleShot(kMomentMs, this, [this, generation] {
        if (reading_ && generation == generation_)
            emit slow();
    });
}

void PictureLoader::Finished(std::optional<ReducedPicture> reduced, const QString& error,
                             bool wasCancelled, const Framing& framing)
{
    reading_ = false;
    if (wasCancelled) {
        // Escape forgets what waits; a wish after it is read now.
        if (pending_) {
            const Framing next = *pending_;
            pending_.reset();
            Start(next);
            return;
        }
        emit cancelled();
    } else if (!error.isEmpty()) {
        pending_.reset();
        emit failed(error);
    } else {
        // Stretched onto the page at its own size the picture always takes
        // the whole picture's cells.
        if (tamvero::HoldsDetailFor(*reduced, width_, height_, Framing{tamvero::Fit::Stretch}))
            whole_ = std::move(reduced);
        else
            detail_ = std::move(reduced);
        // The read for what was asked meanwhile starts before anyone hears
        // of this one, so that a Want from a listener queues behind it.
        if (pending_ && Holding(*pending_) == nullptr)
            Start(*pending_);
        pending_.reset();
        emit loaded(framing);
    }
    if (!reading_)
        emit idle();
}
