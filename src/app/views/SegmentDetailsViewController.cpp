/*
 * Lays out a fixed-width popover for one segment and edits that segment through m_source. The name
 * field is bound to the source, and the same source reports category changes, which refresh the
 * ring and its label together. Done and Cancel first settle the pending text, then call the
 * inherited finishEditing or cancelEditing, and tell the delegate last. The window controller
 * turns a location into the heading and wraps this content.
 */
#include "src/app/views/SegmentDetailsViewController.h"

#include "BRFramework/widgets/BRUIProgressView.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/segments/KesaSegment.h"
#include "src/presentation/browsing/NewActivityPrefill.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The popover's layout (y down): heading, then the container with name, ring and buttons.
constexpr int kWidth = 300;
constexpr int kMargin = 14;
constexpr int kHeadingHeight = 18;

} // namespace

// The source is built from the member m_segment because the parameter has been moved from by then.
// This relies on m_segment being declared before m_source in the class.
SegmentDetailsViewController::SegmentDetailsViewController(KesaData&, std::shared_ptr<Activity> activity,
                                                           std::shared_ptr<KesaSegment> segment, const QString& heading,
                                                           bool isNewSegment, SegmentDetailsViewControllerDelegate* delegate)
    : AutoHeightPopoverContent(new QWidget()), m_activity(std::move(activity)), m_segment(std::move(segment)),
      m_isNewSegment(isNewSegment), m_delegate(delegate), m_source(std::make_shared<platform::ObservableKeyValueSource>(m_segment))
{
    QWidget* root = view();
    root->setObjectName(QStringLiteral("SegmentDetails"));
    m_heading = new QLabel(root);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_heading->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kHeadingHeight);

    // This gives 14 + 18 + 8 = 40, so the root starts out 40 + 110 = 150 high.
    const int top = kMargin + kHeadingHeight + 8;
    m_container = new QWidget(root);
    m_container->setGeometry(0, top, kWidth, 110);
    m_name = new QLineEdit(m_container);
    m_name->setGeometry(kMargin, 0, kWidth - 2 * kMargin, 24);
    m_category = new BRUIProgressView(m_container);
    m_category->setGeometry(kMargin, 34, 28, 28);
    m_categoryLabel = new QLabel(m_container);
    m_categoryLabel->setGeometry(kMargin + 36, 38, kWidth - 2 * kMargin - 36, 20);
    m_cancel = new QPushButton(m_container);
    m_done = new QPushButton(m_container);
    m_done->setDefault(true);
    // Cancel spans x 106 to 190 and Done 198 to 286, which leaves a gap of 8 between them and the
    // margin of 14 at the right.
    m_cancel->setGeometry(kWidth - kMargin - 180, 74, 84, 28);
    m_done->setGeometry(kWidth - kMargin - 88, 74, 88, 28);
    QObject::connect(m_done, &QPushButton::clicked, root, [this] { doneEdit(); });
    QObject::connect(m_cancel, &QPushButton::clicked, root, [this] { cancelEdit(); });
    root->resize(kWidth, top + 110);

    if (m_isNewSegment) {
        m_cancel->setText(platform::localized(QStringLiteral("UI:Button:Cancel")));
        m_done->setText(platform::localized(QStringLiteral("UI:Button:Add")));
    } else {
        m_cancel->hide();
        m_done->setText(platform::localized(QStringLiteral("UI:Button:Done")));
    }
    m_bindings.add(platform::Binding::bind(m_name, m_source, QStringLiteral("name")));
    setupHeadingField(m_heading, heading, m_container);
    // Just the label is set here; the ring's progress is left to updateCategory.
    m_categoryLabel->setText(m_segment->categoryDescription());
    m_categoryObservation = m_source->observeKeyPath(QStringLiteral("category"), [this] { updateCategory(true); });
    // The ring fills once the popover has appeared.
    QPointer<QWidget> alive = root;
    // The callback captures this, so the token is kept for the destructor to cancel; the guarded
    // pointer also turns the call into nothing once the root widget is gone.
    m_delayedCategory = platform::MainQueue::after(kCategoryAnimationDelay, [this, alive] {
        if (alive) updateCategory(true);
    });
}

SegmentDetailsViewController::~SegmentDetailsViewController()
{
    // The timer and the observation go first, as both would call updateCategory on this object.
    // The widgets are then unbound from the source.
    m_delayedCategory.cancel();
    m_categoryObservation.reset();
    for (platform::Binding* binding : m_bindings.bindings()) platform::Binding::unbind(binding->widget());
}

void SegmentDetailsViewController::updateCategory(bool animated)
{
    m_category->setProgress(ActivityEditingRules::segmentCategoryProgress(m_segment->category()), animated);
    m_categoryLabel->setText(m_segment->categoryDescription());
}

void SegmentDetailsViewController::doneEdit()
{
    // Committing comes first so that a name still being typed is handed to the binding before the
    // delegate is given the segment.
    m_bindings.commitEditing();
    finishEditing();
    if (m_delegate) m_delegate->segmentDetailsViewControllerDidFinishEditingSegment(*this, *m_segment);
}

void SegmentDetailsViewController::cancelEdit()
{
    m_bindings.discardEditing();
    cancelEditing();
    if (m_delegate) m_delegate->segmentDetailsViewControllerDidCancelEditingSegment(*this, *m_segment);
}

SegmentDetailsWindowController::SegmentDetailsWindowController(KesaData& data, std::shared_ptr<Activity> activity,
                                                               std::shared_ptr<KesaSegment> segment, const QString& location,
                                                               bool isNewSegment, SegmentDetailsViewControllerDelegate* delegate,
                                                               QWidget* parentWindow, const QRectF& anchorFrame)
    : BRShapeWindowController(parentWindow, anchorFrame)
{
    setViewController(std::make_shared<SegmentDetailsViewController>(
        data, std::move(activity), std::move(segment), ActivityEditingRules::segmentHeadingForLocation(location),
        isNewSegment, delegate));
}

// The cast is unchecked and holds because the constructor installs this very type; putting another
// kind of controller in its place would break it.
SegmentDetailsViewController& SegmentDetailsWindowController::content() const
{
    return static_cast<SegmentDetailsViewController&>(*viewController());
}
