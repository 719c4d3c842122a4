#pragma once
// Header records that open each kind's file. Every field is one byte except
// the two item lengths of the picture message, which are big-endian 16-bit
// values as the Smart Messaging picture message layout stores them. The
// member initialisers are the defaults that ResetDocument stores.

#include "DocumentKind.h"

#include <array>
#include <cstdint>

namespace tamvero {

struct PictureMessageHeader {
    std::uint8_t version = 0x30;  // ASCII '0': picture message format version
    std::uint8_t textItemType = 0x00;
    std::array<std::uint8_t, 2> textItemLength = {0x00, 0x00};    // empty text item
    std::uint8_t bitmapItemType = 0x02;                           // OTA bitmap item
    std::array<std::uint8_t, 2> bitmapItemLength = {0x01, 0x00};  // 256 = 4 header + 252 data
    std::uint8_t infoField = 0x00;
    std::uint8_t width = 72;
    std::uint8_t height = 28;
    std::uint8_t depth = 0x01;

    std::array<std::uint8_t, 11> Bytes() const
    {
        return {version,
                textItemType,
                textItemLength[0],
                textItemLength[1],
                bitmapItemType,
                bitmapItemLength[0],
                bitmapItemLength[1],
                infoField,
                width,
                height,
                depth};
    }
};

// A bare OTA bitmap header.
struct OperatorLogoHeader {
    std::uint8_t infoField = 0x00;
    std::uint8_t width = 72;
    std::uint8_t height = 14;
    std::uint8_t depth = 0x01;

    std::array<std::uint8_t, 4> Bytes() const { return {infoField, width, height, depth}; }
};

struct ScreenHeader {
    std::uint8_t width = 112;
    std::uint8_t height = 64;
    std::uint8_t frameCount = 19;  // overwritten at every save
    std::uint8_t fixed = 0x80;

    std::array<std::uint8_t, 4> Bytes() const { return {width, height, frameCount, fixed}; }
};

struct MenuHeader {
    std::uint8_t width = 90;
    std::uint8_t height = 40;
    std::uint8_t frameCount = 4;  // overwritten at every save
    std::uint8_t fixed1 = 0xC2;
    std::uint8_t fixed2 = 0x01;

    std::array<std::uint8_t, 5> Bytes() const
    {
        return {width, height, frameCount, fixed1, fixed2};
    }
};

// Offset of frameCount in the screen and menu headers.
inline constexpr std::size_t kFrameCountOffset = 2;

// Whether the kind's file stores a frame count: the screen and the menu.
constexpr bool HasFrameCount(DocumentKind kind)
{
    return kind == DocumentKind::Screen || kind == DocumentKind::Menu;
}

// The frame count a kind starts with, in its header and in the editor's box:
// 19 for a screen, 4 for a menu, 0 (unused) for the others.
constexpr int DefaultFrameCount(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Screen: return ScreenHeader{}.frameCount;
    case DocumentKind::Menu: return MenuHeader{}.frameCount;
    case DocumentKind::PictureMessage:
    case DocumentKind::OperatorLogo: break;
    }
    return 0;
}

}  // namespace tamvero
