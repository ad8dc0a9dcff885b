#pragma once

#include "platform/foundation/values/Object.h"

#include <cstdint>
#include <limits>
#include <memory>

// What a coordinate of a drawn track stands for: the index of the activity's track point, and, when
// a lap boundary is shown there, the index of that boundary's split point (the last split point
// without a valid coordinate since the previous drawn coordinate, or, on the last drawn coordinate,
// its own index). Made with the drawn track and never changed afterwards. The represented object of
// every coordinate the track manager puts on the map.
class TrackViewManagementPointIndexInfo : public platform::Object {
public:
    static constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

    explicit TrackViewManagementPointIndexInfo(int64_t index) : m_index(index) {}
    const char* className() const override { return "TrackViewManagementPointIndexInfo"; }

    int64_t index() const { return m_index; }
    void setIndex(int64_t index) { m_index = index; }
    int64_t splitPointIndex() const { return m_splitPointIndex; }
    void setSplitPointIndex(int64_t index) { m_splitPointIndex = index; }

private:
    int64_t m_index;
    int64_t m_splitPointIndex = kNotFound;
};

using TrackViewManagementPointIndexInfoPtr = std::shared_ptr<TrackViewManagementPointIndexInfo>;
