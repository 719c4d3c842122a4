#pragma once
// File, Export... and Open...'s filters for the one-bit phone-logo formats,
// and the small dialog that asks for the operator's MCC and MNC.

#include "OneBitFormats.h"

#include <QString>

#include <optional>

class QFileDialog;
class QWidget;

// "Operator logos (*.[nN][oO][lL])": the format's filter entry, matching
// every letter case.
QString FormatFilter(tamvero::OneBitFormat format);

// "Operator logos (*.nol *.NOL)": the Export dialog's entry. A save dialog
// puts the first pattern's extension on the name when the filter changes, so
// it must be a plain one.
QString ExportFilter(tamvero::OneBitFormat format);

// Open...'s filter: everything first (phone files have no extension), then
// one entry a format.
QString OpenFilter();

// The Export dialog: a save dialog with one filter a format, kept for the
// run with its folder and the name last chosen.
class ExportDialog {
public:
    explicit ExportDialog(QWidget* parent)
        : parent_(parent)
    {
    }
    ExportDialog(const ExportDialog&) = delete;
    ExportDialog& operator=(const ExportDialog&) = delete;

    struct Choice {
        QString fileName;
        tamvero::OneBitFormat format;
    };
    // The format is the one the name's extension gives; a name with none of
    // the formats' extensions gets the chosen filter's. Nothing when
    // dismissed.
    std::optional<Choice> Run();

    // The operator stored in a NOL or an NLM operator logo, asked at every
    // export that stores one: the last answer of the run is offered (000 and
    // 00 the first time), selected, so that typing replaces it. Nothing when
    // the user dismissed the question.
    std::optional<tamvero::NetworkCode> NetworkCode();

private:
    QWidget* parent_;
    QFileDialog* dialog_ = nullptr;  // owned by parent_
    std::optional<tamvero::NetworkCode> network_;
};
