#pragma once

#include "platform/appkit/Binding.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/app/views/AutoHeightPopoverContent.h"

#include <memory>

class Activity;
class BRUIProgressView;
class KesaData;
class KesaSegment;
class QLabel;
class QLineEdit;
class QPushButton;
class SegmentDetailsViewController;

// Told how the segment popover ended; the window adds a confirmed new segment to the document.
class SegmentDetailsViewControllerDelegate {
public:
    virtual ~SegmentDetailsViewControllerDelegate() = default;
    virtual void segmentDetailsViewControllerDidFinishEditingSegment(SegmentDetailsViewController& controller,
                                                                     KesaSegment& segment) = 0;
    virtual void segmentDetailsViewControllerDidCancelEditingSegment(SegmentDetailsViewController& controller,
                                                                     KesaSegment& segment) = 0;
};

// Names a route segment and shows its climb category as a ring (category 0 full, 5 empty) that
// fills 0.5 s after opening, on the interface clock, and follows later category changes. A new
// segment offers Add and Cancel; an existing one only Done. The heading ("New segment in ...")
// appears only with a location and makes the popover as tall as its lines need.
// Main thread only; the delegate is not owned and outlives the popover.
class SegmentDetailsViewController : public AutoHeightPopoverContent {
public:
    static constexpr double kCategoryAnimationDelay = 0.5;

    SegmentDetailsViewController(KesaData& data, std::shared_ptr<Activity> activity, std::shared_ptr<KesaSegment> segment,
                                 const QString& heading, bool isNewSegment,
                                 SegmentDetailsViewControllerDelegate* delegate);
    ~SegmentDetailsViewController() override;

    const std::shared_ptr<KesaSegment>& segment() const { return m_segment; }
    const std::shared_ptr<Activity>& activity() const { return m_activity; }
    bool isNewSegment() const { return m_isNewSegment; }

    QLabel* headingField() const { return m_heading; }
    QLineEdit* nameField() const { return m_name; }
    BRUIProgressView* categoryView() const { return m_category; }
    QLabel* categoryLabel() const { return m_categoryLabel; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* cancelButton() const { return m_cancel; }

    void updateCategory(bool animated);
    void doneEdit();
    void cancelEdit();

private:
    std::shared_ptr<Activity> m_activity;
    std::shared_ptr<KesaSegment> m_segment;
    bool m_isNewSegment;
    SegmentDetailsViewControllerDelegate* m_delegate;
    platform::BindingSet m_bindings;
    platform::KeyValueSource::Observation m_categoryObservation;
    std::shared_ptr<platform::ObservableKeyValueSource> m_source;
    platform::CancellationToken m_delayedCategory;
    QLabel* m_heading = nullptr;
    QWidget* m_container = nullptr;
    QLineEdit* m_name = nullptr;
    BRUIProgressView* m_category = nullptr;
    QLabel* m_categoryLabel = nullptr;
    QPushButton* m_done = nullptr;
    QPushButton* m_cancel = nullptr;
};

class SegmentDetailsWindowController : public BRShapeWindowController {
public:
    SegmentDetailsWindowController(KesaData& data, std::shared_ptr<Activity> activity, std::shared_ptr<KesaSegment> segment,
                                   const QString& location, bool isNewSegment,
                                   SegmentDetailsViewControllerDelegate* delegate, QWidget* parentWindow,
                                   const QRectF& anchorFrame);
    SegmentDetailsViewController& content() const;
};
