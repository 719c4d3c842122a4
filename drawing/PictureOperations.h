#pragma once
// What the drawing tools and the Picture menu do to a document's pixels.
// Each changes only pixels; the file image (header, frame count) stays.

#include "PhoneDocument.h"
#include "Shapes.h"

#include <span>

namespace tamvero {

// Paints the cells that lie inside the document; the others are skipped.
void PaintCells(PhoneDocument& document, std::span<const Cell> cells, Colour colour);

// Paints the 4-connected area of one colour around `start` (the pixel's
// neighbours left, right, above and below, and theirs, while they have its
// colour). A start outside the document, or an area already of `colour`,
// changes nothing.
void FloodFill(PhoneDocument& document, Cell start, Colour colour);

// Black becomes white and white black.
void Invert(PhoneDocument& document);
// Mirrors left to right, or top to bottom.
void FlipHorizontally(PhoneDocument& document);
void FlipVertically(PhoneDocument& document);
// Moves every pixel by (dx, dy); what moves out is lost and white comes in.
void Shift(PhoneDocument& document, int dx, int dy);

}  // namespace tamvero
