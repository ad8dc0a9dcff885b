#pragma once

#include "src/core/model/KesaActivityType.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZones.h"

#include <QString>

// The rules of the zones editor sheet that need no widget: its heading by the kind of setup that
// applies to the activity, and the zone-count slider. Main thread only.
namespace ZonesEditorRules {

// Kind 0 (common setup) "UI:Zones"; kind 1 (category) "UI:Zones for Category \"%@\"" with the
// type's localized category; kind 2 (activity type) "UI:Zones for \"%@\" activities" with the
// type's localized name; any other kind (or a missing type for kinds 1 and 2) a null text.
QString heading(int kind, const KesaActivityType* type);

// The slider moved to value: with a zone set whose number of zones differs from the value's whole
// part, the set takes that number (the model keeps a minimum and raises later bounds so that each
// exceeds the previous by the minimum difference). False when nothing changed.
bool changeNumberOfZones(KesaDocumentZones* zones, double sliderValue);

} // namespace ZonesEditorRules
