/*
 * Runs two sheets: one creates an activity, the other asks for the start date of a copy. The
 * creating sheet gets its frame, title bar and buttons from a shared base, which calls hooks for
 * the heading, editor, title colour and the handling of edits. Its buttons commit or discard first
 * and then end the sheet, and didEndSheet stores the result and tells the delegate. The duplicate
 * sheet changes no data itself: it hands the chosen date, or nothing, to its delegate.
 */
#include "src/app/views/NewObjectSheetController.h"

#include "BRFramework/BRColorAdjustments.h"
#include "BRFramework/BRColors.h"
#include "platform/appkit/DateTimeEditFormat.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/views/ActivityDetailsViewController.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataServices.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/presentation/browsing/NewActivityPrefill.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

void NewObjectTitleBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Without a colour nothing is painted, and whatever lies behind shows through.
    if (const auto fill = color()) painter.fillRect(rect(), fill->toQColor());
}

void NewActivityWindowBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Both points share the left edge, so the colour changes from top to bottom alone.
    QLinearGradient fill(rect().topLeft(), rect().bottomLeft());
    fill.setColorAt(0, BRColors::backgroundGradientStartColor().toQColor());
    fill.setColorAt(1, BRColors::backgroundGradientEndColor().toQColor());
    painter.fillRect(rect(), fill);
}

NewObjectSheetController::~NewObjectSheetController() = default;

// Lays out title bar, editor and button row from top to bottom. The heading, editor and title
// colour come from the subclass, so this must not run before the subclass is fully constructed.
void NewObjectSheetController::loadWindow()
{
    auto* sheet = new platform::Window;
    QWidget* content = makeContentView();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 14);
    layout->setSpacing(0);

    m_title = new NewObjectTitleBackgroundView(content);
    m_title->setObjectName(QStringLiteral("NewObjectTitle"));
    // Passed as a function because the colour is not known yet: for a new activity titleColor()
    // answers nullopt until makeDetailsView below has created the editor.
    m_title->setColorSource([this] { return titleColor(); });
    auto* titleLayout = new QHBoxLayout(m_title);
    titleLayout->setContentsMargins(14, 10, 14, 4);
    m_heading = new QLabel(headingText(), m_title);
    QFont font = m_heading->font();
    font.setBold(true);
    // A 10 point font becomes 12 point.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    m_heading->setFont(font);
    titleLayout->addWidget(m_heading);
    layout->addWidget(m_title);
    layout->addWidget(makeDetailsView(content));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(14, 10, 14, 0);
    buttons->addStretch(1);
    m_cancel = new QPushButton(platform::localized(QStringLiteral("UI:Button:Cancel")), content);
    m_add = new QPushButton(platform::localized(QStringLiteral("UI:Button:Add")), content);
    m_add->setDefault(true);
    QObject::connect(m_cancel, &QPushButton::clicked, content, [this] { cancelAdding(); });
    sheet->setCancelButton(m_cancel);
    QObject::connect(m_add, &QPushButton::clicked, content, [this] { doneAdding(); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);
    layout->addLayout(buttons);
    sheet->setCentralWidget(content);
    sheet->resize(content->sizeHint());
    setWindow(sheet);
    // Comes last because it needs both the heading label and the colour of the editor made above.
    updateHeadingTextColor();
}

void NewObjectSheetController::updateHeadingTextColor()
{
    const auto fill = titleColor();
    // Without a fill colour the heading keeps the palette it has.
    if (!fill || !m_heading) return;
    QPalette palette = m_heading->palette();
    // White text on a fill darker than the 0.5 threshold, black on the others, so the heading
    // stays readable when the colour changes.
    palette.setColor(QPalette::WindowText, isDarkerThan(*fill, 0.5f) ? Qt::white : Qt::black);
    m_heading->setPalette(palette);
    // The title bar is repainted too, since its fill comes from the same colour.
    m_title->update();
}

void NewObjectSheetController::doneAdding()
{
    // Has to precede the end of the sheet: didEndSheet stores the activity, and an edit still
    // pending in the editor would be missing from it.
    commitEdits();
    endSheetWithReturnCode(platform::ModalResponseOK);
}

void NewObjectSheetController::cancelAdding()
{
    // Pending edits are dropped before the sheet ends, so closing does not find them still open in
    // the editor.
    discardEdits();
    endSheetWithReturnCode(platform::ModalResponseCancel);
}

// ---------------------------------------------------------------------------------------------
// New activity

NewActivitySheetController::NewActivitySheetController(BaseSheetDocument* document, KesaData& data)
    : NewObjectSheetController(document), m_data(data), m_activity(Activity::activity())
{
    m_activity->setDate(platform::Date::now());
    m_activity->setTimeZoneName(platform::TimeZone::local().name());
    // Connects the activity to the document's services while it is edited. The link is removed in
    // didEndSheet, and again in the destructor for a sheet that never ended.
    m_activity->setKesaData(&data.documentServices());
    m_activity->setEditable(true);
    // Without preferences an empty value is passed on, and without activity types the prefill is
    // skipped, leaving the date, time zone and editable flag set above.
    const platform::Value remembered = data.preferences() ? data.preferences()->lastNewObjectInfo() : platform::Value();
    if (data.activityTypes()) NewActivityPrefill::prefill(*m_activity, remembered, *data.activityTypes());
}

NewActivitySheetController::~NewActivitySheetController()
{
    // The activity is shared and may outlive this controller, so it must not keep its pointer to
    // the services.
    if (m_activity) m_activity->setKesaData(nullptr);
}

QString NewActivitySheetController::headingText() const
{
    return platform::localized(QStringLiteral("IOS:Activity:Action:Create"));
}

QWidget* NewActivitySheetController::makeDetailsView(QWidget* parent)
{
    // The editor takes a list of activities; here it holds just the new one, the same object that
    // didEndSheet later stores.
    m_details = std::make_unique<ActivityDetailsViewController>(m_data, std::vector<std::shared_ptr<Activity>>{m_activity}, parent);
    m_details->setLockButtonHidden(true);
    // A new type colours the title bar and the heading along with the editor's top area.
    QObject::connect(m_details->typePopUp(), &QComboBox::currentIndexChanged, parent, [this] { updateHeadingTextColor(); });
    return m_details->view();
}

std::optional<platform::Color> NewActivitySheetController::titleColor() const
{
    // The base may ask before the editor exists, and nullopt then means no fill.
    return m_details ? m_details->topContainerViewColor() : std::nullopt;
}

void NewActivitySheetController::commitEdits()
{
    if (m_details) m_details->commitEditing();
}

void NewActivitySheetController::discardEdits()
{
    if (m_details) m_details->discardEditing();
}

void NewActivitySheetController::didEndSheet(platform::Window& sheet, int returnCode)
{
    BaseSheetController::didEndSheet(sheet, returnCode);
    // Done for every return code and before the activity is handed to the data, so
    // addManualActivity receives it without the link used for editing.
    m_activity->setKesaData(nullptr);
    if (returnCode == platform::ModalResponseOK) {
        // What was remembered before is passed in along with the finished activity, and the result
        // replaces it for the next new activity. A cancelled sheet leaves it untouched.
        if (m_data.preferences())
            m_data.preferences()->setLastNewObjectInfo(
                NewActivityPrefill::rememberedInfo(m_data.preferences()->lastNewObjectInfo(), *m_activity));
        m_data.addManualActivity(m_activity);
    }
    // Told last, so the delegate finds the activity already added. A null delegate, or one without
    // this interface, is passed over.
    if (auto* told = dynamic_cast<NewActivitySheetControllerDelegate*>(delegate())) told->newActivitySheetDidClose(*this);
}

// ---------------------------------------------------------------------------------------------
// Duplicate

DuplicateActivitySheetController::DuplicateActivitySheetController(BaseSheetDocument* document, const Activity& activity)
    : BaseSheetController(document), m_date(activity.date().value_or(platform::Date::now()))
{
}

// Works before and after the window is loaded: without a picker only m_date changes, and
// loadWindow later copies it into the picker.
void DuplicateActivitySheetController::setDate(platform::Date date)
{
    m_date = date;
    // Rounds to the nearest millisecond instead of cutting off: 12.3456 s becomes 12345.6 and then
    // 12346 ms.
    if (m_picker) m_picker->setDateTime(QDateTime::fromMSecsSinceEpoch(qint64(std::llround(date.timeIntervalSince1970() * 1000.0))));
}

void DuplicateActivitySheetController::loadWindow()
{
    auto* sheet = new platform::Window;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 18, 20, 16);
    auto* message = new QLabel(platform::localized(QStringLiteral("UI:Duplicate:Start date of the copy")), content);
    message->setWordWrap(true);
    layout->addWidget(message);
    m_picker = new QDateTimeEdit(content);
    m_picker->setCalendarPopup(true);
    m_picker->setDisplayFormat(platform::dateTimeEditFormat());
    layout->addWidget(m_picker);
    // Called before the connection below, so filling the picker does not write back to m_date. A
    // date the user leaves alone keeps any fraction finer than a millisecond.
    setDate(m_date);
    QObject::connect(m_picker, &QDateTimeEdit::dateTimeChanged, content, [this](const QDateTime& value) {
        // Dividing as double keeps the milliseconds: 1500 ms gives 1.5 s, where integer division
        // would give 1.
        m_date = platform::Date::fromUnixTime(double(value.toMSecsSinceEpoch()) / 1000.0);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancelButton = new QPushButton(platform::localized(QStringLiteral("UI:Button:Cancel")), content);
    auto* duplicateButton = new QPushButton(platform::localized(QStringLiteral("UI:Button:Duplicate")), content);
    duplicateButton->setDefault(true);
    QObject::connect(cancelButton, &QPushButton::clicked, content, [this] { cancel(); });
    sheet->setCancelButton(cancelButton);
    QObject::connect(duplicateButton, &QPushButton::clicked, content, [this] { duplicate(); });
    buttons->addWidget(cancelButton);
    buttons->addWidget(duplicateButton);
    layout->addLayout(buttons);
    sheet->setCentralWidget(content);
    // The width is fixed and the height follows the content's size hint.
    sheet->resize(360, content->sizeHint().height());
    setWindow(sheet);
}

void DuplicateActivitySheetController::didEndSheet(platform::Window& sheet, int returnCode)
{
    BaseSheetController::didEndSheet(sheet, returnCode);
    // The date is passed on for the OK code alone; any other return code gives nullopt, so the
    // delegate can tell a cancelled sheet from a chosen date.
    if (auto* told = dynamic_cast<DuplicateActivitySheetControllerDelegate*>(delegate()))
        told->duplicateActivitySheetDidClose(*this, returnCode == platform::ModalResponseOK
                                                        ? std::optional<platform::Date>(m_date)
                                                        : std::nullopt);
}
