#pragma once
// The file a decoder reads, and how it reports what goes wrong: for the
// decoders in this folder only. DecodeInput is all virtual so that the
// decoders built into the loadable module (DecoderModule.h) reach it
// through its table of functions alone, with no symbol of the program.

#include "PictureDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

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
    // PictureDamaged, PictureFormatUnknown, PictureTooLarge,
    // PictureTooMuchMemory. (A virtual call is not taken as [[noreturn]],
    // hence these wrappers.)
    [[noreturn]] void CutShort() const { Throw(Fault::PictureCutShort); }
    [[noreturn]] void Damaged() const { Throw(Fault::PictureDamaged); }
    [[noreturn]] void NotAPicture() const { Throw(Fault::PictureFormatUnknown); }
    [[noreturn]] void TooLarge() const { Throw(Fault::PictureTooLarge); }
    [[noreturn]] void TooMuchMemory() const { Throw(Fault::PictureTooMuchMemory); }
    // A picture of a kind this format's decoder does not read.
    [[noreturn]] void NotSupported(UnsupportedPicture kind) const
    {
        FailUnsupported(kind);
        std::abort();
    }
    // Refuses a picture of more than DecodeControl::maxMegapixels.
    virtual void CheckSize(int width, int height) const = 0;

    // The part done, 0 to 1; throws DecodeCancelled when asked to stop.
    virtual void Progress(double done) = 0;
    // Throws DecodeCancelled when asked to stop.
    virtual void CheckCancel() const = 0;

protected:
    // Throws the PictureError of `fault` for this file; never returns.
    virtual void Fail(Fault fault) const = 0;
    // Throws PictureNotSupported for this file; never returns.
    virtual void FailUnsupported(UnsupportedPicture kind) const = 0;

private:
    [[noreturn]] void Throw(Fault fault) const
    {
        Fail(fault);
        std::abort();
    }
};

// Sequential reads for a library that asks a few bytes at a time (giflib
// asks a byte or a sub-block of at most 255; libpng a chunk's header):
// served from blocks of kBlock bytes read at once, so that a large file
// costs a read call per block, not per sub-block.
class BlockReader {
public:
    static constexpr std::size_t kBlock = 256 * 1024;

    explicit BlockReader(DecodeInput& input, std::uint64_t start = 0)
        : input_(input),
          next_(start)
    {
    }

    // The next bytes; fewer than asked only at the file's end.
    std::size_t Read(std::span<std::uint8_t> out)
    {
        std::size_t done = 0;
        while (done < out.size()) {
            if (pos_ == length_ && !Refill(out.size() - done))
                break;
            if (pos_ == length_) {  // read straight into out: a large request
                const std::size_t got = input_.ReadAt(next_, out.subspan(done));
                next_ += got;
                done += got;
                break;
            }
            const std::size_t n = std::min(out.size() - done, length_ - pos_);
            std::copy_n(block_.data() + pos_, n, out.data() + done);
            pos_ += n;
            done += n;
        }
        return done;
    }

private:
    // False at the end of the file. Leaves the block empty when `wanted`
    // fills a block or more, which is then read straight.
    bool Refill(std::size_t wanted)
    {
        pos_ = length_ = 0;
        if (wanted >= kBlock)
            return true;
        if (block_.empty())
            block_.resize(kBlock);
        length_ = input_.ReadAt(next_, block_);
        next_ += length_;
        return length_ > 0;
    }

    DecodeInput& input_;
    std::vector<std::uint8_t> block_;
    std::size_t pos_ = 0;
    std::size_t length_ = 0;
    std::uint64_t next_ = 0;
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
    void FailUnsupported(UnsupportedPicture kind) const override;

private:
    std::string fileName_;
    const DecodeControl& control_;
    std::unique_ptr<platform::InputFile> file_;
    std::uint64_t position_ = 0;
    double reported_ = -1;
};

}  // namespace tamvero
