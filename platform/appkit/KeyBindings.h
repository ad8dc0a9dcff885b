#pragma once

#include "platform/appkit/Responder.h"
#include "platform/input/InputEvent.h"

#include <optional>

namespace platform {

// The standard key bindings: the command a key-down event stands for. Tab and Shift-Tab give
// insertTab and insertBacktab, Escape and Command-period cancelOperation, Return and Enter
// insertNewline, the arrows moveUp/Down/Left/Right, Backspace and forward delete deleteBackward
// and deleteForward, Page Up/Down scrollPageUp/Down, Home and End scrollToBeginning/EndOfDocument;
// text typed without Command or Control gives insertText with the text as argument. Anything else
// (key ups, keys held with Command or Control) gives none.
std::optional<Command> commandForKeyEvent(const InputEvent& event);

} // namespace platform
