/*
 * Screens activities by the text of their ids before the store takes them. Those that pass are
 * returned in a list, while the others go through note into the log and the kept problems.
 */
#include "src/core/store/KesaDataActivityProblems.h"

#include "platform/foundation/values/Log.h"
#include "src/core/model/Activity.h"

#include <cctype>

bool KesaDataActivityProblems::isAcceptableActivityId(const QString& uniqueId)
{
    if (uniqueId.size() != 36) return false;
    for (int i = 0; i < 36; ++i) {
        const QChar c = uniqueId[i];
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        // A character from 128 up becomes 0, which isxdigit rejects, and its argument stays in the
        // range it is defined for. Both letter cases pass.
        if (hyphenPlace ? c != QLatin1Char('-') : !isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0)) return false;
    }
    return true;
}

void KesaDataActivityProblems::note(const QString& id, const QString& description, const std::shared_ptr<Activity>& activity)
{
    platform::logText(description);
    m_problems.push_back({id, description, activity});
}

std::vector<ActivityPtr> KesaDataActivityProblems::accept(const std::vector<ActivityPtr>& activities, const QString& source)
{
    std::vector<ActivityPtr> accepted;
    accepted.reserve(activities.size());
    for (const ActivityPtr& activity : activities) {
        if (isAcceptableActivityId(activity->uniqueId())) {
            accepted.push_back(activity);
            continue;
        }
        const QString date = activity->date() ? activity->date()->iso8601String() : QStringLiteral("without date");
        // The problem keeps the whole id; the description shows at most 80 characters of it, cut
        // before escaping so that no HTML entity is split.
        note(activity->uniqueId(),
             QStringLiteral("The activity of %1 from %2 was refused: its id \"%3\" is no valid activity id")
                 .arg(date, source, activity->uniqueId().left(80).toHtmlEscaped()),
             activity);
    }
    return accepted;
}
