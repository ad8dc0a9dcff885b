/*
 * Builds and runs the editor for one or more equipment items, and puts it into a popover and into
 * the sheet that creates a new item. The items go into an array controller with every index
 * selected; a selection proxy over it feeds the bindings, so one field speaks for all items.
 * Parts, picture and lock are not bound: they are filled by hand from the item list and refreshed
 * by observation or after an edit. A host sets the items, then calls updateDisplay, and commits or
 * discards pending input before it lets go.
 */
#include "src/app/views/EquipmentDetailsViewController.h"

#include "BRFramework/BRColorAdjustments.h"
#include "BRFramework/widgets/BRLabelTextField.h"
#include "platform/appkit/Binding.h"
#include "platform/appkit/TokenField.h"
#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/text/BindingMarkers.h"
#include "platform/foundation/text/SelectionProxy.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/app/views/PadlockIcon.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/core/units/WeightValueTransformer.h"
#include "src/presentation/browsing/EquipmentDetailsRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace D = EquipmentDetailsRules;

namespace {
// The contexts are told apart by address in observeValueForKeyPath, not by their text, so each
// needs an array of its own and must be registered through that same array.
const char kPictureChangeContext[] = "kEquipmentDetailsViewControllerPictureChangeContext";
const char kPartsChangeContext[] = "kEquipmentDetailsViewControllerPartsChangeContext";

const char kEquipmentUnitOptionsContext[] = "kEquipmentDetailsViewControllerUnitOptionsChangeContext";

QString detailsText(const char* key) { return platform::localized(QString::fromLatin1(key)); }

// Differing values of several items show as such; the items keep them until the field is edited.
platform::BindingOptions bindingPlaceholders(platform::ValueTransformerPtr transformer = nullptr)
{
    // Without a transformer the options carry a null one, as for name or price, and the value is
    // bound with the placeholders alone.
    platform::BindingOptions options;
    options.multipleValuesPlaceholder = detailsText("UI:Placeholder:Multiple Values");
    options.noSelectionPlaceholder = detailsText("UI:Placeholder:No Selection");
    options.transformer = std::move(transformer);
    return options;
}

// Counters shown with their unit, in the units of the moment; initial values typed as numbers in
// the same units (durations as h:mm:ss).
platform::ValueTransformerPtr counterDisplayTransformer(D::CounterUnit unit)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point at
    // a unit added later. Count leaves the switch and yields null, which binds the plain number.
    switch (unit) {
    case D::CounterUnit::Distance: return std::make_shared<DistanceDisplayValueTransformer>();
    case D::CounterUnit::Duration: return std::make_shared<TimeIntervalValueTransformer>();
    case D::CounterUnit::Elevation: return std::make_shared<SmallDistanceDisplayValueTransformer>();
    case D::CounterUnit::Count: break;
    }
    return nullptr;
}

platform::ValueTransformerPtr counterEditTransformer(D::CounterUnit unit)
{
    // Differs from the display version for distance and elevation only: there the field takes a
    // bare number and the unit stands in the label beside it. Durations use the same transformer
    // both ways.
    switch (unit) {
    case D::CounterUnit::Distance: return std::make_shared<DistanceValueTransformer>();
    case D::CounterUnit::Duration: return std::make_shared<TimeIntervalValueTransformer>();
    case D::CounterUnit::Elevation: return std::make_shared<SmallDistanceValueTransformer>();
    case D::CounterUnit::Count: break;
    }
    return nullptr;
}

QString counterUnitName(D::CounterUnit unit, const AppPreferences& units)
{
    // Durations and plain counts return an empty string, which leaves the label in the unit column
    // blank for those rows.
    switch (unit) {
    case D::CounterUnit::Distance: return units.distanceUnitName();
    case D::CounterUnit::Elevation: return units.smallDistanceUnitName();
    case D::CounterUnit::Duration:
    case D::CounterUnit::Count: break;
    }
    return {};
}

QLineEdit* narrowNumberField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setAlignment(Qt::AlignRight);
    field->setMaximumWidth(110);
    return field;
}

// The top area: filled with the editor's colour, so that the popover's bubble matches it; its
// labels ("Name", "Brand", BRLabelTextFields) take the text colour that reads on it (white on the
// black of an item without a picture).
class EquipmentTopArea : public BRLabelTextFieldBackgroundView, private BRLabelTextFieldBackgroundViewDelegate {
public:
    // The colour comes as a function rather than a value, so each paint and each label query gets
    // the colour of the moment and nothing has to be pushed in when the item changes.
    explicit EquipmentTopArea(QWidget* parent, std::function<std::optional<platform::Color>()> color)
        : BRLabelTextFieldBackgroundView(parent), m_color(std::move(color))
    {
        setColorDelegate(this);
    }

protected:
    std::optional<platform::Color>
    labelTextFieldBackgroundViewNeedsBackgroundColor(BRLabelTextFieldBackgroundView&) override
    {
        return m_color();
    }

    void paintEvent(QPaintEvent*) override
    {
        // Without a colour, which is the case while no item is set, nothing is painted and the
        // parent's background shows.
        if (const auto color = m_color()) QPainter(this).fillRect(rect(), color->toQColor());
    }

private:
    std::function<std::optional<platform::Color>()> m_color;
};
} // namespace

EquipmentDetailsViewController::EquipmentDetailsViewController(KesaData& data, QWidget* parent)
    : m_data(data), m_itemsController(std::make_shared<platform::ArrayController>())
{
    // The proxy must exist before buildView, because bindFields, at the end of it, binds the
    // fields to m_selection.
    m_selection = std::make_shared<platform::SelectionProxy>(m_itemsController, m_data.undoManager());
    buildView(parent);
    // Kept apart from m_observations, which is emptied on each change of items and in
    // disconnectObject; the unit observation has to last as long as the controller.
    m_unitObservations.add(AppPreferences::sharedPreferences(), QStringLiteral("unitOptions"),
                           kEquipmentUnitOptionsContext);
}

EquipmentDetailsViewController::~EquipmentDetailsViewController()
{
    // Observations go first and the bindings next, so that no change reaches a half-destroyed
    // controller. The picture view may outlive this object when a parent owns it, hence its target
    // is cleared too.
    m_observations.removeAll();
    m_unitObservations.removeAll();
    for (platform::Binding* binding : m_bindings.bindings()) platform::Binding::unbind(binding->widget());
    if (m_picture) m_picture->setTarget(nullptr);
    // A view with a parent is left to Qt, which deletes children with their parent. Only a
    // parentless one is deleted here, and the base lets go of it first so that it does not keep a
    // dangling pointer.
    if (QWidget* widget = isViewLoaded() ? view() : nullptr; widget && !widget->parent()) {
        setView(nullptr);
        delete widget;
    }
}

void EquipmentDetailsViewController::buildView(QWidget* parent)
{
    auto* root = new QWidget(parent);
    root->setObjectName(QStringLiteral("EquipmentDetailsView"));
    root->setMinimumWidth(420);
    root->setMaximumWidth(460);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);

    // The area asks topContainerViewColor through this capture, the same source the popover and
    // the sheet title use, so all of them show one colour.
    m_top = new EquipmentTopArea(root, [this] { return topContainerViewColor(); });
    auto* top = new QHBoxLayout(m_top);
    top->setContentsMargins(14, 12, 14, 12);
    m_picture = new BRBorderedImageView(m_top);
    m_picture->setFixedSize(96, 96);
    m_picture->smallSize = true;
    m_picture->roundBorder = true;
    m_picture->borderWidth = 6;
    m_picture->setTarget(this);
    top->addWidget(m_picture);
    auto* names = new QFormLayout;
    m_name = new QComboBox(m_top);
    m_brand = new QComboBox(m_top);
    for (QComboBox* combo : {m_name.data(), m_brand.data()}) combo->setEditable(true);
    names->addRow(new BRLabelTextField(detailsText("UI-EQ-FIELD:Name"), m_top), m_name);
    names->addRow(new BRLabelTextField(detailsText("UI-EQ-FIELD:Brand"), m_top), m_brand);
    top->addLayout(names, 1);
    m_lock = new QPushButton(m_top);
    m_lock->setFlat(true);
    QObject::connect(m_lock, &QPushButton::clicked, m_top, [this] { toggleLock(); });
    top->addWidget(m_lock, 0, Qt::AlignTop);
    layout->addWidget(m_top);

    m_tabs = new QTabWidget(root);
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(buildDetailsPage(), detailsText("UI-EQ-TAB:Details"));
    m_tabs->addTab(buildUsagePage(), detailsText("UI-EQ-TAB:Usage"));
    layout->addWidget(m_tabs);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(14, 0, 14, 8);
    m_clearPicture = new QPushButton(detailsText("UI-EQ-BTN:Clear Picture"), root);
    QObject::connect(m_clearPicture, &QPushButton::clicked, root, [this] { clearPicture(); });
    buttons->addWidget(m_clearPicture);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    setView(root);
    // Both calls need the finished pages: setupTokens uses the token fields of the details page,
    // and bindFields walks m_counterFields, which buildUsagePage fills.
    setupTokens();
    bindFields();
}

QWidget* EquipmentDetailsViewController::buildDetailsPage()
{
    // Created without a parent; addTab in buildView hands the page to the tab widget.
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setContentsMargins(14, 8, 14, 8);
    m_store = new QComboBox(page);
    m_store->setEditable(true);
    form->addRow(detailsText("UI-EQ-FIELD:Store"), m_store);
    m_purchasedOn = new QDateEdit(page);
    m_purchasedOn->setCalendarPopup(true);
    form->addRow(detailsText("UI-EQ-FIELD:Purchased"), m_purchasedOn);
    form->addRow(detailsText("UI-EQ-FIELD:Price"), m_price = narrowNumberField(page));
    auto* weightRow = new QHBoxLayout;
    weightRow->addWidget(m_weight = narrowNumberField(page));
    weightRow->addWidget(m_weightUnit = new QLabel(page), 1);
    form->addRow(detailsText("UI-EQ-FIELD:Weight"), weightRow);
    m_rating = new QComboBox(page);
    form->addRow(detailsText("UI-EQ-FIELD:Rating"), m_rating);
    m_tags = new platform::TokenField(page);
    form->addRow(detailsText("UI-EQ-FIELD:Tags"), m_tags);
    auto* partsRow = new QHBoxLayout;
    m_parts = new platform::TokenField(page);
    m_partsButton = new QToolButton(page);
    m_partsButton->setText(detailsText("UI-EQ-BTN:Parts Menu"));
    m_partsButton->setPopupMode(QToolButton::InstantPopup);
    // A tool button does not take ownership of its menu, so the controller holds it. The entries
    // are made anew each time the menu is about to show, which keeps titles and check marks in
    // step with the store and the items.
    m_partsMenu = std::make_unique<QMenu>();
    m_partsButton->setMenu(m_partsMenu.get());
    QObject::connect(m_partsMenu.get(), &QMenu::aboutToShow, page, [this] { rebuildPartsMenu(); });
    partsRow->addWidget(m_parts, 1);
    partsRow->addWidget(m_partsButton);
    form->addRow(detailsText("UI-EQ-FIELD:Parts"), partsRow);
    m_retired = new QCheckBox(detailsText("UI-EQ-FIELD:Retired"), page);
    form->addRow(QString(), m_retired);
    m_autoAssign = new QCheckBox(detailsText("UI-EQ-FIELD:Auto Assign"), page);
    form->addRow(QString(), m_autoAssign);
    m_notes = new QPlainTextEdit(page);
    m_notes->setFixedHeight(64);
    form->addRow(detailsText("UI-EQ-FIELD:Notes"), m_notes);
    return page;
}

// The counters as the store keeps them beside their initial values (what the item had before its
// first activity here); changing an initial value moves its counter by the difference.
QWidget* EquipmentDetailsViewController::buildUsagePage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(14, 8, 14, 8);
    grid->addWidget(new QLabel(detailsText("UI-EQ-FIELD:Counters"), page), 0, 1);
    grid->addWidget(new QLabel(detailsText("UI-EQ-FIELD:Initial"), page), 0, 2);
    for (const D::CounterRow& row : D::counterRows()) {
        const int line = int(m_counterFields.size()) + 1;
        CounterFields fields{row, new QLabel(page), narrowNumberField(page), new QLabel(page)};
        fields.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(new QLabel(detailsText(row.titleKey), page), line, 0);
        grid->addWidget(fields.value, line, 1);
        grid->addWidget(fields.initial, line, 2);
        grid->addWidget(fields.unit, line, 3);
        m_counterFields.push_back(fields);
    }
    m_resetCounters = new QPushButton(detailsText("UI-EQ-BTN:Reset Counters"), page);
    QObject::connect(m_resetCounters, &QPushButton::clicked, page, [this] { resetCounters(); });
    grid->addWidget(m_resetCounters, int(m_counterFields.size()) + 1, 2, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(int(m_counterFields.size()) + 2, 1);
    return page;
}

void EquipmentDetailsViewController::bindFields()
{
    using platform::Binding;
    using platform::BindingOptions;
    // Dropping the old set first keeps a second call from binding the fields twice.
    m_bindings.clear();
    m_bindings.add(Binding::bindComboBox(m_name, m_selection, QStringLiteral("name"), bindingPlaceholders()));
    m_bindings.add(Binding::bindComboBox(m_brand, m_selection, QStringLiteral("brand"), bindingPlaceholders()));
    m_bindings.add(Binding::bindComboBox(m_store, m_selection, QStringLiteral("store"), bindingPlaceholders()));
    m_bindings.add(Binding::bind(m_tags.data(), m_selection, QStringLiteral("tags")));
    m_bindings.add(Binding::bind(m_retired.data(), m_selection, QStringLiteral("retired")));
    m_bindings.add(Binding::bind(m_autoAssign.data(), m_selection, QStringLiteral("autoAssign")));
    m_bindings.add(Binding::bind(m_purchasedOn.data(), m_selection, QStringLiteral("purchasedOn")));
    m_bindings.add(Binding::bind(m_price.data(), m_selection, QStringLiteral("price"), bindingPlaceholders()));
    m_bindings.add(Binding::bind(m_weight.data(), m_selection, QStringLiteral("weight"),
                                 bindingPlaceholders(std::make_shared<WeightValueTransformer>())));
    m_bindings.add(
        Binding::bindPopUp(m_rating, m_selection, QStringLiteral("rating"), D::ratingChoices(), bindingPlaceholders()));
    m_bindings.add(Binding::bind(m_notes.data(), m_selection, QStringLiteral("notes")));
    // Each counter row gets two bindings: the running value with its unit in the text, and the
    // initial value through the edit transformer. The label that shows the unit of the initial
    // value is not bound; updateUnitNames sets it.
    for (const CounterFields& fields : m_counterFields) {
        m_bindings.add(Binding::bind(fields.value.data(), m_selection, fields.row.counterKey,
                                     bindingPlaceholders(counterDisplayTransformer(fields.row.unit))));
        m_bindings.add(Binding::bind(fields.initial.data(), m_selection, fields.row.initialKey,
                                     bindingPlaceholders(counterEditTransformer(fields.row.unit))));
    }
    updateUnitNames();
}

void EquipmentDetailsViewController::updateUnitNames()
{
    // Called after binding and again when the unit setting changes, since the labels hold plain
    // text that does not follow the setting by itself.
    const AppPreferences& units = AppPreferences::sharedPreferences();
    m_weightUnit->setText(units.weightUnitName());
    for (const CounterFields& fields : m_counterFields) fields.unit->setText(counterUnitName(fields.row.unit, units));
}

QWidget* EquipmentDetailsViewController::fieldForKey(const QString& key) const
{
    // Finds the widget by the key path of its binding, such as "weight". Keys without a binding
    // give null, among them "partIds", whose field is wired by hand in setupTokens.
    for (platform::Binding* binding : m_bindings.bindings())
        if (binding->keyPath() == key) return binding->widget();
    return nullptr;
}

void EquipmentDetailsViewController::setupTokens()
{
    platform::TokenField::Delegate tags;
    tags.completions = [this](const QString& typed) {
        // The tag list is fetched at the first completion and then reused for each further
        // keystroke; disconnectObject drops it.
        if (!m_tagsCached) m_tagsCached = m_data.selectionChoices().tags();
        return D::completions(*m_tagsCached, typed);
    };
    m_tags->setDelegate(tags);

    platform::TokenField::Delegate parts;
    // The tokens of this field stand for item ids, not names: the delegate turns an id into a name
    // for display and a typed name back into an id. The store is looked up at each call, as it may
    // be absent.
    parts.displayText = [this](const QVariant& id) {
        return m_data.equipment() ? D::partTokenDisplayName(*m_data.equipment(), id.toString()) : QString();
    };
    parts.representedObject = [this](const QString& typed) -> QVariant {
        const QString id = m_data.equipment() ? D::partIdForTypedName(*m_data.equipment(), m_items, typed) : QString();
        // An invalid variant tells the field that the typed name matches no part; an empty string
        // wrapped in a variant would count as a value.
        return id.isEmpty() ? QVariant() : QVariant(id);
    };
    parts.completions = [this](const QString& typed) {
        return m_data.equipment() ? D::completions(D::partCandidates(*m_data.equipment(), m_items), typed) : QStringList();
    };
    m_parts->setDelegate(parts);
    QObject::connect(m_parts, &platform::TokenField::objectsChanged, m_parts, [this] {
        if (!m_data.equipment()) return;
        QStringList ids;
        for (const QVariant& object : m_parts->objects()) ids << object.toString();
        // The ids from the field are filtered before they are stored. If the field holds A and B
        // and only A is accepted, every item gets the list with A alone.
        ids = D::acceptedPartIds(*m_data.equipment(), m_items, ids);
        groupedEdit(QStringLiteral("partIds"), [&] {
            // An empty list is stored as no value at all, so removing the last token leaves the
            // items without part ids instead of with an empty list.
            for (const auto& item : m_items) item->setPartIds(ids.isEmpty() ? std::nullopt : std::optional<QStringList>(ids));
        });
        // Fills the field from the stored ids again, so tokens that were filtered out above
        // disappear from it.
        refreshTokens();
    });
}

template <class F> void EquipmentDetailsViewController::groupedEdit(const QString& key, F&& edit)
{
    // Edits that touch several items go through the proxy under one key, so they are handled as a
    // group; the proxy was given the document's undo manager for this.
    m_selection->performGroupedEdit(key, std::forward<F>(edit));
}

// ---- items --------------------------------------------------------------------------------------

void EquipmentDetailsViewController::setEquipmentItems(std::vector<EquipmentPtr> items)
{
    // Compares the pointers in order, so handing in the same items again changes nothing and keeps
    // what is being typed. After disconnectObject the list is empty, and the same items load
    // afresh.
    if (items == m_items) return;
    // The observations of the old items end before the list is replaced, while the items are still
    // held.
    m_observations.removeAll();
    m_items = std::move(items);
    platform::ValueArray content;
    std::vector<int> all;
    for (const auto& item : m_items) {
        content.emplace_back(item);
        // The size before the push is the index of the item: three items give 0, 1 and 2. With all
        // of them selected, the proxy stands for the whole list.
        all.push_back(int(all.size()));
        m_observations.add(*item, QStringLiteral("picture_png"), kPictureChangeContext);
        m_observations.add(*item, QStringLiteral("partIds"), kPartsChangeContext);
    }
    // The content has to be in place before the selection, because the indexes refer to it.
    m_itemsController->setContent(content);
    m_itemsController->setSelectionIndexes(platform::IndexSet::fromVector(all));
    // Over several items an untouched field leaves their differing values alone.
    m_bindings.refresh();
    // The parts field has no binding, so the refresh above does not reach it. Picture, top colour
    // and padlock are not updated here either; callers follow up with updateDisplay.
    refreshTokens();
    updateCounterLock();
}

void EquipmentDetailsViewController::refreshTokens()
{
    QVariantList ids;
    // Shows the parts of the first item only, while an edit in the field writes its list to all
    // items. Without an item, or without part ids, the field is emptied.
    if (const EquipmentPtr first = firstEquipmentItem())
        for (const QString& id : first->partIds().value_or(QStringList())) ids << id;
    m_parts->setObjects(ids);
}

void EquipmentDetailsViewController::updateDisplay()
{
    // Covers what the bindings do not: the picture with its colour, the padlock, the enabled
    // initial fields and the clear button.
    updatePicture();
    updateLockButton();
    updateCounterLock();
    m_clearPicture->setEnabled(clearPictureEnabled());
}

void EquipmentDetailsViewController::updatePicture()
{
    // The cached colour must go before topContainerViewColor is asked below; otherwise the border
    // and the labels would keep the colour of the previous picture.
    m_topColor.reset();
    const EquipmentPtr first = firstEquipmentItem();
    m_picture->setImage(first ? first->pictureOrPlaceHolder() : QImage());
    const auto color = topContainerViewColor();
    // The ring around the picture takes the inverse of the area's colour so that it stands out;
    // without an item it has none.
    m_picture->borderColor = color ? std::optional<platform::Color>(invertedColor(*color)) : std::nullopt;
    m_picture->update();
    // The labels pick their text colour from the background, so they have to be told once the new
    // colour can be had.
    if (m_top) static_cast<EquipmentTopArea*>(m_top.data())->viewDidUpdateBackgroundColor();
    if (m_clearPicture) m_clearPicture->setEnabled(clearPictureEnabled());
}

std::optional<platform::Color> EquipmentDetailsViewController::topContainerViewColor()
{
    // Worked out once per picture and then served from the cache, since painting asks for it
    // repeatedly. Without an item nothing is cached, so the first item set later is still
    // evaluated.
    if (m_topColor) return *m_topColor;
    const EquipmentPtr first = firstEquipmentItem();
    if (!first) return std::nullopt;
    m_topColor = D::topColorForPicture(first->pictureOrPlaceHolder());
    return *m_topColor;
}

void EquipmentDetailsViewController::setLockButtonHidden(bool hidden)
{
    if (m_lock) m_lock->setHidden(hidden);
}

bool EquipmentDetailsViewController::isLocked() const
{
    // One item that is not editable locks the whole set: of three items with two editable, the
    // answer is locked. The empty case needs its own test, because all_of holds for an empty range
    // and would report it as unlocked.
    return m_items.empty() || !std::all_of(m_items.begin(), m_items.end(), [](const EquipmentPtr& e) { return e->editable(); });
}

void EquipmentDetailsViewController::updateLockButton()
{
    if (!m_lock) return;
    // The icon is drawn for the current text colour and pixel ratio, so it is made again at each
    // call instead of being kept.
    m_lock->setIcon(padlockIcon(isLocked(), m_lock->palette().color(QPalette::ButtonText), m_lock->devicePixelRatioF()));
}

void EquipmentDetailsViewController::toggleLock()
{
    // The editable flag is not among the observed keys, so the padlock and the initial fields are
    // refreshed by hand afterwards.
    for (const auto& item : m_items) item->setEditable(!item->editable());
    updateLockButton();
    updateCounterLock();
}

void EquipmentDetailsViewController::updateCounterLock()
{
    // The lock guards the initial counters: a change there moves the counters themselves.
    const bool locked = isLocked();
    for (const CounterFields& fields : m_counterFields) fields.initial->setEnabled(!locked);
}

bool EquipmentDetailsViewController::clearPictureEnabled() const
{
    const EquipmentPtr first = firstEquipmentItem();
    // Asks for the item's own picture data, not for what is displayed: an item that shows the
    // placeholder has nothing to clear.
    return first && !first->picturePng().isEmpty();
}

void EquipmentDetailsViewController::clearPicture()
{
    groupedEdit(QStringLiteral("picture"), [&] {
        for (const auto& item : m_items) {
            // A null image removes the picture, and the flag records that none was chosen by the
            // user any more. The redraw is left to the picture_png observation, which leads to
            // updatePicture.
            item->setPicture(QImage());
            item->setUserAssignedPicture(false);
        }
    });
}

void EquipmentDetailsViewController::resetCounters()
{
    if (!m_data.equipment()) return;
    m_data.equipment()->resetCountersForItems(m_items, m_data.activities(), nullptr);
    updateDisplay();
}

void EquipmentDetailsViewController::assignPart(const QString& uniqueId)
{
    groupedEdit(QStringLiteral("partIds"), [&] {
        for (const auto& item : m_items) item->togglePartId(uniqueId);
    });
    refreshTokens();
}

void EquipmentDetailsViewController::rebuildPartsMenu()
{
    // Clearing deletes the old actions together with their connections, so repeated rebuilding
    // does not pile up handlers. Without an equipment store the menu stays empty.
    m_partsMenu->clear();
    if (!m_data.equipment()) return;
    for (const D::PartMenuEntry& entry : D::partsMenuEntries(*m_data.equipment(), m_items)) {
        QAction* action = m_partsMenu->addAction(entry.title);
        action->setCheckable(true);
        action->setChecked(entry.checked);
        action->setEnabled(entry.enabled);
        action->setData(entry.uniqueId);
        // The id is copied into the handler, since the loop's entry is gone by the time the action
        // is triggered.
        QObject::connect(action, &QAction::triggered, m_partsMenu.get(), [this, id = entry.uniqueId] { assignPart(id); });
    }
}

QMenu* EquipmentDetailsViewController::partsMenu()
{
    // Rebuilt here as well, so a caller that reads the menu without showing it gets the current
    // entries.
    rebuildPartsMenu();
    return m_partsMenu.get();
}

void EquipmentDetailsViewController::BRBorderedImageViewDidReceiveDroppedImage(BRBorderedImageView&, const QImage& image)
{
    // A drop that could not be read as an image only beeps; the items keep their pictures. A null
    // image let through would remove them, just as clearPicture does.
    if (image.isNull()) {
        QApplication::beep();
        return;
    }
    groupedEdit(QStringLiteral("picture"), [&] {
        for (const auto& item : m_items) {
            item->setPicture(image);
            item->setUserAssignedPicture(true);
        }
    });
}

void EquipmentDetailsViewController::commitEditing() { m_bindings.commitEditing(); }

void EquipmentDetailsViewController::discardEditing() { m_bindings.discardEditing(); }

void EquipmentDetailsViewController::disconnectObject()
{
    // Pending input is committed while the items are still set; after the clearing below it would
    // have no target. With no items there is nothing to commit to.
    if (!m_items.empty()) commitEditing();
    m_observations.removeAll();
    m_items.clear();
    m_itemsController->setContent({});
    m_tagsCached.reset();
    if (m_picture) m_picture->setImage(QImage());
}

void EquipmentDetailsViewController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                            const void* context)
{
    // The comparison is by address. A picture change also reaches the top colour and the clear
    // button, because updatePicture handles all three.
    if (context == kPictureChangeContext) updatePicture();
    else if (context == kPartsChangeContext) refreshTokens();
    else if (context == kEquipmentUnitOptionsContext) {
        // The transformers read the units when they convert: show every value again.
        m_bindings.refresh();
        updateUnitNames();
    }
}

// ---- the popover --------------------------------------------------------------------------------

EquipmentDetailsViewContainerController::EquipmentDetailsViewContainerController(KesaData& data)
    : BRShapeWindowViewController(new QWidget())
{
    QWidget* root = view();
    root->setObjectName(QStringLiteral("EquipmentDetails"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 10);
    // With root as its parent the details view belongs to the widget tree, so the details
    // controller's destructor unbinds its fields but leaves deleting the widget to Qt.
    m_details = std::make_unique<EquipmentDetailsViewController>(data, root);
    layout->addWidget(m_details->view());
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch(1);
    m_done = new QPushButton(detailsText("UI:Button:Done"), root);
    m_done->setDefault(true);
    QObject::connect(m_done, &QPushButton::clicked, root, [this] { doneEdit(); });
    buttons->addWidget(m_done);
    layout->addLayout(buttons);
}

EquipmentDetailsViewContainerController::~EquipmentDetailsViewContainerController() = default;

void EquipmentDetailsViewContainerController::editEquipment(std::vector<EquipmentPtr> items)
{
    m_details->setEquipmentItems(std::move(items));
    // Must follow setEquipmentItems, which leaves picture and padlock alone. The size is taken
    // last, when the fields already hold the new content.
    m_details->updateDisplay();
    view()->resize(view()->sizeHint());
}

void EquipmentDetailsViewContainerController::doneEdit()
{
    // Input still in a field is written to the items before the popover is told to finish.
    m_details->commitEditing();
    finishEditing();
}

// Commits what is pending as long as items are set, so a caller that wants it dropped has to call
// cancelEdits first.
void EquipmentDetailsViewContainerController::disconnectObject() { m_details->disconnectObject(); }
void EquipmentDetailsViewContainerController::cancelEdits() { m_details->discardEditing(); }

EquipmentDetailsWindowController::EquipmentDetailsWindowController(KesaData& data, std::vector<EquipmentPtr> items)
{
    auto container = std::make_shared<EquipmentDetailsViewContainerController>(data);
    // The container gets its items before it becomes the view controller, so its size and top
    // colour are known by then.
    container->editEquipment(std::move(items));
    setViewController(container);
}

EquipmentDetailsViewContainerController& EquipmentDetailsWindowController::container() const
{
    // The cast holds because the constructor sets this type of controller; setting another one
    // would break it.
    return static_cast<EquipmentDetailsViewContainerController&>(*viewController());
}

bool EquipmentDetailsWindowController::wantsBackgroundViewColorizationWithTopView(QWidget*& topView, platform::Color& color)
{
    EquipmentDetailsViewController& details = container().detailsController();
    const auto top = details.topContainerViewColor();
    // Without an item there is no colour, and both output arguments stay untouched.
    if (!top) return false;
    topView = details.topContainerView();
    color = *top;
    return true;
}

// ---- the new-equipment sheet --------------------------------------------------------------------

NewEquipmentSheetController::NewEquipmentSheetController(BaseSheetDocument* document, KesaData& data)
    : NewObjectSheetController(document), m_data(data), m_equipment(std::make_shared<Equipment>())
{
    // The new item lives only in this sheet until it is confirmed. Being editable, it counts as
    // unlocked, so its initial counters can be typed at once.
    m_equipment->setEditable(true);
    // The type is preset from what the document remembered of the last new object; without
    // preferences an empty value is passed, and without activity types the item's own default
    // stays.
    const platform::Value remembered = data.preferences() ? data.preferences()->lastNewObjectInfo() : platform::Value();
    if (data.activityTypes()) m_equipment->setActivityTypeId(D::typeIdForNewEquipment(remembered, *data.activityTypes()));
}

NewEquipmentSheetController::~NewEquipmentSheetController() = default;

QString NewEquipmentSheetController::headingText() const { return detailsText("IOS:Equipment:Action:Create"); }

QWidget* NewEquipmentSheetController::makeDetailsView(QWidget* parent)
{
    m_details = std::make_unique<EquipmentDetailsViewController>(m_data, parent);
    m_details->setEquipmentItems({m_equipment});
    m_details->updateDisplay();
    // Hidden because the sheet's item has just been made editable, and locking it here would only
    // disable the initial counters.
    m_details->setLockButtonHidden(true);
    return m_details->view();
}

std::optional<platform::Color> NewEquipmentSheetController::titleColor() const
{
    // Empty until makeDetailsView has run, since the colour comes from the details controller.
    return m_details ? m_details->topContainerViewColor() : std::nullopt;
}

void NewEquipmentSheetController::commitEdits()
{
    if (m_details) m_details->commitEditing();
}

void NewEquipmentSheetController::discardEdits()
{
    if (m_details) m_details->discardEditing();
}

void NewEquipmentSheetController::didEndSheet(platform::Window& sheet, int returnCode)
{
    // The base finishes its part first. The remembered type and the store are touched only on OK;
    // after any other code the new item is never added.
    BaseSheetController::didEndSheet(sheet, returnCode);
    if (returnCode == platform::ModalResponseOK) {
        if (m_data.preferences())
            m_data.preferences()->setLastNewObjectInfo(
                D::rememberedInfo(m_data.preferences()->lastNewObjectInfo(), m_equipment->activityTypeId()));
        if (m_data.equipment()) m_data.equipment()->addEquipment(m_equipment);
    }
    // The delegate hears of the closing whatever the return code, and after the item was added, so
    // on OK with a store present it finds the item there. A delegate of another type is skipped.
    if (auto* told = dynamic_cast<NewEquipmentSheetControllerDelegate*>(delegate())) told->newEquipmentSheetDidClose(*this);
}
