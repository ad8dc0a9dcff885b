/*
 * Keeps a stack of open transaction levels and decides when completion blocks run. Setters write
 * to the top level, while getters search from the top down and fall back to a default. Each level
 * may hold a completion group, and a ticket taken for an animation counts as pending in the groups
 * of all open levels. Closing a level seals its group, and the block runs at that moment or when
 * the last ticket is released, whichever comes later. The implicit level is closed by a flush
 * posted to the main queue, which posts itself again while explicit levels are still open above
 * it.
 */
#include "platform/layers/Transaction.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/MainQueue.h"

#include <vector>

namespace platform {

// A completion block waiting for the animations added while it was set. It runs when its
// transaction has been committed (sealed) and no animation is pending any more.
struct Transaction::CompletionTicket::Group {
    std::function<void()> block;
    int pending = 0;
    bool sealed = false;

    void fireIfDone()
    {
        if (!sealed || pending > 0 || !block) return;
        auto run = std::move(block);
        // A moved-from std::function has an unspecified state, so it is cleared explicitly. The
        // test for an empty block then holds if run() leads back here.
        block = nullptr;
        run();
    }
};

namespace {

// An empty optional means the setting was not made at this level, so the search goes on to the
// enclosing one. The completion is held as shared_ptr<void> because Group is private to
// CompletionTicket and cannot be named here.
struct Level {
    bool implicit = false;
    std::optional<bool> disableActions;
    std::optional<double> duration;
    std::optional<TimingFunction> timing;
    std::shared_ptr<void> completion; // a CompletionTicket::Group
};

std::vector<Level>& stack()
{
    static std::vector<Level> levels;
    return levels;
}

// True while a posted flush is waiting, so that ensureOpen() does not post a second one.
bool implicitCommitPosted = false;
uint64_t outermostCommits = 0;

// The implicit transaction is committed on the next turn of the main loop once no explicit
// transaction is open inside it (a nested event loop may run while one is).
void postImplicitCommit()
{
    implicitCommitPosted = true;
    MainQueue::post([] {
        implicitCommitPosted = false;
        Transaction::flush();
        // flush() does nothing while an explicit level lies above the implicit one, so another
        // attempt is posted for a later turn.
        if (!stack().empty() && stack().front().implicit) postImplicitCommit();
    });
}

constexpr double kDefaultDuration = 0.25;

Level& current()
{
    Transaction::ensureOpen();
    return stack().back();
}

} // namespace

Transaction::CompletionTicket& Transaction::CompletionTicket::operator=(CompletionTicket&& other) noexcept
{
    if (this != &other) {
        // The animation held so far is reported as ended first. Overwriting the groups without
        // this would leave their pending counts raised and their blocks waiting forever.
        release();
        m_groups = std::move(other.m_groups);
    }
    return *this;
}

Transaction::CompletionTicket::~CompletionTicket() { release(); }

void Transaction::CompletionTicket::release()
{
    // The groups move to a local before any block runs, so a block that releases this ticket again
    // finds it empty and no count drops twice.
    auto groups = std::move(m_groups);
    m_groups.clear();
    for (auto& group : groups) {
        --group->pending;
        group->fireIfDone();
    }
}

void Transaction::begin()
{
    BR_ASSERT(MainQueue::isMainThread());
    stack().push_back(Level{});
}

void Transaction::commit()
{
    BR_ASSERT(MainQueue::isMainThread());
    auto& levels = stack();
    if (levels.empty() || levels.back().implicit) {
        BR_ASSERT(!"Transaction::commit without begin");
        return;
    }
    closeLevel();
}

void Transaction::closeLevel()
{
    // The level leaves the stack before its block can run, so settings made by the block do not
    // land in the closed transaction.
    Level level = std::move(stack().back());
    stack().pop_back();
    // Nested commits do not count: begin, begin, commit, commit adds one.
    if (stack().empty()) ++outermostCommits;
    if (auto group = std::static_pointer_cast<CompletionTicket::Group>(level.completion)) {
        group->sealed = true;
        group->fireIfDone();
    }
}

void Transaction::flush()
{
    auto& levels = stack();
    if (levels.size() != 1 || !levels.back().implicit) return;
    closeLevel();
}

uint64_t Transaction::commitCount() { return outermostCommits; }

void Transaction::ensureOpen()
{
    BR_ASSERT(MainQueue::isMainThread());
    if (!stack().empty()) return;
    Level level;
    level.implicit = true;
    stack().push_back(std::move(level));
    if (!implicitCommitPosted) postImplicitCommit();
}

bool Transaction::disableActions()
{
    // The innermost level that made the setting wins, so an inner false overrides an outer true.
    for (auto it = stack().rbegin(); it != stack().rend(); ++it)
        if (it->disableActions) return *it->disableActions;
    return false;
}

void Transaction::setDisableActions(bool disable) { current().disableActions = disable; }

double Transaction::animationDuration()
{
    for (auto it = stack().rbegin(); it != stack().rend(); ++it)
        if (it->duration) return *it->duration;
    return kDefaultDuration;
}

void Transaction::setAnimationDuration(double seconds) { current().duration = seconds; }

TimingFunction Transaction::animationTimingFunction()
{
    for (auto it = stack().rbegin(); it != stack().rend(); ++it)
        if (it->timing) return *it->timing;
    return TimingFunction::named(TimingFunction::Name::Default);
}

// Passing nullopt removes this level's own timing, and the enclosing level's shows through again.
void Transaction::setAnimationTimingFunction(std::optional<TimingFunction> timing) { current().timing = std::move(timing); }

void Transaction::setCompletionBlock(std::function<void()> completion)
{
    Level& level = current();
    if (auto group = std::static_pointer_cast<CompletionTicket::Group>(level.completion)) {
        if (group->pending == 0) {
            group->block = std::move(completion);
            return;
        }
        // Animations already added under the earlier block still report to it; a fresh group
        // waits for what is added from now on.
        group->sealed = true;
        group->fireIfDone();
    }
    auto group = std::make_shared<CompletionTicket::Group>();
    group->block = std::move(completion);
    level.completion = group;
}

// An animation added in an inner transaction also holds up the outer ones. With a block set on
// both of two open levels, one ticket raises both pending counts to 1, and its release lowers
// both.
Transaction::CompletionTicket Transaction::takeCompletionTicket()
{
    CompletionTicket ticket;
    for (auto& level : stack())
        if (auto group = std::static_pointer_cast<CompletionTicket::Group>(level.completion)) {
            ++group->pending;
            ticket.m_groups.push_back(group);
        }
    return ticket;
}

} // namespace platform
