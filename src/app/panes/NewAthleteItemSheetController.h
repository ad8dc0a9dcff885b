#pragma once

#include "src/app/views/NewObjectSheetController.h"

#include <memory>

class AppPreferences;
class AthleteItemDetailsViewController;
class AthleteUserPictureSource;
class KesaAthlete;
class KesaAthleteWeightHistoryItem;
class NewAthleteItemSheetController;

// Told when the new-entry sheet has ended (the summary window then releases it).
class NewAthleteItemSheetControllerDelegate : public BaseSheetControllerDelegate {
public:
    virtual void newAthleteItemSheetDidClose(NewAthleteItemSheetController& sheet) = 0;
};

// The sheet that adds one entry to the athlete's log: the log entry editor over a copy of the
// current entry (an entry without values for an empty log), dated now. The entry lives only in the
// sheet until Add, which adds it to the log (one undo step) beside any entry of the same day;
// Cancel adds nothing. Either way the editor lets go of the entry first.
//
// Lifetimes: the document's data outlives the sheet; the delegate is not owned. Main thread only.
class NewAthleteItemSheetController : public NewObjectSheetController {
public:
    NewAthleteItemSheetController(BaseSheetDocument* document, std::shared_ptr<KesaData> data, AppPreferences* preferences = nullptr,
                                  std::shared_ptr<AthleteUserPictureSource> pictures = nullptr);
    ~NewAthleteItemSheetController() override;

    const std::shared_ptr<KesaAthleteWeightHistoryItem>& item() const { return m_item; }
    AthleteItemDetailsViewController* detailsController() const { return m_details.get(); }

protected:
    QString headingText() const override;
    QWidget* makeDetailsView(QWidget* parent) override;
    std::optional<platform::Color> titleColor() const override;
    void commitEdits() override;
    void discardEdits() override;
    void didEndSheet(platform::Window& sheet, int returnCode) override;

private:
    std::shared_ptr<KesaData> m_data;
    std::shared_ptr<KesaAthlete> m_athlete;
    std::shared_ptr<KesaAthleteWeightHistoryItem> m_item;
    AppPreferences* m_preferences;
    std::shared_ptr<AthleteUserPictureSource> m_pictures;
    std::unique_ptr<AthleteItemDetailsViewController> m_details;
};
