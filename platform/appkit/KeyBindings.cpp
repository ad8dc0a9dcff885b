/*
 * Turns a key-down event into a command in three stages: modifiers, then a fixed table of keys,
 * then typed text. The order matters, since each stage sees only what the earlier ones let
 * through.
 */
#include "platform/appkit/KeyBindings.h"

namespace platform {

std::optional<Command> commandForKeyEvent(const InputEvent& event)
{
    if (event.type != InputEventType::KeyDown) return std::nullopt;
    const char16_t key = event.keyCharacter();
    const bool command = event.hasModifier(ModifierCommand);
    const bool control = event.hasModifier(ModifierControl);
    // Tested before the refusal below, which would otherwise drop it along with the other Command
    // keys.
    if (command && key == u'.') return Command{Commands::cancelOperation, {}};
    // Leaving before the switch means Control-Tab or Command-Left gives no command, while Shift is
    // not examined at all.
    if (command || control) return std::nullopt;
    switch (key) {
    case FunctionKey::Tab: return Command{Commands::insertTab, {}};
    case FunctionKey::BackTab: return Command{Commands::insertBacktab, {}};
    case FunctionKey::Escape: return Command{Commands::cancelOperation, {}};
    case FunctionKey::Return:
    case FunctionKey::Enter: return Command{Commands::insertNewline, {}};
    case FunctionKey::UpArrow: return Command{Commands::moveUp, {}};
    case FunctionKey::DownArrow: return Command{Commands::moveDown, {}};
    case FunctionKey::LeftArrow: return Command{Commands::moveLeft, {}};
    case FunctionKey::RightArrow: return Command{Commands::moveRight, {}};
    case FunctionKey::Backspace: return Command{Commands::deleteBackward, {}};
    case FunctionKey::Delete: return Command{Commands::deleteForward, {}};
    case FunctionKey::PageUp: return Command{Commands::scrollPageUp, {}};
    case FunctionKey::PageDown: return Command{Commands::scrollPageDown, {}};
    case FunctionKey::Home: return Command{Commands::scrollToBeginningOfDocument, {}};
    case FunctionKey::End: return Command{Commands::scrollToEndOfDocument, {}};
    default: break;
    }
    // Guards the at(0) below, which needs at least one character.
    if (event.characters.isEmpty()) return std::nullopt;
    const char16_t first = event.characters.at(0).unicode();
    // Other keys that type no text (function keys, control characters).
    if (first < 0x20 || (first >= 0xF700 && first <= 0xF8FF)) return std::nullopt;
    // Only the first character was tested, but the whole string is passed on, so a key event
    // carrying several characters inserts them together.
    return Command{Commands::insertText, event.characters};
}

} // namespace platform
