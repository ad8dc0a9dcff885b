/*
 * The tests open the map options and marker popovers on fresh settings objects, change a value on
 * one side and read it back on the other. Widget changes have to land in the model, and model
 * changes have to show in the widgets. Each test builds its own objects, so their order does not
 * matter. The marker popover differs in one respect: its switches write at once, while its title
 * waits for a commit or a cancel.
 */
#include "src/app/panes/TrackConfigurationViewController.h"
#include "src/app/panes/TrackPointMarkerViewController.h"

#include "BRFramework/map/settings/BRMapPreferences.h"
#include "src/core/model/TrackPointMarker.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// The pointer to the configuration is dropped when the statement ends; callers hold just the item,
// a new one per call.
std::shared_ptr<KesaDocumentVariableConfigurationItem> setup()
{
    return std::make_shared<KesaDocumentVariableConfiguration>()->defaultConfiguration();
}

} // namespace

TEST(MapOptionsPopover, ProviderMenuWithOneSeparatorAndTheCurrentProviderSelected)
{
    auto map = std::make_shared<BRMapPreferences>();
    const auto& providers = map->mapProviders();
    // Provider indexes up to 6 are used below, so seven entries are the least that works.
    ASSERT_GE(providers.size(), 7u);
    ASSERT_TRUE(providers[4]->supportsRetina());
    ASSERT_FALSE(providers[5]->supportsRetina());
    map->setMapProvider(providers[5]);
    TrackConfigurationViewController popover(setup(), map, false);
    QComboBox& menu = *popover.mapProviderPopup();
    int separators = 0;
    for (int i = 0; i < menu.count(); ++i)
        if (menu.itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator")) ++separators;
    EXPECT_EQ(separators, 1);
    EXPECT_EQ(menu.count(), int(providers.size()) + 1);
    // Provider 5 lands on row 6 because the separator takes a row somewhere before it, while the
    // popover's own index list still counts providers and says 5.
    EXPECT_EQ(menu.currentIndex(), 6) << "the sixth provider is the seventh item";
    EXPECT_EQ(popover.selectedMapProviderIndexes(), std::vector<int64_t>{5});

    // Row 0 lies ahead of the separator, so it stands for provider 0 with no offset. The index is
    // set first because the handler takes the choice from the menu.
    menu.setCurrentIndex(0);
    popover.mapProviderChanged();
    EXPECT_EQ(map->mapProvider(), providers[0]);
    popover.setSelectedMapProviderIndexes({6});
    EXPECT_EQ(map->mapProvider(), providers[6]);
    EXPECT_EQ(menu.currentIndex(), 7) << "the menu follows the settings";
}

TEST(MapOptionsPopover, ControlsWriteThroughAndFollowTheSettings)
{
    const auto item = setup();
    KesaDocumentTrackPreferences& track = *item->trackConfiguration();
    TrackConfigurationViewController popover(item, std::make_shared<BRMapPreferences>(), false);
    auto* stops = qobject_cast<QCheckBox*>(popover.controlForKey(QStringLiteral("showStops")));
    ASSERT_TRUE(stops);
    // Flipping the current value guarantees a real change whatever the default is; a check box
    // sends no toggled signal when its state stays the same.
    stops->setChecked(!track.showStops());
    EXPECT_EQ(track.showStops(), stops->isChecked());
    track.setShowStops(!track.showStops());
    EXPECT_EQ(stops->isChecked(), track.showStops()) << "follows by observation";

    // Changing the number of peaks while they are hidden shows them.
    track.setShowPeaks(false);
    auto* peaks = qobject_cast<QSpinBox*>(popover.controlForKey(QStringLiteral("numberOfPeaks")));
    ASSERT_TRUE(peaks);
    peaks->setValue(int(track.numberOfPeaks()) + 2);
    // The comparison uses the spin box's value, not the old number plus two, so it also holds if
    // the box clamps to its maximum.
    EXPECT_EQ(track.numberOfPeaks(), peaks->value());
    EXPECT_TRUE(track.showPeaks());

    auto* decoration = qobject_cast<QComboBox*>(popover.controlForKey(QStringLiteral("decoration")));
    ASSERT_TRUE(decoration);
    track.setDecoration(KesaDocumentTrackPreferences::DecorationFur);
    // The choice is compared by the item's data, which leaves the order of the menu's rows free.
    EXPECT_EQ(decoration->currentData().toLongLong(), KesaDocumentTrackPreferences::DecorationFur);
}

TEST(MapOptionsPopover, ProviderOnlyFormLosesBothContainersHeight)
{
    const auto map = std::make_shared<BRMapPreferences>();
    TrackConfigurationViewController full(setup(), map, false);
    TrackConfigurationViewController providerOnly(setup(), map, true);
    // The heights come from the full form, where both containers are showing. With containers of
    // 100 and 60 in a view of 300, for example, the short form would have to be 140 high.
    const int h1 = full.additionalControlsContainer()->height(), h2 = full.standardControlsContainer()->height();
    EXPECT_EQ(providerOnly.view()->height(), full.view()->height() - h1 - h2);
    EXPECT_EQ(providerOnly.mapProviderControlsContainer()->y(), full.mapProviderControlsContainer()->y());
    EXPECT_TRUE(providerOnly.standardControlsContainer()->isHidden());
    EXPECT_TRUE(providerOnly.additionalControlsContainer()->isHidden());
    EXPECT_FALSE(full.standardControlsContainer()->isHidden());
    // Without a configuration item there is nothing for the standard controls to edit, so they are
    // hidden even though the full form was asked for.
    TrackConfigurationViewController withoutSetup(nullptr, map, false);
    EXPECT_TRUE(withoutSetup.standardControlsContainer()->isHidden());
}

TEST(MarkerPopover, SwitchesWriteAtOnceAndTheTitleIsCommittedOrDiscarded)
{
    const auto marker = TrackPointMarker::markerWithIndex(12);
    marker->setTitle(QStringLiteral("Summit"));
    TrackPointMarkerViewController popover;
    popover.editTrackPointMarker(marker, 12, QRectF());
    EXPECT_EQ(popover.titleField()->text(), QStringLiteral("Summit"));

    QCheckBox* heart = popover.switchForKey(QStringLiteral("showHeartrate"));
    ASSERT_TRUE(heart);
    heart->setChecked(!marker->showHeartrate());
    EXPECT_EQ(marker->showHeartrate(), heart->isChecked());

    popover.titleField()->setText(QStringLiteral("Col"));
    // Cancelling reloads the field from the marker, which still holds the old title because typing
    // alone wrote nothing.
    popover.cancelEdits();
    EXPECT_EQ(marker->title(), QStringLiteral("Summit"));
    EXPECT_EQ(popover.titleField()->text(), QStringLiteral("Summit"));

    popover.titleField()->setText(QStringLiteral("Col du Marker"));
    // Letting go of the marker commits the pending title first and then clears the popover's
    // reference; in the other order the edit would be lost.
    popover.disconnectObject();
    EXPECT_EQ(marker->title(), QStringLiteral("Col du Marker"));
    EXPECT_FALSE(popover.marker());
}
