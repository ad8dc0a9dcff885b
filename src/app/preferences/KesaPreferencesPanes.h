#pragma once

class KesaPreferenceBindings;
class KesaWeatherServiceSettingsView;
class KesaWebServiceSettingsView;
class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

// The controls of the settings panes that the window controller reaches itself (the rest only
// write and follow their settings through the bindings).
struct KesaPreferencesOutlets {
    QCheckBox* sidebarRegionLocationCheckbox = nullptr;
    QCheckBox* sidebarRegionRouteCheckbox = nullptr;
    QWidget* sidebarBadgeMatrix = nullptr;
    QWidget* behaviorsLapSelectionMatrix = nullptr;
    QLabel* activityJoinLabel = nullptr;
    QPushButton* effectViewBackgroundWell = nullptr;
    QPushButton* effectViewBackgroundResetButton = nullptr;
    QPushButton* forgetPairingsButton = nullptr;
    KesaWebServiceSettingsView* webServiceSettings = nullptr;
    KesaWeatherServiceSettingsView* weatherServiceSettings = nullptr;
};

// The seven panes of the settings window, in toolbar order: general, behaviors, units, sidebar,
// Wi-Fi and cloud, import, advanced. Each lays out the AppPreferences keys a user sets, bound
// through bindings; the controls of outlets are filled in. The texts come from the text table
// ("UI-PREFS:" keys).
constexpr int kKesaPreferencesPaneCount = 7;
QWidget* makeKesaPreferencesPane(int index, KesaPreferenceBindings& bindings, KesaPreferencesOutlets& outlets);
