#pragma once
// The file a decoder reads, and how it reports what goes wrong: for the
// decoders in this folder only. DecodeInput is all virtual so that the
// decoders built into the loadable module (DecoderModule.h) reach it
// through its table of functions alone, with no symbol of the program.

#include "PictureDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

namespace tamvero {

namespace platform {
class InputFile;
}

class DecodeInput {
public:
    virtual ~DecodeInput() = default;

    virtual const std::string& FileName() const = 0;
    virtual std::uint64_t Size() const = 0;

    // The next bytes, sequentially; fewer than asked only at the file's end.
    virtual std::size_t Read(std::span<std::uint8_t> out) = 0;
    // Bytes at an offset; fewer only at the end. Moves the sequential
    // position to just after them.
    virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
    virtual std::uint64_t Position() const = 0;

    // The decoder's verdicts, naming the file: PictureCutShort,
    // PictureDamaged, PictureFormatUnknown, PictureTooLarge. (A virtual
    // call is not taken as [[noreturn]], hence these wrappers.)
    [[noreturn]] void CutShort() const { Throw(Fault::PictureCutShort); }
    [[noreturn]] void Damaged() const { Throw(Fault::PictureDamaged); }
    [[noreturn]] void NotAPicture() const { Throw(Fault::PictureFormatUnknown); }
    [[noreturn]] void TooLarge() const { Throw(Fault::PictureTooLarge); }
    // Refuses a picture of more than kMaxPictureMegapixels.
    virtual void CheckSize(int width, int height) const = 0;

    // The part done, 0 to 1; throws DecodeCancelled when asked to stop.
    virtual void Progress(double done) = 0;
    // Throws DecodeCancelled when asked to stop.
    virtual void CheckCancel() const = 0;

protected:
    // Throws the PictureError of `fault` for this file; never returns.
    virtual void Fail(Fault fault) const = 0;

private:
    [[noreturn]] void Throw(Fault fault) const
    {
        Fail(fault);
        std::abort();
    }
};

// A picture file opened for a decoder.
class FileDecodeInput final : public DecodeInput {
public:
    // Throws PictureError "Cannot open file NAME" for a file that cannot be
    // opened or is no regular file.
    FileDecodeInput(const std::string& fileName, const DecodeControl& control);
    ~FileDecodeInput() override;

    const std::string& FileName() const override { return fileName_; }
    std::uint64_t Size() const override;
    std::size_t Read(std::span<std::uint8_t> out) override;
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    std::uint64_t Position() const override { return position_; }
    void CheckSize(int width, int height) const override;
    void Progress(double done) override;
    void CheckCancel() const override;

protected:
    void Fail(Fault fault) const override;

private:
    std::string fileName_;
    const DecodeControl& control_;
    std::unique_ptr<platform::InputFile> file_;
    std::uint64_t position_ = 0;
    double reported_ = -1;
};

}  // namespace tamvero
