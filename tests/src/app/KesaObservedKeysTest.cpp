#include "src/app/window/KesaObservedKeys.h"
#include "src/core/settings/KesaDocumentPreferences.h"

#include <gtest/gtest.h>

namespace {

struct Listener {
    std::vector<QString> heard;
    void sidebarChanged() { heard.push_back(QStringLiteral("sidebar")); }
    void chartChanged() { heard.push_back(QStringLiteral("chart")); }
};

constexpr KesaKeyReaction<Listener> kRows[] = {
    {"showSidebar", &Listener::sidebarChanged},
    {"showChart", &Listener::chartChanged},
};

// Each row's reaction runs for its own key only, until the record is cleared; a record whose
// object went first (held by shared pointers) clears without touching it.
TEST(KesaObservedKeysTest, RowsReactToTheirKeysUntilClearedAndOutliveTheirObject)
{
    auto settings = std::make_shared<KesaDocumentPreferences>();
    Listener listener;
    KesaObservedKeys observed;
    observed.observe(*settings, listener, kRows);
    EXPECT_EQ(observed.count(), 2u);
    settings->setShowChart(!settings->showChart());
    settings->setShowSidebar(!settings->showSidebar());
    settings->setShowTrack(!settings->showTrack());
    EXPECT_EQ(listener.heard, (std::vector<QString>{QStringLiteral("chart"), QStringLiteral("sidebar")}));

    observed.clear();
    settings->setShowChart(!settings->showChart());
    EXPECT_EQ(listener.heard.size(), 2u) << "cleared rows react no more";
    EXPECT_FALSE(settings->hasObservers());

    observed.observe(*settings, listener, kRows);
    settings.reset();
    observed.clear(); // the settings are gone: nothing to remove, nothing touched
    EXPECT_EQ(observed.count(), 0u);
}

} // namespace
