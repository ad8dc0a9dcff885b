/*
 * Turns what is typed in the search field into a predicate for the window, and manages the popover
 * that edits the same text. Text runs from the field through searchAction and the cached producer
 * to the sink; the popover writes back into the field, so its choices take the same path.
 * m_popover doubles as the open flag: makeSearchPopover sets it and the close report empties it.
 */
#include "src/app/views/KesaSearchController.h"

#include <QAction>

#include "src/app/views/KesaSearchField.h"
#include "src/app/views/KesaSearchFilterViewController.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/presentation/browsing/KesaSearchFilterPredicateProducer.h"

KesaSearchController::KesaSearchController(std::shared_ptr<KesaDocumentPreferences> preferences, PredicateSink sink,
                                           UnitOptionsSource unitOptions, QObject* parent)
    : QObject(parent)
    , m_preferences(std::move(preferences))
    , m_sink(std::move(sink))
    , m_unitOptions(std::move(unitOptions))
    , m_field(new KesaSearchField)
{
    connect(m_field, &KesaSearchField::searchAction, this, &KesaSearchController::searchAction);
    // The action is looked up at click time, so one set or emptied after construction still takes
    // effect.
    connect(m_field, &KesaSearchField::searchButtonClicked, this, [this] {
        if (m_searchButtonAction) m_searchButtonAction();
        else showSearchPopover();
    });
    connect(m_field, &KesaSearchField::makeGroupRequested, this, [this] { emit makeGroupRequested(m_field->text()); });
}

KesaSearchController::~KesaSearchController()
{
    if (m_popover) {
        // The delegate goes first, so the close cannot call back into a controller that is being
        // destroyed.
        m_popover->setDelegate(nullptr);
        m_popover->closeImmediatelyAndDoNotNotify();
    }
    // A field nobody placed is the controller's own.
    if (m_field && !m_field->parent()) delete m_field.data();
}

const KesaSearchFilterPredicateProducer& KesaSearchController::producer()
{
    const int64_t units = m_unitOptions();
    // The returned reference lasts until a later call finds other units and replaces the producer,
    // so callers should not keep it.
    if (!m_producer || m_producerUnits != units) {
        m_producer = std::make_unique<KesaSearchFilterPredicateProducer>(units);
        m_producerUnits = units;
    }
    return *m_producer;
}

void KesaSearchController::searchAction(const QString& text)
{
    m_preferences->addSearchFilter(text);
    platform::PredicatePtr predicate = producer().predicateForSearchFilter(text);
    // A character that changes nothing (a space, a separator before the next term) filters nothing again.
    const bool same = predicate && m_predicate ? predicate->isEqual(*m_predicate) : predicate == m_predicate;
    // If either side is null, the comparison above falls back to pointers: null against null is
    // the same, null against a predicate is a change. Storing comes before the sink, which can
    // therefore already read the new value from searchPredicate().
    m_predicate = std::move(predicate);
    if (!same && m_sink) m_sink(m_predicate);
}

std::shared_ptr<KesaSearchFilterWindowController> KesaSearchController::makeSearchPopover()
{
    QWidget* window = m_field ? m_field->window() : nullptr;
    // A widget without a parent is its own window, so a field not yet placed gets no popover.
    if (m_popover || !window || window == m_field) return nullptr;
    m_popover = std::make_shared<KesaSearchFilterWindowController>(m_preferences, m_field, m_unitOptions());
    m_popover->setDelegate(this);
    return m_popover;
}

bool KesaSearchController::showSearchPopover()
{
    if (!makeSearchPopover()) return false;
    QWidget* window = m_field->window();
    m_popover->setParentWindow(window);
    // A tab around the magnifier that draws the magnifier again, so the popover reads as opened from it.
    const QRect button = m_field->searchButtonRect();
    // The anchor is given in the window's coordinates, while searchButtonRect() answers in the
    // field's.
    m_popover->setAnchorFrame(QRectF(QRect(m_field->mapTo(window, button.topLeft()), button.size())));
    const int side = 16;
    const qreal scale = m_field->devicePixelRatioF();
    QImage magnifier = m_field->searchButton()->icon().pixmap(QSize(side, side), scale).toImage();
    // At scale 2 the image holds 32 x 32 pixels, and this ratio makes it count as 16 x 16 units.
    magnifier.setDevicePixelRatio(scale);
    m_popover->setAnchorImage(magnifier);
    // Centres the icon in the button: a width of 22 gives (22 - 16) / 2 = 3.
    m_popover->setAnchorImageOffset(platform::Size{(button.width() - side) / 2.0, (button.height() - side) / 2.0});
    m_popover->setClosesWhenLoosingKey(true);
    return m_popover->orderFrontWindow();
}

void KesaSearchController::shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController&) {}

void KesaSearchController::shapeWindowControllerWindowDidClose(BRShapeWindowController& controller)
{
    if (m_popover.get() != &controller) return;
    // Released on the next turn: the controller is still on the stack of its own close.
    std::shared_ptr<KesaSearchFilterWindowController> closed = std::move(m_popover);
    // The queued lambda holds a second reference that outlives this call. m_popover is already
    // empty, so a new popover may be made before the old one is released.
    QMetaObject::invokeMethod(this, [closed] {}, Qt::QueuedConnection);
}
