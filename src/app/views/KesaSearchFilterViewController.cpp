/*
 * Builds the popover's content and keeps three things in step: the search field's text, the recent
 * searches in the settings and the tokens that show them. Tokens, builder terms and the clear
 * button all go through setCurrentSearchTerm, which writes to the field. Deleted tokens go to the
 * settings, and a settings change comes back through the observer to refill the tokens. The window
 * controller at the end merely wraps this content.
 */
#include "src/app/views/KesaSearchFilterViewController.h"

#include "platform/appkit/TokenField.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/views/KesaSearchField.h"
#include "src/core/settings/KesaDocumentPreferences.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Its address is what identifies the observation; the value is not used.
const char kRecentSearchFiltersChangeContext = 0;
const QString kRecentSearchFiltersKey = QStringLiteral("recentSearchFilters");

QLabel* boldLabel(const QString& key, QWidget* parent)
{
    auto* label = new QLabel(platform::localized(key), parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

KesaSearchFilterViewController::KesaSearchFilterViewController(std::shared_ptr<KesaDocumentPreferences> preferences,
                                                               KesaSearchField* searchField, int64_t unitOptions)
    : BRShapeWindowViewController(new QWidget)
    , m_preferences(std::move(preferences))
    , m_searchField(searchField)
    , m_builder(std::make_unique<SearchQueryBuilderViewController>(this, unitOptions))
{
    // Read before viewDidLoad, which fills the token field from this list.
    m_recentSearchFilters = m_preferences->recentSearchFilters();
    m_preferences->addObserver(this, kRecentSearchFiltersKey, 0, &kRecentSearchFiltersChangeContext);
    viewDidLoad();
}

KesaSearchFilterViewController::~KesaSearchFilterViewController()
{
    // Key and context must match those given to addObserver, and the settings are shared and may
    // outlive this object.
    m_preferences->removeObserver(this, kRecentSearchFiltersKey, &kRecentSearchFiltersChangeContext);
}

// Called once, from the constructor, after the builder and the recent list are ready, since both
// are used here.
void KesaSearchFilterViewController::viewDidLoad()
{
    QWidget* content = view();
    content->setMinimumWidth(420);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 10, 12, 12);
    m_builderLabel = boldLabel(QStringLiteral("UI-SEACHFILTER:Builder"), content);
    column->addWidget(m_builderLabel);
    auto* builderContainer = new QWidget(content);
    builderContainer->setMinimumHeight(m_builder->view()->sizeHint().height());
    m_builder->setupViewInContainer(builderContainer, nullptr, nullptr, false);
    column->addWidget(builderContainer);
    column->addSpacing(6);
    m_recentLabel = boldLabel(QStringLiteral("UI-SEACHFILTER:Recent Searches"), content);
    column->addWidget(m_recentLabel);
    m_recentsField = new platform::TokenField(content);
    m_recentsField->setEditable(false);
    m_recentsField->setObjects(QVariantList(m_recentSearchFilters.begin(), m_recentSearchFilters.end()));
    column->addWidget(m_recentsField);
    // With content as the context object, these connections end when the view is destroyed. An
    // index outside the list yields an empty string, which clears the search.
    QObject::connect(m_recentsField, &platform::TokenField::tokenActivated, content, [this](int index) {
        setCurrentSearchTerm(m_recentsField->objects().value(index).toString());
    });
    // Connected after the first setObjects, so the initial fill cannot be taken for a deletion by
    // the user.
    QObject::connect(m_recentsField, &platform::TokenField::objectsChanged, content, [this] { recentsEdited(); });

    auto* buttons = new QHBoxLayout;
    m_makeGroupButton = new QPushButton(platform::localized(QStringLiteral("UI-SEACHFILTER:Make Group")), content);
    m_clearSearchButton = new QPushButton(platform::localized(QStringLiteral("UI-SEACHFILTER:Clear")), content);
    buttons->addWidget(m_clearSearchButton);
    buttons->addStretch();
    buttons->addWidget(m_makeGroupButton); // sized to its title, its right edge kept by the layout
    column->addLayout(buttons);
    QObject::connect(m_makeGroupButton, &QPushButton::clicked, content, [this] { makeGroup(); });
    QObject::connect(m_clearSearchButton, &QPushButton::clicked, content, [this] { clearSearch(); });
    // Follows typing while the popover is open. Texts set by setCurrentSearchTerm do not arrive
    // here, because the field blocks its signals then.
    if (m_searchField)
        QObject::connect(m_searchField, &QLineEdit::textChanged, content, [this] { updateMakeGroupsButton(); });
    updateMakeGroupsButton();
    content->adjustSize();
}

// Changes the copy held here and the tokens, not the settings; recentsEdited is the way back to
// those.
void KesaSearchFilterViewController::setRecentSearchFilters(const QStringList& filters)
{
    m_recentSearchFilters = filters;
    if (m_recentsField) m_recentsField->setObjects(QVariantList(filters.begin(), filters.end()));
}

// The user deleted recent searches: the settings keep the others (stored oldest first).
void KesaSearchFilterViewController::recentsEdited()
{
    // Prepending reverses the order: tokens shown as c, b, a are stored as a, b, c. When the last
    // token is deleted, nullopt is stored instead of an empty list.
    QStringList oldestFirst;
    for (const QVariant& object : m_recentsField->objects()) oldestFirst.prepend(object.toString());
    m_preferences->setRecentSearchFilters(oldestFirst.isEmpty() ? std::nullopt : std::optional<QStringList>(oldestFirst));
}

void KesaSearchFilterViewController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                            const void* context)
{
    // Reads the list again from the settings instead of using the change dictionary; a
    // notification with another context is ignored.
    if (context == &kRecentSearchFiltersChangeContext) setRecentSearchFilters(m_preferences->recentSearchFilters());
}

void KesaSearchFilterViewController::updateMakeGroupsButton()
{
    if (m_makeGroupButton) m_makeGroupButton->setEnabled(m_searchField && !m_searchField->text().isEmpty());
}

void KesaSearchFilterViewController::setCurrentSearchTerm(const std::optional<QString>& term)
{
    if (!m_searchField) return;
    m_searchField->setSearchTextAndSendAction(term.value_or(QString()));
    // With the whole text selected, the next typed character replaces it.
    m_searchField->selectAll();
    // Needed here because the field set its text with signals blocked, so the textChanged
    // connection did not run.
    updateMakeGroupsButton();
}

void KesaSearchFilterViewController::searchQueryBuilderViewControllerHasNewSearchTerm(SearchQueryBuilderViewController& builder)
{
    // A field that is gone counts as empty text; the term may still be joined, but
    // setCurrentSearchTerm then returns without effect.
    const std::optional<QString> text =
        SearchQueryBuilder::searchTextAddingTerm(m_searchField ? m_searchField->text() : QString(), builder.searchTerm());
    if (!text) {
        platform::systemBeep();
        return;
    }
    setCurrentSearchTerm(*text);
}

void KesaSearchFilterViewController::makeGroup()
{
    // Emitted on the field's behalf. The signal carries no text; KesaSearchController receives it
    // and adds the field's current text.
    if (m_searchField) emit m_searchField->makeGroupRequested();
}

void KesaSearchFilterViewController::clearSearch()
{
    setCurrentSearchTerm(std::nullopt);
}

KesaSearchFilterWindowController::KesaSearchFilterWindowController(std::shared_ptr<KesaDocumentPreferences> preferences,
                                                                   KesaSearchField* searchField, int64_t unitOptions)
{
    setViewController(std::make_shared<KesaSearchFilterViewController>(std::move(preferences), searchField, unitOptions));
}

KesaSearchFilterViewController& KesaSearchFilterWindowController::searchFilterViewController() const
{
    // The cast holds as long as the content set by the constructor stays in place; a view
    // controller of another type would make it invalid.
    return static_cast<KesaSearchFilterViewController&>(*viewController());
}
