#pragma once

#include "BRFramework/controls/BRValueRangesViewController.h"
#include "src/presentation/panes/KesaDataStatusSummaries.h"

#include <QPointer>
#include <QWidget>
#include <array>

class BRStatusTextView;
class BRValueRangesView;

// One labelled bar of the performance row: the bar above, its name below it.
class DashboardPerformanceView final : public QWidget {
    Q_OBJECT
public:
    DashboardPerformanceView(const QString& name, int32_t markerAttachment, BRValueRangesViewDelegate* delegate,
                             QWidget* parent = nullptr);
    BRValueRangesView* rangesView() const { return m_rangesView; }
    BRStatusTextView* nameField() const { return m_nameField; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    BRStatusTextView* m_nameField;
    BRValueRangesView* m_rangesView;
};

// The three display bars below the dashboard's tiles: the activity level of the shown period
// (0…10), and its pace and power best efforts between the all-time extremes of the selected types
// (the bounds) around the athlete's lactate threshold. A new period moves the inner markers with
// animation; the bounds change only when the dashboard sets them. The bars take no input. Owns its
// view (unless reparented, when the parent owns it). Main thread only.
class DashboardPerformanceViewController final : private BRValueRangesViewDelegate {
public:
    DashboardPerformanceViewController();
    ~DashboardPerformanceViewController() override;

    QWidget* view() const { return m_view; }
    // Widget geometry in the parent; places the bars by their width shares (0.2, 0.4, 0.4).
    void setFrame(const QRect& frame);
    const KesaDataStatusPropertiesPtr& properties() const { return m_properties; }
    void setProperties(KesaDataStatusPropertiesPtr properties);
    const KesaDataStatusPropertiesPtr& boundsProperties() const { return m_boundsProperties; }
    void setBoundsProperties(KesaDataStatusPropertiesPtr properties) { m_boundsProperties = std::move(properties); }

    DashboardPerformanceView* activityLevelView() const { return m_views[0]; }
    DashboardPerformanceView* paceView() const { return m_views[1]; }
    DashboardPerformanceView* powerView() const { return m_views[2]; }

    static constexpr double kBarHeight = 100;

private:
    QString valueRangesNeedsTextForRange(BRValueRangesViewController& bar, const BRValueRange& range) override;
    void valueRangesDidClickRange(BRValueRangesViewController&, BRValueRange*) override {}
    void valueRangesDidCompleteDragOfRange(BRValueRangesViewController&, BRValueRange&) override {}
    void updateRanges();
    void updateRangesViewsFrames();

    QPointer<QWidget> m_view;
    std::array<DashboardPerformanceView*, 3> m_views{};
    KesaDataStatusPropertiesPtr m_properties;
    KesaDataStatusPropertiesPtr m_boundsProperties;
};
