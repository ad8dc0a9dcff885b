#pragma once

#include <functional>
#include <memory>

namespace platform {
class Timer;
}

// Refreshes the date groups of the sidebar ("Today", "This Week"...) once a minute while a
// document's window is open, so that they follow the calendar. The repeating timer holds only this
// helper, which calls the owner's refresh at each tick; the owner stops the helper before it goes.
// Main thread only.
class KesaDataDateGroupsUpdateHelper {
public:
    static constexpr double kInterval = 60.0;

    explicit KesaDataDateGroupsUpdateHelper(std::function<void()> refresh) : m_refresh(std::move(refresh)) {}
    ~KesaDataDateGroupsUpdateHelper() { stopUpdate(); }
    KesaDataDateGroupsUpdateHelper(const KesaDataDateGroupsUpdateHelper&) = delete;
    KesaDataDateGroupsUpdateHelper& operator=(const KesaDataDateGroupsUpdateHelper&) = delete;

    // Schedules the repeating timer; nothing when one runs.
    void startUpdate();
    // Stops and drops the timer; nothing without one.
    void stopUpdate();
    bool isUpdating() const { return bool(m_timer); }
    void updateTimerFired();

private:
    std::function<void()> m_refresh;
    std::shared_ptr<platform::Timer> m_timer;
};
