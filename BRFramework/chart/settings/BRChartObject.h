#pragma once

#include "BRFramework/chart/settings/BRChartPreferences.h"
#include "platform/foundation/values/Object.h"

#include <memory>
#include <utility>

// Base of every chart part that is not a view (areas, axes, drawers, display and marker
// controllers): each holds its chart's preferences for as long as it lives.
class BRChartObject : public platform::Object {
public:
    explicit BRChartObject(std::shared_ptr<BRChartPreferences> preferences) : m_preferences(std::move(preferences)) {}

    const std::shared_ptr<BRChartPreferences>& preferences() const { return m_preferences; }

private:
    std::shared_ptr<BRChartPreferences> m_preferences;
};
