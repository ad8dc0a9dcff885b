#pragma once

#include <QString>
#include <memory>
#include <vector>

class Activity;

// An activity the store could not take as it was: refused (its id cannot name a file) or left
// out while a document was read (its summary is missing or unreadable). The document shows these
// to the user; nothing is dropped without a report.
struct KesaDataActivityProblem {
    QString activityId;                // as found (may be any text for a refused id)
    QString description;               // for the user: which activity, and why
    std::shared_ptr<Activity> activity; // the refused activity, when there was one to refuse
};

// The rule an activity's id must meet before the store takes the activity, and the problems noted
// so far (refusals, and whatever else the reading found). The root owns one; the root, its package
// unit and a flat older document's reading note into it. Same thread as its owner.
class KesaDataActivityProblems {
public:
    // Ids name package files: only UUID texts (36 characters, hex digits and hyphens in their
    // places) are taken.
    static bool isAcceptableActivityId(const QString& uniqueId);

    // Logs the description and keeps the problem.
    void note(const QString& id, const QString& description, const std::shared_ptr<Activity>& activity = nullptr);
    // The activities whose ids are acceptable, in their order; each refused one is noted with the
    // source named ("a peer", "the document"...).
    std::vector<std::shared_ptr<Activity>> accept(const std::vector<std::shared_ptr<Activity>>& activities,
                                                  const QString& source);

    // The problems in the order noted; the owner adds those found elsewhere and clears them once shown.
    std::vector<KesaDataActivityProblem>& problems() { return m_problems; }

private:
    std::vector<KesaDataActivityProblem> m_problems;
};
