/*
 * Creates a log entry as soon as the sheet is constructed, lends it to an embedded editor, and
 * passes it to the athlete only if the sheet ends with OK. The editor exists only after
 * makeDetailsView has run, so the other overrides test m_details first.
 */
#include "src/app/panes/NewAthleteItemSheetController.h"

#include "platform/foundation/text/TextTable.h"
#include "src/app/panes/AthleteDetailsViewController.h"
#include "src/app/panes/AthleteItemDetailsViewController.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/store/KesaData.h"
#include "src/presentation/panes/AthleteLogPresentation.h"

// m_athlete and m_item are built from the members before them, so they rely on the declaration
// order in the class. The data must not be null; a missing athlete only means that newEntry gets
// no entry to start from.
NewAthleteItemSheetController::NewAthleteItemSheetController(BaseSheetDocument* document, std::shared_ptr<KesaData> data,
                                                             AppPreferences* preferences, std::shared_ptr<AthleteUserPictureSource> pictures)
    : NewObjectSheetController(document),
      m_data(std::move(data)),
      m_athlete(m_data->athlete()),
      m_item(athletelog::newEntry(m_athlete ? m_athlete->currentHistoryItem() : nullptr, platform::Date::now())),
      m_preferences(preferences),
      m_pictures(std::move(pictures))
{
}

NewAthleteItemSheetController::~NewAthleteItemSheetController() = default;

QString NewAthleteItemSheetController::headingText() const
{
    return platform::localized(QStringLiteral("IOS:AthleteLog:Action:Create"));
}

QWidget* NewAthleteItemSheetController::makeDetailsView(QWidget* parent)
{
    m_details = std::make_unique<AthleteItemDetailsViewController>(m_data, m_item, parent, m_preferences, m_pictures);
    // The heading takes its colour from the editor, so a new picture has to refresh it.
    m_details->didUpdatePicture = [this] { updateHeadingTextColor(); };
    return m_details->view();
}

std::optional<platform::Color> NewAthleteItemSheetController::titleColor() const
{
    return m_details ? std::optional<platform::Color>(m_details->topContainerViewColor()) : std::nullopt;
}

void NewAthleteItemSheetController::commitEdits()
{
    if (m_details) m_details->commitEditing();
}

void NewAthleteItemSheetController::discardEdits()
{
    if (m_details) m_details->discardEditing();
}

void NewAthleteItemSheetController::didEndSheet(platform::Window& sheet, int returnCode)
{
    BaseSheetController::didEndSheet(sheet, returnCode);
    // The closed sheet no longer edits the entry.
    if (m_details) m_details->disconnectObject();
    if (returnCode == platform::ModalResponseOK && m_athlete) m_athlete->addNewItem(m_item);
    // Told last, because the delegate may release this controller; touch no member after this
    // call.
    if (auto* told = dynamic_cast<NewAthleteItemSheetControllerDelegate*>(delegate())) told->newAthleteItemSheetDidClose(*this);
}
