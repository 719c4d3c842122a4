#pragma once
// The file a decoder reads, and how it reports what goes wrong: for the
// decoders in this folder only.

#include "PictureError.h"
#include "FileSystem.h"
#include "PictureDecoder.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tamvero {

class DecodeInput {
public:
    // Throws PictureError "Cannot open file NAME" for a file that cannot be
    // opened or is no regular file.
    DecodeInput(const std::string& fileName, const DecodeControl& control);

    const std::string& FileName() const { return fileName_; }
    std::uint64_t Size() const { return file_->Size(); }

    // The next bytes, sequentially; fewer than asked only at the file's end.
    std::size_t Read(std::span<std::uint8_t> out);
    // Bytes at an offset; fewer only at the end. Moves the sequential
    // position to just after them.
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out);
    std::uint64_t Position() const { return position_; }

    // The decoder's verdicts, naming the file.
    [[noreturn]] void CutShort() const;
    [[noreturn]] void Damaged() const;
    [[noreturn]] void NotAPicture() const;
    // Refuses a picture of more than kMaxPictureMegapixels.
    void CheckSize(int width, int height) const;

    // The part done, 0 to 1; throws DecodeCancelled when asked to stop.
    void Progress(double done);
    // Throws DecodeCancelled when asked to stop.
    void CheckCancel() const;

private:
    std::string fileName_;
    const DecodeControl& control_;
    std::unique_ptr<platform::InputFile> file_;
    std::uint64_t position_ = 0;
    double reported_ = -1;
};

}  // namespace tamvero
