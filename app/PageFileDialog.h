#pragma once
// One page's file dialog (see FileDialogs.h: native on Windows, and the
// folder it starts in) that remembers, for the whole run, the name last
// chosen in it and offers it preselected the next time. The dialog itself is
// built on first use, which keeps start-up quick; it then stays, so it also
// keeps the folder the user went to.

#include "FileDialogs.h"

#include <QFileDialog>
#include <QString>

#include <functional>
#include <optional>

class PageFileDialog {
public:
    // `filter` is one entry such as "Screen files (*)". A save dialog asks
    // before it replaces an existing file; an open dialog does not insist that
    // a typed name exists. It starts in Documents when it saves, in Pictures
    // when it opens, unless `start` says otherwise.
    PageFileDialog(QWidget* parent, QString objectName, QString filter,
                   QFileDialog::AcceptMode mode, std::optional<StartFolder> start = {});
    // A filter that costs something to make (Import picture's asks Qt which
    // formats it reads, which loads every image plugin) is made on first use.
    PageFileDialog(QWidget* parent, QString objectName, std::function<QString()> filter,
                   QFileDialog::AcceptMode mode, std::optional<StartFolder> start = {});
    // One dialog, one owner of its remembered name: neither copied nor moved.
    PageFileDialog(const PageFileDialog&) = delete;
    PageFileDialog& operator=(const PageFileDialog&) = delete;

    // Shows the dialog modally. The chosen name, or nothing when the user
    // dismissed it (the remembered name then stays as it was).
    std::optional<QString> Run();

    // The dialog's title, in place of the platform's "Open" or "Save As".
    void SetTitle(const QString& title) { title_ = title; }

    // The name last chosen could not be used (a picture that failed to
    // load): the dialog offers the one before it again, not that one.
    void ForgetLastName()
    {
        lastName_ = previousName_;
        forgotten_ = true;
    }

private:
    QWidget* parent_;
    QString objectName_;
    std::function<QString()> filter_;
    QFileDialog::AcceptMode mode_;
    StartFolder start_;
    QString title_;
    QString lastName_;
    QString previousName_;
    bool forgotten_ = false;
    QFileDialog* dialog_ = nullptr;  // owned by parent_
};
