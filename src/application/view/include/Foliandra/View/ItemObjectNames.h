#pragma once

// Object names of a page item's children, by which the page-view QML finds them. They cross the
// class names on purpose: a TextHighlightItem shows the selection or the search results, and
// the highlight annotation item is named "TextHighlightItem".
namespace Zarvel::PDF::QML::ObjectNames {

inline constexpr char kImageTransform[] = "ImageTransformItem";
inline constexpr char kTextTransform[] = "TextTransformItem";
// The TextHighlightItem of the text selection (type 2).
inline constexpr char kTextSelection[] = "SelectItem";
// The TextHighlightItem of the search results (type 5).
inline constexpr char kSearchResults[] = "HighlightItem";
// The HighlightItem of a highlight annotation (type 6).
inline constexpr char kHighlightAnnotation[] = "TextHighlightItem";

}  // namespace Zarvel::PDF::QML::ObjectNames
