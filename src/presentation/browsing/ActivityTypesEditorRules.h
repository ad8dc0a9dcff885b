#pragma once

#include "platform/foundation/text/Predicate.h"
#include "platform/foundation/values/Value.h"
#include "src/core/model/KesaActivityType.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

// The rules of the activity types editor sheet that need no widget: the search field's filter,
// which commands are enabled for the selected types, the usage badges of a row, and how a dragged
// image is read. The sheet (ActivityTypesEditorWindowController) applies them. Main thread only.
namespace ActivityTypesEditorRules {

// The search field's text as the table's filter: nullptr (no filter) for a value that is null, no
// text or the empty text; otherwise localizedName CONTAINS[c] text OR localizedCategory
// CONTAINS[c] text.
platform::PredicatePtr filterPredicateForSearchText(const platform::Value& searchFilter);

// Remove: some types selected and none of them used by an activity or an equipment item (the
// collection would keep used ones anyway).
bool canRemoveTypes(const std::vector<KesaActivityTypePtr>& selected);
// Use the default image: some types selected.
bool canResetImages(const std::vector<KesaActivityTypePtr>& selected);

// The badges of a type's row: the activity count and the equipment count as localized "%ld",
// each only when positive; none for a type that nothing uses.
QStringList usageBadges(const KesaActivityType& type);

// The side of a table drop: on a row, or between rows (above it).
enum class DropPlacement { On, Above };
// What a drag offers, as the table's drop target reads it from the pasteboard. Dropped pictures are
// untrusted: only local file names and image bytes are read, never an address to fetch.
struct DraggedContent {
    QStringList fileNames; // local paths
    QByteArray imageData;  // encoded picture bytes (TIFF or any format the readers take)
};
// The image of a drag: from the first file name when there is one, else from the image bytes;
// a null image for anything else, for a picture that does not decode, or for one above the pixel
// cap of BRImages (the size is read from the header before decoding).
QImage draggedImage(const DraggedContent& content);
// A drop is accepted (as a copy) only on a row, with an image.
bool acceptsDrop(DropPlacement placement, int row, int rowCount, const QImage& image);

} // namespace ActivityTypesEditorRules
