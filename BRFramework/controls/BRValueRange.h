#pragma once

#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/Color.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

// One range of a value-ranges bar: a coloured stretch of a scale that ends at its upper boundary,
// maxValue. A NaN maxValue makes the range open-ended (drawn to the bar's right end, with no
// divider and no value marker). In a bar's ordered list, range 0's maxValue is the scale's minimum
// and the maxValue of the range before the last is its maximum.
//
// "maxValue", "color" and "tint" are announced to observers on every assignment (the bar observes them
// while the range belongs to it), so setting either updates the bar; "maxValue" can be written
// through the key-value setters (the animator does). The neighbours are set by the bar's
// controller and are not owned. Create with std::make_shared (or create()). Main thread only.
class BRValueRange : public platform::Observable {
public:
    // Which limit of the automatic extension of the scale this range carries.
    enum AbsoluteBoundary : int64_t { LowerBoundary = -1, NoBoundary = 0, UpperBoundary = 1 };

    static std::shared_ptr<BRValueRange> create(const QString& name, double maxValue,
                                                std::optional<platform::Color> color,
                                                platform::Value representedObject = {}, bool isMainValue = false,
                                                bool visible = true, bool dividerHidden = false,
                                                std::optional<platform::Color> tint = std::nullopt);

    const char* className() const override { return "BRValueRange"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value) { changeValue(QStringLiteral("maxValue"), m_maxValue, value); }
    // Animated: handed to the shared BRValueRangeAnimator (changes asked for within 0.05 s of each
    // other move together); otherwise set at once.
    void setMaxValue(double value, bool animated);
    bool isOpenEnded() const { return std::isnan(m_maxValue); }
    // Nullopt: the range repeats the previous range's fill. "color" is announced on every
    // assignment, so the owner of the represented object hears a colour picked in the panel.
    const std::optional<platform::Color>& color() const { return m_color; }
    void setColor(std::optional<platform::Color> color) { changeValue(QStringLiteral("color"), m_color, std::move(color)); }
    const platform::Value& representedObject() const { return m_representedObject; }
    void setRepresentedObject(platform::Value object) { m_representedObject = std::move(object); }
    bool isMainValue() const { return m_isMainValue; }
    void setIsMainValue(bool main) { m_isMainValue = main; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    bool dividerHidden() const { return m_dividerHidden; }
    void setDividerHidden(bool hidden) { m_dividerHidden = hidden; }
    // Nullopt: the bar's markerTintColor.
    const std::optional<platform::Color>& tint() const { return m_tint; }
    void setTint(std::optional<platform::Color> tint) { changeValue(QStringLiteral("tint"), m_tint, std::move(tint)); }
    int64_t hasAbsoluteBoundary() const { return m_hasAbsoluteBoundary; }
    void setHasAbsoluteBoundary(int64_t which) { m_hasAbsoluteBoundary = which; }
    double absoluteBoundary() const { return m_absoluteBoundary; }
    void setAbsoluteBoundary(double value) { m_absoluteBoundary = value; }

    BRValueRange* previousRange() const { return m_previousRange; }
    BRValueRange* nextRange() const { return m_nextRange; }
    void setPreviousRange(BRValueRange* range) { m_previousRange = range; }
    void setNextRange(BRValueRange* range) { m_nextRange = range; }

private:
    QString m_name;
    double m_maxValue = 0.0;
    std::optional<platform::Color> m_color;
    platform::Value m_representedObject;
    bool m_isMainValue = false;
    bool m_visible = true;
    bool m_dividerHidden = false;
    std::optional<platform::Color> m_tint;
    int64_t m_hasAbsoluteBoundary = NoBoundary;
    double m_absoluteBoundary = 0.0;
    BRValueRange* m_previousRange = nullptr;
    BRValueRange* m_nextRange = nullptr;
};

using BRValueRangePtr = std::shared_ptr<BRValueRange>;

// Batches animated boundary changes: every request cancels the pending start, joins the current
// batch and schedules the batch's start 0.05 s later on the main queue, so requests within 0.05 s
// of each other start together, as one 0.5 s ease-in-out BRValueAnimation of "maxValue" (not
// rounded). The batch holds its ranges until it has started. Main thread only.
class BRValueRangeAnimator {
public:
    static BRValueRangeAnimator& animator();

    void addAnimationForRange(const BRValueRangePtr& range, double toMaxValue);
    // Starts the animation of the descriptions and empties the current batch.
    void commitCurrentAnimations(const platform::ValueArray& descriptions);
    bool hasPendingAnimations() const { return !m_currentSlot.empty(); }

    static constexpr double kBatchDelay = 0.05;
    static constexpr double kDuration = 0.5;

private:
    platform::ValueArray m_currentSlot;
    platform::CancellationToken m_pendingCommit;
};
