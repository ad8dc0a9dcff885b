/*
 * Edits a group's title and predicate in a sheet while the group itself stays untouched until the
 * sheet has ended with OK. The stored predicate is converted to display units into m_groupCopy,
 * shown by the editor, copied back when the editor changes and converted to stored units at the
 * end. displaySheetForWindow() fills the controls and fits the height, doneEditing() or
 * cancelEditing() ends the sheet, and didEndSheet() writes the result and tells the delegate.
 * m_previousRowCount and m_resize carry the height from one row change to the next.
 */
#include "src/app/views/CustomActivityGroupEditorSheetController.h"

#include "BRFramework/controls/BRValueAnimation.h"
#include "BRFramework/widgets/BRPredicateEditorRowTemplate.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/groups/ActivityGroupNode.h"
#include "src/core/units/Units.h"
#include "src/presentation/browsing/CustomGroupPredicateConversion.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr double kGroupSheetResizeDuration = 0.2;
// The sheet without the editor's rows: margins, title row, buttons.
constexpr int kGroupSheetChromeHeight = 106;
constexpr int kGroupSheetWidth = 720;

// Sets the sheet's height at each frame; the window keeps its top edge (its position).
class SheetHeightAnimation : public BRValueAnimationDelegate {
public:
    SheetHeightAnimation(platform::Window* sheet, int from, int to) : m_sheet(sheet), m_from(from), m_to(to) {}
    void valueAnimation(BRValueAnimation&, float progress, const platform::Value&) override
    {
        // A progress of 0 gives m_from and 1 gives m_to; halfway from 166 to 256 the height is 166
        // + 0.5 * 90 = 211.
        if (m_sheet) m_sheet->resize(m_sheet->width(), int(std::lround(m_from + progress * (m_to - m_from))));
    }

private:
    QPointer<platform::Window> m_sheet;
    int m_from, m_to;
};

BRPredicateEditor::ValueType groupSheetValueType(CustomGroupPredicate::RowKind kind)
{
    switch (kind) {
    case CustomGroupPredicate::RowKind::Date: return BRPredicateEditor::ValueType::Date;
    case CustomGroupPredicate::RowKind::Real: return BRPredicateEditor::ValueType::Double;
    case CustomGroupPredicate::RowKind::Integer: return BRPredicateEditor::ValueType::Integer;
    default: return BRPredicateEditor::ValueType::String; // text, and durations typed as text
    }
}

} // namespace

CustomActivityGroupEditorSheetController::CustomActivityGroupEditorSheetController(BaseSheetDocument* document,
                                                                                   std::shared_ptr<ActivityGroupNode> group,
                                                                                   int64_t unitOptions)
    : BaseSheetController(document)
    , m_groupOriginal(std::move(group))
    , m_groupCopy(m_groupOriginal->copy())
    , m_unitOptions(unitOptions)
{
    // From here on the copy holds display units while the original holds stored ones; the two
    // predicates must not be exchanged without a conversion.
    m_groupCopy->setPredicate(displayPredicateFromQueryPredicate(m_groupOriginal->predicate()));
    // The rows' unit labels follow the application's unit names.
    if (!OHPredicateEditorRowTemplate::applicationSettings())
        OHPredicateEditorRowTemplate::setApplicationSettings(&AppPreferences::sharedPreferences());
}

CustomActivityGroupEditorSheetController::~CustomActivityGroupEditorSheetController()
{
    if (m_resize) m_resize->stopAnimation();
}

platform::PredicatePtr CustomActivityGroupEditorSheetController::displayPredicateFromQueryPredicate(
    const platform::PredicatePtr& predicate) const
{
    return CustomGroupPredicate::convert(predicate, CustomGroupPredicate::Direction::ToDisplay, m_unitOptions).predicate;
}

std::optional<platform::PredicatePtr> CustomActivityGroupEditorSheetController::queryPredicateFromDisplayPredicate(
    const platform::PredicatePtr& predicate) const
{
    const auto result = CustomGroupPredicate::convert(predicate, CustomGroupPredicate::Direction::ToStored, m_unitOptions);
    // One unreadable value rejects the whole predicate. nullopt stands for that failure alone,
    // apart from whatever pointer a successful conversion returns.
    if (result.unreadableValues > 0) return std::nullopt;
    return result.predicate;
}

std::vector<BRPredicateEditor::RowTemplate> CustomActivityGroupEditorSheetController::predicateEditorRowTemplates()
{
    std::vector<BRPredicateEditor::RowTemplate> rows;
    for (const CustomGroupPredicate::RowTemplate& row : CustomGroupPredicate::rowTemplates()) {
        BRPredicateEditor::RowTemplate shown;
        shown.keyPath = row.keyPath;
        shown.title = units::localizedOrKey(row.titleKey);
        shown.valueType = groupSheetValueType(row.kind);
        shown.operators = CustomGroupPredicate::operatorsForKind(row.kind);
        shown.options = CustomGroupPredicate::optionsForKind(row.kind);
        shown.unitIsSettingKey = row.unitIsSettingKey;
        // A setting key is passed on untouched, because the row finds its unit name through it; an
        // empty unit stays empty, and other units are localized here.
        shown.unit = row.unitIsSettingKey || row.unit.isEmpty() ? row.unit : units::localizedOrKey(row.unit);
        rows.push_back(std::move(shown));
    }
    return rows;
}

void CustomActivityGroupEditorSheetController::loadWindow()
{
    auto* sheet = new platform::Window;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 14, 16, 14);
    auto* titleRow = new QFormLayout;
    m_titleField = new QLineEdit(content);
    titleRow->addRow(platform::localized(QStringLiteral("CUSTOMGROUP:Title")), m_titleField);
    column->addLayout(titleRow);

    m_editor = new BRPredicateEditor;
    m_editor->setRowTemplates(predicateEditorRowTemplates());
    // A value the stored units cannot take marks its row.
    const int64_t unitOptions = m_unitOptions;
    m_editor->setValueValidator([unitOptions](const QString& keyPath, const QString& text) {
        // The text is put into a throwaway equality comparison and sent through the conversion
        // used for saving, so a row's mark and the check in doneEditing() judge by the same rule.
        const auto probe = platform::ComparisonPredicate::keyPathComparison(keyPath, platform::ComparisonPredicate::Operator::EqualTo,
                                                                            platform::Value(text));
        return CustomGroupPredicate::convert(probe, CustomGroupPredicate::Direction::ToStored, unitOptions).unreadableValues == 0;
    });
    // The rows scroll while the sheet's height catches up with them.
    auto* scroller = new QScrollArea(content);
    scroller->setFrameShape(QFrame::StyledPanel);
    scroller->setWidgetResizable(true);
    scroller->setWidget(m_editor);
    column->addWidget(scroller, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(platform::localized(QStringLiteral("CUSTOMGROUP:Cancel")), content);
    m_okButton = new QPushButton(platform::localized(QStringLiteral("CUSTOMGROUP:OK")), content);
    m_okButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_okButton);
    column->addLayout(buttons);
    sheet->setCentralWidget(content);
    // Two rows is the height that m_previousRowCount = 2 stands for in displaySheetForWindow();
    // the two must change together.
    sheet->resize(kGroupSheetWidth, kGroupSheetChromeHeight + 2 * BRPredicateEditor::rowHeight());

    QObject::connect(m_editor, &BRPredicateEditor::changed, content, [this] { predicateEditorChanged(); });
    QObject::connect(cancel, &QPushButton::clicked, content, [this] { cancelEditing(); });
    sheet->setCancelButton(cancel);
    QObject::connect(m_okButton, &QPushButton::clicked, content, [this] { doneEditing(); });
    setWindow(sheet);
}

bool CustomActivityGroupEditorSheetController::displaySheetForWindow(platform::Window& window)
{
    // Called for its effect: loadWindow() must have made the title field, editor and button before
    // they are used below.
    this->window();
    m_titleField->setText(m_groupCopy->title());
    m_editor->setPredicate(m_groupCopy->predicate());
    // Laid out for two rows: grow at once to the rows shown.
    m_previousRowCount = 2;
    autoAdjustSheetSize(false);
    m_okButton->setEnabled(m_editor->isValid());
    return BaseSheetController::displaySheetForWindow(window);
}

void CustomActivityGroupEditorSheetController::predicateEditorChanged()
{
    // The copy takes the display predicate as it stands, without a check for validity; the title
    // is left until doneEditing().
    m_groupCopy->setPredicate(m_editor->predicate());
    m_okButton->setEnabled(m_editor->isValid());
    autoAdjustSheetSize(true);
}

void CustomActivityGroupEditorSheetController::autoAdjustSheetSize(bool animated)
{
    platform::Window* sheet = window();
    const int rows = m_editor->numberOfRows();
    if (!sheet || rows == m_previousRowCount) return;
    // From the height being aimed at, so that changes during an animation add up.
    const int current = m_resize ? int(m_resize->endValue()) : sheet->height();
    // With rows 30 high and 2 shown at 166, growing to 5 gives 166 + 3 * 30 = 256. A sixth row
    // added during that animation aims at 256 + 30 = 286, whatever height the sheet has reached.
    const int target = current + (rows - m_previousRowCount) * BRPredicateEditor::rowHeight();
    m_previousRowCount = rows;
    resizeSheetTo(target, animated);
}

void CustomActivityGroupEditorSheetController::resizeSheetTo(int height, bool animated)
{
    platform::Window* sheet = window();
    // At most one resize runs: the old one is stopped before a new one, or a direct resize, sets
    // the height, since both would write to the same sheet.
    if (m_resize) {
        m_resize->stopAnimation();
        m_resize.reset();
    }
    if (!animated) {
        sheet->resize(sheet->width(), height);
        return;
    }
    // Starts from the height on screen, which may lie between two targets, so an interrupted
    // resize goes on without a jump.
    auto target = std::make_shared<SheetHeightAnimation>(sheet, sheet->height(), height);
    m_resize = std::make_shared<BRValueAnimation>(kGroupSheetResizeDuration, 0, target, platform::Value());
    // The frames take their heights from the delegate; the end value is what autoAdjustSheetSize()
    // reads back as the height aimed at.
    m_resize->setEndValue(height);
    m_resize->startAnimation();
}

void CustomActivityGroupEditorSheetController::doneEditing()
{
    // The button follows the editor's isValid() alone, so the conversion is tried here as well
    // before the sheet may close.
    if (!m_editor->isValid() || !queryPredicateFromDisplayPredicate(m_editor->predicate())) {
        platform::systemBeep();
        return;
    }
    m_closedWithOK = true;
    m_groupCopy->setTitle(m_titleField->text());
    m_groupCopy->setPredicate(m_editor->predicate());
    endSheetWithReturnCode(platform::ModalResponseOK);
}

void CustomActivityGroupEditorSheetController::cancelEditing()
{
    m_closedWithOK = false;
    endSheetWithReturnCode(platform::ModalResponseCancel);
}

void CustomActivityGroupEditorSheetController::didEndSheet(platform::Window& sheet, int returnCode)
{
    if (m_resize) {
        m_resize->stopAnimation();
        m_resize.reset();
    }
    BaseSheetController::didEndSheet(sheet, returnCode);
    const bool confirmed = returnCode == platform::ModalResponseOK;
    if (confirmed) {
        m_groupOriginal->setTitle(m_groupCopy->title());
        // The copy's predicate is in display units and is converted once more here. If that fails,
        // the original predicate stays, though the new title has been taken.
        m_groupOriginal->setPredicate(queryPredicateFromDisplayPredicate(m_groupCopy->predicate()).value_or(m_groupOriginal->predicate()));
    }
    // Told after the group has been written, so the delegate sees the final title and predicate.
    // Cancelling a new group reports false.
    if (auto* told = dynamic_cast<CustomActivityGroupEditorSheetDelegate*>(delegate()))
        told->customActivityGroupEditorSheetDidClose(*this, confirmed && m_addingNewGroup);
}
