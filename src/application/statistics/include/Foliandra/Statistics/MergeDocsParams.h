#pragma once

#include <string>

namespace Zarvel::PDF::Statistics {

// One merge of documents: how the files were added, their formats, whether they were reordered.
struct MergeDocsParams {
    enum AddingMethodType { None = 0, Drag = 1, Browse = 2 };
    enum Format { Pdf = 0x01, Png = 0x02, Jpg = 0x04, Bmp = 0x08, Tiff = 0x10 };

    // Both texts are tokens separated by ",", " " or tabs, matched regardless of case:
    // "drag" and "browse"; "pdf", "png", "jpg"/"jpeg", "bmp", "tiff"/"tif". Throws
    // std::invalid_argument on another token, for the adding methods first.
    MergeDocsParams(const std::string& addingMethodsText, const std::string& formatsText, bool shuffled);

    // "YES" or "NO".
    std::string Dragged() const;
    std::string Browsed() const;
    std::string HasPdf() const;
    std::string HasPng() const;
    std::string HasJpg() const;
    std::string HasBmp() const;
    std::string HasTiff() const;
    std::string Shuffled() const;

    int addingMethods = None;
    int formats = 0;
    bool wasShuffled = false;
};

}  // namespace Zarvel::PDF::Statistics
