#pragma once

#include "src/core/settings/KesaSyncItem.h"

#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class AppPreferences;
class KesaDocumentSyncPreferences;
class KesaSyncManagerTableCellView;
class QCheckBox;
class QLabel;
class QPushButton;

// Hears the buttons of an item cell (the sync-manager sheet). Not owned by the cells.
class KesaSyncManagerTableCellViewDelegate {
public:
    virtual ~KesaSyncManagerTableCellViewDelegate() = default;
    virtual void kesaSyncManagerTableCellViewDidRequestSetup(KesaSyncManagerTableCellView& cell) = 0;
    virtual void kesaSyncManagerTableCellViewDidRequestSync(KesaSyncManagerTableCellView& cell) = 0;
    virtual void kesaSyncManagerTableCellViewDidRequestAuthenticationRevokation(KesaSyncManagerTableCellView& cell) = 0;
};

// One sync item in the sheet's table: its logo, name, purpose and (for a folder) path; its active
// box; the sync and setup buttons (a folder shows both, sync enabled once a folder is chosen; any
// other item one of them); for services the status (green when signed in, with the revoke button;
// white on red when not; red "not configured" with every button but the box disabled when the
// service's settings are missing). It follows the item's info and the application's resync flag
// (the sync button's picture). Main thread.
class KesaSyncManagerTableCellView : public QWidget {
public:
    static constexpr int kHeight = 84;

    KesaSyncManagerTableCellView(AppPreferences& preferences, QWidget* parent = nullptr);
    ~KesaSyncManagerTableCellView() override;

    const KesaSyncItemPtr& item() const { return m_item; }
    // configured: whether the item's service has its settings (always true for other items).
    void setItem(const KesaSyncItemPtr& item, bool configured);
    void setCellDelegate(KesaSyncManagerTableCellViewDelegate* delegate) { m_delegate = delegate; }

    QLabel* logoView() const { return m_logoView; }
    QLabel* nameField() const { return m_nameField; }
    QLabel* purposeField() const { return m_purposeField; }
    QLabel* infoDescriptionField() const { return m_infoDescriptionField; }
    QLabel* authStatusField() const { return m_authStatusField; }
    QCheckBox* activeButton() const { return m_activeButton; }
    QPushButton* syncButton() const { return m_syncButton; }
    QPushButton* setupButton() const { return m_setupButton; }
    QPushButton* authRevokeButton() const { return m_authRevokeButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrangeButtons();
    void updateSyncButtonImage();
    void setupAuthStatusField();
    void layoutCell();

    AppPreferences& m_preferences;
    KesaSyncItemPtr m_item;
    bool m_configured = true;
    KesaSyncManagerTableCellViewDelegate* m_delegate = nullptr;
    std::shared_ptr<platform::KeyValueObserver> m_flagObservation;
    std::shared_ptr<platform::KeyValueObserver> m_infoObservation;
    QLabel* m_logoView;
    QLabel* m_nameField;
    QLabel* m_purposeField;
    QLabel* m_infoDescriptionField;
    QLabel* m_authStatusField;
    QCheckBox* m_activeButton;
    QPushButton* m_syncButton;
    QPushButton* m_setupButton;
    QPushButton* m_authRevokeButton;
};

// The table page: one cell per item of the sync preferences, in their order, in a scroll area.
class KesaSyncManagerTableViewController : public QScrollArea {
public:
    // configured answers for each item whether its service has its settings.
    KesaSyncManagerTableViewController(std::shared_ptr<KesaDocumentSyncPreferences> preferences, AppPreferences& appPreferences,
                                       KesaSyncManagerTableCellViewDelegate* cellDelegate,
                                       std::function<bool(const KesaSyncItem&)> configured, QWidget* parent = nullptr);
    const std::vector<KesaSyncManagerTableCellView*>& cells() const { return m_cells; }
    KesaSyncManagerTableCellView* cellForType(KesaSyncItemType type) const;
    // Makes the cells again from the list.
    void reloadData();

private:
    std::shared_ptr<KesaDocumentSyncPreferences> m_preferences;
    AppPreferences& m_appPreferences;
    KesaSyncManagerTableCellViewDelegate* m_cellDelegate;
    std::function<bool(const KesaSyncItem&)> m_configured;
    std::vector<KesaSyncManagerTableCellView*> m_cells; // owned by the content widget
};
