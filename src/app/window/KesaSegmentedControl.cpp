/*
 * Builds a row of tool buttons and decides which of them are checked, instead of leaving that to
 * Qt. A click, from the user or through performClick, first has the button's own toggle undone,
 * then changes the selection by the tracking, is recorded as the last clicked segment and finally
 * runs the action. The setters for the program write the checked states directly and so bypass
 * both the record and the action.
 */
#include "src/app/window/KesaSegmentedControl.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

// A segment is never narrower than the segment width, nor than its label or picture: a narrow
// window's toolbar squeezes each item down to its least width before it moves items into its
// overflow menu, and a label squeezed below its text is cut on both sides.
class SegmentButton final : public QToolButton {
public:
    SegmentButton(int segmentWidth, QWidget* parent) : QToolButton(parent), m_segmentWidth(segmentWidth) {}
    // The height of 0 leaves the button's own height in force: with a segment width of 40, a hint
    // of 28 by 26 becomes 40 by 26, while 65 by 26 stays as it is.
    QSize sizeHint() const override { return QToolButton::sizeHint().expandedTo(QSize(m_segmentWidth, 0)); }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_segmentWidth;
};

} // namespace

KesaSegmentedControl::KesaSegmentedControl(int segmentCount, Tracking tracking, int segmentWidth, QWidget* parent)
    : QWidget(parent), m_tracking(tracking)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < segmentCount; ++i) {
        auto* button = new SegmentButton(segmentWidth, this);
        button->setObjectName(QStringLiteral("segment%1").arg(i));
        // With the other trackings the button is not checkable, and Qt then ignores setChecked on
        // it.
        button->setCheckable(tracking == Tracking::SelectOne || tracking == Tracking::SelectAny);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIconSize(QSize(20, 20));
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        button->setFocusPolicy(Qt::NoFocus);
        // The checked state follows the tracking in clicked, not the button's own toggling.
        QObject::connect(button, &QToolButton::clicked, this, [this, i, button](bool) {
            // Qt has already toggled a checkable button when this signal arrives. Toggling it back
            // restores the state before the click, which SelectAny needs in order to invert it.
            // setChecked does not emit clicked, so this does not call itself.
            button->setChecked(!button->isChecked());
            clicked(i);
        });
        layout->addWidget(button);
        m_buttons.push_back(button);
    }
}

QToolButton* KesaSegmentedControl::button(int segment) const
{
    return segment >= 0 && segment < segmentCount() ? m_buttons[size_t(segment)] : nullptr;
}

void KesaSegmentedControl::setImage(const QIcon& icon, int segment)
{
    if (QToolButton* b = button(segment)) b->setIcon(icon);
}

void KesaSegmentedControl::setLabel(const QString& text, int segment)
{
    if (QToolButton* b = button(segment)) {
        b->setText(text);
        // A segment shows either its text or its picture; an empty text brings the picture back.
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    }
}

void KesaSegmentedControl::setToolTip(const QString& text, int segment)
{
    if (QToolButton* b = button(segment)) b->setToolTip(text);
}

QString KesaSegmentedControl::toolTip(int segment) const
{
    const QToolButton* b = button(segment);
    return b ? b->toolTip() : QString();
}

bool KesaSegmentedControl::isSelectedForSegment(int segment) const
{
    const QToolButton* b = button(segment);
    return b && b->isChecked();
}

void KesaSegmentedControl::setSelected(bool selected, int segment)
{
    if (m_tracking == Tracking::Momentary) return;
    // Clearing comes before setting, so the named segment ends up as the one selected. Deselecting
    // touches that segment alone.
    if (m_tracking == Tracking::SelectOne && selected)
        for (QToolButton* other : m_buttons) other->setChecked(false);
    if (QToolButton* b = button(segment)) b->setChecked(selected);
}

int KesaSegmentedControl::selectedIndex() const
{
    // With select any, several segments can be checked and the lowest wins: 1 and 3 give 1.
    for (int i = 0; i < segmentCount(); ++i)
        if (m_buttons[size_t(i)]->isChecked()) return i;
    return -1;
}

void KesaSegmentedControl::setSelectedIndex(int index)
{
    // An index that no segment has, such as -1, clears the whole row.
    for (int i = 0; i < segmentCount(); ++i) m_buttons[size_t(i)]->setChecked(i == index && m_tracking != Tracking::Momentary);
}

void KesaSegmentedControl::setEnabled(bool enabled, int segment)
{
    if (QToolButton* b = button(segment)) b->setEnabled(enabled);
}

bool KesaSegmentedControl::isEnabledForSegment(int segment) const
{
    const QToolButton* b = button(segment);
    // Asks for the segment's own state: it can be enabled here while the whole control is
    // disabled.
    return b && b->isEnabledTo(this);
}

void KesaSegmentedControl::performClick(int segment)
{
    QToolButton* b = button(segment);
    if (b && b->isEnabled() && isEnabled()) b->click();
}

void KesaSegmentedControl::clicked(int segment)
{
    switch (m_tracking) {
    case Tracking::SelectOne: setSelectedIndex(segment); break;
    case Tracking::SelectAny: setSelected(!isSelectedForSegment(segment), segment); break;
    case Tracking::Momentary:
    case Tracking::None: break;
    }
    // Selection and record are both up to date before the action runs, so the action can read
    // them.
    m_selectedSegment = segment;
    if (m_action) m_action(segment);
}
