// The settings window: its toolbar and panes, the controls bound to the settings, the colour of the
// translucent views, forgetting the pairings and the web services' secrets.
#include "AppTestSupport.h"

#include "platform/appkit/ColorPanel.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/keyring/SecretStore.h"
#include "src/app/AppDelegate.h"
#include "src/app/preferences/KesaPreferenceBindings.h"
#include "src/app/preferences/KesaPreferencesWindow.h"
#include "src/app/preferences/KesaPreferencesWindowController.h"
#include "src/app/preferences/KesaWeatherServiceSettingsView.h"
#include "src/app/preferences/KesaWebServiceSettingsView.h"
#include "src/core/weather/BRWeatherForecastManager.h"
#include "src/core/weather/KesaWeatherServiceSettings.h"
#include "support/ClickAt.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>

using namespace apptest;

// Not in the unnamed namespace: the tests derive from it.
struct KesaPreferencesWindowTest : AppFixture {
    // Held by the fixture as well as by the shared slot, so a test can look straight into the
    // keyring and compare it with what the panes claim to have stored.
    std::shared_ptr<platform::InMemorySecretStore> secrets = std::make_shared<platform::InMemorySecretStore>();
    // In place before the test body runs, and so before openWindow builds the panes that show
    // whether a secret is set.
    void SetUp() override { platform::SecretStore::setShared(secrets); }
    // GoogleTest runs this after a failed ASSERT too, so a test that stops halfway does not leave
    // its secrets to the next one.
    void TearDown() override { platform::SecretStore::setShared(nullptr); }

    // The controller works on the fixture's own preferences object. That lets a test change a
    // setting from outside and watch the control follow, or use a control and read the setting
    // back.
    std::unique_ptr<KesaPreferencesWindowController> openWindow()
    {
        auto made = std::make_unique<KesaPreferencesWindowController>(&preferences, controller.get());
        made->showWindow();
        return made;
    }
    // Searches the whole subtree for an exact, case-sensitive caption and gives the first match,
    // or null when there is none. Pass a pane or a button group instead of the window when another
    // pane could bear the same caption.
    template <class T> static T* find(QWidget* in, const QString& text)
    {
        for (T* widget : in->findChildren<T*>())
            if (widget->text() == text) return widget;
        return nullptr;
    }
};

namespace {

// Takes the two toolbar commands for every window, as a main window's chain would.
struct ToolbarCommandsEverywhere : platform::Responder {
    // The handlers are empty because the tests need no effect from them. It is enough that some
    // responder beyond the window accepts both commands, so that a refusal can be told from a
    // command nobody handles.
    ToolbarCommandsEverywhere()
    {
        addCommand(KesaPreferencesWindow::kToggleToolbarShownCommand, [](const platform::Command&) {});
        addCommand(KesaPreferencesWindow::kRunToolbarCustomizationPaletteCommand, [](const platform::Command&) {});
        platform::ResponderChain::setApplicationDelegate(this);
    }
    // The chain was given a plain pointer to this object, which lives on a test's stack, so it has
    // to be taken back before the object goes.
    ~ToolbarCommandsEverywhere() override { platform::ResponderChain::setApplicationDelegate(nullptr); }
};

} // namespace

TEST_F(KesaPreferencesWindowTest, TheToolbarChoosesThePaneAndTitlesTheWindow)
{
    const auto prefs = openWindow();
    // The order matters as well as the names: panes are addressed by index below, and the index is
    // the place in this list. "units" is third and so pane 2, "sidebar" is pane 3, "import" 5 and
    // "advanced" 6.
    EXPECT_EQ(KesaPreferencesWindowController::allToolbarIdentifiers(),
              (QStringList{"general", "behaviors", "units", "sidebar", "wifisync", "import", "advanced"}));
    EXPECT_EQ(prefs->selectedIdentifier(), QStringLiteral("general"));
    EXPECT_EQ(prefs->window()->windowTitle(), QStringLiteral("General"));
    EXPECT_EQ(prefs->tabView()->count(), 7);

    QStringList labels;
    for (QAction* item : prefs->toolbar()->actions()) labels << item->text();
    // An action's text treats a single ampersand as the mark of a shortcut letter, so the label
    // needs it doubled. The window title has no such rule and is expected with one.
    EXPECT_EQ(labels, (QStringList{"General", "Behaviors", "Units", "Sidebar", "Wi-Fi && Cloud", "Import", "Advanced"}))
        << "an ampersand shown as itself, not as a mnemonic";
    prefs->toolbarItem(QStringLiteral("units"))->trigger();
    EXPECT_EQ(prefs->tabView()->currentIndex(), 2);
    EXPECT_EQ(prefs->window()->windowTitle(), QStringLiteral("Units"));
    prefs->toolbarItem(QStringLiteral("wifisync"))->trigger();
    EXPECT_EQ(prefs->window()->windowTitle(), QStringLiteral("Wi-Fi & Cloud"));
    // Comes back to units from another pane, so the check marks are tested after several changes.
    // It also leaves pane 2 showing for the unknown identifier below, which must change nothing.
    prefs->toolbarItem(QStringLiteral("units"))->trigger();
    EXPECT_TRUE(prefs->toolbarItem(QStringLiteral("units"))->isChecked());
    EXPECT_FALSE(prefs->toolbarItem(QStringLiteral("general"))->isChecked());
    prefs->toolbarItemSelected(QStringLiteral("nonsense"));
    EXPECT_EQ(prefs->tabView()->currentIndex(), 2);

    // Fixed: neither moved, floated, hidden from a context menu nor customised.
    EXPECT_FALSE(prefs->toolbar()->isMovable());
    EXPECT_FALSE(prefs->toolbar()->isFloatable());
    EXPECT_EQ(prefs->toolbar()->contextMenuPolicy(), Qt::PreventContextMenu);
    // QMainWindow asks this method for the menu that lists and hides toolbars. A null result means
    // there is no menu to show.
    EXPECT_EQ(prefs->window()->createPopupMenu(), nullptr);
    for (QAction* item : prefs->toolbar()->actions()) EXPECT_FALSE(item->icon().isNull()) << qPrintable(item->text());
    prefs->close();
}

// Placed by the window system near the lower right corner of the screen, the window stays on the
// screen whichever pane the toolbar shows, a taller one included; a pane taller than the screen
// itself hangs from the screen's top, its title bar in reach.
TEST_F(KesaPreferencesWindowTest, EveryPaneKeepsTheWindowOnTheScreen)
{
    const auto prefs = openWindow();
    // The available geometry leaves out panels and docks, so a window under a taskbar counts as
    // off the screen here.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(prefs->window()->frameGeometry()));
    // Leaves about 200 pixels below the window's top edge. On an area 1080 high starting at 0,
    // bottom() is 1079 and the top lands at 879, so a frame taller than 201 would pass the lower
    // edge unless the window moves itself up.
    prefs->window()->move(area.right() - prefs->window()->frameGeometry().width() - 10, area.bottom() - 200);
    for (QAction* item : prefs->toolbar()->actions()) {
        // A real click on the tool button, so the pane change and the resizing that goes with it
        // take the user's path.
        QTest::mouseClick(prefs->toolbar()->widgetForAction(item), Qt::LeftButton);
        const QRect frame = prefs->window()->frameGeometry();
        // A frame taller than the area can't be contained in it. It passes only with its top
        // exactly at the area's top, which keeps the title bar within reach and lets the overflow
        // fall below.
        const bool hangs = frame.height() > area.height() && frame.top() == area.top();
        EXPECT_TRUE(area.contains(frame) || hangs)
            << qPrintable(item->text()) << ": " << frame.y() << "+" << frame.height();
    }
    prefs->close();
}

TEST_F(KesaPreferencesWindowTest, TheToolbarCommandsAreDisabledWhileTheWindowIsKey)
{
    // Made before the window and so destroyed after it. Without this delegate a false validation
    // would prove nothing, since the commands might simply have had no taker.
    ToolbarCommandsEverywhere elsewhere;
    const auto prefs = openWindow();
    // The counterpart to the settings window: the same command, validated from here, must still
    // come out enabled. This shows that the refusal belongs to the settings window and is not
    // global.
    platform::Window other;
    for (const QString& command :
         {KesaPreferencesWindow::kToggleToolbarShownCommand, KesaPreferencesWindow::kRunToolbarCustomizationPaletteCommand}) {
        platform::CommandValidation validation{command, std::nullopt};
        EXPECT_FALSE(platform::ResponderChain::validate(validation, prefs->window())) << qPrintable(command);
        EXPECT_TRUE(platform::ResponderChain::validate(validation, &other)) << qPrintable(command) << ": other windows keep it";
        // Sending is tested apart from validation: the command counts as handled although its menu
        // item is disabled.
        EXPECT_TRUE(platform::ResponderChain::sendCommand({command, {}}, prefs->window())) << "taken, and nothing done";
    }
    platform::CommandValidation close{QStringLiteral("performClose"), std::nullopt};
    EXPECT_FALSE(platform::ResponderChain::validate(close, prefs->window())) << "only the two toolbar commands stop here";
    prefs->close();
}

TEST_F(KesaPreferencesWindowTest, ControlsWriteTheirSettingAtOnceAndFollowOutsideChanges)
{
    const auto prefs = openWindow();
    QWidget* window = prefs->window();

    // A check box; a "shown" box over a hidden-group bit; a choice over a unit flag; a number.
    auto* restore = find<QCheckBox>(window, QStringLiteral("Reopen the documents that were open at quit"));
    ASSERT_TRUE(restore);
    // The click toggles whatever state the box had, and the check compares the two sides, so the
    // test does not depend on the setting's default.
    restore->click();
    EXPECT_EQ(preferences.restoreOpenDocuments(), restore->isChecked());
    // The opposite direction: the setting changes behind the window's back and the box must follow
    // without being touched.
    preferences.setRestoreOpenDocuments(!preferences.restoreOpenDocuments());
    EXPECT_EQ(restore->isChecked(), preferences.restoreOpenDocuments());

    auto* tags = find<QCheckBox>(prefs->tabView()->widget(3), QStringLiteral("Tag"));
    ASSERT_TRUE(tags);
    // The setting says what is hidden while the box says what is shown, so the two are opposites
    // both before and after the click.
    EXPECT_EQ(tags->isChecked(), !preferences.activityGroupsHiddenRootNodesTag());
    tags->click();
    EXPECT_EQ(preferences.activityGroupsHiddenRootNodesTag(), !tags->isChecked());
    // The Tag flag is one part of a number that covers the hidden groups. The stored integer is
    // compared with the whole number, which would also show a write that reached the object but
    // not the defaults.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("activityGroupsHiddenRootNodes")), preferences.activityGroupsHiddenRootNodes());

    // Sets a known starting point, so that choosing the first entry below is a real change from
    // Kilometers.
    preferences.setMetricUnitsForDistance(true);
    // Found by position: this relies on distance being the first combo box created in the units
    // pane. A combo box added before it would make the test drive the wrong setting.
    QComboBox* distance = prefs->tabView()->widget(2)->findChildren<QComboBox*>().front();
    EXPECT_EQ(distance->currentText(), QStringLiteral("Kilometers"));
    distance->setCurrentIndex(0);
    // Qt emits activated for a choice the user makes, not for setCurrentIndex, so the test has to
    // send it.
    emit distance->activated(0);
    EXPECT_FALSE(preferences.metricUnitsForDistance());
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("unitOptions")), preferences.unitOptions());

    auto* duration = find<QRadioButton>(prefs->outlets().sidebarBadgeMatrix, QStringLiteral("Duration"));
    ASSERT_TRUE(duration);
    duration->click();
    // The badge options are numbers behind the radio buttons: 2 is Duration, and 1, set from
    // outside on the next line, is Distance.
    EXPECT_EQ(preferences.sidebarBadgeOption(), 2u);
    preferences.setSidebarBadgeOption(1);
    EXPECT_TRUE(find<QRadioButton>(prefs->outlets().sidebarBadgeMatrix, QStringLiteral("Distance"))->isChecked());

    auto* server = prefs->tabView()->widget(6)->findChildren<QLineEdit*>().front();
    server->setText(QStringLiteral("  https://notices.example.org  "));
    // setText does not emit editingFinished, which normally comes with Return or the loss of
    // focus. The spaces around the address are typed on purpose: the stored value must come back
    // trimmed.
    emit server->editingFinished();
    EXPECT_EQ(preferences.noticeServer(), QStringLiteral("https://notices.example.org"));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("noticeServer")), QStringLiteral("https://notices.example.org"));
    // Again by position: in the advanced pane the notice server is the first line edit and the
    // home page the second.
    auto* homePage = prefs->tabView()->widget(6)->findChildren<QLineEdit*>().at(1);
    homePage->setText(QStringLiteral("https://www.example.org"));
    emit homePage->editingFinished();
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("homePage")), QStringLiteral("https://www.example.org"));
    prefs->close();
}

TEST_F(KesaPreferencesWindowTest, TheJoinTextFollowsTheThresholdAtOnce)
{
    const auto prefs = openWindow();
    QLabel* label = prefs->outlets().activityJoinLabel;
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Accept stops of up to 1 hour."));
    // Goes through the generic key path rather than the setter, so the label must follow the key
    // itself. The value is an index into a list of thresholds, not a duration: 0 reads as 1 minute
    // and 9, further down, as 2 hours.
    preferences.setValueForKey(platform::Value(0), QStringLiteral("currentActivityJoinThresholdIndex"));
    EXPECT_EQ(label->text(), QStringLiteral("Accept stops of up to 1 minute."));
    EXPECT_EQ(prefs->activityJoinMessage(), label->text());
    auto* slider = prefs->tabView()->widget(5)->findChild<QSlider*>();
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->value(), 0);
    // A slider emits valueChanged from setValue, so unlike the combo box and the line edits it
    // needs no signal sent by hand.
    slider->setValue(9);
    EXPECT_EQ(preferences.currentActivityJoinThresholdIndex(), 9u);
    EXPECT_EQ(label->text(), QStringLiteral("Accept stops of up to 2 hours."));
    prefs->close();
}

TEST_F(KesaPreferencesWindowTest, TheTranslucentViewsColourIsChosenWithOpacityAndResetToNothingStored)
{
    const auto prefs = openWindow();
    QPushButton* well = prefs->outlets().effectViewBackgroundWell;
    // The well publishes the colour it shows as a property, alpha included, which spares the test
    // from reading pixels.
    EXPECT_EQ(well->property("shownColor").value<QColor>(), QColor(255, 255, 255, 0)) << "transparent white by default";

    testsupport::clickAt(well);
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    // The colour panel is shared by the whole application and reports to one target at a time. The
    // click must have made this controller the target, or the colour set below would not reach the
    // preferences.
    EXPECT_EQ(panel.target(), prefs.get());
    EXPECT_TRUE(panel.dialog().testOption(QColorDialog::ShowAlphaChannel));
    panel.dialog().setCurrentColor(QColor(20, 40, 200, 128));
    ASSERT_TRUE(preferences.effectViewBackgroundColor());
    // 128 of 255 is about 0.502. The tolerance leaves room for rounding between 8-bit and
    // fractional components.
    EXPECT_NEAR(preferences.effectViewBackgroundColor()->alphaComponent(), 128 / 255.0, 0.01);
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("effectViewBackgroundColor")).isNull());
    EXPECT_EQ(well->property("shownColor").value<QColor>().alpha(), 128);

    testsupport::clickAt(prefs->outlets().effectViewBackgroundResetButton);
    // Resetting removes the stored value instead of writing transparent white. The controller then
    // falls back to its default, which is why the well shows white with alpha 0 again while the
    // preference is empty.
    EXPECT_FALSE(preferences.effectViewBackgroundColor()) << "nothing stored";
    EXPECT_TRUE(defaults.objectForKey(QStringLiteral("effectViewBackgroundColor")).isNull());
    EXPECT_EQ(prefs->effectViewBackgroundColor().toQColor(), QColor(255, 255, 255, 0));
    EXPECT_EQ(well->property("shownColor").value<QColor>(), QColor(255, 255, 255, 0));
    EXPECT_EQ(panel.target(), nullptr) << "the panel is given back, so no later change stores a colour again";
    prefs->close();
}

TEST_F(KesaPreferencesWindowTest, ForgettingThePairingsReachesEveryOpenDocument)
{
    // Two documents, because issued passcodes are kept in each document's own preferences:
    // clearing those of one document must not pass for clearing all.
    const auto first = open(writePackage(path(QStringLiteral("first.kesalog4")), documentWithActivities(1)), false);
    const auto second = open(writePackage(path(QStringLiteral("second.kesalog4")), documentWithActivities(1)), false);
    ASSERT_TRUE(first && second);
    first->documentPreferences()->addIssuedNetworkSyncPasscode(QStringLiteral("pc-1"), QStringLiteral("PEER-1"), 0);
    second->documentPreferences()->addIssuedNetworkSyncPasscode(QStringLiteral("pc-2"), QStringLiteral("PEER-2"), 0);
    preferences.addKnownIPhoneSyncService(QStringLiteral("phone"));
    // Read beforehand, so the test checks a step of exactly one whatever number the counter
    // started from.
    const int64_t generation = preferences.peerPairingGeneration();

    const auto prefs = openWindow();
    prefs->outlets().forgetPairingsButton->click();
    EXPECT_TRUE(first->documentPreferences()->issuedNetworkSyncPasscodes().isEmpty());
    EXPECT_TRUE(second->documentPreferences()->issuedNetworkSyncPasscodes().isEmpty());
    EXPECT_FALSE(preferences.knownIPhoneSyncServices());
    // The button can empty the passcode lists of open documents but can't reach into files that
    // are closed. Raising the application-wide generation covers those, and the next check makes
    // sure that the raised number is stored.
    EXPECT_EQ(preferences.peerPairingGeneration(), generation + 1) << "closed documents' passcodes no longer pair";
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("peerPairingGeneration")), generation + 1);
    prefs->close();
    first->close();
    second->close();
}

TEST_F(KesaPreferencesWindowTest, AServiceSecretGoesToTheKeyringOnlyAndIsNeverShown)
{
    const auto prefs = openWindow();
    KesaWebServiceSettingsView* services = prefs->outlets().webServiceSettings;
    ASSERT_TRUE(services);
    EXPECT_EQ(services->services().size(), 7);
    services->setCurrentService(QStringLiteral("Strava"));
    // The spaces are there to be trimmed. As with the other line edits here, the value is taken
    // over on editingFinished, which has to be sent because setText does not emit it.
    services->apiHostField()->setText(QStringLiteral(" api.example.com "));
    emit services->apiHostField()->editingFinished();
    services->clientIdField()->setText(QStringLiteral("client-17"));
    emit services->clientIdField()->editingFinished();
    services->loopbackPortField()->setValue(8917);
    services->refererField()->setText(QStringLiteral("https://connect.example.com/"));
    emit services->refererField()->editingFinished();
    // Filling in the other fields must not count as setting a secret.
    EXPECT_EQ(services->secretState()->text(), QStringLiteral("No client secret is set"));

    const QString secret = QStringLiteral("s3cr3t-7f1e-typed-once");
    services->secretField()->setText(secret);
    // Return is what commits the secret. The field must be empty straight afterwards, while the
    // keyring already holds the value.
    emit services->secretField()->returnPressed();
    EXPECT_TRUE(services->secretField()->text().isEmpty()) << "not kept in the field";
    EXPECT_EQ(services->secretState()->text(), QStringLiteral("A client secret is set"));
    EXPECT_TRUE(secrets->secrets().contains(secret.toUtf8()));

    const BRWebServiceConfiguration strava = preferences.webServiceConfiguration(QStringLiteral("Strava"));
    EXPECT_EQ(strava.apiHost, QStringLiteral("api.example.com"));
    EXPECT_EQ(strava.clientId, QStringLiteral("client-17"));
    EXPECT_EQ(strava.loopbackPort, 8917);
    EXPECT_EQ(strava.referer, QStringLiteral("https://connect.example.com/"));
    // The configuration is put together from two places, the secret from the keyring and the rest
    // from the settings, so a caller gets them as one value.
    EXPECT_EQ(strava.clientSecret, secret);
    // Writes the pending settings out first, as the next checks read the file itself. Finding
    // "client-17" in it shows that this service's settings did arrive there, so the absence of the
    // secret means something.
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_FALSE(readFile(defaults.filePath()).contains(secret.toUtf8())) << "the settings file holds no secret";
    EXPECT_TRUE(readFile(defaults.filePath()).contains("client-17"));

    // Another service shows its own state; back on this one only "set" is shown.
    services->setCurrentService(QStringLiteral("Fitbit"));
    EXPECT_EQ(services->secretState()->text(), QStringLiteral("No client secret is set"));
    EXPECT_TRUE(services->apiHostField()->text().isEmpty());
    // Besides showing the stored host again, this makes Strava the current service once more, and
    // removeSecret below acts on the current one.
    services->setCurrentService(QStringLiteral("Strava"));
    EXPECT_EQ(services->apiHostField()->text(), QStringLiteral("api.example.com"));
    EXPECT_TRUE(services->secretField()->text().isEmpty());
    // Goes through the line edits of every pane, not just the secret field, so a secret copied
    // into some other field would be noticed.
    for (QLineEdit* field : prefs->window()->findChildren<QLineEdit*>()) EXPECT_NE(field->text(), secret);

    services->removeSecret();
    EXPECT_FALSE(secrets->secrets().contains(secret.toUtf8()));
    EXPECT_EQ(services->secretState()->text(), QStringLiteral("No client secret is set"));
    prefs->close();
}

TEST_F(KesaPreferencesWindowTest, WeatherServicesTakeAnHttpsAddressAndKeepTheirKeysInTheKeyring)
{
    const auto prefs = openWindow();
    // The weather rows sit in the import pane. It has to be the one on show, since the test clicks
    // and types into its fields.
    prefs->toolbarItem(QStringLiteral("import"))->trigger();
    KesaWeatherServiceSettingsView* weather = prefs->outlets().weatherServiceSettings;
    ASSERT_TRUE(weather);
    // One row for each service. The checks below also rely on the same order, pairing rows()[0]
    // with services()[0].
    ASSERT_EQ(weather->rows().size(), KesaWeatherServiceSettings::services().size());
    const KesaWeatherServiceSettingsView::Row& forecast = weather->rows()[0];
    // Types as a user would: focus by click, select all, delete, type, Return. The separate Delete
    // matters for an empty text, which types nothing and would otherwise leave the old address
    // standing.
    const auto typeInto = [](QLineEdit* field, const QString& text) {
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    EXPECT_EQ(forecast.state->text(), QStringLiteral("No API key is set"));
    EXPECT_FALSE(forecast.remove->isEnabled());

    // A plain-HTTP address would carry the key in the clear: refused in plain words, nothing stored.
    typeInto(forecast.address, QStringLiteral("http://weather.example/forecast/"));
    // The refusal is shown in the same label that otherwise tells whether a key is set. The field
    // is emptied too, so it does not display an address that was not stored.
    EXPECT_EQ(forecast.state->text(), QStringLiteral("The address must begin with https://"));
    EXPECT_TRUE(forecast.address->text().isEmpty());
    EXPECT_TRUE(KesaWeatherServiceSettings::address(KesaWeatherServiceSettings::services()[0]).isEmpty());

    typeInto(forecast.address, QStringLiteral(" https://weather.example/forecast/ "));
    EXPECT_EQ(KesaWeatherServiceSettings::address(KesaWeatherServiceSettings::services()[0]),
              QStringLiteral("https://weather.example/forecast/"));
    const QString key = QStringLiteral("k3y-typed-once-9d2");
    QTest::mouseClick(forecast.key, Qt::LeftButton, {}, forecast.key->rect().center());
    QTest::keyClicks(forecast.key, key);
    // The key is committed with the row's store button here, where the address was committed with
    // Return.
    QTest::mouseClick(forecast.store, Qt::LeftButton, {}, forecast.store->rect().center());
    EXPECT_TRUE(forecast.key->text().isEmpty()) << "not kept in the field";
    EXPECT_EQ(forecast.state->text(), QStringLiteral("An API key is set"));
    // Checked under the reference that the forecast manager defines, so the view and the client
    // must agree on where the key lies.
    EXPECT_TRUE(secrets->contains(QString::fromLatin1(BRWeatherForecastManager::kAPIKeySecretReference)));
    EXPECT_EQ(BRWeatherForecastManager::sharedManager().APIKey(), key) << "the shared client reads the new settings at once";
    EXPECT_EQ(BRWeatherForecastManager::sharedManager().baseURL(), QUrl(QStringLiteral("https://weather.example/forecast/")));
    ASSERT_TRUE(platform::UserDefaults::standardUserDefaults().synchronize());
    EXPECT_FALSE(readFile(platform::UserDefaults::standardUserDefaults().filePath()).contains(key.toUtf8()));
    for (QLineEdit* field : prefs->window()->findChildren<QLineEdit*>()) EXPECT_NE(field->text(), key);
    EXPECT_EQ(weather->rows()[1].state->text(), QStringLiteral("No API key is set")) << "each service its own key";

    // Removing the key leaves the address alone, so that is cleared separately below. Both are
    // reached through shared objects that outlive this test, and clearing them also keeps them
    // from the tests that follow.
    QTest::mouseClick(forecast.remove, Qt::LeftButton, {}, forecast.remove->rect().center());
    EXPECT_FALSE(secrets->contains(QString::fromLatin1(BRWeatherForecastManager::kAPIKeySecretReference)));
    EXPECT_EQ(forecast.state->text(), QStringLiteral("No API key is set"));
    typeInto(forecast.address, QString());
    EXPECT_TRUE(KesaWeatherServiceSettings::address(KesaWeatherServiceSettings::services()[0]).isEmpty());
    EXPECT_TRUE(BRWeatherForecastManager::sharedManager().APIKey().isEmpty());
    prefs->close();
}

TEST_F(KesaPreferencesWindowTest, OneWindowBroughtForwardAndReleasedWhenItCloses)
{
    AppDelegate delegate(&defaults, &preferences);
    // The command is tried first through the delegate's validation and dispatch, as a menu would
    // use it, and later by calling the method directly. Both ways must lead to the same single
    // controller.
    platform::CommandValidation validation{QStringLiteral("orderFrontPreferences"), std::nullopt};
    EXPECT_TRUE(delegate.validateCommand(validation));
    ASSERT_TRUE(delegate.performCommand({QStringLiteral("orderFrontPreferences"), {}}));
    KesaPreferencesWindowController* first = delegate.preferencesController();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->window()->isVisible());
    // Moves away from the starting pane, so that a new window on general can be told from the old
    // one shown again.
    first->toolbarItemSelected(QStringLiteral("units"));
    delegate.orderFrontPreferences();
    EXPECT_EQ(delegate.preferencesController(), first) << "brought forward, not made again";

    first->close();
    // The delegate lets go of its controller within close itself, before any pending event has
    // run. From here on the test no longer uses the pointer in first.
    EXPECT_EQ(delegate.preferencesController(), nullptr);
    testsupport::runPendingEvents();
    delegate.orderFrontPreferences();
    ASSERT_TRUE(delegate.preferencesController());
    EXPECT_EQ(delegate.preferencesController()->selectedIdentifier(), QStringLiteral("general")) << "a new window starts on general";
    delegate.preferencesController()->close();
    testsupport::runPendingEvents();
}
