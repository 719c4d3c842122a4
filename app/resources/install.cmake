# Installs the desktop entry and icons (filled in with the artwork).
