#include "PageFileDialog.h"

#include <QAbstractItemView>
#include <QCompleter>

#include <utility>

PageFileDialog::PageFileDialog(QWidget* parent, QString objectName, QString filter,
                               QFileDialog::AcceptMode mode)
    : parent_(parent),
      objectName_(std::move(objectName)),
      filter_(std::move(filter)),
      mode_(mode)
{
}

std::optional<QString> PageFileDialog::Run()
{
    if (dialog_ == nullptr) {
        dialog_ = new QFileDialog(parent_);
        dialog_->setObjectName(objectName_);
        dialog_->setOption(QFileDialog::DontUseNativeDialog);
        // Only the description shows, as "Bitmap files": the pattern that
        // spells out letter cases is an implementation detail.
        dialog_->setOption(QFileDialog::HideNameFilterDetails);
        dialog_->setAcceptMode(mode_);
        dialog_->setFileMode(QFileDialog::AnyFile);
        dialog_->setNameFilter(filter_);
    }
    if (!lastName_.isEmpty())
        dialog_->selectFile(lastName_);
    const int result = dialog_->exec();
    // The name completer's list can come up again after the dialog has
    // closed, once the folder's listing arrives; it must go with the dialog.
    for (QCompleter* completer : dialog_->findChildren<QCompleter*>())
        if (completer->popup() != nullptr)
            completer->popup()->hide();
    if (result != QDialog::Accepted || dialog_->selectedFiles().isEmpty())
        return std::nullopt;
    lastName_ = dialog_->selectedFiles().constFirst();
    return lastName_;
}
