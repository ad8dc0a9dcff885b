#pragma once

#include "platform/input/InputEvent.h"
#include "src/presentation/commands/KesaCommandNames.h"

#include <QString>

// The untargeted commands the browsing views send along the responder chain (the window controller
// and the document take them), and how tile buttons, popover commands and double clicks map onto
// them.
namespace BrowsingCommands {

using namespace KesaCommandNames;

// The command a tile button sends: 1 weather, 2 activity type, 3 laps, 4 equipment; empty for
// any other number.
QString commandForTileButton(int button);
// The tile button a popover command is anchored at (the inverse of commandForTileButton); 0 (the
// tile's content) for any other command.
int tileButtonForCommand(const QString& command);
// What a double click on a list row sends, by the modifiers held: Option and Shift the weather,
// Option alone the activity type, anything else the activity editor.
QString doubleClickCommand(platform::ModifierFlags modifiers);

} // namespace BrowsingCommands
