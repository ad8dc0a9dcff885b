#pragma once

#include "platform/layers/Transaction.h"

// A transaction with actions disabled for the scope: layer changes in it take effect at once.
struct BRCalendarQuietTransaction {
    BRCalendarQuietTransaction()
    {
        platform::Transaction::begin();
        platform::Transaction::setDisableActions(true);
    }
    ~BRCalendarQuietTransaction() { platform::Transaction::commit(); }
    BRCalendarQuietTransaction(const BRCalendarQuietTransaction&) = delete;
    BRCalendarQuietTransaction& operator=(const BRCalendarQuietTransaction&) = delete;
};
