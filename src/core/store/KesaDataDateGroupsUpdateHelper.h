#pragma once

#include <memory>

class KesaData;
namespace platform {
class Timer;
}

// Refreshes the date groups of the sidebar ("Today", "This Week"...) once a minute while a
// document's window is open, so that they follow the calendar. The repeating timer holds only this
// helper; the helper's reference to the document data is plain, and the data stops the helper
// before it goes. Main thread only.
class KesaDataDateGroupsUpdateHelper {
public:
    static constexpr double kInterval = 60.0;

    explicit KesaDataDateGroupsUpdateHelper(KesaData* data) : m_data(data) {}
    ~KesaDataDateGroupsUpdateHelper() { stopUpdate(); }
    KesaDataDateGroupsUpdateHelper(const KesaDataDateGroupsUpdateHelper&) = delete;
    KesaDataDateGroupsUpdateHelper& operator=(const KesaDataDateGroupsUpdateHelper&) = delete;

    KesaData* data() const { return m_data; }
    // Schedules the repeating timer; nothing when one runs.
    void startUpdate();
    // Stops and drops the timer; nothing without one.
    void stopUpdate();
    bool isUpdating() const { return bool(m_timer); }
    void updateTimerFired();

private:
    KesaData* m_data;
    std::shared_ptr<platform::Timer> m_timer;
};
