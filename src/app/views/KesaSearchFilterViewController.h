#pragma once

#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/appkit/TokenField.h"
#include "platform/foundation/values/Observable.h"
#include "src/app/views/SearchQueryBuilderViewController.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <memory>

class KesaDocumentPreferences;
class KesaSearchField;

// The content of the search popover: the query builder, the recent searches as tokens, and buttons
// that make a custom group of the search and clear it.
//
// Recent searches: the document settings' "recentSearchFilters" (most recent first), observed for
// as long as the controller lives. Choosing a token (double click, or Return on it) makes its text
// the search text; deleting a token forgets that search in the settings.
//
// The search text: setCurrentSearchTerm sets the field's text (empty for nullopt), selects it and
// sends the field's action once, so the window filters at once; a builder term is joined to the
// text ("old; term"), a missing term beeps and changes nothing. Make Group asks the field's owner
// (makeGroupRequested) and is enabled exactly when the field holds text.
//
// The search field is not owned (a QPointer: a field gone leaves the controller inert); the
// settings are shared. Main thread only.
class KesaSearchFilterViewController : public BRShapeWindowViewController,
                                       public SearchQueryBuilderTarget,
                                       public platform::KeyValueObserver {
public:
    KesaSearchFilterViewController(std::shared_ptr<KesaDocumentPreferences> preferences, KesaSearchField* searchField,
                                   int64_t unitOptions);
    ~KesaSearchFilterViewController() override;

    const QStringList& recentSearchFilters() const { return m_recentSearchFilters; }
    void setRecentSearchFilters(const QStringList& filters);

    void setCurrentSearchTerm(const std::optional<QString>& term);
    void updateMakeGroupsButton();
    void makeGroup();
    void clearSearch();

    void searchQueryBuilderViewControllerHasNewSearchTerm(SearchQueryBuilderViewController& builder) override;
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

    SearchQueryBuilderViewController& searchQueryBuilderViewController() const { return *m_builder; }
    platform::TokenField* recentsField() const { return m_recentsField; }
    QPushButton* makeGroupButton() const { return m_makeGroupButton; }
    QPushButton* clearSearchButton() const { return m_clearSearchButton; }

private:
    void viewDidLoad();
    void recentsEdited();

    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    QPointer<KesaSearchField> m_searchField;
    std::unique_ptr<SearchQueryBuilderViewController> m_builder;
    QStringList m_recentSearchFilters;
    QPointer<QLabel> m_builderLabel;
    QPointer<QLabel> m_recentLabel;
    QPointer<platform::TokenField> m_recentsField;
    QPointer<QPushButton> m_makeGroupButton;
    QPointer<QPushButton> m_clearSearchButton;
};

// The search popover's window: its content is a KesaSearchFilterViewController. The owner sets the
// parent window and the anchor (the field's magnifier) and shows it.
class KesaSearchFilterWindowController : public BRShapeWindowController {
public:
    KesaSearchFilterWindowController(std::shared_ptr<KesaDocumentPreferences> preferences, KesaSearchField* searchField,
                                     int64_t unitOptions);

    KesaSearchFilterViewController& searchFilterViewController() const;
};
