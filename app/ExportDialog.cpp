#include "ExportDialog.h"

#include "FileDialogs.h"

#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

using tamvero::OneBitFormat;

// Also serves as a key in FormatOfFilter, so two formats must not share a description: the earlier
// one in kAllOneBitFormats would win.
QString Describe(OneBitFormat format)
{
    switch (format) {
    case OneBitFormat::Nol: return QStringLiteral("Operator logos");
    case OneBitFormat::Ngg: return QStringLiteral("Group graphics");
    case OneBitFormat::Nlm: return QStringLiteral("Logo Manager files");
    case OneBitFormat::Nsl: return QStringLiteral("Startup logos");
    case OneBitFormat::Npm: return QStringLiteral("Picture messages");
    case OneBitFormat::Otb: return QStringLiteral("OTA bitmaps");
    case OneBitFormat::Wbmp: return QStringLiteral("WAP bitmaps");
    case OneBitFormat::Pbm: return QStringLiteral("Portable bitmaps");
    case OneBitFormat::PlainPbm: return QStringLiteral("Plain portable bitmaps");
    case OneBitFormat::Png: return QStringLiteral("PNG pictures");
    }
    // Reached only by a value that matches none of the cases; it gives a null string.
    return {};
}

// Qt's filters are case-sensitive where the file system is: "*.[nN][oO][lL]".
QString AnyCasePattern(const char* extension)
{
    QString pattern = QStringLiteral("*.");
    // Walks to the terminating null, so the extension must be a null-terminated string, given
    // without its dot.
    for (const char* c = extension; *c != '\0'; ++c)
        pattern += QStringLiteral("[%1%2]").arg(QChar(*c), QChar(*c).toUpper());
    return pattern;
}

// The selected filter comes back as its description alone when the details
// are hidden.
std::optional<OneBitFormat> FormatOfFilter(const QString& filter)
{
    for (OneBitFormat format : tamvero::kAllOneBitFormats)
        if (filter == ExportFilter(format) || filter == Describe(format))
            return format;
    // An entry that matches no format is left to the caller; Run falls back to PNG.
    return std::nullopt;
}

// A field of a few digits. Its text is selected whenever it takes the focus,
// so that what is typed replaces what was offered rather than being refused
// at the end of a full field.
class DigitsEdit : public QLineEdit {
public:
    DigitsEdit(const QString& name, int digits, int offered, QWidget* parent)
        : QLineEdit(QStringLiteral("%1").arg(offered, digits, 10, QLatin1Char('0')), parent)
    {
        setObjectName(name);
        setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{1,%1}").arg(digits)), this));
        setMaxLength(digits);
        selectAll();
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        if (event->reason() == Qt::MouseFocusReason)  // once the click has placed the cursor
            QTimer::singleShot(0, this, &QLineEdit::selectAll);
        else if (event->reason() != Qt::PopupFocusReason)
            selectAll();
    }
};

}  // namespace

QString FormatFilter(OneBitFormat format)
{
    return QStringLiteral("%1 (%2)").arg(Describe(format),
                                         AnyCasePattern(tamvero::FormatExtension(format)));
}

QString ExportFilter(OneBitFormat format)
{
    const QString extension = QLatin1String(tamvero::FormatExtension(format));
    // The three texts go in with one arg call, so a percent sign in one of them could not be taken
    // for a later placeholder.
    return QStringLiteral("%1 (*.%2 *.%3)").arg(Describe(format), extension, extension.toUpper());
}

QString OpenFilter()
{
    QStringList filters = {QStringLiteral("Phone files and pictures (*)")};
    for (OneBitFormat format : tamvero::kAllOneBitFormats)
        if (format != OneBitFormat::PlainPbm)  // one entry for both PBMs
            filters << FormatFilter(format);
    // Qt splits a filter string into its entries at double semicolons.
    return filters.join(QStringLiteral(";;"));
}

std::optional<ExportDialog::Choice> ExportDialog::Run()
{
    if (dialog_ == nullptr) {
        dialog_ = new QFileDialog(parent_);
        dialog_->setObjectName(QStringLiteral("ExportDialog"));
        dialog_->setWindowTitle(QStringLiteral("Export"));
        // Comes before the modes and the filters: Qt wants DontUseNativeDialog set before the
        // dialog's other properties.
        PrepareFileDialog(dialog_, StartFolder::Documents);
        dialog_->setOption(QFileDialog::HideNameFilterDetails);
        dialog_->setAcceptMode(QFileDialog::AcceptSave);
        dialog_->setFileMode(QFileDialog::AnyFile);
        QStringList filters;
        // Both PBM kinds get an entry here, unlike in OpenFilter, because the user has to be able
        // to choose which one is written.
        for (OneBitFormat format : tamvero::kAllOneBitFormats)
            filters << ExportFilter(format);
        dialog_->setNameFilters(filters);
        // As PageFileDialog: a completer left attached reopens its list later.
        QObject::connect(dialog_, &QDialog::finished, dialog_, [dialog = dialog_] {
            for (QCompleter* completer : dialog->findChildren<QCompleter*>())
                completer->setWidget(nullptr);
        });
    }
    if (dialog_->exec() != QDialog::Accepted || dialog_->selectedFiles().isEmpty())
        return std::nullopt;
    QString name = dialog_->selectedFiles().constFirst();
    // Only the folder is taken from the name, so it does not matter that an extension may still be
    // added below.
    NoteChosenFile(name);
    const OneBitFormat chosen =
        FormatOfFilter(dialog_->selectedNameFilter()).value_or(OneBitFormat::Png);
    const std::optional<OneBitFormat> named = tamvero::FormatFromName(name.toStdString());
    // The filter decides only here: "logo" with the operator logo filter becomes "logo.nol". The
    // extension is appended, never substituted, so whatever the user typed stays in the name.
    if (!named) {
        name += QLatin1Char('.') + QLatin1String(tamvero::FormatExtension(chosen));
        return Choice{name, chosen};
    }
    // A .pbm keeps the chosen kind of PBM, plain or raw.
    if (*named == OneBitFormat::Pbm && chosen == OneBitFormat::PlainPbm)
        return Choice{name, chosen};
    // The name outranks the filter: "logo.png" chosen under the operator logo filter is exported
    // as PNG.
    return Choice{name, *named};
}

std::optional<tamvero::NetworkCode> ExportDialog::NetworkCode()
{
    QDialog dialog(parent_);
    dialog.setObjectName(QStringLiteral("NetworkCodeDialog"));
    dialog.setWindowTitle(QStringLiteral("Operator"));
    auto* layout = new QFormLayout(&dialog);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // grows with the hint's words
    const tamvero::NetworkCode offered = network_.value_or(tamvero::NetworkCode{});
    auto* mcc = new DigitsEdit(QStringLiteral("Mcc"), 3, offered.mcc, &dialog);
    auto* mnc = new DigitsEdit(QStringLiteral("Mnc"), 2, offered.mnc, &dialog);
    layout->addRow(QStringLiteral("&MCC (country):"), mcc);
    layout->addRow(QStringLiteral("M&NC (network):"), mnc);
    // What the fields take, said before a key is refused and again, for
    // that field, when one is.
    const QString hint = QStringLiteral("The MCC has 3 digits, the MNC 2 (250 and 01, say).");
    auto* help = new QLabel(hint, &dialog);
    help->setObjectName(QStringLiteral("NetworkCodeHint"));
    layout->addRow(help);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const auto refused = [help](const QString& field, int digits) {
        help->setText(
            QStringLiteral("The %1 takes digits only, at most %2.").arg(field).arg(digits));
    };
    QObject::connect(mcc, &QLineEdit::inputRejected, help, [=] { refused("MCC", 3); });
    QObject::connect(mnc, &QLineEdit::inputRejected, help, [=] { refused("MNC", 2); });
    // An empty field is no answer: OK waits for a digit in each.
    const auto check = [=] {
        buttons->button(QDialogButtonBox::Ok)
            ->setEnabled(mcc->hasAcceptableInput() && mnc->hasAcceptableInput());
    };
    QObject::connect(mcc, &QLineEdit::textChanged, &dialog, check);
    QObject::connect(mnc, &QLineEdit::textChanged, &dialog, check);
    check();
    mcc->setFocus(Qt::ActiveWindowFocusReason);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    network_ =
        tamvero::ParseNetworkCode(mcc->text().toStdString() + "-" + mnc->text().toStdString());
    return network_;
}
