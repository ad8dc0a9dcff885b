/*
 * Bar connects a controller to the recording delegate and colour panel, and set() gives it ranges
 * and flushes the layer changes. A test then builds events with mouse() or key(), often aimed with
 * dividerCentre(), and checks the records or the boundaries. Call set() before asking for a
 * boundary or divider, since both index the controller's lists directly.
 */
#pragma once

// Shared pieces of the value-ranges tests: a recording delegate and colour panel, a bar on
// bounds of a given size, and pointer and key events.
#include "BRFramework/controls/BRValueRangesViewController.h"
#include "platform/layers/Transaction.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace rangestest {

// Marks a range without an upper boundary. NaN is unequal even to itself, so test for it with
// std::isnan, not ==.
constexpr double kOpen = std::numeric_limits<double>::quiet_NaN();

struct RecordingDelegate : BRValueRangesViewDelegate {
    // Default number formatting keeps six significant digits: 2.5 gives "2.5", 1234567 gives
    // "1.23457e+06", and an open range gives "nan".
    QString valueRangesNeedsTextForRange(BRValueRangesViewController&, const BRValueRange& range) override
    {
        return QString::number(range.maxValue());
    }
    void valueRangesDidClickRange(BRValueRangesViewController&, BRValueRange* range) override
    {
        // Stored as received, null included. The pointers own nothing, so the ranges must outlive
        // any use of them.
        clicks.push_back(range);
    }
    void valueRangesDidCompleteDragOfRange(BRValueRangesViewController&, BRValueRange& range) override
    {
        completedDrags.push_back(&range);
    }
    std::vector<BRValueRange*> clicks;
    std::vector<BRValueRange*> completedDrags;
};

// Stands in for the user's colour panel: after takeOver a test calls onChange to play a colour
// choice. A second takeOver replaces the callback but adds to the colours shown.
struct RecordingColorPanel : BRValueRangesColorPanel {
    void takeOver(const platform::Color& color, std::function<void(const platform::Color&)> change) override
    {
        shown.push_back(color);
        onChange = std::move(change);
    }
    void giveBack() override
    {
        ++givenBack;
        // Empty from here on; calling it would throw std::bad_function_call, so check it first.
        onChange = nullptr;
    }
    std::vector<platform::Color> shown;
    std::function<void(const platform::Color&)> onChange;
    int givenBack = 0;
};

inline platform::Color hue(double h) { return platform::Color::calibratedHSB(h, 0.6, 0.9); }

// Ranges with the given boundaries, all visible, coloured by position; an open range at the end.
inline std::vector<BRValueRangePtr> ranges(const std::vector<double>& boundaries)
{
    std::vector<BRValueRangePtr> list;
    // Boundaries 10 and 20 give "0" up to 10 with hue 0, "1" up to 20 with hue 0.1, then the open
    // range. Order is kept as given, and a tenth boundary would share the open range's hue of 0.9.
    for (size_t i = 0; i < boundaries.size(); ++i)
        list.push_back(BRValueRange::create(QString::number(i), boundaries[i], hue(0.1 * double(i))));
    list.push_back(BRValueRange::create(QStringLiteral("open"), kOpen, hue(0.9)));
    return list;
}

struct Bar {
    explicit Bar(platform::Size size = {400, 104})
    {
        controller = std::make_unique<BRValueRangesViewController>();
        controller->setDelegate(&delegate);
        controller->setColorPanel(&panel);
        controller->setFrame(platform::Rect(0, 0, size.width, size.height));
    }
    // The controller was given the addresses of delegate and panel, so it must go while both still
    // exist.
    ~Bar() { controller.reset(); }
    void set(std::vector<BRValueRangePtr> list, bool integerValues = false, double minimumDifference = 1.0,
             bool positiveValues = false)
    {
        controller->setRanges(std::move(list), integerValues, minimumDifference, positiveValues, false);
        // Applies pending layer changes now, so divider frames read next belong to the new ranges.
        platform::Transaction::flush();
    }
    BRValueRangesViewController& operator*() { return *controller; }
    BRValueRangesViewController* operator->() { return controller.get(); }
    // NaN for the open range, which ranges() puts last.
    double boundary(size_t i) const { return controller->ranges()[i]->maxValue(); }
    // The centre of divider i, at the bar's height.
    platform::Point dividerCentre(size_t i) const
    {
        return {controller->dividers()[i]->layer()->frame().midX(), controller->contentRect().midY()};
    }

    RecordingDelegate delegate;
    RecordingColorPanel panel;
    std::unique_ptr<BRValueRangesViewController> controller;
};

inline platform::InputEvent mouse(platform::InputEventType type, platform::Point at, platform::ModifierFlags modifiers = 0)
{
    platform::InputEvent event;
    event.type = type;
    event.location = at;
    event.modifiers = modifiers;
    event.button = platform::MouseButton::Left;
    // Moves carry no click; presses, drags and releases count as a single one.
    event.clickCount = type == platform::InputEventType::MouseMoved ? 0 : 1;
    return event;
}

inline platform::InputEvent key(char16_t character, platform::ModifierFlags modifiers = 0)
{
    platform::InputEvent event;
    event.type = platform::InputEventType::KeyDown;
    event.characters = event.charactersIgnoringModifiers = QString(QChar(character));
    // The numeric pad flag is always added, as macOS does for arrow keys, so plain characters made
    // here carry it too.
    event.modifiers = modifiers | platform::ModifierNumericPad;
    return event;
}

} // namespace rangestest
