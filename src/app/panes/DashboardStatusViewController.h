#pragma once

#include "BRFramework/controls/BRValueRangesViewController.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/presentation/panes/KesaDataStatusSummaries.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class BRStatusTextView;
class BRValueRangesView;
class DashboardStatusInfoView;
class DashboardWidgetAnimation;
class QMenu;
class QToolButton;

// What a tile asks of its grid (implemented by DashboardStatusViewController).
class DashboardStatusInfoViewDelegate {
public:
    virtual ~DashboardStatusInfoViewDelegate() = default;
    virtual void dashboardStatusInfoViewDidEndDrag(DashboardStatusInfoView& view) = 0;
    // The pointer moved by (dx, dy) points (y up) since the drag began at startFrame (y up, in the grid).
    virtual void dashboardStatusInfoViewDragged(DashboardStatusInfoView& view, const platform::Rect& startFrame, double dx,
                                                double dy) = 0;
    virtual void dashboardStatusInfoViewWantsToChangePropertyTo(DashboardStatusInfoView& view, const QString& key) = 0;
};

// One status tile: the entry's name over its value, a menu button to choose the entry, and a small
// change bar (−100 % … +100 %) marking the relative change to the comparison period. The pointer
// over the name makes the tile active (pointing hand); pressing an active tile drags it (closed
// hand) and its grid moves it. Holds the entry it shows (a copy) and its menu's choices; the
// delegate (its grid) is not owned. Main thread only.
class DashboardStatusInfoView final : public QWidget, private BRValueRangesViewDelegate {
    Q_OBJECT
public:
    DashboardStatusInfoView(const QString& key, QWidget* parent = nullptr);
    ~DashboardStatusInfoView() override;

    void setDelegate(DashboardStatusInfoViewDelegate* delegate) { m_delegate = delegate; }
    const QString& key() const { return m_key; }
    void setKey(const QString& key) { m_key = key; }
    const std::optional<KesaDataStatusEntry>& property() const { return m_property; }
    void setProperty(std::optional<KesaDataStatusEntry> entry);
    void setAvailableProperties(std::vector<KesaDataStatusEntry> entries);
    bool isActive() const { return m_isActive; }
    void setActive(bool active);
    bool isDragging() const { return m_isDragging; }
    void setIsDragging(bool dragging);

    // The menu of available entries, the tile's own checked; rebuilt on every change of the entry.
    QMenu* buttonMenu() const { return m_menu; }
    void changeInfoViewKey(int index);
    // Parts, for tests and pictures.
    BRStatusTextView* nameField() const { return m_nameField; }
    BRStatusTextView* valueField() const { return m_valueField; }
    BRValueRangesView* gainView() const { return m_gainView; }
    QToolButton* menuButton() const { return m_menuButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString valueRangesNeedsTextForRange(BRValueRangesViewController& bar, const BRValueRange& range) override;
    void valueRangesDidClickRange(BRValueRangesViewController&, BRValueRange*) override {}
    void valueRangesDidCompleteDragOfRange(BRValueRangesViewController&, BRValueRange&) override {}

    void updateViewLayout();
    void updateValues();
    void rebuildMenu();
    void updateNameColor();
    bool overName(QPoint point) const;

    DashboardStatusInfoViewDelegate* m_delegate = nullptr;
    QString m_key;
    std::optional<KesaDataStatusEntry> m_property;
    std::vector<KesaDataStatusEntry> m_available;
    BRStatusTextView* m_nameField;
    BRStatusTextView* m_valueField;
    QToolButton* m_menuButton;
    QMenu* m_menu;
    BRValueRangesView* m_gainView;
    BRValueRangePtr m_valueRange; // the change marker, while there is one
    bool m_isActive = false;
    bool m_isDragging = false;
    platform::Rect m_dragStartFrame;
    QPointF m_dragStartPoint; // global, y down
};

// The grid of status tiles: one tile per stored key, filled column by column (three columns of
// three rows on the dashboard). Tiles are reordered by dragging and each chooses its entry from a
// menu; the key list is written to the dashboard settings ("infoKeys") after every move and every
// change of a tile's entry, never otherwise. Stored lists are outside input: non-text members are
// dropped, unknown keys kept (their tiles stay empty). Owns its view (unless the view has a parent
// widget, which then owns it) and the tiles. Main thread only.
class DashboardStatusViewController final : private DashboardStatusInfoViewDelegate {
public:
    struct Item {
        QString key;
        QPointer<DashboardStatusInfoView> view;
    };

    DashboardStatusViewController(KesaDocumentDashboardPreferencesPtr preferences, int numberOfColumns,
                                  const QStringList& defaultKeys);
    ~DashboardStatusViewController() override;

    QWidget* view() const { return m_view; }
    // Keeps new properties (by identity) and lays the tiles out without animation.
    void setProperties(KesaDataStatusPropertiesPtr properties);
    const KesaDataStatusPropertiesPtr& properties() const { return m_allProperties; }
    // y-up frame in the parent; lays out without animation.
    void setFrame(const QRect& frame);
    // Lays out every tile but the one at excludedIndex (or none: -1); animated glides.
    void updateInfoViewsExcludingIndex(int excludedIndex, bool animated);

    QStringList orderedPropertyKeys() const;
    void storeSettings();
    const std::vector<Item>& items() const { return m_items; }
    int indexOfView(const DashboardStatusInfoView& view) const;
    void moveView(DashboardStatusInfoView& view, int index);
    void changePropertyForView(DashboardStatusInfoView& view, const QString& newKey);
    int snapIndexForFrame(const platform::Rect& frame) const;
    // The grid's bounds, y up.
    platform::Rect bounds() const;

    static constexpr double kGlideDuration = 0.25;

private:
    void dashboardStatusInfoViewDidEndDrag(DashboardStatusInfoView& view) override;
    void dashboardStatusInfoViewDragged(DashboardStatusInfoView& view, const platform::Rect& startFrame, double dx,
                                        double dy) override;
    void dashboardStatusInfoViewWantsToChangePropertyTo(DashboardStatusInfoView& view, const QString& key) override;
    DashboardStatusInfoView& tileOf(Item& item);
    std::optional<KesaDataStatusEntry> entryFor(const QString& key) const;

    KesaDocumentDashboardPreferencesPtr m_preferences;
    int m_numberOfColumns;
    QPointer<QWidget> m_view;
    std::vector<Item> m_items;
    KesaDataStatusPropertiesPtr m_allProperties;
    std::vector<KesaDataStatusEntry> m_sortedProperties;
    std::shared_ptr<DashboardWidgetAnimation> m_glide;
};

// A y-up frame in a parent of the given height as a widget geometry (y down).
QRect dashboardWidgetRect(const platform::Rect& frame, double parentHeight);
platform::Rect dashboardFrameOfWidget(const QRect& geometry, double parentHeight);
