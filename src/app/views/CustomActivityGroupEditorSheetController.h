#pragma once

#include "BRFramework/widgets/BRPredicateEditor.h"
#include "BRFramework/widgets/BaseSheetController.h"
#include "platform/foundation/text/Predicate.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <memory>

class ActivityGroupNode;
class BRValueAnimation;
class CustomActivityGroupEditorSheetController;

// Told when the custom-group editor has closed: addedNewGroup is true only for a new group
// confirmed with OK (the owner then adds it to the document).
class CustomActivityGroupEditorSheetDelegate : public BaseSheetControllerDelegate {
public:
    virtual void customActivityGroupEditorSheetDidClose(CustomActivityGroupEditorSheetController& sheet,
                                                        bool addedNewGroup) = 0;
};

// The sheet that edits a custom activity group: its title and its predicate, in a predicate
// editor whose rows show values in the user's display units (the stored predicate holds metres,
// seconds, metres per second, °C). It works on a copy of the group and writes title and stored
// predicate back to the group only when confirmed with OK.
//
// OK is refused (disabled, and a beep when pressed anyway) while a row holds a value that cannot
// be read back into stored units: stored as typed, the group would filter wrongly.
//
// The sheet grows or shrinks by the editor's row height for every row added or removed, its top
// edge fixed, animated on the interface clock (0.2 s); it opens laid out for its rows at once.
//
// The unit choices are those given at creation (taken from the settings by the owner on the main
// thread). The group is shared with the document; the delegate and document are not owned.
// Main thread only.
class CustomActivityGroupEditorSheetController : public BaseSheetController {
public:
    CustomActivityGroupEditorSheetController(BaseSheetDocument* document, std::shared_ptr<ActivityGroupNode> group,
                                             int64_t unitOptions);
    ~CustomActivityGroupEditorSheetController() override;

    const std::shared_ptr<ActivityGroupNode>& groupOriginal() const { return m_groupOriginal; }
    const std::shared_ptr<ActivityGroupNode>& groupCopy() const { return m_groupCopy; }
    bool addingNewGroup() const { return m_addingNewGroup; }
    void setAddingNewGroup(bool adding) { m_addingNewGroup = adding; }
    bool closedWithOK() const { return m_closedWithOK; }

    platform::PredicatePtr displayPredicateFromQueryPredicate(const platform::PredicatePtr& predicate) const;
    // The stored predicate, or nullopt when a display value cannot be read back.
    std::optional<platform::PredicatePtr> queryPredicateFromDisplayPredicate(const platform::PredicatePtr& predicate) const;
    // The editor's rows: the 39 property rows, titles localized, units bound to the settings.
    static std::vector<BRPredicateEditor::RowTemplate> predicateEditorRowTemplates();

    bool displaySheetForWindow(platform::Window& window) override;
    void predicateEditorChanged();
    void doneEditing();
    void cancelEditing();
    void autoAdjustSheetSize(bool animated = true);

    BRPredicateEditor* editor() const { return m_editor; }
    QLineEdit* titleField() const { return m_titleField; }
    QPushButton* okButton() const { return m_okButton; }

protected:
    void loadWindow() override;
    void didEndSheet(platform::Window& sheet, int returnCode) override;

private:
    void resizeSheetTo(int height, bool animated);

    std::shared_ptr<ActivityGroupNode> m_groupOriginal;
    std::shared_ptr<ActivityGroupNode> m_groupCopy;
    int64_t m_unitOptions;
    bool m_addingNewGroup = false;
    bool m_closedWithOK = false;
    int m_previousRowCount = 2;
    QPointer<BRPredicateEditor> m_editor;
    QPointer<QLineEdit> m_titleField;
    QPointer<QPushButton> m_okButton;
    std::shared_ptr<BRValueAnimation> m_resize;
};
