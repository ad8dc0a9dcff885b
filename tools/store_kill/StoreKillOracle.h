#pragma once

// Saves killed at random moments, judged: a saving process edits a document and saves it in place
// as the program does (flushing on) round after round, telling before each save what the document
// will hold after it (and after each save that it finished), until it is killed. The package is then
// opened and every activity's summary and track (point count and content), the order of the
// activities, and the mark of each other part (partMarks) compared with the two states it may
// equal: the last finished save ("old") and the one that was running ("new"). Anything else is
// "mixed" (an activity or part of one save beside one of the other, a summary with the other
// save's track) or "lost" (an activity of both states missing, or a package that does not open).
//
// Everything random (the edits of each round, the moment of the kill) comes from a seed, so that a
// run is repeated by its seed.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class KesaData;

namespace storekill {

// One mark in each part of the package besides the activities: the round that last set it, which a
// save writes into that part alone. A save that leaves a part out (its rename, say) shows as the
// part's mark of an older round.
struct PartMark {
    QString part; // the package part's file name
    void (*set)(KesaData& data, int round);
    int (*get)(const KesaData& data); // -1 when the part holds no mark
};
const std::vector<PartMark>& partMarks();

// What the judge compares of a document, as text: every activity (summary values, track point count
// and content, loading tracks as needed), their order and the mark of every part.
QString describe(const KesaData& data);

// Writes a starting document (a few activities with tracks and one without) to path.
bool writeStartingPackage(const QString& path, uint64_t seed);

// The saving process: opens the package at path and then, round after round, makes the round's
// seeded edits (adds, removes, a changed summary, a changed track with its point count) and saves
// in place, writing its report to standard output. With killAtStep >= 0 it kills itself
// (SIGKILL) at that step of its saves (counted over all rounds, see KesaDataPackageSave::Step),
// else it runs until it is killed. Does not return.
[[noreturn]] void runSavingProcess(const QString& path, uint64_t seed, int64_t killAtStep);

enum class Outcome { Old, New, Mixed, Lost };
const char* outcomeName(Outcome outcome);

struct Judgement {
    Outcome outcome = Outcome::Lost;
    QString detail; // for mixed and lost: which activity, and how
};

// Opens the package at path (completing a stopped save, as any opening does) and compares it with
// the states the saving process reported in output.
Judgement judge(const QString& path, const QByteArray& output);

// Counts of each outcome, and the table that prints them.
struct Table {
    std::map<Outcome, int> counts;
    void add(Outcome outcome) { ++counts[outcome]; }
    int count(Outcome outcome) const;
    QString text() const;
};

} // namespace storekill
