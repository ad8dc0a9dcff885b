#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace platform {

// An untargeted command: its name is that of the action ("cancelOperation", "insertTab", "copy")
// and the argument what the sender hands along (the text of insertText, a menu item's value).
struct Command {
    QString name;
    QVariant argument;
};

// What an item showing a command (a menu item, a toolbar button) asks before it shows: whether it
// is enabled, and, when the validator says so, whether it shows checked (mixed: partly, for an
// item that some of several objects have), its title and whether it is hidden. argument is the
// item's own value (what it sends with the command), for validators that tell items apart by it.
struct CommandValidation {
    QString command;
    std::optional<bool> checked = std::nullopt;
    QVariant argument = {};
    bool mixed = false;
    std::optional<QString> title = std::nullopt;
    std::optional<bool> hidden = std::nullopt;
    // The items validated together (one menu as it opens) share a pass number, so that a validator
    // may work out what its answers read once per pass; 0: an item alone.
    uint64_t pass = 0;
};

// A new pass number for items validated together (never 0). Main thread only.
uint64_t nextCommandValidationPass();

// A link of the responder chain: an object that takes commands. Widgets that are responders
// inherit from it next to QWidget; controllers, documents and the application delegate inherit
// from it alone. The chain itself is built by ResponderChain.
//
// A responder takes the commands in its table (addCommand) unless a subclass answers
// respondsToCommand otherwise; performCommand runs the handler. validateCommand is asked only of
// the responder that would take the command: true enables the item. nextResponder, when set, is
// the link that follows this responder in every chain it is part of (a window controller's
// document); it is not owned, and whoever set it clears it before that responder dies.
//
// Main thread only.
class Responder {
public:
    using Handler = std::function<void(const Command&)>;
    // Answers whether the item is enabled; may set checked.
    using Validator = std::function<bool(CommandValidation&)>;

    Responder() = default;
    virtual ~Responder() = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // Adds (or replaces) a command this responder takes, with its validator (none: always enabled).
    void addCommand(const QString& name, Handler handler, Validator validator = {});
    void removeCommand(const QString& name);

    virtual bool respondsToCommand(const QString& name) const;
    // Runs the command's handler; false when this responder does not take it.
    virtual bool performCommand(const Command& command);
    virtual bool validateCommand(CommandValidation& validation) const;

    Responder* nextResponder() const { return m_next; }
    void setNextResponder(Responder* next) { m_next = next; }

private:
    struct Entry {
        Handler handler;
        Validator validator;
    };
    std::map<QString, Entry> m_commands;
    Responder* m_next = nullptr;
};

// The names of the commands the toolkit itself sends.
namespace Commands {
inline const QString cancelOperation = QStringLiteral("cancelOperation");
inline const QString insertTab = QStringLiteral("insertTab");
inline const QString insertBacktab = QStringLiteral("insertBacktab");
inline const QString insertText = QStringLiteral("insertText");
inline const QString insertNewline = QStringLiteral("insertNewline");
inline const QString moveUp = QStringLiteral("moveUp");
inline const QString moveDown = QStringLiteral("moveDown");
inline const QString moveLeft = QStringLiteral("moveLeft");
inline const QString moveRight = QStringLiteral("moveRight");
inline const QString deleteBackward = QStringLiteral("deleteBackward");
inline const QString deleteForward = QStringLiteral("deleteForward");
inline const QString scrollPageUp = QStringLiteral("scrollPageUp");
inline const QString scrollPageDown = QStringLiteral("scrollPageDown");
inline const QString scrollToBeginningOfDocument = QStringLiteral("scrollToBeginningOfDocument");
inline const QString scrollToEndOfDocument = QStringLiteral("scrollToEndOfDocument");
} // namespace Commands

} // namespace platform
