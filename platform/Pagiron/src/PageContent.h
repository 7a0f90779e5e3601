#pragma once

#include "DocumentCore.h"

#include <Pagiron/IBitmap.h>
#include <Pagiron/IPageObjectInfo.h>
#include <Pagiron/ITextModel.h>
#include <Pagiron/Types.h>

#include <QPointF>

#include <memory>
#include <optional>
#include <string>
#include <utility>

// The page-object, text-run and annotation calls of the page views and controllers, in terms of
// the document core.
namespace Zarvel::PDF::Core::Content {

// Object kinds of GetObjectBounds and IsInsideObject.
enum ObjectType : int { Image = 1, Text = 3 };

std::unique_ptr<IPageObjectInfo> ObjectAt(DocumentCore& d, int pageObject, const QPointF& point);
Box ObjectBounds(DocumentCore& d, int pageObject, const QPointF& point, int type);

// Text runs (TextRuns.cpp). A run's ids name its line by what it holds and where it starts, so
// they find it wherever earlier edits moved it in the page's text.
TextIds TextIdsAt(DocumentCore& d, int pageObject, const QPointF& point);
std::shared_ptr<ITextModel> TextModelOf(DocumentCore& d, int pageObject, const TextIds& ids);
std::pair<Box, std::wstring> TextBoundsOf(DocumentCore& d, int pageObject, const TextIds& ids);

std::optional<AnnotationProperties> AnnotationAt(DocumentCore& d, int pageObject, const QPointF& point);
bool AddAnnotation(DocumentCore& d, int page, uint32_t type, const AnnotationProperties& properties);

// Non-zero when the run was written. A run read from this page (TextModelOf) keeps its own fonts
// for its glyphs and for typed characters they have, and its spacing where it was not changed.
int AddText(DocumentCore& d, int page, const ITextModel& model);
// Removes exactly the glyphs a run read from this page was made of; false, with nothing removed,
// when one of them is not there any more (or the model was not read from this page).
bool RemoveText(DocumentCore& d, int page, const ITextModel& model);

bool AddImage(DocumentCore& d, int page, const IBitmap* bitmap, const TransformMatrix& matrix);

}  // namespace Zarvel::PDF::Core::Content
