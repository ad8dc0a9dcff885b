#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class KesaDataPackageFiles;
namespace platform {
class FileWrapper;
}

// The roll-forward list of a save in place (KesaDataPackageSave): once every new file of the save
// is on disk under a temporary name, the list of renames that put them into place and of the files
// to delete then is written, flushed and renamed to kFileName; then the renames and deletions are
// done and the list is removed. A list found when the package is opened is completed first, so a
// save stopped at any moment leaves the package of the previous save (no list yet) or of the new
// one (list found and completed), for every activity.
//
// The list is outside data when it is read: every path in it must be a path of the package layout
// (a part at the top, or a summary or track of a valid activity id), every rename must take a
// temporary name (KesaDataPackageFiles::temporaryNameFor) of its target in the same folder. A list
// that breaks any rule is not used at all.
class KesaDataPackageJournal {
public:
    static const QString kFileName; // ".saving-journal"

    struct Rename {
        QString from, to; // relative to the package
    };
    std::vector<Rename> renames;
    QStringList removals; // detail files of removed activities

    QByteArray encoded() const;
    // nullopt with *why when the bytes are no complete list or break a rule above.
    static std::optional<KesaDataPackageJournal> decode(const QByteArray& bytes, QString* why);

    // Does the renames whose temporary file is still there (a completed rename is not done
    // again) and the deletions, then flushes the folders; false with *why when a rename failed.
    bool applyTo(KesaDataPackageFiles& files, bool sync, QString* why) const;
    // The tree with the list applied and the list itself left out (the tree is not changed).
    std::shared_ptr<platform::FileWrapper> appliedTo(const std::shared_ptr<platform::FileWrapper>& tree) const;

    // Whether relative names a file of the package layout: a part at the top ("core", "athlete",
    // ...), or "activities" or "tracks" / c1 / c2 / c3 / id with a valid activity id.
    static bool isLayoutPath(const QString& relative);

    // Completes a save of the package at path that was stopped after its list was written: true
    // when there was none, it was completed, or it cannot be used (left in place, *problem says
    // why; the next save's list replaces it); false with *problem when a rename failed.
    static bool completeInterruptedSave(const QString& packagePath, QString* problem);
};
