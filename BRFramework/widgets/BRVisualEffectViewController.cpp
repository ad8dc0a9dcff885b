/*
 * Wraps a controller's content in an effect view, with a coloured backing view between them if
 * asked for. The controller's loadView builds this nest once and makes the effect view the
 * controller's view. Backing views take their colour from one shared settings object at each paint
 * and observe it to know when to paint again. Notices about the split area pass from the effect
 * view down through the backing to the content.
 */
#include "BRFramework/widgets/BRVisualEffectViewController.h"

#include "platform/graphics/ColorObject.h"

#include <QPaintEvent>
#include <QPainter>

using namespace platform;

namespace {

// Tells this view's registration with the settings apart from any other.
const char kBRVisualEffectViewBackgroundViewBackgroundColorChangeContext = 0;

// Returns a reference to the pointer itself, so that setSharedSettings can assign through it.
Observable*& sharedSettingsSlot()
{
    static Observable* settings = nullptr;
    return settings;
}

} // namespace

// Effect view ------------------------------------------------------------------------------------------

BRVisualEffectView::BRVisualEffectView(QWidget* parent) : QWidget(parent) {}

void BRVisualEffectView::viewWillAppearInSplitArea(BRMultiSplitLayoutArea& area)
{
    recursiveNotifyViewDidAppearInSplitArea(area, children());
}

void BRVisualEffectView::recursiveNotifyViewDidAppearInSplitArea(BRMultiSplitLayoutArea& area, const QObjectList& subviews)
{
    for (QObject* subview : subviews) {
        // The list also holds plain objects, such as the resize filter that BRFillParent gives a
        // backing view.
        if (!subview->isWidgetType()) continue;
        BRSendViewWillAppearInSplitArea(subview, area);
        // Only backing views are entered; the children of other widgets are not visited here.
        if (auto* backing = qobject_cast<BRVisualEffectViewBackgroundView*>(subview))
            recursiveNotifyViewDidAppearInSplitArea(area, backing->children());
    }
}

void BRVisualEffectView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
}

// Backing view -----------------------------------------------------------------------------------------

const QString BRVisualEffectViewBackgroundView::kColorKey = QStringLiteral("effectViewBackgroundColor");

// The settings object is remembered at creation, so the destructor unregisters from the same one
// even if the shared pointer has changed. A view made before setSharedSettings observes nothing,
// so the settings have to be handed over first.
BRVisualEffectViewBackgroundView::BRVisualEffectViewBackgroundView(QWidget* parent)
    : QWidget(parent), m_observed(sharedSettingsSlot())
{
    if (m_observed)
        m_observed->addObserver(this, kColorKey, ObservingOptionNew,
                                &kBRVisualEffectViewBackgroundViewBackgroundColorChangeContext);
}

BRVisualEffectViewBackgroundView::~BRVisualEffectViewBackgroundView()
{
    if (m_observed)
        m_observed->removeObserver(this, kColorKey, &kBRVisualEffectViewBackgroundViewBackgroundColorChangeContext);
}

void BRVisualEffectViewBackgroundView::setSharedSettings(Observable* settings) { sharedSettingsSlot() = settings; }

Observable* BRVisualEffectViewBackgroundView::sharedSettings() { return sharedSettingsSlot(); }

std::optional<Color> BRVisualEffectViewBackgroundView::backgroundColor()
{
    Observable* settings = sharedSettingsSlot();
    if (!settings) return std::nullopt;
    const auto object = settings->valueForKey(kColorKey).toObject<ColorObject>();
    if (!object) return std::nullopt;
    return object->color();
}

void BRVisualEffectViewBackgroundView::paintEvent(QPaintEvent* event)
{
    const std::optional<Color> color = backgroundColor();
    if (!color) return;
    QPainter painter(this);
    // With the default mode a translucent colour would mix with the window background that the
    // effect view paints below.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), color->toQColor());
}

void BRVisualEffectViewBackgroundView::observeValueForKeyPath(const QString&, Object*, const ValueDictionary&,
                                                              const void* context)
{
    if (context != &kBRVisualEffectViewBackgroundViewBackgroundColorChangeContext) return;
    // repaint() draws before it returns, while update() only asks for a later paint.
    if (isVisible())
        repaint();
    else
        update();
}

// Controller -------------------------------------------------------------------------------------------

void BRVisualEffectViewController::loadView()
{
    if (!wantsVisualEffectsBackground()) return;
    // isViewLoaded has to be asked first: with no view set, view() would call loadView again,
    // without end.
    QWidget* content = isViewLoaded() ? view() : nullptr;
    if (!content) return;
    const QRect frame = content->geometry();

    auto* effect = new BRVisualEffectView;
    effect->setGeometry(frame);
    effect->setBlendingMode(effectiveVisualEffectsBlendingMode());
    effect->setState(1);
    if (std::optional<QString> appearance = effectiveAppearanceName()) effect->setAppearanceName(appearance);

    // setView only changes the pointer; the content itself lives on and is held by the local
    // variable.
    setView(nullptr);
    QWidget* host = effect;
    if (usesAppearanceBackgroundColor()) {
        auto* backing = new BRVisualEffectViewBackgroundView(effect);
        BRFillParent(*backing);
        host = backing;
    }
    content->setParent(host);
    // A content frame at (20, 10) of 300 by 200 passes to the effect view, and the content then
    // sits at (0, 0) with the same size.
    content->setGeometry(QRect(QPoint(0, 0), frame.size()));
    BRFillParent(*content);
    // setParent has hidden the content, so without this the wrapper would appear empty.
    content->show();
    // The content now belongs to the effect view through its parents, so it is deleted along with
    // it.
    setView(effect);
}
