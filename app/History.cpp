/*
 * Makes a step's flips again on redo, passing over the call that comes with the push.
 */
#include "History.h"

#include <utility>

DocumentStep::DocumentStep(const QString& name, tamvero::PixelChange change, Apply apply)
    : QUndoCommand(name),
      change_(std::move(change)),
      apply_(std::move(apply))
{
}

void DocumentStep::redo()
{
    if (done_) {
        done_ = false;
        return;
    }
    apply_(change_);
}
