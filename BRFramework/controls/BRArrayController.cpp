/*
 * Adds the willRearrangeLater flag to the base controller's property table and lowers it before
 * arranging, so that observers no longer ignore the change notices of that arrangement.
 */
#include "BRFramework/controls/BRArrayController.h"

const platform::PropertyTable& BRArrayController::staticPropertyTable()
{
    static const platform::PropertyTable table =
        platform::PropertyTable(platform::ArrayController::staticPropertyTable())
            .property(QStringLiteral("willRearrangeLater"), &BRArrayController::willRearrangeLater,
                      &BRArrayController::setWillRearrangeLater);
    return table;
}

void BRArrayController::rearrangeObjects()
{
    m_willRearrangeLater = false;
    platform::ArrayController::rearrangeObjects();
}
