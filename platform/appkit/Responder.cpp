/*
 * Keeps a table from command names to handlers and validators, and answers, runs and validates
 * commands from it.
 */
#include "platform/appkit/Responder.h"

namespace platform {

void Responder::addCommand(const QString& name, Handler handler, Validator validator)
{
    m_commands[name] = Entry{std::move(handler), std::move(validator)};
}

void Responder::removeCommand(const QString& name) { m_commands.erase(name); }

bool Responder::respondsToCommand(const QString& name) const { return m_commands.count(name) != 0; }

bool Responder::performCommand(const Command& command)
{
    const auto found = m_commands.find(command.name);
    if (found == m_commands.end()) return false;
    // A copy: the handler may replace or remove its own entry.
    const Handler handler = found->second.handler;
    // An entry with an empty handler still counts as taking the command.
    if (handler) handler(command);
    return true;
}

bool Responder::validateCommand(CommandValidation& validation) const
{
    const auto found = m_commands.find(validation.command);
    // An unknown name also yields true, so callers check respondsToCommand first.
    if (found == m_commands.end() || !found->second.validator) return true;
    return found->second.validator(validation);
}

uint64_t nextCommandValidationPass()
{
    static uint64_t pass = 0;
    // Incremented before returning, so the first pass is 1.
    return ++pass;
}

} // namespace platform
