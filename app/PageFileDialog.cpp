#include "PageFileDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>

#include <utility>

PageFileDialog::PageFileDialog(QWidget* parent, QString objectName, QString filter,
                               QFileDialog::AcceptMode mode, std::optional<StartFolder> start)
    : PageFileDialog(
          parent, std::move(objectName), [filter = std::move(filter)] { return filter; }, mode,
          start)
{
}

PageFileDialog::PageFileDialog(QWidget* parent, QString objectName, std::function<QString()> filter,
                               QFileDialog::AcceptMode mode, std::optional<StartFolder> start)
    : parent_(parent),
      objectName_(std::move(objectName)),
      filter_(std::move(filter)),
      mode_(mode),
      start_(start.value_or(mode == QFileDialog::AcceptSave ? StartFolder::Documents
                                                            : StartFolder::Pictures))
{
}

std::optional<QString> PageFileDialog::Run()
{
    if (dialog_ == nullptr) {
        dialog_ = new QFileDialog(parent_);
        dialog_->setObjectName(objectName_);
        if (!title_.isEmpty())
            dialog_->setWindowTitle(title_);
        PrepareFileDialog(dialog_, start_);
        // Only the description shows, as "Bitmap files": the pattern that
        // spells out letter cases is an implementation detail.
        dialog_->setOption(QFileDialog::HideNameFilterDetails);
        dialog_->setAcceptMode(mode_);
        dialog_->setFileMode(QFileDialog::AnyFile);
        dialog_->setNameFilter(filter_());
        // Enter on a typed name closes the dialog with the name completer's
        // list still up, and a completer shows its list again by itself when
        // a folder listing it waited for arrives, even with its dialog gone. A
        // list left up takes every key from then on, the next dialog's too.
        // Detached from the name box as the dialog closes, the completer hides
        // its list and cannot bring it back; the name box attaches it again
        // when it next gets the focus.
        QObject::connect(dialog_, &QDialog::finished, dialog_, [dialog = dialog_] {
            for (QCompleter* completer : dialog->findChildren<QCompleter*>())
                completer->setWidget(nullptr);
        });
    }
    // A forgotten name leaves the name box as well: the dialog would show
    // what was typed there last.
    if (!lastName_.isEmpty()) {
        dialog_->selectFile(lastName_);
    } else if (forgotten_) {
        // Qt's own dialog keeps the name in its name box and selected in its
        // list (selectFile ignores an empty name); the system's dialog
        // starts from the names given, none.
        for (QAbstractItemView* view : dialog_->findChildren<QAbstractItemView*>())
            view->clearSelection();
        if (auto* box = dialog_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            box->clear();
    }
    forgotten_ = false;
    const int result = dialog_->exec();
    if (result != QDialog::Accepted || dialog_->selectedFiles().isEmpty())
        return std::nullopt;
    previousName_ = lastName_;
    lastName_ = dialog_->selectedFiles().constFirst();
    NoteChosenFile(lastName_);
    return lastName_;
}
