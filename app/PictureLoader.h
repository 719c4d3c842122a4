#pragma once
// How Import picture reaches a picture file: opened as every input is
// (without waiting, a regular file only), so a FIFO or a device named
// photo.png is refused at once instead of holding up the editor.

#include <string>

// Throws tamvero::PictureError "Cannot open file NAME" unless the file opens
// without waiting and is a regular file.
void CheckPictureFile(const std::string& fileName);

// Whether one of the picture readers takes the file (by its content, not its
// name). Checks the file as CheckPictureFile does first; false when it fails.
bool IsPictureFile(const std::string& fileName);
