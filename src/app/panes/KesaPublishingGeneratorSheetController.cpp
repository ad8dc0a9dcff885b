/*
 * Runs one publishing job behind a progress sheet and turns that sheet into an error report when
 * something went wrong. Showing the sheet loads its controls and then starts a run, which holds
 * the generator and reports back through the delegate methods: a name before an activity, a count
 * as it advances and a report at the end. A clean report ends the sheet; otherwise the same window
 * stays up with the text in it. One button serves both phases, and m_showingReport decides whether
 * a press cancels the run or closes the sheet.
 */
#include "src/app/panes/KesaPublishingGeneratorSheetController.h"

#include "platform/appkit/Window.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/ArchiveTypes.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QString progressSheetText(const char* key) { return platform::localized(QString::fromLatin1(key)); }

// The report as plain lines: the message that stopped the run, or each failure's file and reason.
QString reportLines(const KesaPublishingReport& report)
{
    // A stop message stands alone, so failures recorded before the stop are not listed. Without
    // one, two failures give two lines, each in the form "file: reason".
    if (!report.stopMessage.isEmpty()) return report.stopMessage;
    QStringList lines;
    for (const auto& failure : report.failures) lines << failure.file + QStringLiteral(": ") + failure.reason;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

KesaPublishingGeneratorSheetController::KesaPublishingGeneratorSheetController(
    BaseSheetDocument* document, std::shared_ptr<KesaDocumentPreferences> preferences, std::vector<ActivityPtr> activities,
    std::shared_ptr<KesaAthlete> athlete, std::shared_ptr<KesaActivityTypes> activityTypes,
    std::shared_ptr<KesaSegments> segments)
    : BaseSheetController(document), m_preferences(std::move(preferences)), m_activities(std::move(activities)),
      m_athlete(std::move(athlete)), m_activityTypes(std::move(activityTypes)), m_segments(std::move(segments)),
      m_mapLibraryFolder(KesaPublishingGenerator::defaultMapLibraryFolder())
{
}

KesaPublishingGeneratorSheetController::~KesaPublishingGeneratorSheetController()
{
    // The run is shared and run() hands it out, so it can outlive the sheet; detaching keeps it
    // from calling a destroyed delegate.
    if (m_run) m_run->setDelegate(nullptr);
}

bool KesaPublishingGeneratorSheetController::displaySheetForWindow(platform::Window& window)
{
    // This must come before startWork, which uses the progress bar unchecked, and the bar is null
    // until loadWindow has made it.
    if (!BaseSheetController::displaySheetForWindow(window)) return false;
    // A finished run is kept in m_run too, so showing the same sheet again never publishes a
    // second time.
    if (!m_run) startWork();
    return true;
}

void KesaPublishingGeneratorSheetController::startWork()
{
    const auto& settings = *m_preferences->publishingPreferences();
    const QString styleSheet = settings.createCSSFile() ? KesaPublishingGenerator::styleSheetResourcePath() : QString();
    // The bar counts activities: with 12 of them, a reported count of 3 fills a quarter. With no
    // activities the range is 0 to 0, which Qt draws as a busy bar.
    m_progressIndicator->setRange(0, int(m_activities.size()));
    m_progressIndicator->setValue(0);
    auto generator = std::make_unique<KesaPublishingGenerator>(m_preferences, m_athlete, m_activityTypes, m_segments);
    // The generator is set up before it is moved into the run; afterwards the local pointer is
    // null.
    generator->setMapLibraryFolder(m_mapLibraryFolder);
    const QString folder = settings.URL() ? settings.URL()->path() : QString();
    m_run = KesaPublishingRun::create(std::move(generator), m_activities, folder, styleSheet);
    // Set before start, so that the first callbacks already find their delegate.
    m_run->setDelegate(this);
    m_run->start();
}

void KesaPublishingGeneratorSheetController::cancel()
{
    // Cancelling does not end the sheet. It only asks the run to stop, and publishingRunDidFinish
    // later closes the sheet or shows the report.
    if (!m_run || m_run->isFinished()) return;
    m_run->cancel();
    m_button->setEnabled(false);
    m_nameLabel->setText(progressSheetText("UI:Publish:Progress:Cancelling"));
}

void KesaPublishingGeneratorSheetController::buttonPressed()
{
    if (m_showingReport) endSheetWithReturnCode(0);
    else cancel();
}

void KesaPublishingGeneratorSheetController::publishingRunWillPublishActivity(KesaPublishingRun&, const QString& progressName)
{
    // The name is recorded even after a cancel, while the label keeps its cancelling text.
    m_currentName = progressName;
    if (!m_run->isCancelled()) m_nameLabel->setText(progressName);
}

void KesaPublishingGeneratorSheetController::publishingRunDidAdvance(KesaPublishingRun&, int64_t done)
{
    m_progressIndicator->setValue(int(done));
}

void KesaPublishingGeneratorSheetController::publishingRunDidFinish(KesaPublishingRun&, const KesaPublishingReport& report)
{
    // Whether the run was cancelled is not asked here: a report without a message or failures
    // closes the sheet either way.
    if (report.stopMessage.isEmpty() && report.failures.empty()) {
        endSheetWithReturnCode(0);
        return;
    }
    m_showingReport = true;
    m_titleLabel->setText(progressSheetText(report.stopMessage.isEmpty() ? "UI:Publish:Progress:Some files were not written"
                                                                 : "UI:Publish:Progress:Nothing was published"));
    m_nameLabel->setText(report.stopMessage.isEmpty()
                             ? platform::format(progressSheetText("UI:Publish:Progress:%ld problems"), int64_t(report.failures.size()))
                             : QString());
    m_reportText->setPlainText(reportLines(report));
    m_reportText->setVisible(true);
    m_button->setText(progressSheetText("UI:Button:Close"));
    // cancel() may have disabled the button, and it is now the one that closes the report.
    m_button->setEnabled(true);
    // Done after the report text became visible, since only then does the size hint include it;
    // the width stays as it is.
    window()->resize(window()->width(), window()->sizeHint().height());
}

void KesaPublishingGeneratorSheetController::didEndSheet(platform::Window& sheet, int returnCode)
{
    BaseSheetController::didEndSheet(sheet, returnCode);
    // Stored before the delegate is told, so that it can read returnCode(). Telling it comes last
    // because the delegate may release this controller.
    m_returnCode = returnCode;
    if (auto* told = dynamic_cast<KesaPublishingGeneratorSheetControllerDelegate*>(delegate()))
        told->publishingGeneratorSheetDidClose(*this);
}

void KesaPublishingGeneratorSheetController::loadWindow()
{
    auto* sheet = new platform::Window;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);
    m_titleLabel = new QLabel(progressSheetText("UI:Publish:Progress:Publishing"));
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    m_progressIndicator = new QProgressBar;
    m_progressIndicator->setTextVisible(false);
    m_nameLabel = new QLabel;
    // Plain text keeps Qt from reading an activity name with angle brackets as markup.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_reportText = new QPlainTextEdit;
    m_reportText->setReadOnly(true);
    // A hidden widget takes no room in the layout, so the sheet opens at its small height and
    // grows only for a report.
    m_reportText->setVisible(false);
    m_reportText->setMinimumHeight(90);
    m_button = new QPushButton(progressSheetText("UI:Button:Cancel"));
    QObject::connect(m_button, &QPushButton::clicked, m_button, [this] { buttonPressed(); });
    sheet->setCancelButton(m_button);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_button);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_progressIndicator);
    layout->addWidget(m_nameLabel);
    layout->addWidget(m_reportText);
    layout->addLayout(buttons);
    sheet->setCentralWidget(content);
    sheet->resize(440, sheet->sizeHint().height());
    setWindow(sheet);
}
