#pragma once

#include "BRFramework/widgets/BaseSheetController.h"
#include "platform/foundation/values/Date.h"
#include "platform/graphics/Color.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class Activity;
class ActivityDetailsViewController;
class KesaData;
class NewActivitySheetController;
class DuplicateActivitySheetController;
class QDateTimeEdit;
class QLabel;
class QPushButton;

// The title bar of a new-object sheet: filled with the colour its function answers (the editor's
// top colour), clear without one.
class NewObjectTitleBackgroundView : public QWidget {
public:
    explicit NewObjectTitleBackgroundView(QWidget* parent = nullptr) : QWidget(parent) {}
    void setColorSource(std::function<std::optional<platform::Color>()> source) { m_source = std::move(source); }
    std::optional<platform::Color> color() const { return m_source ? m_source() : std::nullopt; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<std::optional<platform::Color>()> m_source;
};

// The new-activity sheet's ground: the standard background gradient, from its start colour at the
// top to its end colour at the bottom.
class NewActivityWindowBackgroundView : public QWidget {
public:
    explicit NewActivityWindowBackgroundView(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The document sheet that creates one object: a coloured title bar with a heading, the subclass's
// editor below it, Add and Cancel. Add commits the field being edited and the editor's pending
// edits, then ends the sheet with ModalResponseOK; Cancel discards them and ends with
// ModalResponseCancel. Subclasses answer headingText, place their editor (detailsView) and
// commit or discard its edits. Main thread only; the document outlives the sheet.
class NewObjectSheetController : public BaseSheetController {
public:
    using BaseSheetController::BaseSheetController;
    ~NewObjectSheetController() override;

    QLabel* headingLabel() const { return m_heading; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* cancelButton() const { return m_cancel; }
    NewObjectTitleBackgroundView* titleBackground() const { return m_title; }

    void doneAdding();
    void cancelAdding();
    // The heading's text colour follows the title colour (white on dark, else black).
    void updateHeadingTextColor();

protected:
    virtual QString headingText() const { return {}; }
    virtual QWidget* makeDetailsView(QWidget* parent) = 0;
    // The sheet's content ground, under the title bar, editor and buttons (plain by default).
    virtual QWidget* makeContentView() { return new QWidget; }
    virtual std::optional<platform::Color> titleColor() const { return std::nullopt; }
    virtual void commitEdits() {}
    virtual void discardEdits() {}
    void loadWindow() override;

private:
    NewObjectTitleBackgroundView* m_title = nullptr;
    QLabel* m_heading = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Told when the new-activity sheet has ended (the document then releases it).
class NewActivitySheetControllerDelegate : public BaseSheetControllerDelegate {
public:
    virtual void newActivitySheetDidClose(NewActivitySheetController& sheet) = 0;
};

// The new-activity sheet: the activity details editor (without its lock) over one fresh activity,
// dated now in the local zone, editable, of the remembered type (else the first used type, else
// "Biking") at the remembered place. Add remembers its type and place in the document settings and
// adds it through the store (one undo step); Cancel remembers and adds nothing.
class NewActivitySheetController : public NewObjectSheetController {
public:
    NewActivitySheetController(BaseSheetDocument* document, KesaData& data);
    ~NewActivitySheetController() override;

    const std::shared_ptr<Activity>& activity() const { return m_activity; }
    ActivityDetailsViewController* detailsController() const { return m_details.get(); }

protected:
    QString headingText() const override;
    QWidget* makeContentView() override { return new NewActivityWindowBackgroundView; }
    QWidget* makeDetailsView(QWidget* parent) override;
    std::optional<platform::Color> titleColor() const override;
    void commitEdits() override;
    void discardEdits() override;
    void didEndSheet(platform::Window& sheet, int returnCode) override;

private:
    KesaData& m_data;
    std::shared_ptr<Activity> m_activity;
    std::unique_ptr<ActivityDetailsViewController> m_details;
};

// Told the date of the copy, or nothing when the sheet was cancelled.
class DuplicateActivitySheetControllerDelegate : public BaseSheetControllerDelegate {
public:
    virtual void duplicateActivitySheetDidClose(DuplicateActivitySheetController& sheet,
                                                std::optional<platform::Date> newDate) = 0;
};

// Asks for the start date of a copy of an activity: its date, or now for an activity without one.
// The copy itself is made by the document through the store.
class DuplicateActivitySheetController : public BaseSheetController {
public:
    DuplicateActivitySheetController(BaseSheetDocument* document, const Activity& activity);

    platform::Date date() const { return m_date; }
    void setDate(platform::Date date);
    QDateTimeEdit* datePicker() const { return m_picker; }
    void duplicate() { endSheetWithReturnCode(1); }
    void cancel() { endSheetWithReturnCode(0); }

protected:
    void loadWindow() override;
    void didEndSheet(platform::Window& sheet, int returnCode) override;

private:
    platform::Date m_date;
    QDateTimeEdit* m_picker = nullptr;
};
