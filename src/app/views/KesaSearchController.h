#pragma once

#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/foundation/text/Predicate.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class KesaDocumentPreferences;
class KesaSearchField;
class KesaSearchFilterPredicateProducer;
class KesaSearchFilterWindowController;

// The search of one document window: its search field, the predicate of the field's text and the
// search popover opened from the field's magnifier.
//
// Each action of the field (every change of its text) adds the text to the document's recent
// searches (a blank text adds nothing) and hands the text's predicate to the window (nullptr for
// a blank text or one that filters nothing) when it differs from the one handed before. The grammar reads the unit choices in force at each
// action; its producer is kept while they stay the same.
//
// The field's owner places the field (searchField()) and keeps it; the controller owns the popover
// while it is open (one at a time; a second click on the magnifier while it is open does nothing).
// The functions are called on the main thread, synchronously.
class KesaSearchController : public QObject, public BRShapeWindowControllerDelegate {
    Q_OBJECT
public:
    using PredicateSink = std::function<void(platform::PredicatePtr)>;
    using UnitOptionsSource = std::function<int64_t()>;

    KesaSearchController(std::shared_ptr<KesaDocumentPreferences> preferences, PredicateSink sink,
                         UnitOptionsSource unitOptions, QObject* parent = nullptr);
    ~KesaSearchController() override;

    // The field (made by the controller, parentless until placed by the owner).
    KesaSearchField* searchField() const { return m_field; }
    platform::PredicatePtr searchPredicate() const { return m_predicate; }

    // Opens the popover at the field's magnifier inside the field's window; false when the field
    // has no window or a popover is already open.
    bool showSearchPopover();
    // What a click on the magnifier does instead of showSearchPopover (the window places the
    // popover itself); an empty function restores showSearchPopover.
    void setSearchButtonAction(std::function<void()> action) { m_searchButtonAction = std::move(action); }
    // A popover for the owner to place and show, this controller its delegate; null while one is
    // open or while the field has no window.
    std::shared_ptr<KesaSearchFilterWindowController> makeSearchPopover();
    KesaSearchFilterWindowController* searchPopover() const { return m_popover.get(); }

    void shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController& controller) override;
    void shapeWindowControllerWindowDidClose(BRShapeWindowController& controller) override;

signals:
    // The popover's Make Group with the current text.
    void makeGroupRequested(const QString& text);

private:
    void searchAction(const QString& text);
    const KesaSearchFilterPredicateProducer& producer();

    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    PredicateSink m_sink;
    UnitOptionsSource m_unitOptions;
    QPointer<KesaSearchField> m_field;
    std::unique_ptr<KesaSearchFilterPredicateProducer> m_producer;
    std::optional<int64_t> m_producerUnits;
    platform::PredicatePtr m_predicate;
    std::shared_ptr<KesaSearchFilterWindowController> m_popover;
    std::function<void()> m_searchButtonAction;
};
