/*
 * Turns the editor's inputs into plain answers: a search value into a predicate, a selection into
 * enabled flags, usage counters into badge strings, and a drag into an image. Nothing is kept
 * between calls. acceptsDrop looks only at whether its image is null, which is also how
 * draggedImage reports that it found nothing to show.
 */
#include "src/presentation/browsing/ActivityTypesEditorRules.h"

#include "BRFramework/BRImages.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"

namespace ActivityTypesEditorRules {

using platform::ComparisonPredicate;

platform::PredicatePtr filterPredicateForSearchText(const platform::Value& searchFilter)
{
    if (!searchFilter.isString()) return nullptr;
    const QString text = searchFilter.toString();
    if (text.isEmpty()) return nullptr;
    auto contains = [&](const char* keyPath) -> platform::PredicatePtr {
        return ComparisonPredicate::keyPathComparison(QString::fromLatin1(keyPath), ComparisonPredicate::Operator::Contains,
                                                      platform::Value(text), ComparisonPredicate::CaseInsensitive);
    };
    return platform::CompoundPredicate::orPredicate({contains("localizedName"), contains("localizedCategory")});
}

bool canRemoveTypes(const std::vector<KesaActivityTypePtr>& selected)
{
    if (selected.empty()) return false;
    // One null or used type refuses the whole removal: with usage totals 0, 0 and 3 the answer is
    // false.
    for (const KesaActivityTypePtr& type : selected)
        if (!type || type->usageCounterTotal()) return false;
    return true;
}

bool canResetImages(const std::vector<KesaActivityTypePtr>& selected) { return !selected.empty(); }

QStringList usageBadges(const KesaActivityType& type)
{
    QStringList badges;
    if (!type.usageCounterTotal()) return badges;
    const QString fmt = platform::localized(QStringLiteral("%ld"));
    // With counters 12 and 0 the list is just "12"; with 12 and 3 it is "12", "3", activities
    // first.
    if (type.activityUsageCounter() > 0) badges << platform::format(fmt, type.activityUsageCounter());
    if (type.equipmentUsageCounter() > 0) badges << platform::format(fmt, type.equipmentUsageCounter());
    return badges;
}

QImage draggedImage(const DraggedContent& content)
{
    if (!content.fileNames.isEmpty()) {
        // Only the first name counts. If it is empty or cannot be read, the result is a null
        // image; later names and imageData are not tried.
        const QString& path = content.fileNames.front();
        return path.isEmpty() ? QImage() : imageWithContentsOfFile(path);
    }
    if (!content.imageData.isEmpty()) return imageWithData(content.imageData);
    return QImage();
}

bool acceptsDrop(DropPlacement placement, int row, int rowCount, const QImage& image)
{
    return placement == DropPlacement::On && row >= 0 && row < rowCount && !image.isNull();
}

} // namespace ActivityTypesEditorRules
