#pragma once

#include "platform/foundation/text/ArrayController.h"

// The array controller of lists shown by a collection grid (BRCollectionViewController). An owner
// about to change the filter predicate or the sort keys sets willRearrangeLater first and calls
// rearrangeObjects when done: the grid ignores the controller's change notices while the flag is
// set, and so lays out once, for the final arrangement. rearrangeObjects clears the flag before it
// arranges. Main thread only.
class BRArrayController : public platform::ArrayController {
public:
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    bool willRearrangeLater() const { return m_willRearrangeLater; }
    void setWillRearrangeLater(bool later) { m_willRearrangeLater = later; }

    void rearrangeObjects() override;

private:
    bool m_willRearrangeLater = false;
};
