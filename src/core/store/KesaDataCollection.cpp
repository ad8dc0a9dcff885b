/*
 * Gates the subclass's observation hooks so that a repeated start or stop does nothing.
 */
#include "src/core/store/KesaDataCollection.h"

void KesaDataCollection::setObserveData(bool observe)
{
    // Switching on only permits observation; startObservingData must still be called.
    if (!observe) stopObservingData();
    m_observeData = observe;
}

void KesaDataCollection::startObservingData()
{
    if (!m_observeData || m_observingData) return;
    m_observingData = true;
    startObservingItems();
}

void KesaDataCollection::stopObservingData()
{
    if (!m_observingData) return;
    stopObservingItems();
    m_observingData = false;
}
