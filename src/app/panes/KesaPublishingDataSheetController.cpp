/*
 * Builds the sheet that edits the publishing preferences and reports how it was closed. Each
 * control is filled from the shared preferences and writes back as soon as it changes, so
 * cancelling keeps the edits already made. A folder from the chooser or from a drop goes through
 * setOutputFolder, which stores it and refreshes the label. Publishing and cancelling differ here
 * only in the return code they end the sheet with; didEndSheet records that code and tells the
 * delegate.
 */
#include "src/app/panes/KesaPublishingDataSheetController.h"

#include "platform/appkit/Window.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QString dataSheetText(const char* key) { return platform::localized(QString::fromLatin1(key)); }

using Settings = KesaDocumentPublishingPreferences;

// A check box that shows a setting and writes it at once.
// The controls hold the settings: they may outlive the controller's members while the window goes.
QCheckBox* publishingCheckBox(const char* titleKey, const std::shared_ptr<Settings>& settings, bool (Settings::*get)() const,
                         void (Settings::*set)(bool))
{
    auto* box = new QCheckBox(dataSheetText(titleKey));
    // Set before the connection is made, so filling the box doesn't write the setting back.
    box->setChecked((*settings.*get)());
    QObject::connect(box, &QCheckBox::toggled, box, [settings, set](bool on) { (*settings.*set)(on); });
    return box;
}

// A size field (points or CSS pixels) that shows a setting and writes it at once.
QSpinBox* publishingSizeField(const std::shared_ptr<Settings>& settings, int64_t (Settings::*get)() const, void (Settings::*set)(int64_t))
{
    auto* field = new QSpinBox;
    // The range comes before the value, because a new spin box stops at 99 and would cut 640 down
    // to that. A stored 5000 shows as 4000, but the setting keeps 5000 until the field changes, as
    // the connection is made last.
    field->setRange(0, 4000);
    field->setValue(int((*settings.*get)()));
    QObject::connect(field, &QSpinBox::valueChanged, field, [settings, set](int v) { (*settings.*set)(v); });
    return field;
}

// Adding the controls to the row's layout makes the row their parent, so it deletes them with
// itself.
QWidget* publishingSizeRow(QCheckBox* box, QSpinBox* width, QSpinBox* height)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    layout->addStretch(1);
    layout->addWidget(width);
    layout->addWidget(new QLabel(QStringLiteral("×")));
    layout->addWidget(height);
    return row;
}

// Hands the drags and drops over the folder field to the controller.
class FolderDropFilter final : public QObject {
public:
    // The parent owns the filter; the controller is only referenced and must be alive whenever a
    // drag or drop arrives.
    FolderDropFilter(QObject* parent, KesaPublishingDataSheetController& controller) : QObject(parent), m_controller(controller) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!m_controller.folderOfDrop(drag->mimeData()).isEmpty()) {
                // Reports a copy whatever action was proposed, since only the path is read; a
                // source told of a move could remove its folder.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (m_controller.takeDrop(drop->mimeData())) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
            }
            // A drop that isn't a folder is consumed too: the label never sees it and the stored
            // folder stays as it was.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    KesaPublishingDataSheetController& m_controller;
};

} // namespace

KesaPublishingDataSheetController::KesaPublishingDataSheetController(BaseSheetDocument* document,
                                                                     std::shared_ptr<KesaDocumentPublishingPreferences> preferences,
                                                                     ActivityPtr currentActivity, std::vector<ActivityPtr> activities)
    : BaseSheetController(document), m_preferences(std::move(preferences)), m_currentActivity(std::move(currentActivity)),
      m_activities(std::move(activities))
{
    // Kept as a function so that chooseFolder depends only on the returned path. The dialog
    // returns an empty string when dismissed, which chooseFolder takes as no change.
    m_folderChooser = [](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(nullptr, title, start, QFileDialog::ShowDirsOnly);
    };
}

KesaPublishingDataSheetController::~KesaPublishingDataSheetController() = default;

QString KesaPublishingDataSheetController::outputFolder() const
{
    // Without a stored URL the result is empty, which leaves the label blank and gives the chooser
    // no starting folder.
    return m_preferences->URL() ? m_preferences->URL()->path() : QString();
}

void KesaPublishingDataSheetController::setOutputFolder(const QString& path)
{
    // Stored first, because showFolder reads the path back from the preferences.
    m_preferences->setURL(platform::URL::fileURLWithPath(path));
    showFolder();
}

void KesaPublishingDataSheetController::chooseFolder()
{
    const QString chosen = m_folderChooser(dataSheetText("UI:Publish:Label:Choose a directory"), outputFolder());
    if (!chosen.isEmpty()) setOutputFolder(chosen);
}

// Answers both the hover check and the drop itself, so the two agree. Only the first URL counts: a
// file followed by a folder is refused, a folder followed by files is taken.
QString KesaPublishingDataSheetController::folderOfDrop(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty()) return QString();
    const QUrl url = data->urls().first();
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir() ? url.toLocalFile() : QString();
}

bool KesaPublishingDataSheetController::takeDrop(const QMimeData* data)
{
    const QString folder = folderOfDrop(data);
    if (folder.isEmpty()) return false;
    setOutputFolder(folder);
    return true;
}

void KesaPublishingDataSheetController::publish()
{
    // A field being edited gives up its value first (its setting is written as it changes).
    if (QWidget* focus = window() ? window()->focusWidget() : nullptr) focus->clearFocus();
    endSheetWithReturnCode(platform::ModalResponseOK);
}

void KesaPublishingDataSheetController::cancel() { endSheetWithReturnCode(platform::ModalResponseCancel); }

void KesaPublishingDataSheetController::didEndSheet(platform::Window& sheet, int returnCode)
{
    // The base class finishes its own handling first, and the code is stored before the delegate
    // is told, so the delegate can already read it. A delegate that doesn't implement this sheet's
    // interface is passed over by the cast.
    BaseSheetController::didEndSheet(sheet, returnCode);
    m_returnCode = returnCode;
    if (auto* told = dynamic_cast<KesaPublishingDataSheetControllerDelegate*>(delegate())) told->publishingDataSheetDidClose(*this);
}

void KesaPublishingDataSheetController::showFolder()
{
    // The folder can be set before the window is loaded, when there is no label yet; loadWindow
    // calls this again once there is.
    if (m_folderLabel) m_folderLabel->setText(outputFolder());
}

// Derives what is enabled from the check boxes alone and needs all of these controls to exist.
// Disabling doesn't uncheck: with the pages box off and the style sheet box on, the style sheet,
// its replace option and the map are greyed out, yet their settings stay and return when pages are
// switched on again.
void KesaPublishingDataSheetController::updateEnabled()
{
    m_chartWidth->setEnabled(m_chart->isChecked());
    m_chartHeight->setEnabled(m_chart->isChecked());
    m_css->setEnabled(m_html->isChecked());
    m_overwriteCSS->setEnabled(m_html->isChecked() && m_css->isChecked());
    m_track->setEnabled(m_html->isChecked());
    m_trackWidth->setEnabled(m_html->isChecked() && m_track->isChecked());
    m_trackHeight->setEnabled(m_html->isChecked() && m_track->isChecked());
}

void KesaPublishingDataSheetController::loadWindow()
{
    const std::shared_ptr<Settings>& s = m_preferences;
    auto* sheet = new platform::Window;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);

    auto* heading = new QLabel(dataSheetText("UI:Publish:Title"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    auto* form = new QFormLayout;
    m_folderLabel = new QLabel;
    // Plain text keeps a folder name such as <b>runs</b> from being read as markup.
    m_folderLabel->setTextFormat(Qt::PlainText);
    m_folderLabel->setMinimumWidth(260);
    // Without this the label gets no drag events and the filter below has nothing to handle.
    m_folderLabel->setAcceptDrops(true);
    m_folderLabel->installEventFilter(new FolderDropFilter(m_folderLabel, *this));
    m_chooseButton = new QPushButton(dataSheetText("UI:Button:Choose") + QStringLiteral("…"));
    QObject::connect(m_chooseButton, &QPushButton::clicked, m_chooseButton, [this] { chooseFolder(); });
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folderLabel, 1);
    folderRow->addWidget(m_chooseButton);
    form->addRow(dataSheetText("UI:Publish:Label:Folder"), folderRow);

    m_nameKind = new QComboBox;
    // The position in this list is the value stored as the file name kind, so reordering the
    // entries would change the meaning of saved documents.
    m_nameKind->addItems({dataSheetText("UI:Publish:Name:Date"), dataSheetText("UI:Publish:Name:Date and location")});
    // Any stored kind other than 1 shows the first entry: 3 selects index 0. The setting itself is
    // untouched until another entry is picked.
    m_nameKind->setCurrentIndex(s->baseFilenameKind() == 1 ? 1 : 0);
    // Although s is a reference, capturing it by value copies the shared pointer, so the control
    // keeps the preferences alive.
    QObject::connect(m_nameKind, &QComboBox::currentIndexChanged, m_nameKind, [s](int i) { s->setBaseFilenameKind(i); });
    form->addRow(dataSheetText("UI:Publish:Label:File names"), m_nameKind);
    m_prefix = new QLineEdit(s->filenamePrefix());
    QObject::connect(m_prefix, &QLineEdit::textChanged, m_prefix, [s](const QString& t) { s->setFilenamePrefix(t); });
    form->addRow(dataSheetText("UI:Publish:Label:Prefix"), m_prefix);
    layout->addLayout(form);

    m_activityIcon = publishingCheckBox("UI:Publish:Option:Activity tile", s, &Settings::createActivityIcon, &Settings::setCreateActivityIcon);
    m_lapIcons = publishingCheckBox("UI:Publish:Option:Lap tiles", s, &Settings::createLapIcons, &Settings::setCreateLapIcons);
    m_chart = publishingCheckBox("UI:Publish:Option:Chart", s, &Settings::createChart, &Settings::setCreateChart);
    m_chartWidth = publishingSizeField(s, &Settings::chartSizeX, &Settings::setChartSizeX);
    m_chartHeight = publishingSizeField(s, &Settings::chartSizeY, &Settings::setChartSizeY);
    m_html = publishingCheckBox("UI:Publish:Option:Pages", s, &Settings::createHTMLFile, &Settings::setCreateHTMLFile);
    m_css = publishingCheckBox("UI:Publish:Option:Style sheet", s, &Settings::createCSSFile, &Settings::setCreateCSSFile);
    m_overwriteCSS = publishingCheckBox("UI:Publish:Option:Replace style sheet", s, &Settings::overwriteCSSFile, &Settings::setOverwriteCSSFile);
    m_track = publishingCheckBox("UI:Publish:Option:Map", s, &Settings::addTrack, &Settings::setAddTrack);
    m_trackWidth = publishingSizeField(s, &Settings::trackSizeX, &Settings::setTrackSizeX);
    m_trackHeight = publishingSizeField(s, &Settings::trackSizeY, &Settings::setTrackSizeY);
    m_publishAll = publishingCheckBox("UI:Publish:Option:All listed activities", s, &Settings::publishAll, &Settings::setPublishAll);
    // Only these four boxes decide whether other controls are enabled. This is a second connection
    // beside the one that writes the setting; their order doesn't matter, as updateEnabled reads
    // the boxes and not the preferences.
    for (QCheckBox* box : {m_chart, m_html, m_css, m_track})
        QObject::connect(box, &QCheckBox::toggled, box, [this] { updateEnabled(); });

    layout->addWidget(m_activityIcon);
    layout->addWidget(m_lapIcons);
    layout->addWidget(publishingSizeRow(m_chart, m_chartWidth, m_chartHeight));
    layout->addWidget(m_html);
    // The indented controls are those that depend on the pages box above them.
    auto* indented = new QVBoxLayout;
    indented->setContentsMargins(20, 0, 0, 0);
    indented->addWidget(m_css);
    indented->addWidget(m_overwriteCSS);
    indented->addWidget(publishingSizeRow(m_track, m_trackWidth, m_trackHeight));
    layout->addLayout(indented);
    layout->addWidget(m_publishAll);

    auto* cancelButton = new QPushButton(dataSheetText("UI:Button:Cancel"));
    QObject::connect(cancelButton, &QPushButton::clicked, cancelButton, [this] { cancel(); });
    sheet->setCancelButton(cancelButton);
    m_publishButton = new QPushButton(dataSheetText("UI:Publish:Button:Publish"));
    m_publishButton->setDefault(true);
    QObject::connect(m_publishButton, &QPushButton::clicked, m_publishButton, [this] { publish(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(m_publishButton);
    layout->addLayout(buttons);

    // Both calls are needed once here: the label is still empty, and the boxes got their first
    // state before updateEnabled was connected to them.
    showFolder();
    updateEnabled();
    sheet->setCentralWidget(content);
    // The height follows the size hint, so the content is put in first; the width is fixed at 480.
    sheet->resize(480, sheet->sizeHint().height());
    setWindow(sheet);
}
