/*
 * Keeps at most one repeating timer, whose presence is the running state; each tick goes through
 * updateTimerFired to the stored refresh, if one was given.
 */
#include "src/core/store/groups/KesaDataDateGroupsUpdateHelper.h"

#include "platform/foundation/dispatch/Timer.h"

void KesaDataDateGroupsUpdateHelper::startUpdate()
{
    if (m_timer) return;
    m_timer = platform::Timer::scheduledTimer(kInterval, true, [this] { updateTimerFired(); });
}

void KesaDataDateGroupsUpdateHelper::stopUpdate()
{
    if (!m_timer) return;
    m_timer->invalidate();
    m_timer.reset();
}

void KesaDataDateGroupsUpdateHelper::updateTimerFired()
{
    if (m_refresh) m_refresh();
}
