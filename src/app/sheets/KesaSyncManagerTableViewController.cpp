/*
 * Shows the sync items as a scrolling list of cells. reloadData makes a cell per item and hands it
 * the delegate, the item and whether that item is configured. A cell writes the "active" box
 * straight into its item, while setup, sync and revoke clicks go to the delegate. In the other
 * direction, the cell observes its item's "info" and the session's sync-everything flag and
 * redraws itself. A redraw decides which widgets show before layoutCell places them, because the
 * layout depends on what is hidden.
 */
#include "src/app/sheets/KesaSyncManagerTableViewController.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaResources.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentSyncPreferences.h"

#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString syncCellText(const char* key) { return platform::localized(QString::fromLatin1(key)); }

// A template picture tinted with the text colour of the widget.
QIcon tintedTemplate(const QString& name, const QColor& color)
{
    QImage image = KesaResources::imageNamed(name);
    // A missing picture gives an empty icon, and no painter is opened on a null image.
    if (image.isNull()) return QIcon();
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // SourceIn keeps the picture's alpha and replaces its colour: a half-transparent pixel becomes
    // the given colour at half strength, so soft edges survive.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return QIcon(QPixmap::fromImage(image));
}

constexpr int kCellMargin = 12;
constexpr int kCellButtonGap = 8;

} // namespace

// Makes the child widgets without a Qt layout; layoutCell positions them by hand. The cell has no
// item yet, so the fields stay blank until setItem.
KesaSyncManagerTableCellView::KesaSyncManagerTableCellView(AppPreferences& preferences, QWidget* parent)
    : QWidget(parent), m_preferences(preferences)
{
    setFixedHeight(kHeight);
    m_logoView = new QLabel(this);
    m_logoView->setAlignment(Qt::AlignCenter);
    m_nameField = new QLabel(this);
    QFont bold = m_nameField->font();
    bold.setBold(true);
    m_nameField->setFont(bold);
    m_purposeField = new QLabel(this);
    m_purposeField->setWordWrap(true);
    m_purposeField->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_infoDescriptionField = new QLabel(this);
    m_infoDescriptionField->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette secondary = m_infoDescriptionField->palette();
    secondary.setColor(QPalette::WindowText, QColor(110, 110, 110));
    m_infoDescriptionField->setPalette(secondary);
    m_authStatusField = new QLabel(this);
    m_authStatusField->setAlignment(Qt::AlignCenter);
    m_activeButton = new QCheckBox(syncCellText("UI:OSX:SyncManager:SyncItem:Active"), this);
    m_activeButton->setToolTip(syncCellText("UI:OSX:SyncManager:SyncItem:Active:Description"));
    m_syncButton = new QPushButton(syncCellText("UI:OSX:SyncManager:SyncItem:Sync"), this);
    m_setupButton = new QPushButton(this);
    m_authRevokeButton = new QPushButton(syncCellText("UI:OSX:SyncManager:SyncItem:Revoke"), this);
    m_authRevokeButton->setFlat(true);

    QObject::connect(m_activeButton, &QCheckBox::toggled, this, [this](bool on) {
        // setItem's own setChecked also emits toggled; comparing first keeps that from writing the
        // same value back and notifying the item's observers.
        if (m_item && m_item->active() != on) m_item->setActive(on);
    });
    QObject::connect(m_setupButton, &QPushButton::clicked, this, [this] {
        // The delegate is read at the moment of the click, so it may be set after the constructor;
        // without one the click does nothing.
        if (m_delegate) m_delegate->kesaSyncManagerTableCellViewDidRequestSetup(*this);
    });
    QObject::connect(m_syncButton, &QPushButton::clicked, this, [this] {
        if (m_delegate) m_delegate->kesaSyncManagerTableCellViewDidRequestSync(*this);
    });
    QObject::connect(m_authRevokeButton, &QPushButton::clicked, this, [this] {
        if (m_delegate) m_delegate->kesaSyncManagerTableCellViewDidRequestAuthenticationRevokation(*this);
    });
    // The flag belongs to the shared preferences, not to the item, so it is observed for the
    // cell's whole life, whichever item it shows.
    m_flagObservation = m_preferences.addObserver(
        [this](const QString&, platform::Object*, const platform::ValueDictionary&, const void*) { updateSyncButtonImage(); },
        QStringLiteral("sessionSyncEverythingFlag"), platform::ObservingOptionNew);
}

// Both callbacks hold a plain pointer to this cell, so they are removed before it goes.
KesaSyncManagerTableCellView::~KesaSyncManagerTableCellView()
{
    m_preferences.removeObserver(m_flagObservation.get());
    if (m_item && m_infoObservation) m_item->removeObserver(m_infoObservation.get());
}

// The observer moves just when the item changes, but the fields are filled on each call, so the
// same item can be set again with another configured value.
void KesaSyncManagerTableCellView::setItem(const KesaSyncItemPtr& item, bool configured)
{
    m_configured = configured;
    if (item != m_item) {
        // Removal must happen while m_item still points to the old item, which is where the
        // observer is registered.
        if (m_item && m_infoObservation) m_item->removeObserver(m_infoObservation.get());
        m_item = item;
        m_infoObservation.reset();
        if (m_item)
            m_infoObservation = m_item->addObserver(
                [this](const QString&, platform::Object*, const platform::ValueDictionary&, const void*) {
                    // New info can change whether setup is needed and which texts appear, so
                    // visibility is settled first and the geometry last.
                    arrangeButtons();
                    setupAuthStatusField();
                    layoutCell();
                },
                QStringLiteral("info"), platform::ObservingOptionNew);
    }
    if (!m_item) return;
    if (const std::shared_ptr<const QImage> logo = m_item->logo())
        m_logoView->setPixmap(QPixmap::fromImage(logo->scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_nameField->setText(m_item->name());
    m_purposeField->setText(m_item->purpose().isNull() ? QString() : m_item->purpose());
    m_activeButton->setChecked(m_item->active());
    m_setupButton->setText(m_item->setupTitle());
    arrangeButtons();
    updateSyncButtonImage();
    setupAuthStatusField();
    layoutCell();
}

// Chooses the buttons from the item's state. An item that constantly offers setup shows both, with
// sync enabled once setup is done. Other items show one of the two: setup while it is needed, sync
// afterwards, and either is enabled just when the item is configured.
void KesaSyncManagerTableCellView::arrangeButtons()
{
    if (!m_item) return;
    const bool needsSetup = m_item->requiresSetup();
    if (m_item->alwaysShowsSetup()) {
        m_setupButton->setVisible(true);
        m_syncButton->setVisible(true);
        m_syncButton->setEnabled(!needsSetup);
    } else {
        m_setupButton->setVisible(needsSetup);
        m_syncButton->setVisible(!needsSetup);
        m_syncButton->setEnabled(m_configured);
    }
    m_setupButton->setEnabled(m_configured);
    // An item that still needs setup cannot be switched on or off here.
    m_activeButton->setEnabled(!needsSetup);
    const QString description = m_item->infoDescription();
    m_infoDescriptionField->setText(description);
    m_infoDescriptionField->setVisible(!description.isEmpty());
}

void KesaSyncManagerTableCellView::updateSyncButtonImage()
{
    // The "everything" picture needs three things at once: an item, its support for a full resync
    // and the session flag. An item without that support keeps the plain picture while the flag is
    // set.
    const bool everything = m_item && m_item->supportsResyncEverything() && m_preferences.sessionSyncEverythingFlag();
    m_syncButton->setIcon(tintedTemplate(everything ? QStringLiteral("tb_SyncEverythingTemplate") : QStringLiteral("tb_SyncTemplate"),
                                 palette().color(QPalette::ButtonText)));
    // The picture's name is kept as a property, as a QIcon made from a pixmap does not tell which
    // picture it came from.
    m_syncButton->setProperty("syncImage", everything ? QStringLiteral("tb_SyncEverythingTemplate") : QStringLiteral("tb_SyncTemplate"));
}

void KesaSyncManagerTableCellView::setupAuthStatusField()
{
    // Items without authentication have no status to show, so both widgets are hidden and
    // layoutCell gives their room to the text.
    if (!m_item || !m_item->requiresAuthentication()) {
        m_authStatusField->setVisible(false);
        m_authRevokeButton->setVisible(false);
        return;
    }
    const bool authorized = !m_item->requiresSetup();
    QString status;
    QString style;
    const QString red = BRColors::redColor().toQColor().name();
    // The missing configuration is tested first and wins over a missing authorization. Revoking is
    // offered in the last case alone, where the item is both configured and authorized.
    if (!m_configured) {
        status = syncCellText("UI:OSX:SyncManager:SyncItem:NotConfigured");
        style = QStringLiteral("QLabel { color: %1; }").arg(red);
    } else if (!authorized) {
        status = syncCellText("UI:OSX:SyncManager:SyncItem:NotAuthorized");
        style = QStringLiteral("QLabel { color: white; background: %1; border-radius: 3px; padding: 1px 5px; }").arg(red);
    } else {
        status = syncCellText("UI:OSX:SyncManager:SyncItem:Authorized");
        style = QStringLiteral("QLabel { color: %1; }").arg(BRColors::darkGreenColor2().toQColor().name());
    }
    m_authStatusField->setText(status);
    m_authStatusField->setStyleSheet(style);
    m_authStatusField->setVisible(true);
    m_authRevokeButton->setVisible(authorized && m_configured);
}

void KesaSyncManagerTableCellView::resizeEvent(QResizeEvent*)
{
    layoutCell();
}

// Three rows: name and active box; purpose and the buttons; the folder's path and the status.
void KesaSyncManagerTableCellView::layoutCell()
{
    const int w = width();
    m_logoView->setGeometry(kCellMargin, (kHeight - 40) / 2, 40, 40);
    // With a margin of 12, a logo of 40 and a gap of 12, the texts start at x = 64.
    const int textLeft = kCellMargin + 40 + 12;

    const QSize box = m_activeButton->sizeHint();
    m_activeButton->setGeometry(w - kCellMargin - box.width(), 6, box.width(), box.height());
    // The name ends 8 pixels before the box; max keeps the width from going negative in a very
    // narrow cell, as it does for the texts below.
    m_nameField->setGeometry(textLeft, 6, std::max(0, m_activeButton->x() - 8 - textLeft), box.height());

    const QSize syncSize = m_syncButton->sizeHint();
    const QRect sync(w - kCellMargin - syncSize.width(), 30, syncSize.width(), syncSize.height());
    m_syncButton->setGeometry(sync);
    const QSize setupSize = m_setupButton->sizeHint();
    // QRect::right() is the last pixel inside, hence the + 1. In a cell 540 wide with a sync
    // button of 80, sync spans 448 to 527: a lone setup button ends at 528, in the same place, and
    // one beside sync ends at 440, after the gap of 8.
    const int setupRight = m_item && m_item->alwaysShowsSetup() ? sync.left() - kCellButtonGap : sync.right() + 1;
    m_setupButton->setGeometry(setupRight - setupSize.width(), sync.top(), setupSize.width(), setupSize.height());
    // isHidden tells whether a widget was hidden explicitly, while isVisible would also be false
    // as long as the window is not on screen. A hidden button counts as the right edge w and so
    // takes no room from the text.
    const int buttonsLeft = std::min(!m_syncButton->isHidden() ? sync.left() : w, !m_setupButton->isHidden() ? m_setupButton->x() : w);

    const int bottomRow = kHeight - 24;
    int statusLeft = w;
    if (!m_authStatusField->isHidden()) {
        const QSize revoke = !m_authRevokeButton->isHidden() ? m_authRevokeButton->sizeHint() : QSize(0, 0);
        const QSize status = m_authStatusField->sizeHint();
        // The status stands left of the revoke button. With sync ending at 528 and a revoke button
        // of 60, it ends at 468; when revoke is hidden its width is 0 and the status moves out to
        // 528.
        const int right = sync.right() + 1 - revoke.width();
        m_authStatusField->setGeometry(right - status.width(), bottomRow + (20 - status.height()) / 2, status.width(), status.height());
        m_authRevokeButton->setGeometry(right, bottomRow - 2, revoke.width(), 24);
        statusLeft = m_authStatusField->x();
    }
    const int textRight = std::min(buttonsLeft, statusLeft) - 8;
    if (!m_infoDescriptionField->isHidden()) {
        // With a description in the bottom row, the purpose ends 4 pixels above it and has to
        // clear the buttons alone; the description is the one that must stop before the status.
        m_infoDescriptionField->setGeometry(textLeft, bottomRow, std::max(0, std::min(statusLeft, w - kCellMargin) - 8 - textLeft), 18);
        m_purposeField->setGeometry(textLeft, 28, std::max(0, buttonsLeft - 8 - textLeft), bottomRow - 4 - 28);
    } else {
        // Without a description the purpose reaches down into the bottom row, so its width is
        // bounded by the buttons or the status, whichever starts further left.
        m_purposeField->setGeometry(textLeft, 28, std::max(0, textRight - textLeft), kHeight - 4 - 28);
    }
}

KesaSyncManagerTableViewController::KesaSyncManagerTableViewController(std::shared_ptr<KesaDocumentSyncPreferences> preferences,
                                                                       AppPreferences& appPreferences,
                                                                       KesaSyncManagerTableCellViewDelegate* cellDelegate,
                                                                       std::function<bool(const KesaSyncItem&)> configured,
                                                                       QWidget* parent)
    : QScrollArea(parent), m_preferences(std::move(preferences)), m_appPreferences(appPreferences), m_cellDelegate(cellDelegate),
      m_configured(std::move(configured))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Comes last because reloadData reads the members set above: the items, the delegate and the
    // configured callback.
    reloadData();
}

// Rebuilds the list from scratch. Cell pointers obtained before the call must not be used after
// it, as setWidget deletes the former content together with its cells.
void KesaSyncManagerTableViewController::reloadData()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_cells.clear();
    for (const KesaSyncItemPtr& item : m_preferences->items()) {
        // A line goes before each cell but the first, so three items get two lines and an empty
        // list gets none.
        if (!m_cells.empty()) {
            auto* line = new QFrame(content);
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: #d8d8d8;"));
            layout->addWidget(line);
        }
        auto* cell = new KesaSyncManagerTableCellView(m_appPreferences, content);
        cell->setCellDelegate(m_cellDelegate);
        // Without a callback an item counts as configured. The answer is taken once here, so a
        // later change needs another reloadData or setItem.
        cell->setItem(item, !m_configured || m_configured(*item));
        layout->addWidget(cell);
        m_cells.push_back(cell);
    }
    // The stretch takes the spare height, which keeps a short list at the top.
    layout->addStretch(1);
    setWidget(content);
}

// Returns the first cell whose item has this type, or null if there is none. The scroll area's
// content owns the cell, not the caller.
KesaSyncManagerTableCellView* KesaSyncManagerTableViewController::cellForType(KesaSyncItemType type) const
{
    for (KesaSyncManagerTableCellView* cell : m_cells)
        if (cell->item() && cell->item()->type() == type) return cell;
    return nullptr;
}
