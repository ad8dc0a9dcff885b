/*
 * Shares an area's length among its sub-areas and walks the tree, handing each visible sub-area's
 * rectangle to a visitor. A pass keeps its working state in the areas themselves: the override
 * flag, the fixed size and the effective preferred size are written by the sizing steps and read
 * back by walkArea. The steps therefore run in one order: settle which sub-areas are flexible,
 * reserve preferred and limited lengths, then split the rest by weight. Readonly holds back only
 * the frames; the working values are rewritten either way.
 */
#include "BRFramework/controls/BRMultiSplitLayout.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

bool isFrozen(const BRMultiSplitLayoutArea& area) { return area.fixedSize() != 0.0; }

} // namespace

bool BRMultiSplitLayout::isFlexible(const Area& subArea)
{
    return !subArea.prefersFixedSize() && !subArea.animating() && !subArea.hidden();
}

double BRMultiSplitLayout::integralShare(const Area& subArea, double areaSize, double sumOfAllSpaces)
{
    if (sumOfAllSpaces == 0.0) return 0.0;
    return std::trunc(subArea.space() * areaSize / sumOfAllSpaces);
}

void BRMultiSplitLayout::walkArea(Area& area, const Rect& rect, bool readonly, const Visitor& visitor,
                                  const HiddenVisitor& hiddenVisitor) const
{
    if (!readonly) area.setFrame(rect);
    if (area.subAreas().empty()) return;

    const bool vertical = area.dividesVertically();
    const double length = vertical ? rect.height() : rect.width();
    const double available = length - m_dividerWidth * numberOfVisibleDividersInArea(area);
    ensureOneSizableAreaInArea(area);
    const double reserved = reserveSizeInArea(area, available);
    const double rest = available - reserved;
    const double sum = sumOfAllSpacesInArea(area);
    // Shares are cut to whole points, and the points lost are given out one by one from the first
    // flexible sub-area on. With 100 points and three weights of 1, each share is 33 and leftover
    // is 1, giving 34, 33 and 33. A remainder below 1 stays unassigned.
    double leftover = rest - integralSizeOfNonFixedSpacesInArea(area, rest, sum);

    Rect running = rect;
    // Indexes count hidden sub-areas too; the list is copied so a visitor may not pull it away.
    const std::vector<BRMultiSplitLayoutAreaPtr> subAreas = area.subAreas();
    for (size_t index = 0; index < subAreas.size(); ++index) {
        Area& sub = *subAreas[index];
        if (sub.hidden()) {
            if (hiddenVisitor) hiddenVisitor(sub);
            continue;
        }
        double subLength;
        // A frozen sub-area still counts as flexible by its flags, so its fixed length has to be
        // tested before the share.
        if (sub.fixedSize() > 0.0) {
            subLength = sub.fixedSize();
        } else if (!sub.prefersFixedSize() && !sub.animating()) {
            subLength = integralShare(sub, rest, sum);
            if (leftover >= 1.0) {
                subLength += 1.0;
                leftover -= 1.0;
            }
        } else {
            subLength = sub.effectivePreferredSize();
        }
        subLength = std::max(subLength, 0.0);

        Rect subRect = running;
        Rect dividerRect;
        if (vertical) {
            subRect.size.height = subLength;
            dividerRect = Rect(running.minX(), running.minY() + subLength, running.width(), m_dividerWidth);
        } else {
            subRect.size.width = subLength;
            dividerRect = Rect(running.minX() + subLength, running.minY(), m_dividerWidth, running.height());
        }
        // The sub-area's frame is set only by the nested walkArea, so a visitor that answers false
        // leaves it as it was, even for a leaf.
        if (visitor(sub, subRect, area, dividerRect, index, subLength))
            walkArea(sub, subRect, readonly, visitor, hiddenVisitor);
        if (vertical)
            running.origin.y += subLength + m_dividerWidth;
        else
            running.origin.x += subLength + m_dividerWidth;
    }
}

void BRMultiSplitLayout::ensureOneSizableAreaInArea(Area& area) const
{
    // prefersFixedSize takes this flag into account, so one left from the last pass would make its
    // area look flexible here.
    for (const BRMultiSplitLayoutAreaPtr& sub : area.subAreas()) sub->setOverridePreferredSizing(false);
    for (const BRMultiSplitLayoutAreaPtr& sub : area.subAreas())
        if (isFlexible(*sub)) return;
    for (const BRMultiSplitLayoutAreaPtr& sub : area.subAreas()) {
        if (sub->allowsPreferredSizingOverride() && !sub->animating() && !sub->hidden()) {
            sub->setOverridePreferredSizing(true);
            return;
        }
    }
}

double BRMultiSplitLayout::reserveSizeInArea(Area& area, double areaSize) const
{
    resetFixedSizesInArea(area);
    double preferred = reservePreferredSizeInArea(area);
    const double constrained = reserveConstrainedSizeInArea(area, areaSize - preferred);
    // Limited sub-areas may take more than is left, and the fixed-size ones then give way. With
    // 100 points, a preferred size of 80 (minimum 50) and a flexible minimum of 40, the overflow
    // of 20 brings the 80 down to 60, and 100 is returned.
    const double overflow = std::max(preferred + constrained - areaSize, 0.0);
    if (overflow > 0.0 && preferred > 0.0) {
        const double unabsorbed = shrinkPreferredSizesInArea(area, overflow);
        preferred -= overflow - unabsorbed;
    }
    return preferred + constrained;
}

void BRMultiSplitLayout::resetFixedSizesInArea(Area& area) const
{
    for (const BRMultiSplitLayoutAreaPtr& sub : area.subAreas()) sub->setFixedSize(0.0);
}

double BRMultiSplitLayout::reservePreferredSizeInArea(Area& area) const
{
    double total = 0.0;
    for (const BRMultiSplitLayoutAreaPtr& sub : area.subAreas()) {
        if (sub->animating()) {
            sub->setEffectivePreferredSize(sub->animatedFixedSize());
            total += sub->animatedFixedSize();
        } else if (sub->prefersFixedSize() && !sub->hidden()) {
            sub->setEffectivePreferredSize(sub->preferredSize());
            total += sub->preferredSize();
        }
    }
    return total;
}

double BRMultiSplitLayout::reserveConstrainedSizeInArea(Area& area, double areaSize) const
{
    double total = 0.0;
    bool froze = true;
    // Each freeze changes both the remaining length and the weight sum, so the scan starts over.
    // With 300 points, weights of 1 and minimums of 150, 80 and none, the first is frozen at 150;
    // the second, whose share drops from 100 to 75, is then frozen at 80, leaving 70 for the
    // third. A freeze takes its sub-area out of later scans, so the loop ends.
    while (froze) {
        froze = false;
        const double sum = sumOfAllSpacesInArea(area);
        for (const BRMultiSplitLayoutAreaPtr& sub : area.subAreas()) {
            if (!isFlexible(*sub) || sub->space() <= 0.0 || isFrozen(*sub)) continue;
            const double share = std::round(sub->space() * areaSize / sum);
            double limit = 0.0;
            if (sub->minimumSize() > 0.0 && share <= sub->minimumSize())
                limit = sub->minimumSize();
            else if (sub->maximumSize() > 0.0 && share >= sub->maximumSize())
                limit = sub->maximumSize();
            if (limit == 0.0) continue;
            sub->setFixedSize(limit);
            areaSize -= limit;
            total += limit;
            froze = true;
            break;
        }
    }
    return total;
}

double BRMultiSplitLayout::shrinkPreferredSizesInArea(Area& area, double overflow) const
{
    for (const BRMultiSplitLayoutAreaPtr& sub : area.subAreas()) {
        if (!sub->prefersFixedSize() || sub->animating() || sub->hidden()) continue;
        // With an overflow of 30, a preferred size of 100 with minimum 80 gives 20, and the next,
        // 60 without a minimum, gives the other 10 and ends at 50.
        if (sub->preferredSize() - overflow >= sub->minimumSize()) {
            sub->setEffectivePreferredSize(sub->preferredSize() - overflow);
            return 0.0;
        }
        overflow -= sub->preferredSize() - sub->minimumSize();
        sub->setEffectivePreferredSize(sub->minimumSize());
        if (overflow <= 0.0) return overflow;
    }
    return overflow;
}

double BRMultiSplitLayout::sumOfAllSpacesInArea(const Area& area) const
{
    double sum = 0.0;
    for (const BRMultiSplitLayoutAreaPtr& sub : area.subAreas())
        if (isFlexible(*sub) && !isFrozen(*sub)) sum += sub->space();
    return sum;
}

double BRMultiSplitLayout::integralSizeOfNonFixedSpacesInArea(const Area& area, double areaSize,
                                                             double sumOfAllSpaces) const
{
    double total = 0.0;
    // Uses the same truncated share as walkArea; a different rounding here would make leftover
    // disagree with the lengths handed out.
    for (const BRMultiSplitLayoutAreaPtr& sub : area.subAreas())
        if (isFlexible(*sub) && !isFrozen(*sub)) total += integralShare(*sub, areaSize, sumOfAllSpaces);
    return total;
}

double BRMultiSplitLayout::numberOfVisibleDividersInArea(const Area& area) const
{
    double visible = 0.0;
    for (const BRMultiSplitLayoutAreaPtr& sub : area.subAreas())
        if (!sub->hidden()) visible += 1.0;
    // The clamp covers an area with no visible sub-area, where -1 dividers would add a divider's
    // width to the available length.
    return std::max(0.0, visible - 1.0);
}
