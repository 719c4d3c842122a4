#pragma once
// The four kinds of handset picture, in the order of the editor's pages: a
// kind's value is the index of the page that edits it.

#include <array>
#include <cstddef>

namespace tamvero {

enum class DocumentKind : int {
    PictureMessage = 0,  // 72 x 28
    OperatorLogo = 1,    // 72 x 14
    Screen = 2,          // 112 x 64 (wallpaper)
    Menu = 3,            // 90 x 40
};

inline constexpr std::array<DocumentKind, 4> kAllKinds = {DocumentKind::PictureMessage,
                                                          DocumentKind::OperatorLogo,
                                                          DocumentKind::Screen, DocumentKind::Menu};

// Zoom factor of the editor's views: one document pixel is a 5 x 5 cell.
inline constexpr int kZoom = 5;

struct KindLayout {
    int width;
    int height;
    std::size_t headerBytes;  // length of the header record at the start of the file
    std::size_t fileBytes;    // exact length of the file; the rest after the header is data
};

constexpr KindLayout LayoutOf(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::PictureMessage: return {72, 28, 11, 263};
    case DocumentKind::OperatorLogo: return {72, 14, 4, 130};
    case DocumentKind::Screen: return {112, 64, 4, 901};
    case DocumentKind::Menu: return {90, 40, 5, 455};
    }
    return {0, 0, 0, 0};
}

constexpr int KindIndex(DocumentKind kind) { return static_cast<int>(kind); }
// The same index as a subscript of the per-kind arrays.
constexpr std::size_t KindSlot(DocumentKind kind) { return static_cast<std::size_t>(kind); }

constexpr const char* KindName(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::PictureMessage: return "PictureMessage";
    case DocumentKind::OperatorLogo: return "OperatorLogo";
    case DocumentKind::Screen: return "Screen";
    case DocumentKind::Menu: return "Menu";
    }
    return "";
}

}  // namespace tamvero
