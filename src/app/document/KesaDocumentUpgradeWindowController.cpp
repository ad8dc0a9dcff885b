#include "src/app/document/KesaDocumentUpgradeWindowController.h"

#include "BRFramework/controls/BRValueAnimation.h"
#include "BRFramework/widgets/BRUIProgressView.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Hands each frame's eased progress to a function and runs another at the end.
class Steps : public BRValueAnimationDelegate {
public:
    Steps(std::function<void(float)> frame, std::function<void()> end) : m_frame(std::move(frame)), m_end(std::move(end)) {}
    void valueAnimation(BRValueAnimation&, float progress, const platform::Value&) override
    {
        m_frame(progress);
        if (progress >= 1.0f && m_end) std::exchange(m_end, nullptr)();
    }

private:
    std::function<void(float)> m_frame;
    std::function<void()> m_end;
};

void animate(double duration, int curve, std::function<void(float)> frame, std::function<void()> end)
{
    // The context is a named value handed over: a temporary one destroyed here makes gcc 12 warn
    // that the shared count of a Value alternative it never holds may be uninitialised.
    platform::Value context;
    auto animation = std::make_shared<BRValueAnimation>(
        duration, curve, std::make_shared<Steps>(std::move(frame), std::move(end)), std::move(context));
    animation->startAnimation();
}

// The right part of the window: the form fills it (and says how large it must be) until it slides
// away; the ring stands in its middle.
class UpgradeStage : public QWidget {
public:
    explicit UpgradeStage(QWidget* form) : m_form(form) { form->setParent(this); }
    void setRing(QWidget* ring) { m_ring = ring; }
    // While the form slides, the stage leaves its place to the animation.
    void setFormSliding(bool sliding) { m_sliding = sliding; }
    QSize sizeHint() const override { return m_form->sizeHint(); }
    QSize minimumSizeHint() const override { return m_form->minimumSizeHint(); }
    bool hasHeightForWidth() const override { return m_form->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return m_form->heightForWidth(width); }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (!m_sliding) m_form->setGeometry(rect());
        if (m_ring) m_ring->move((width() - m_ring->width()) / 2, (height() - m_ring->height()) / 2);
    }

private:
    QWidget* m_form;
    QWidget* m_ring = nullptr;
    bool m_sliding = false;
};

} // namespace

KesaDocumentUpgradeWindowController::KesaDocumentUpgradeWindowController(std::shared_ptr<KesaData> data) : m_data(std::move(data))
{
    for (const QString& command : disabledCommands())
        addCommand(command, [](const platform::Command&) {}, [](platform::CommandValidation&) { return false; });
    std::weak_ptr<bool> alive = m_alive;
    m_observer = platform::NotificationCenter::defaultCenter().addObserver(
        kKesaDataUpgradeStepNotificationName, m_data.get(), [this, alive](const platform::Notification& n) {
            platform::MainQueue::post([this, alive, info = n.userInfo] {
                if (alive.lock()) updateProgress(info);
            });
        });
}

KesaDocumentUpgradeWindowController::~KesaDocumentUpgradeWindowController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_observer);
    m_alive.reset();
}

const QStringList& KesaDocumentUpgradeWindowController::disabledCommands()
{
    static const QStringList commands{QStringLiteral("importDataFromFile"),      QStringLiteral("syncWithDevice"),
                                      QStringLiteral("syncAll"),                 QStringLiteral("syncUsingManager"),
                                      QStringLiteral("selectAthletePictureFile"), QStringLiteral("setAthletePictureToUserPicture"),
                                      QStringLiteral("toggleKesaSummary"),       QStringLiteral("toggleKesaEquipment"),
                                      QStringLiteral("integrateDataFromDocument"), QStringLiteral("saveDocument"),
                                      QStringLiteral("saveDocumentAs")};
    return commands;
}

void KesaDocumentUpgradeWindowController::loadWindow()
{
    auto* window = new platform::Window;
    window->setWindowTitle(QApplication::translate("KesaDocumentUpgrade", "Upgrade Document"));
    // The window takes the program's look (light or dark) from the application's palette.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("upgradeContent"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(20);

    auto* iconView = new QLabel;
    iconView->setObjectName(QStringLiteral("iconView"));
    const QIcon icon = QApplication::windowIcon().isNull() ? QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView)
                                                           : QApplication::windowIcon();
    iconView->setPixmap(icon.pixmap(96, 96));
    iconView->setAlignment(Qt::AlignTop);
    row->addWidget(iconView, 0, Qt::AlignTop);

    // The form (explanation, option, buttons) fills the stage until it slides away; the ring then
    // stands in the stage's middle.
    m_containerView = new QWidget;
    auto* column = new QVBoxLayout(m_containerView);
    column->setContentsMargins(0, 0, 0, 0);
    auto* mainDescription = new QLabel(QApplication::translate(
        "KesaDocumentUpgrade", "This document was written by an earlier version. It is upgraded into a new, untitled "
                               "document; the original file stays as it is."));
    mainDescription->setWordWrap(true);
    QFont bold = mainDescription->font();
    bold.setBold(true);
    mainDescription->setFont(bold);
    m_upgradeCheckBox = new QCheckBox(QApplication::translate("KesaDocumentUpgrade", "Recalculate all activities"));
    m_upgradeCheckBox->setChecked(AppPreferences::sharedPreferences().recalculateActivitiesDuringUpgrade());
    QObject::connect(m_upgradeCheckBox, &QCheckBox::toggled,
                     [](bool on) { AppPreferences::sharedPreferences().setRecalculateActivitiesDuringUpgrade(on); });
    auto* optionDescription = new QLabel(QApplication::translate(
        "KesaDocumentUpgrade", "Computes summaries, best efforts and training load again with the current settings. "
                               "This takes longer for large documents."));
    optionDescription->setWordWrap(true);
    optionDescription->setForegroundRole(QPalette::PlaceholderText);
    auto* buttons = new QHBoxLayout;
    m_closeButton = new QPushButton(QApplication::translate("KesaDocumentUpgrade", "Close"));
    m_startButton = new QPushButton(QApplication::translate("KesaDocumentUpgrade", "Start Upgrade"));
    m_startButton->setDefault(true);
    QObject::connect(m_closeButton, &QPushButton::clicked, [this] { closeDocument(); });
    QObject::connect(m_startButton, &QPushButton::clicked, [this] { startUpgrade(); });
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_startButton);
    column->addWidget(mainDescription);
    column->addWidget(m_upgradeCheckBox);
    column->addWidget(optionDescription);
    column->addStretch(1);
    column->addLayout(buttons);

    auto* stage = new UpgradeStage(m_containerView);
    m_progressView = new BRUIProgressView(stage);
    m_progressView->resize(kRingSide, kRingSide);
    m_progressView->hide();
    stage->setRing(m_progressView);
    row->addWidget(stage, 1);
    window->setCentralWidget(content);
    // Wide enough for the text in a few lines and the buttons at their full width; at least as
    // large as the layout needs, whatever the font and scale.
    window->resize(content->sizeHint().expandedTo(QSize(600, 240)));
    setWindow(window);
}

void KesaDocumentUpgradeWindowController::windowDidLoad()
{
    // The ring's grey track suits the window's ground.
    m_progressView->setDarkBackground(window()->palette().color(QPalette::Window).lightness() < 128);
}

void KesaDocumentUpgradeWindowController::startUpgrade()
{
    if (m_started) return;
    m_started = true;
    window();
    const QRect frame = m_containerView->geometry();
    auto* fade = new QGraphicsOpacityEffect(m_progressView);
    fade->setOpacity(0);
    m_progressView->setGraphicsEffect(fade);
    // The ring turns until the first step says how far the upgrade has got.
    m_progressView->setIndeterminate(true, true);
    m_progressView->show();
    static_cast<UpgradeStage*>(m_containerView->parentWidget())->setFormSliding(true);
    std::weak_ptr<bool> alive = m_alive;
    animate(0.25, BRValueAnimation::EaseIn,
            [this, alive, frame](float q) {
                if (alive.lock()) m_containerView->move(frame.x() + int(q * frame.width()), frame.y());
            },
            [this, alive, fade] {
                if (!alive.lock()) return;
                m_containerView->hide();
                animate(0.4, BRValueAnimation::EaseOut,
                        [alive, fade](float q) {
                            if (alive.lock()) fade->setOpacity(q);
                        },
                        [this, alive] {
                            if (alive.lock() && m_upgrade) m_upgrade();
                        });
            });
}

void KesaDocumentUpgradeWindowController::setActions(std::function<void()> upgrade, std::function<void()> close)
{
    m_upgrade = std::move(upgrade);
    m_close = std::move(close);
}

void KesaDocumentUpgradeWindowController::closeDocument()
{
    if (m_close) m_close();
}

double KesaDocumentUpgradeWindowController::progressForStep(const platform::ValueDictionary& userInfo)
{
    const double step = userInfo.value(kKesaDataUpgradeProgressStepKey).toDouble();
    const double total = userInfo.value(kKesaDataUpgradeProgressTotalStepsKey).toDouble();
    return total == 0 ? 0 : step / total;
}

void KesaDocumentUpgradeWindowController::updateProgress(const platform::ValueDictionary& userInfo)
{
    if (!m_progressView) return;
    // Without a total the ring keeps turning; with one it shows the share done, moving on at
    // each step.
    if (userInfo.value(kKesaDataUpgradeProgressTotalStepsKey).toDouble() == 0) return;
    if (m_progressView->isIndeterminate()) m_progressView->setIndeterminate(false, false);
    m_progressView->setProgress(progressForStep(userInfo), true);
}
