#pragma once

#include "platform/foundation/values/Object.h"
#include "platform/foundation/values/Value.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}

class KesaDocumentAthletePreferences;
using KesaDocumentAthletePreferencesPtr = std::shared_ptr<KesaDocumentAthletePreferences>;

// Settings of the athlete views: the log table's columns and sorting and a few view flags.
//
// Older archives carried the Withings and Fitbit authorisation here; they are read (for the settings
// root, which moves them into its sync items) and never written again.
class KesaDocumentAthletePreferences : public platform::Object {
public:
    // A new object (the defaults of a new document).
    KesaDocumentAthletePreferences();

    const char* className() const override { return "KesaDocumentAthletePreferences"; }

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    const platform::Value& tableColumnSetup() const { return m_tableColumnSetup; }
    void setTableColumnSetup(const platform::Value& value) { m_tableColumnSetup = value; }
    const QString& tableSortDescriptorKey() const { return m_tableSortDescriptorKey; }
    void setTableSortDescriptorKey(const QString& value) { m_tableSortDescriptorKey = value; }
    bool tableSortDescriptorAscending() const { return m_tableSortDescriptorAscending; }
    void setTableSortDescriptorAscending(bool value) { m_tableSortDescriptorAscending = value; }
    bool showTable() const { return m_showTable; }
    void setShowTable(bool value) { m_showTable = value; }
    int64_t lastTableSize() const { return m_lastTableSize; }
    void setLastTableSize(int64_t value) { m_lastTableSize = value; }
    bool showInspector() const { return m_showInspector; }
    void setShowInspector(bool value) { m_showInspector = value; }
    bool displayBasicChartMembers() const { return m_displayBasicChartMembers; }
    void setDisplayBasicChartMembers(bool value) { m_displayBasicChartMembers = value; }
    bool displayFitnessChartMembers() const { return m_displayFitnessChartMembers; }
    void setDisplayFitnessChartMembers(bool value) { m_displayFitnessChartMembers = value; }
    bool displayTrainingChartMembers() const { return m_displayTrainingChartMembers; }
    void setDisplayTrainingChartMembers(bool value) { m_displayTrainingChartMembers = value; }
    bool displayBodyChartMembers() const { return m_displayBodyChartMembers; }
    void setDisplayBodyChartMembers(bool value) { m_displayBodyChartMembers = value; }
    bool displayConstitutionChartMembers() const { return m_displayConstitutionChartMembers; }
    void setDisplayConstitutionChartMembers(bool value) { m_displayConstitutionChartMembers = value; }
    bool displayInfoChartMembers() const { return m_displayInfoChartMembers; }
    void setDisplayInfoChartMembers(bool value) { m_displayInfoChartMembers = value; }
    // Read from older archives only (the settings root moves them into its sync items).
    const platform::Value& withingsAuthorizationInfo() const { return m_withingsAuthorizationInfo; }
    const platform::Value& fitbitAuthorizationInfo() const { return m_fitbitAuthorizationInfo; }
    // Forgets the legacy authorisation once the settings root has moved it.
    void clearLegacyAuthorizationInfo();
    int64_t pictureInspectorTabIndex() const { return m_pictureInspectorTabIndex; }
    void setPictureInspectorTabIndex(int64_t value) { m_pictureInspectorTabIndex = value; }
    int64_t filterSelectionIndex() const { return m_filterSelectionIndex; }
    void setFilterSelectionIndex(int64_t value) { m_filterSelectionIndex = value; }
    // Mutable in place (the dictionary of saved layouts).
    platform::ValueDictionary& layoutIndex() { return m_layoutIndex; }
    const platform::ValueDictionary& layoutIndex() const { return m_layoutIndex; }

    bool operator==(const KesaDocumentAthletePreferences& other) const;

private:
    struct Declared; // the stored properties (KesaDocumentAthletePreferences.cpp)

    platform::Value m_tableColumnSetup;
    QString m_tableSortDescriptorKey;
    bool m_tableSortDescriptorAscending = false;
    bool m_showTable = true;
    int64_t m_lastTableSize = -1;
    bool m_showInspector = true;
    bool m_displayBasicChartMembers = true;
    bool m_displayFitnessChartMembers = true;
    bool m_displayTrainingChartMembers = true;
    bool m_displayBodyChartMembers = false;
    bool m_displayConstitutionChartMembers = true;
    bool m_displayInfoChartMembers = false;
    platform::Value m_withingsAuthorizationInfo;
    platform::Value m_fitbitAuthorizationInfo;
    int64_t m_pictureInspectorTabIndex = 0;
    int64_t m_filterSelectionIndex = 9;
    platform::ValueDictionary m_layoutIndex;
};
