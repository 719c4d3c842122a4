#pragma once
// The pages' undo histories. A step remembers only the pixels it flipped
// (tamvero::PixelChange): undoing applies the flips, redoing applies them
// again. Each page has its own QUndoStack, so undo on a page takes back that
// page's last step only.

#include "PixelChange.h"

#include <QUndoCommand>

#include <functional>

class DocumentStep : public QUndoCommand {
public:
    using Apply = std::function<void(const tamvero::PixelChange&)>;

    // `change` has already been made when the step is pushed; `apply` makes
    // it again (flips the pixels and repaints).
    DocumentStep(const QString& name, tamvero::PixelChange change, Apply apply);

    void undo() override { apply_(change_); }
    void redo() override;

private:
    tamvero::PixelChange change_;
    Apply apply_;
    bool done_ = true;  // QUndoStack::push calls redo() on a step already done
};
