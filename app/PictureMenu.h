#pragma once
// The Picture menu: whole-picture operations on the active page, each one
// undo step. The frame count is not theirs to touch.

#include "PhoneDocument.h"

#include <QString>

#include <functional>

class QMenuBar;
class QObject;

// Runs one operation, named after its entry, on the active page's document.
using PictureOperation =
    std::function<void(const QString& stepName, void (*operation)(tamvero::PhoneDocument&))>;

// Adds the "Picture" menu to the bar; its entries call `run` (on `context`).
void AddPictureMenu(QMenuBar* bar, QObject* context, const PictureOperation& run);
