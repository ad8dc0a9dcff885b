/*
 * Loads the zone sets that apply to an activity into an array controller and shows them in a sheet
 * where the selected set's number of zones can be changed. The constructor picks the sets and
 * selects the first; loadWindow builds the widgets and starts observing the selection. From then
 * on a list click changes the array controller's selection, which comes back through
 * observeValueForKeyPath to updateZones, and a slider move reaches the same method through
 * numberOfZonesChanged. The array controller alone says which set is selected; slider, label and
 * bar follow it.
 */
#include "src/app/views/ZonesEditorWindowController.h"

#include "platform/appkit/ArrayControllerItemModel.h"
#include "platform/appkit/ItemSelectionBinding.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/presentation/browsing/ZonesEditorRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Observer contexts are told apart by address, not by text, so adding, removing and comparing must
// all use these same arrays.
const char kZonesSheetSelectionContext[] = "kZonesEditorWindowControllerZonesSelectionChangeContext";
const char kZonesSheetUnitOptionsContext[] = "kZonesEditorWindowControllerUnitOptionsChangeContext";
constexpr int kZonesSheetWidth = 640;
constexpr int kZonesSheetHeight = 300;

} // namespace

ZonesEditorWindowController::ZonesEditorWindowController(BaseSheetDocument* document, std::shared_ptr<KesaData> data,
                                                         std::shared_ptr<Activity> activity)
    : BaseSheetController(document), m_data(std::move(data)), m_activity(std::move(activity))
{
    // The data must not be null here; the activity may be, as heading and updateZones test it
    // before use.
    const auto& preferences = m_data->preferences();
    const KesaDocumentVariableConfigurationPtr configuration = preferences ? preferences->variableConfiguration() : nullptr;
    KesaVariableConfigurationKind kind = KesaVariableConfigurationKindDefault;
    if (const auto item = configuration ? configuration->configurationForActivity(m_activity.get(), &kind) : nullptr) {
        // The kind is stored only together with a setup that was found. Without one m_kind keeps
        // -1, the list stays empty and heading() passes the -1 on to ZonesEditorRules.
        m_zonesPreferences = item->zonesConfiguration();
        m_kind = kind;
    }
    platform::ValueArray sets;
    if (m_zonesPreferences)
        for (const KesaDocumentZonesPtr& zones : m_zonesPreferences->zones()) sets.emplace_back(zones);
    m_zonesController->setContent(std::move(sets));
    // Index 0 exists only when there is a set. The selection is not observed yet, so this shows
    // nothing by itself; loadWindow does that with its own updateZones call.
    if (!m_zonesController->arrangedObjects().empty()) m_zonesController->setSelectionIndexes(platform::IndexSet{0});
    AppPreferences::sharedPreferences().addObserver(this, QStringLiteral("unitOptions"), platform::ObservingOptionNew,
                                                    kZonesSheetUnitOptionsContext);
}

ZonesEditorWindowController::~ZonesEditorWindowController()
{
    AppPreferences::sharedPreferences().removeObserver(this, QStringLiteral("unitOptions"), kZonesSheetUnitOptionsContext);
    // This observer is added in loadWindow, the units observer in the constructor, so a controller
    // whose sheet was never loaded has only the units observer to remove.
    if (isWindowLoaded())
        m_zonesController->removeObserver(this, QStringLiteral("selectionIndexes"), kZonesSheetSelectionContext);
    // The selection binding goes before the model it reads.
    if (m_list) {
        // The list pointer clears itself if the list was deleted earlier; the model, a child of
        // the list, went with it then and this block is skipped.
        QAbstractItemModel* model = m_list->model();
        delete m_list->selectionModel();
        delete model;
    }
    m_zonesViewController.reset();
}

QString ZonesEditorWindowController::heading() const
{
    const auto type = m_activity ? m_activity->activityType() : nullptr;
    return ZonesEditorRules::heading(m_kind, type.get());
}

void ZonesEditorWindowController::loadWindow()
{
    auto* sheet = new platform::Window;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    m_headingLabel = new QLabel(heading(), content);
    QFont bold = m_headingLabel->font();
    bold.setBold(true);
    m_headingLabel->setFont(bold);
    column->addWidget(m_headingLabel);

    auto* body = new QHBoxLayout;
    m_list = new QListView(content);
    auto* model = new platform::ArrayControllerItemModel(m_zonesController, {}, m_list);
    model->setColumns({{QStringLiteral("type"), QString(), QStringLiteral("chartTypeDescription")}});
    m_list->setModel(model);
    // setModel gives the list a new selection model, so the binding has to come after it. Without
    // the binding a click in the list would not reach the array controller, and updateZones would
    // not run.
    new platform::ItemSelectionBinding(model, m_list->selectionModel());
    m_list->setFixedWidth(150);
    body->addWidget(m_list);

    auto* right = new QVBoxLayout;
    auto* sliderRow = new QHBoxLayout;
    m_slider = new QSlider(Qt::Horizontal, content);
    // The range lifts the slider's initial value 0 to 2, which emits valueChanged. The signal is
    // connected further down, so this does not count as the user asking for 2 zones.
    m_slider->setRange(2, int(KesaDocumentZones::numberOfZonesInItems()));
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(1);
    m_sliderLabel = new QLabel(content);
    m_sliderLabel->setMinimumWidth(24);
    sliderRow->addWidget(new QLabel(platform::localized(QStringLiteral("UI:Zones:Number of Zones")), content));
    sliderRow->addWidget(m_slider, 1);
    sliderRow->addWidget(m_sliderLabel);
    right->addLayout(sliderRow);

    const auto& preferences = m_data->preferences();
    // Starts without a set; the updateZones call that ends loadWindow hands over the selected one.
    m_zonesViewController = std::make_shared<ZonesViewController>(
        ZonesViewController::Interface::ZonesRangesView, m_data->athlete(), nullptr,
        preferences ? preferences->variableConfiguration() : nullptr);
    right->addWidget(m_zonesViewController->view(), 1);
    body->addLayout(right, 1);
    column->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* doneButton = new QPushButton(platform::localized(QStringLiteral("UI:Button:Done")), content);
    doneButton->setDefault(true);
    buttons->addWidget(doneButton);
    column->addLayout(buttons);
    sheet->setCentralWidget(content);
    sheet->resize(kZonesSheetWidth, kZonesSheetHeight);

    QObject::connect(m_slider, &QSlider::valueChanged, content, [this] { numberOfZonesChanged(); });
    QObject::connect(doneButton, &QPushButton::clicked, content, [this] { done(); });
    setWindow(sheet);
    // Reports later changes only, so the selection made in the constructor needs the explicit
    // updateZones call below.
    m_zonesController->addObserver(this, QStringLiteral("selectionIndexes"), platform::ObservingOptionNew, kZonesSheetSelectionContext);
    updateZones(true);
}

// A set other than the one in the bar is handed over whole, whatever updateRanges says. For the
// same set, false means that its count changed and true leaves its ranges alone: a slider move
// from 5 to 4 keeps the set, so only false brings the bar to 4 zones. With nothing selected the
// bar gets null, the label is emptied and the slider stays where it was.
void ZonesEditorWindowController::updateZones(bool updateRanges)
{
    if (!m_zonesViewController) return;
    const platform::ValueArray selected = m_zonesController->selectedObjects();
    const KesaDocumentZonesPtr zones = selected.empty() ? nullptr : selected.front().toObject<KesaDocumentZones>();
    if (zones == m_zonesViewController->zones()) {
        // The same set with another count of zones in use: its bar is built again.
        if (!updateRanges) m_zonesViewController->updateZonesValueRanges();
    } else {
        m_zonesViewController->setZones(zones);
    }
    if (m_slider && zones) {
        // Unblocked, setValue would come back through numberOfZonesChanged as if the user had
        // moved the slider. For a set with 1 zone the slider stops at 2, and that 2 would be
        // offered to the set as its new count.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(int(zones->numberOfZones()));
    }
    if (m_sliderLabel) m_sliderLabel->setText(zones ? QString::number(zones->numberOfZones()) : QString());
    const auto type = m_activity ? m_activity->activityType() : nullptr;
    // Runs on every pass, also for an unchanged set, and redraws the bar each time.
    m_zonesViewController->setUseNauticalUnits(type && type->usesNauticalUnits());
}

void ZonesEditorWindowController::numberOfZonesChanged()
{
    const platform::ValueArray selected = m_zonesController->selectedObjects();
    const KesaDocumentZonesPtr zones = selected.empty() ? nullptr : selected.front().toObject<KesaDocumentZones>();
    if (!zones || !m_slider) return;
    // The slider reports while it is dragged, so a move from 6 to 3 can pass through 5 and 4 and
    // change the set at each step.
    if (ZonesEditorRules::changeNumberOfZones(zones.get(), m_slider->value())) updateZones(false);
}

void ZonesEditorWindowController::done()
{
    // Takes the focus from the field that has it, so that a field which commits on losing focus
    // does so while the sheet is still up.
    if (isWindowLoaded()) window()->setFocus(Qt::OtherFocusReason);
    endSheetWithReturnCode(platform::ModalResponseOK);
}

void ZonesEditorWindowController::didEndSheet(platform::Window& sheet, int returnCode)
{
    BaseSheetController::didEndSheet(sheet, returnCode);
    // Comes last because the delegate may let go of this controller in the call; nothing after it
    // may touch a member. A delegate of another type, or none, is passed over.
    if (auto* told = dynamic_cast<ZonesEditorWindowControllerDelegate*>(delegate()))
        told->zonesEditorWindowControllerDidClose(*this);
}

void ZonesEditorWindowController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                         const void* context)
{
    // A units change alters only how values are written, so the bar is redrawn and the sets stay
    // as they are. Before loadWindow there is no bar to redraw.
    if (context == kZonesSheetSelectionContext) updateZones(true);
    else if (context == kZonesSheetUnitOptionsContext && m_zonesViewController) m_zonesViewController->updateAll();
}
