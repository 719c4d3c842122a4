#pragma once
// Where a dialog that previews into the window opens.

class QWidget;

// Moves `dialog` beside `window`, where it hides neither the page nor the
// handset: right of it, else left, below or above, as the screen has room;
// else into the screen's bottom-left corner.
void PlaceBeside(QWidget& dialog, const QWidget& window);
