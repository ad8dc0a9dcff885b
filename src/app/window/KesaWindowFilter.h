#pragma once

#include "platform/foundation/text/Predicate.h"

// The window's browsing filter as the search field, the toolbar and the menus' rule use it: the
// search field's predicate AND the sidebar's (either alone; nullptr when neither filters). The
// browsing controller (KesaWindowBrowsing) keeps it and filters the browsing views again at once
// when it changes; the window frame puts it in the context before any controller runs.
//
// Lifetimes: lives as long as the window's controllers. Main thread only.
class KesaWindowFilter {
public:
    virtual platform::PredicatePtr filterPredicate() const = 0;
    // The search field's part (nullptr: no search).
    virtual const platform::PredicatePtr& searchPredicate() const = 0;
    virtual void setSearchPredicate(platform::PredicatePtr predicate) = 0;
    // The sidebar's selected groups or their definitions changed: the filter is made again.
    virtual void updateActivityFilterPredicates() = 0;
    // The activities changed under the filter (an undo, a redo, an import or a sync may make an
    // activity match or no longer match): the browsing views, the status strip and the selection
    // follow the filter again in this turn. Nothing without a filter (the views list every activity
    // as it comes and goes); popovers stay open.
    virtual void filterAgain() = 0;

protected:
    ~KesaWindowFilter() = default;
};
