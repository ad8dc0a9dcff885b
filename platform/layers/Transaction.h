#pragma once

#include "platform/layers/TimingFunction.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// Groups layer changes and sets how they animate. Transactions nest: begin() opens one inside the
// current one, commit() closes it, and settings not made in an inner transaction are those of the
// enclosing ones. A layer change made with no transaction open opens an implicit one, which is
// committed on the next turn of the main loop (flush() commits it at once).
//
// Settings: disabled actions (changes take effect at once, without implicit animations), the
// duration (default 0.25 s) and timing function (default: the Default curve) of implicit
// animations, and a completion block, called on the main thread once every animation added after
// it was set, in this transaction and those nested in it, has ended or been removed; with no
// animation, when the transaction is committed. A completion runs exactly once.
//
// Main thread only: the transaction stack belongs to the main thread.
class Transaction {
public:
    static void begin();
    static void commit();
    // Commits the implicit transaction, if one is open and no explicit one is.
    static void flush();

    static bool disableActions();
    static void setDisableActions(bool disable);
    static double animationDuration();
    static void setAnimationDuration(double seconds);
    static TimingFunction animationTimingFunction();
    static void setAnimationTimingFunction(std::optional<TimingFunction> timing);
    static void setCompletionBlock(std::function<void()> completion);

    // Called by the layers: opens the implicit transaction when none is open.
    static void ensureOpen();
    // Counts the commits of outermost transactions (explicit or implicit).
    static uint64_t commitCount();

    // What an animation added now must report its end to: the completion groups of the open
    // transactions. Returned as an opaque handle the layer keeps with the running animation.
    class CompletionTicket {
    public:
        CompletionTicket() = default;
        CompletionTicket(CompletionTicket&&) noexcept = default;
        CompletionTicket& operator=(CompletionTicket&&) noexcept;
        CompletionTicket(const CompletionTicket&) = delete;
        CompletionTicket& operator=(const CompletionTicket&) = delete;
        // Reports the end of the animation (once; also on destruction).
        ~CompletionTicket();
        void release();

    private:
        friend class Transaction;
        struct Group;
        std::vector<std::shared_ptr<Group>> m_groups;
    };
    static CompletionTicket takeCompletionTicket();

private:
    static void closeLevel();

};

// A transaction with implicit animations off for the length of a scope: the changes made inside
// take effect at once, and the transaction is committed when the object goes out of scope.
// Main thread only, like Transaction.
class QuietTransaction {
public:
    QuietTransaction()
    {
        Transaction::begin();
        Transaction::setDisableActions(true);
    }
    ~QuietTransaction() { Transaction::commit(); }
    QuietTransaction(const QuietTransaction&) = delete;
    QuietTransaction& operator=(const QuietTransaction&) = delete;
};

} // namespace platform
