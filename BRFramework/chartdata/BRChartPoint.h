#pragma once

#include "BRFramework/chartdata/BRChartDataPointValue.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Color.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// The values of a chart point, stored contiguously. All but stacked and grouped series have one
// value a point, and series run to tens of thousands of points: the first value is kept inside
// the point, and only a point with more moves its values to the heap (behind one pointer, so that
// a one-value point's count and first number share a cache line with the point's own fields).
class BRChartPointValueList {
public:
    using value_type = BRChartDataPointValue;

    BRChartPointValueList() = default;
    // One value, kept inside (what emplace_back makes of an empty list, without its checks).
    explicit BRChartPointValueList(double number) : m_size(1), m_inline(number) {}
    BRChartPointValueList(const BRChartPointValueList& other)
        : m_heap(other.m_heap ? std::make_unique<std::vector<BRChartDataPointValue>>(*other.m_heap) : nullptr),
          m_size(other.m_size), m_inline(other.m_inline)
    {
    }
    BRChartPointValueList& operator=(const BRChartPointValueList& other)
    {
        if (this != &other) *this = BRChartPointValueList(other);
        return *this;
    }
    BRChartPointValueList(BRChartPointValueList&& other) noexcept
        : m_heap(std::move(other.m_heap)), m_size(std::exchange(other.m_size, 0)), m_inline(other.m_inline)
    {
    }
    BRChartPointValueList& operator=(BRChartPointValueList&& other) noexcept
    {
        m_heap = std::move(other.m_heap);
        m_size = std::exchange(other.m_size, 0);
        m_inline = other.m_inline;
        return *this;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    BRChartDataPointValue* data() { return onHeap() ? m_heap->data() : &m_inline; }
    const BRChartDataPointValue* data() const { return onHeap() ? m_heap->data() : &m_inline; }
    BRChartDataPointValue* begin() { return data(); }
    BRChartDataPointValue* end() { return data() + m_size; }
    const BRChartDataPointValue* begin() const { return data(); }
    const BRChartDataPointValue* end() const { return data() + m_size; }
    BRChartDataPointValue& operator[](size_t index) { return data()[index]; }
    const BRChartDataPointValue& operator[](size_t index) const { return data()[index]; }
    operator std::span<BRChartDataPointValue>() { return {data(), m_size}; }
    operator std::span<const BRChartDataPointValue>() const { return {data(), m_size}; }

    void reserve(size_t count)
    {
        if (count > 1) moveToHeap(count);
    }
    void emplace_back(double number)
    {
        if (m_size == 0 && !onHeap()) {
            m_inline = BRChartDataPointValue(number);
        } else {
            moveToHeap(m_size + 1);
            m_heap->emplace_back(number);
        }
        ++m_size;
    }

private:
    // Every value is on the heap once there is more than one.
    bool onHeap() const { return m_heap && !m_heap->empty(); }
    void moveToHeap(size_t capacity)
    {
        if (!m_heap) m_heap = std::make_unique<std::vector<BRChartDataPointValue>>();
        if (onHeap() || (m_size == 0 && capacity <= 1)) {
            m_heap->reserve(capacity);
            return;
        }
        m_heap->reserve(std::max<size_t>(capacity, 2));
        if (m_size == 1) m_heap->push_back(m_inline);
    }

    std::unique_ptr<std::vector<BRChartDataPointValue>> m_heap;
    size_t m_size = 0;
    BRChartDataPointValue m_inline;
};

// One point of a chart series: one or more values with the x extent the point covers and the range
// of samples (or items) it stands for, plus the state the series and the chart engine keep on it.
// Value indexes outside the point are answered with 0 and ignored when set.
class BRChartPoint {
public:
    BRChartPoint() = default;
    BRChartPoint(const QString& name, const std::vector<double>& numbers, double units, int64_t startIndex,
                 int64_t endIndex, std::optional<platform::Color> color);
    // A point of one value.
    BRChartPoint(double value, const QString& name, double units, int64_t startIndex, int64_t endIndex,
                 std::optional<platform::Color> color = std::nullopt)
        : m_units(units), m_values(value), m_displayName(name), m_startIndex(startIndex), m_endIndex(endIndex)
    {
        if (color) m_extras.edit().color = std::move(color);
    }
    static BRChartPoint chartDataPointWithValues(const std::vector<double>& numbers, const QString& text, double units,
                                                 int64_t startIndex, int64_t endIndex,
                                                 std::optional<platform::Color> color = std::nullopt);
    static BRChartPoint chartDataPointWithValue(double value, const QString& text, double units, int64_t startIndex,
                                                int64_t endIndex, std::optional<platform::Color> color = std::nullopt);

    // The values; their count changes only through addSecondaryValue().
    std::span<BRChartDataPointValue> pointValues() { return m_values; }
    std::span<const BRChartDataPointValue> pointValues() const { return m_values; }
    int64_t valueCount() const { return int64_t(m_values.size()); }

    // Appends a value and resets the drawn rectangles of all values.
    void addSecondaryValue(double number);
    double valueAtIndex(int64_t index) const
    {
        return hasIndex(index) ? m_values[size_t(index)].value : 0.0;
    }
    void setValue(double value, int64_t index)
    {
        if (hasIndex(index)) m_values[size_t(index)].value = value;
    }
    // Sum of the values 0 to index inclusive, NaN skipped: the height of a stack up to that value.
    double stackedValueAtIndex(int64_t index) const;
    // Smallest / largest non-NaN value; 0 without values; the largest finite double (min) or its
    // negative (max) when every value is NaN.
    double minValue() const;
    double maxValue() const;
    double pointValuesSum() const;
    double positivePointValuesSum() const;
    double negativePointValuesSum() const;

    platform::Rect valueRectAtIndex(int64_t index) const;
    void setValueRect(const platform::Rect& rect, int64_t index);
    // The rectangle with a negative height turned positive (origin moved down by it).
    platform::Rect normalizedValueRectAtIndex(int64_t index) const;
    platform::Point valuePointAtIndex(int64_t index) const;
    void setPreviousStackIndex(int64_t stackIndex, int64_t index);
    void setNextStackIndex(int64_t stackIndex, int64_t index);
    void resetRects();

    // The smoothing cycle's operations, applied to every value in order.
    void backupValues();
    void copyTemporaryValues();
    void restoreValuesFromBackup();

    // Points with an annotation or at a selection edge stay visible when a series thins out.
    bool needsToBeDisplayed() const { return m_isSelectionStartOrEnd || !annotation().isNull(); }
    // No value, or every value NaN.
    bool isNanPoint() const;
    QString description() const;

    int64_t pointIndex() const { return m_pointIndex; }
    void setPointIndex(int64_t index) { m_pointIndex = index; }
    const QString& displayName() const { return m_displayName; }
    void setDisplayName(const QString& name) { m_displayName = name; }
    double units() const { return m_units; }
    int64_t startIndex() const { return m_startIndex; }
    int64_t endIndex() const { return m_endIndex; }
    const std::optional<platform::Color>& color() const { return m_extras.get().color; }
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    int64_t highlightedValueIndex() const { return m_highlightedValueIndex; }
    void setHighlightedValueIndex(int64_t index) { m_highlightedValueIndex = index; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    const std::optional<platform::Date>& date() const { return m_extras.get().date; }
    void setDate(std::optional<platform::Date> date)
    {
        if (date || m_extras.present()) m_extras.edit().date = date;
    }
    // A null text is no annotation.
    const QString& annotation() const { return m_extras.get().annotation; }
    void setAnnotation(const QString& annotation)
    {
        if (!annotation.isNull() || m_extras.present()) m_extras.edit().annotation = annotation;
    }
    int32_t annotationStyle() const { return m_annotationStyle; }
    void setAnnotationStyle(int32_t style) { m_annotationStyle = style; }
    bool useFillPattern() const { return m_useFillPattern; }
    void setUseFillPattern(bool use) { m_useFillPattern = use; }
    bool isSelectionStartOrEnd() const { return m_isSelectionStartOrEnd; }
    void setIsSelectionStartOrEnd(bool flag) { m_isSelectionStartOrEnd = flag; }

private:
    // What few points carry: kept aside so that the many points of a long series stay small.
    struct Extras {
        std::optional<platform::Color> color;
        std::optional<platform::Date> date;
        QString annotation;
    };
    // The extras of one point, copied with it; a point without any answers empty ones.
    class ExtrasBox {
    public:
        ExtrasBox() = default;
        ExtrasBox(const ExtrasBox& other) : m_extras(other.m_extras ? std::make_unique<Extras>(*other.m_extras) : nullptr) {}
        ExtrasBox& operator=(const ExtrasBox& other)
        {
            if (this != &other) m_extras = other.m_extras ? std::make_unique<Extras>(*other.m_extras) : nullptr;
            return *this;
        }
        ExtrasBox(ExtrasBox&&) noexcept = default;
        ExtrasBox& operator=(ExtrasBox&&) noexcept = default;

        bool present() const { return m_extras != nullptr; }
        const Extras& get() const { return m_extras ? *m_extras : none(); }
        Extras& edit()
        {
            if (!m_extras) m_extras = std::make_unique<Extras>();
            return *m_extras;
        }

    private:
        static const Extras& none()
        {
            static const Extras empty;
            return empty;
        }
        std::unique_ptr<Extras> m_extras;
    };

    bool hasIndex(int64_t index) const { return index >= 0 && index < int64_t(m_values.size()); }

    // What a reduction reads and writes for every point comes first, with the first value, so that
    // a pass over a long series touches one cache line a point.
    double m_units = 0.0;
    bool m_visible = true;
    bool m_isSelectionStartOrEnd = false;
    bool m_highlighted = false;
    bool m_useFillPattern = false;
    int32_t m_annotationStyle = 0;
    ExtrasBox m_extras;
    // The first value is element 0: reading it directly keeps "the first number" always current.
    BRChartPointValueList m_values;
    int64_t m_pointIndex = 0;
    QString m_displayName;
    int64_t m_startIndex = 0;
    int64_t m_endIndex = 0;
    int64_t m_highlightedValueIndex = 0;
};
