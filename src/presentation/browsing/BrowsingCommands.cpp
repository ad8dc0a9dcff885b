/*
 * Maps tile buttons and held modifiers to command names; the way back from a command to its button
 * searches commandForTileButton itself, so the pairs are written down once.
 */
#include "src/presentation/browsing/BrowsingCommands.h"

namespace BrowsingCommands {

QString commandForTileButton(int button)
{
    switch (button) {
    case 1: return showCurrentActivityWeather;
    case 2: return editCurrentActivityType;
    case 3: return showCurrentActivityLaps;
    case 4: return showCurrentActivityEquipment;
    default: return {};
    }
}

int tileButtonForCommand(const QString& command)
{
    // The bound must follow the switch above: a case 5 added only there would come back as 0 here.
    for (int button = 1; button <= 4; ++button)
        if (commandForTileButton(button) == command) return button;
    return 0;
}

QString doubleClickCommand(platform::ModifierFlags modifiers)
{
    const bool option = modifiers & platform::ModifierOption, shift = modifiers & platform::ModifierShift;
    if (option && shift) return showCurrentActivityWeather;
    if (option) return editCurrentActivityType;
    return editCurrentActivity;
}

} // namespace BrowsingCommands
