/*
 * Builds the settings window, switches its panes and serves the controls that have no binding.
 * loadWindow makes the bindings first, then the panes, which fill the outlets, then the toolbar,
 * and connects the outlets once they exist. An item's place in the toolbar table is also its
 * pane's index in the stack, so the table and the pane builders must keep one order. A colour goes
 * from the shared panel into the preferences and reaches the well through a follower of that
 * setting. The panel holds a callback into this object, so it is given back on reset, on closing
 * and on destruction.
 */
#include "src/app/preferences/KesaPreferencesWindowController.h"

#include "platform/appkit/ColorPanel.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/document/KesaDocument.h"
#include "src/app/document/KesaDocumentController.h"
#include "src/app/preferences/KesaPreferenceBindings.h"
#include "src/app/preferences/KesaPreferencesWindow.h"
#include "src/core/model/KesaResources.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/units/TimeIntervalValueTransformer.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>

namespace {

struct ToolbarItem {
    // Also the action's object name, by which toolbarItem finds it again; it is not shown.
    const char* identifier;
    const char* labelKey;
    const char* image;
};

// In tab order: item i shows pane i (its tag).
constexpr ToolbarItem kToolbarItems[kKesaPreferencesPaneCount] = {
    {"general", "UI-PREFS:General", "pb_GeneralTemplate"},   {"behaviors", "UI-PREFS:Behaviors", "pb_BehaviorsTemplate"},
    {"units", "UI-PREFS:Units", "pb_UnitsTemplate"},         {"sidebar", "UI-PREFS:Sidebar", "pb_SidebarTemplate"},
    {"wifisync", "UI-PREFS:Wifi-Cloud", "pb_WiFiSyncTemplate"}, {"import", "UI-PREFS:Import", "pb_ImportTemplate"},
    {"advanced", "UI-PREFS:Advanced", "pb_AdvancedTemplate"}};

// Compares exactly, case included: "units" gives 2, "Units" gives -1. Callers must test for a
// negative tag before they index the table.
int tagOf(const QString& identifier)
{
    for (int i = 0; i < kKesaPreferencesPaneCount; ++i)
        if (identifier == QLatin1String(kToolbarItems[i].identifier)) return i;
    return -1;
}

// A template picture tinted with the toolbar's text colour.
QIcon templateIcon(const char* name, const QColor& color)
{
    QImage image = KesaResources::imageNamed(QString::fromLatin1(name));
    if (image.isNull()) return QIcon();
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // SourceIn keeps the picture's alpha and replaces its colour: a half transparent edge pixel
    // takes the tint at half strength. That needs an image with an alpha channel, hence the
    // conversion above.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return QIcon(QPixmap::fromImage(image));
}

// The colour well's face: the colour over a checkerboard, so that its opacity shows.
QIcon wellIcon(const QColor& color, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    const int square = 6;
    // A square is grey when its column and row add up to an odd number: x = 6, y = 0 gives 1,
    // grey; x = 6, y = 6 gives 2, white. The well's 42 by 16 makes 7 columns and 3 rows, the last
    // row cut to 4 pixels.
    for (int y = 0; y < size.height(); y += square)
        for (int x = 0; x < size.width(); x += square)
            if ((x / square + y / square) % 2) painter.fillRect(x, y, square, square, QColor(204, 204, 204));
    painter.fillRect(pixmap.rect(), color);
    painter.setPen(QColor(0, 0, 0, 90));
    // An outline drawn with a one pixel pen reaches one pixel past the rectangle's width and
    // height; without the -1 its right and bottom edges would fall outside.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

KesaPreferencesWindowController::KesaPreferencesWindowController(AppPreferences* preferences, KesaDocumentController* documents)
    : m_preferences(preferences ? *preferences : AppPreferences::sharedPreferences()), m_documents(documents)
{
}

KesaPreferencesWindowController::~KesaPreferencesWindowController()
{
    // Covers destruction without a close before it: the panel's callback captures this object and
    // must not outlive it.
    platform::ColorPanel::shared().giveBack(this);
}

QStringList KesaPreferencesWindowController::allToolbarIdentifiers()
{
    QStringList identifiers;
    for (const ToolbarItem& item : kToolbarItems) identifiers << QString::fromLatin1(item.identifier);
    return identifiers;
}

QString KesaPreferencesWindowController::labelForIdentifier(const QString& identifier)
{
    const int tag = tagOf(identifier);
    return tag < 0 ? QString() : platform::localized(QString::fromLatin1(kToolbarItems[tag].labelKey));
}

void KesaPreferencesWindowController::loadWindow()
{
    auto* window = new KesaPreferencesWindow;
    window->setWindowModality(Qt::NonModal);
    // Needed before the loop, because the panes take a reference to the bindings. Likewise
    // setWindow has to precede makeToolbar, which asks for the window.
    m_bindings = std::make_unique<KesaPreferenceBindings>(m_preferences);
    m_tabView = new QStackedWidget;
    for (int i = 0; i < kKesaPreferencesPaneCount; ++i) m_tabView->addWidget(makeKesaPreferencesPane(i, *m_bindings, m_outlets));
    window->setCentralWidget(m_tabView);
    setWindow(window);
    makeToolbar();
    connectOutlets();
    // As wide as the widest pane, whichever is shown.
    window->setFixedWidth(window->sizeHint().width());
    // Comes last, since it needs the stack and the toolbar: it picks the first height, checks the
    // item and sets the title.
    toolbarItemSelected(QStringLiteral("general"));
}

void KesaPreferencesWindowController::makeToolbar()
{
    m_toolbar = new QToolBar(window());
    m_toolbar->setObjectName(QStringLiteral("preferencesToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->toggleViewAction()->setEnabled(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(32, 32));
    auto* group = new QActionGroup(m_toolbar);
    // Checking one item unchecks the previous one, so toolbarItemSelected needs no code for that.
    group->setExclusive(true);
    const QColor tint = m_toolbar->palette().color(QPalette::ButtonText);
    for (int tag = 0; tag < kKesaPreferencesPaneCount; ++tag) {
        const QString identifier = QString::fromLatin1(kToolbarItems[tag].identifier);
        // "&" is a mnemonic marker in a button's text: doubled, it shows as itself.
        QString label = labelForIdentifier(identifier);
        QAction* item = m_toolbar->addAction(templateIcon(kToolbarItems[tag].image, tint), label.replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setObjectName(identifier);
        item->setData(tag);
        item->setCheckable(true);
        group->addAction(item);
        // Bound to triggered, not toggled: toolbarItemSelected checks the item itself, which can
        // emit toggled but not triggered, so it does not call itself again.
        QObject::connect(item, &QAction::triggered, item, [this, identifier] { toolbarItemSelected(identifier); });
    }
    window()->addToolBar(Qt::TopToolBarArea, m_toolbar);
}

void KesaPreferencesWindowController::connectOutlets()
{
    m_bindings->follow({QStringLiteral("currentActivityJoinThresholdIndex")}, [this] {
        if (m_outlets.activityJoinLabel) m_outlets.activityJoinLabel->setText(activityJoinMessage());
    });
    m_bindings->follow({QStringLiteral("effectViewBackgroundColor")}, [this] { showEffectViewBackgroundColor(); });
    QObject::connect(m_outlets.effectViewBackgroundWell, &QPushButton::clicked, m_outlets.effectViewBackgroundWell,
                     [this] { chooseEffectViewBackgroundColor(); });
    QObject::connect(m_outlets.effectViewBackgroundResetButton, &QPushButton::clicked, m_outlets.effectViewBackgroundResetButton,
                     [this] { resetEffectViewBackgroundColor(); });
    QObject::connect(m_outlets.forgetPairingsButton, &QPushButton::clicked, m_outlets.forgetPairingsButton,
                     [this] { forgetIPhoneSyncPreferences(); });
}

QAction* KesaPreferencesWindowController::toolbarItem(const QString& identifier) const
{
    if (!m_toolbar) return nullptr;
    for (QAction* action : m_toolbar->actions())
        if (action->objectName() == identifier) return action;
    return nullptr;
}

void KesaPreferencesWindowController::toolbarItemSelected(const QString& identifier)
{
    const int tag = tagOf(identifier);
    if (tag < 0 || !m_tabView) return;
    m_tabView->setCurrentIndex(tag);
    if (QAction* item = toolbarItem(identifier)) item->setChecked(true);
    window()->setWindowTitle(labelForIdentifier(identifier));
    // The window takes the chosen pane's height (the stack would take the tallest pane's).
    for (int i = 0; i < m_tabView->count(); ++i)
        m_tabView->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == tag ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // Must follow the loop above. A pane whose vertical policy is Ignored counts with height 0 in
    // the stack's size hint: with panes of 300 and 500, choosing the first gives 300.
    m_tabView->adjustSize();
    window()->adjustSize();
    // A taller pane grows the window downwards: it stays on the screen.
    if (window()->isVisible()) platform::keepWindowInsideScreen(*window());
}

QString KesaPreferencesWindowController::selectedIdentifier() const
{
    if (!m_tabView) return QString();
    const int tag = m_tabView->currentIndex();
    return tag < 0 ? QString() : QString::fromLatin1(kToolbarItems[tag].identifier);
}

QString KesaPreferencesWindowController::activityJoinMessage() const
{
    const VerboseCompactTimeIntervalValueTransformer transformer;
    // The slider's setting is an index; the preferences supply the matching seconds, and the
    // transformer makes them readable.
    const QString threshold = transformer.transformedValue(platform::Value(m_preferences.activityJoinThresholdSeconds())).toString();
    return platform::format(platform::localized(QStringLiteral("Accept stops of up to %@.")), threshold);
}

platform::Color KesaPreferencesWindowController::effectViewBackgroundColor() const
{
    // The fallback is only returned, not stored, so a reset setting remains unset.
    return m_preferences.effectViewBackgroundColor().value_or(platform::Color::calibratedWhite(1.0, 0.0));
}

void KesaPreferencesWindowController::setEffectViewBackgroundColor(const std::optional<platform::Color>& color)
{
    // A reset also closes the panel: its colour would be stored again with the next change.
    if (!color) platform::ColorPanel::shared().giveBack(this);
    m_preferences.setEffectViewBackgroundColor(color);
}

void KesaPreferencesWindowController::chooseEffectViewBackgroundColor()
{
    // The callback writes to the preferences directly; the well is redrawn by the follower set up
    // in connectOutlets. The owner passed here is the one giveBack names.
    platform::ColorPanel::shared().takeOver(this, effectViewBackgroundColor(),
                                            [this](const platform::Color& color) { m_preferences.setEffectViewBackgroundColor(color); });
}

void KesaPreferencesWindowController::showEffectViewBackgroundColor()
{
    QPushButton* well = m_outlets.effectViewBackgroundWell;
    if (!well) return;
    const QColor color = effectViewBackgroundColor().toQColor();
    well->setIcon(wellIcon(color, well->size() - QSize(10, 8)));
    well->setIconSize(well->size() - QSize(10, 8));
    well->setProperty("shownColor", color);
}

void KesaPreferencesWindowController::forgetIPhoneSyncPreferences()
{
    m_preferences.forgetPairings();
    // The preferences have been told to forget by now, even without a document controller. In the
    // loop, documents of another type and those without preferences are passed over.
    if (!m_documents) return;
    for (const platform::DocumentPtr& document : m_documents->documents())
        if (auto* kesa = dynamic_cast<KesaDocument*>(document.get()); kesa && kesa->documentPreferences())
            kesa->documentPreferences()->clearIssuedNetworkSyncPasscodes();
}

void KesaPreferencesWindowController::windowWillClose()
{
    // Closing does not by itself destroy this object, so the panel has to be given back here too;
    // its next colour would otherwise still be stored.
    platform::ColorPanel::shared().giveBack(this);
}
