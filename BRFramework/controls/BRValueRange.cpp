/*
 * Builds ranges, opens three of their properties to key-value access and animates boundary moves.
 * An animated setMaxValue hands the range to the shared animator, whose batch becomes a single
 * BRValueAnimation after the delay. That animation writes "maxValue" back through the property
 * table, which lands in the plain setMaxValue, so observers hear each frame as an ordinary
 * assignment.
 */
#include "BRFramework/controls/BRValueRange.h"

#include "BRFramework/controls/BRValueAnimation.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/graphics/ColorObject.h"

using namespace platform;

std::shared_ptr<BRValueRange> BRValueRange::create(const QString& name, double maxValue, std::optional<Color> color,
                                                   Value representedObject, bool isMainValue, bool visible,
                                                   bool dividerHidden, std::optional<Color> tint)
{
    auto range = std::make_shared<BRValueRange>();
    range->m_name = name;
    range->m_maxValue = maxValue;
    range->m_color = std::move(color);
    range->m_representedObject = std::move(representedObject);
    range->m_isMainValue = isMainValue;
    range->m_visible = visible;
    range->m_dividerHidden = dividerHidden;
    range->m_tint = std::move(tint);
    return range;
}

const PropertyTable& BRValueRange::staticPropertyTable()
{
    // Built once, on first use, on top of the Observable table. The cast on setMaxValue picks the
    // one-argument overload; the bare name would not say which of the two setters is meant.
    static const PropertyTable table = [] {
        PropertyTable t(Observable::staticPropertyTable());
        t.property("maxValue", &BRValueRange::maxValue, static_cast<void (BRValueRange::*)(double)>(&BRValueRange::setMaxValue));
        PropertyTable::Property color;
        color.get = [](const Object& o) {
            const auto& value = static_cast<const BRValueRange&>(o).color();
            return value ? Value(ObjectPtr(std::make_shared<ColorObject>(*value))) : Value();
        };
        // A value that yields no ColorObject clears the colour to nullopt, the counterpart of the
        // getter, which gives an empty Value for nullopt.
        color.set = [](Object& o, const Value& v) {
            const auto value = v.toObject<ColorObject>();
            static_cast<BRValueRange&>(o).setColor(value ? std::optional<Color>(value->color()) : std::nullopt);
        };
        t.add("color", std::move(color));
        PropertyTable::Property tint;
        tint.get = [](const Object& o) {
            const auto& color = static_cast<const BRValueRange&>(o).tint();
            return color ? Value(ObjectPtr(std::make_shared<ColorObject>(*color))) : Value();
        };
        tint.set = [](Object& o, const Value& v) {
            const auto color = v.toObject<ColorObject>();
            static_cast<BRValueRange&>(o).setTint(color ? std::optional<Color>(color->color()) : std::nullopt);
        };
        t.add("tint", std::move(tint));
        return t;
    }();
    return table;
}

const PropertyTable& BRValueRange::propertyTable() const { return staticPropertyTable(); }

void BRValueRange::setMaxValue(double value, bool animated)
{
    if (!animated) {
        setMaxValue(value);
        return;
    }
    // shared_from_this needs the range to be owned by a shared_ptr already; a range on the stack
    // would fail here.
    BRValueRangeAnimator::animator().addAnimationForRange(
        std::static_pointer_cast<BRValueRange>(shared_from_this()), value);
}

BRValueRangeAnimator& BRValueRangeAnimator::animator()
{
    static BRValueRangeAnimator shared; // a function-local static is made once, thread-safely
    return shared;
}

void BRValueRangeAnimator::addAnimationForRange(const BRValueRangePtr& range, double toMaxValue)
{
    m_pendingCommit.cancel();
    ValueDictionary description;
    description.insert(kBRValueAnimationObjectKey, Value(ObjectPtr(range)));
    description.insert(kBRValueAnimationKeyPathKey, Value(QStringLiteral("maxValue")));
    // The start is read at the time of the request, not when the batch starts.
    description.insert(kBRValueAnimationStartValueKey, Value(range->maxValue()));
    description.insert(kBRValueAnimationEndValueKey, Value(toMaxValue));
    m_currentSlot.emplace_back(std::move(description));
    // The closure takes its own copy of the batch, so clearing m_currentSlot in the commit leaves
    // the descriptions being worked on intact.
    m_pendingCommit = MainQueue::after(kBatchDelay, [this, batch = m_currentSlot] { commitCurrentAnimations(batch); });
}

void BRValueRangeAnimator::commitCurrentAnimations(const ValueArray& descriptions)
{
    auto animation = std::make_shared<BRValueAnimation>(kDuration, 0, descriptions, false);
    animation->startAnimation();
    // Emptied after the start, so the next request opens a new batch instead of animating these
    // ranges again.
    m_currentSlot.clear();
}
