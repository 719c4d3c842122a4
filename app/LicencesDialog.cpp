#include "LicencesDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>

#include <algorithm>

const QString LicencesDialog::kCaption = QStringLiteral("Licences");

// Where the licences are in this installation: beside the program on
// Windows, the package's documentation folder (relative to the program, so
// that /usr and /usr/local both work) on Linux.
QString LicenceRoot()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
#ifdef _WIN32
    return programFolder + QStringLiteral("/LICENSES");
#else
    const QString beside = programFolder + QStringLiteral("/../share/doc/tamvero");
    // Tests for the file, not just the folder. A program in /usr/local/bin gives
    // /usr/local/bin/../share/doc/tamvero, cleaned to /usr/local/share/doc/tamvero.
    if (QFileInfo::exists(beside + QStringLiteral("/copyright")))
        return QDir::cleanPath(beside);
    return QStringLiteral("/usr/share/doc/tamvero");
#endif
}

QStringList LicenceFiles()
{
    const QString root = LicenceRoot();
    QStringList files;
#ifdef _WIN32
    // The iterator promises no order, hence the sort below.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The program's own licence and SOURCES.txt first, then each part's folder.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        const auto depth = [](const QString& path) { return path.count(QLatin1Char('/')); };
        if (depth(a) != depth(b))
            return depth(a) < depth(b);
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
#else
    if (QFileInfo::exists(root + QStringLiteral("/copyright")))
        files << root + QStringLiteral("/copyright");
#endif
    // Also reached when the folder exists but is empty, so the result has at least one entry.
    if (files.isEmpty())
        files << QStringLiteral(":/LICENSE");
    return files;
}

LicencesDialog::LicencesDialog(const QStringList& files, const QString& root, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      files_(files),
      list_(new QListWidget(this)),
      text_(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("LicencesDialog"));
    setWindowTitle(kCaption);
    const QDir base(root);
    for (const QString& file : files) {
        const QString relative = base.relativeFilePath(file);
        list_->addItem(root.isEmpty() || relative.startsWith(QStringLiteral(".."))
                           ? QDir::toNativeSeparators(file)
                           : QDir::toNativeSeparators(relative));
    }
    list_->setMaximumWidth(list_->sizeHintForColumn(0) + 24);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(text_, 1);
    resize(760, 480);
    connect(list_, &QListWidget::currentRowChanged, this, &LicencesDialog::Show);
    if (!files_.isEmpty())
        list_->setCurrentRow(0);
}

void LicencesDialog::Show(int row)
{
    // The list reports row -1 when it has no current entry; the text then stays as it was.
    if (row < 0 || row >= files_.size())
        return;
    QFile file(files_[row]);
    text_->setPlainText(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                       : file.errorString());
}
