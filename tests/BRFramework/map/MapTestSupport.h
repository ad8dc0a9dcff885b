#pragma once

#include "BRFramework/map/BRMap.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "support/TestSupport.h"

#include <QString>
#include <QStringList>
#include <cstdlib>

namespace maptest {

// Map settings for tests: the disk cache in a fresh temporary folder, and the public tile server
// replaced by an address nothing answers, so that no test reaches the internet. With
// loadTiles false, tiles are never fetched.
inline BRMapPreferencesPtr preferences(bool loadTiles = false)
{
    setenv("XDG_CACHE_HOME", testsupport::temporaryFolder().toLocal8Bit().constData(), 1);
    auto preferences = std::make_shared<BRMapPreferences>();
    preferences->setOpenStreetMapTileURLTemplate(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    preferences->setTileLoadingDisabled(!loadTiles);
    return preferences;
}

// Records what the map tells its delegate, one word per message.
class RecordingDelegate : public BRMapUpdateDelegate {
public:
    void mapWillUpdateBounds(BRMap&) override { events << QStringLiteral("willUpdate"); }
    void mapDidUpdateBounds(BRMap&) override { events << QStringLiteral("didUpdate"); }
    void mapDidChangePixelBounds(BRMap&, bool originChanged, bool sizeChanged) override
    {
        events << QStringLiteral("changed(%1,%2)").arg(originChanged).arg(sizeChanged);
    }
    void mapDidChangeContentLayoutRect(BRMap&) override { events << QStringLiteral("contentRect"); }
    void mapDidChangeZoom(BRMap&) override { events << QStringLiteral("zoom"); }
    void mapAnimationWillStart(BRMap&, int mode) override { events << QStringLiteral("willStart(%1)").arg(mode); }
    void mapAnimationDidEnd(BRMap&) override { events << QStringLiteral("didEnd"); }

    QStringList events;
};

} // namespace maptest
