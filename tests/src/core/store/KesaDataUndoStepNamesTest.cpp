// Commands that are an undo step of their own outside any group (the step of the event-loop turn)
// give that step their name; the step before, closed already, keeps its own.
#include "platform/foundation/dispatch/UndoManager.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataDerivedActivities.h"
#include "src/core/store/StoreTestSupport.h"

#include <gtest/gtest.h>

TEST(KesaDataUndoStepNames, EachStepIsNamedForItselfNotForTheStepBefore)
{
    struct Row {
        const char* command;
        std::function<void(KesaData&, Activity& source)> run;
        QString name;
    };
    const Row rows[] = {
        {"split",
         [](KesaData& data, Activity& source) {
             KesaDataDerivedActivities(data).createActivitiesBySplittingActivity(source, 20);
         },
         QStringLiteral("Splitting Track")},
        {"import",
         [](KesaData& data, Activity&) { data.addActivitiesUndoable({storetest::makeActivity(5, 700100000.0)}); },
         QStringLiteral("Activity Import")},
        {"new activity",
         [](KesaData& data, Activity&) { data.addManualActivity(storetest::makeActivity(0, 700200000.0)); },
         QStringLiteral("New Activity")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        platform::UndoManager undo; // the steps follow the event-loop turns, as in the program
        auto data = std::make_shared<KesaData>();
        data->setUndoManager(&undo);
        const ActivityPtr source = storetest::makeActivity(60);
        data->addActivitiesNotUndoable({source});
        undo.registerUndo(&undo, [] {}); // the step before, named and closed
        undo.setActionName(QStringLiteral("Earlier"));
        undo.closeEventGroup();

        row.run(*data, *source);
        undo.closeEventGroup();
        EXPECT_EQ(undo.undoActionName(), row.name);
        undo.undo();
        EXPECT_EQ(undo.undoActionName(), QStringLiteral("Earlier"));
        EXPECT_EQ(undo.redoActionName(), row.name);
        data->setUndoManager(nullptr);
    }
}
