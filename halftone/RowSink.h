#pragma once
// What a picture decoder hands its pixels to. Decoders push rows as they
// decode them, so that no decoder ever holds the whole picture: the receiver
// (ReducingSink) folds each row into a small grid at once.

#include "PixelFormat.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tamvero {

// What a decoder knows once it has read the file's header.
struct PictureInfo {
    int width = 0;  // as stored in the file, before the orientation turns it
    int height = 0;
    PixelFormat format = PixelFormat::Rgb;  // of the rows the decoder will deliver
    Orientation orientation = Orientation::Normal;
};

// The number of pixels one reduced row has, or the number of rows: the
// stored size divided by `reduction`, rounded up (libjpeg's scaled size).
constexpr int ReducedSize(int size, int reduction) { return (size + reduction - 1) / reduction; }

// Receives one picture from a decoder. The calls come in this order:
//   MaxReduction (optional), Begin once, then Row / Pixels.
// Every pixel of the delivered grid (ReducedSize(width, reduction) x
// ReducedSize(height, reduction), in stored orientation) arrives exactly
// once, rows in any order: an interlaced PNG or GIF sends its passes with
// Pixels, a plain one whole rows with Row. A GIF frame that covers part of
// the screen still delivers the whole screen (transparent outside the frame).
class RowSink {
public:
    virtual ~RowSink() = default;

    // How far a decoder that can decode smaller (libjpeg's DCT scaling) may
    // reduce: 1, 2, 4 or 8 stored pixels each way into one. A decoder that
    // cannot reduce need not ask; one that asks takes the largest reduction
    // it is given (the receiver counts on that to know when decoding again
    // would give other cells).
    virtual int MaxReduction(const PictureInfo& info) { return (void)info, 1; }

    // Once, before any pixel. `reduction` is what the decoder chose, from 1
    // up to MaxReduction (1 when it did not ask). Throws to refuse the
    // picture (too large, cancelled).
    virtual void Begin(const PictureInfo& info, int reduction) = 0;

    // Whether any pixel of delivered row y is used. A decoder may leave out
    // the Row and Pixels calls of the other rows (it still has to decode
    // them); calls for them are ignored.
    virtual bool WantsRow(int y) const { return (void)y, true; }

    // The rows from the first wanted one to the last, [begin, end) of a
    // picture `height` rows high; begin == end when none is wanted. A
    // receiver that knows them at once says so: asking each row of a tall
    // picture takes a while.
    virtual std::pair<int, int> WantedSpan(int height) const
    {
        int end = height;
        while (end > 0 && !WantsRow(end - 1))
            --end;
        int begin = 0;
        while (begin < end && !WantsRow(begin))
            ++begin;
        return {begin, end};
    }

    // Row y from the top of the stored picture: all its pixels, in Begin's
    // format.
    virtual void Row(int y, const std::uint8_t* pixels) = 0;

    // `count` pixels of row y, at columns x, x + step, x + 2 * step, ...
    virtual void Pixels(int y, int x, int step, int count, const std::uint8_t* pixels) = 0;

    // Rows begin .. end - 1, each all the pixels of `row`: a picture's
    // empty rows (run-length rows never set are white), which a receiver
    // may add up at once rather than a row at a time.
    virtual void SameRows(int begin, int end, const std::uint8_t* row)
    {
        for (int y = begin; y < end; ++y)
            if (WantsRow(y))
                Row(y, row);
    }

    // `count` pixels of row y from column x, all alike: the fill of a
    // run-length picture's skipped pixels, which may be a billion pixels
    // wide. `pixels` holds `piece` copies of the pixel, so a receiver with
    // no quicker way takes them piece by piece; ReducingSink adds each cell
    // at once.
    virtual void Repeat(int y, int x, int count, const std::uint8_t* pixels, int piece)
    {
        for (int done = 0; done < count; done += piece)
            Pixels(y, x + done, 1, std::min(piece, count - done), pixels);
    }
};

// The rows from the first wanted one to the last, [begin, end) of a picture
// `height` rows high; begin == end when none is wanted. A decoder that can
// stop early, or crop, decodes only these.
struct RowSpan {
    int begin = 0;
    int end = 0;
};
inline RowSpan WantedRows(const RowSink& sink, int height)
{
    const auto [begin, end] = sink.WantedSpan(height);
    return {begin, end};
}

}  // namespace tamvero
