/*
 * Builds and runs the about panel. showAboutWindow fills one shared pointer and shows the window;
 * loadWindow creates the widgets and their layout, and windowDidLoad, which needs those widgets,
 * fills them from the application object and the credits resource. Both close buttons go through
 * closeWindowButtonClicked, and windowWillClose then empties the shared pointer, so that the next
 * request starts with a new controller. The window paints its own rounded background and cuts
 * itself to the same outline with a mask.
 */
#include "BRFramework/widgets/BRAboutWindowController.h"

#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/text/Resources.h"
#include "platform/foundation/text/TextTable.h"

#include <QApplication>
#include <QBitmap>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

using namespace platform;

namespace {

constexpr double kAboutCornerRadius = 12.0;
constexpr int kAboutWidth = 300;

// Returned by reference, so that showAboutWindow can fill the one pointer and windowWillClose can
// move it out.
std::shared_ptr<BRAboutWindowController>& aboutShared()
{
    static std::shared_ptr<BRAboutWindowController> controller;
    return controller;
}

QPainterPath aboutOutline(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, kAboutCornerRadius, kAboutCornerRadius);
    return path;
}

} // namespace

BRAboutWindow::BRAboutWindow(QWidget* parent)
    : Window(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setMovableByWindowBackground(true);
    // Escape closes it, as it closes a dialog.
    setDialog(true);
}

void BRAboutWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(aboutOutline(QRectF(rect())), palette().window());
    painter.setPen(QPen(palette().mid().color(), 1));
    // A pen of width 1 is centred on its path, so the outline is moved in by half a pixel. At
    // width 300 it runs from 0.5 to 299.5 and covers the outermost pixels; on the bare rectangle
    // half of the line would fall outside.
    painter.drawPath(aboutOutline(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
}

void BRAboutWindow::resizeEvent(QResizeEvent* event)
{
    Window::resizeEvent(event);
    // The mask has the window's pixel size and so must be made again at each resize. Pixels left
    // at color0 are cut away, those filled with color1 stay.
    QBitmap mask(size());
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(aboutOutline(QRectF(rect())), Qt::color1);
    // Painting has to end before the bitmap is handed to setMask.
    painter.end();
    setMask(mask);
}

bool BRAboutMayOpenLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // A relative link has an empty scheme and is refused, as is a file: link.
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

BRAboutWindowController* BRAboutWindowController::showAboutWindow()
{
    std::shared_ptr<BRAboutWindowController>& shared = aboutShared();
    // The constructor is private, so std::make_shared could not call it; new inside this member
    // can.
    if (!shared) shared.reset(new BRAboutWindowController);
    shared->showWindow();
    return shared.get();
}

BRAboutWindowController* BRAboutWindowController::shared() { return aboutShared().get(); }

void BRAboutWindowController::closeWindowButtonClicked() { close(); }

void BRAboutWindowController::windowWillClose()
{
    // Released later: this runs inside the window's own close.
    std::shared_ptr<BRAboutWindowController> released = std::move(aboutShared());
    // The move has already made shared() null. The copy captured by this empty task keeps the
    // controller alive after the function returns, and goes with the task.
    MainQueue::post([released] {});
}

void BRAboutWindowController::loadWindow()
{
    auto* window = new BRAboutWindow;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 24, 20, 16);
    layout->setSpacing(6);
    auto centred = [&](QLabel* label) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
        return label;
    };
    m_iconView = new QLabel;
    m_iconView->setFixedSize(64, 64);
    layout->addWidget(m_iconView, 0, Qt::AlignHCenter);
    m_nameLabel = centred(new QLabel);
    QFont bold = m_nameLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    m_nameLabel->setFont(bold);
    m_versionLabel = centred(new QLabel);
    m_copyrightLabel = centred(new QLabel);
    m_creditsLabel = centred(new QLabel);
    m_creditsLabel->setTextFormat(Qt::RichText);
    m_creditsLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With this off the label does not open links itself but emits linkActivated, so a click has
    // to pass BRAboutMayOpenLink first.
    m_creditsLabel->setOpenExternalLinks(false);
    QObject::connect(m_creditsLabel, &QLabel::linkActivated, [](const QString& link) {
        const QUrl url(link);
        if (BRAboutMayOpenLink(url)) QDesktopServices::openUrl(url);
    });
    m_closeButton = new QPushButton;
    layout->addSpacing(6);
    layout->addWidget(m_closeButton, 0, Qt::AlignHCenter);
    window->setCentralWidget(content);
    content->setAttribute(Qt::WA_TranslucentBackground);
    window->setFixedWidth(kAboutWidth);
    setWindow(window);
}

void BRAboutWindowController::windowDidLoad()
{
    Window* panel = window();
    // The window's own close button at its top-left corner, 12 pt in from either edge to its centre.
    auto* corner = new QToolButton(panel->centralWidget());
    corner->setText(QStringLiteral("×"));
    corner->setAutoRaise(true);
    corner->resize(16, 16);
    // The button is 16 wide, half of it is 8, so the inset is 12 - 8 = 4 and the centre lies at 4
    // + 8 = 12.
    const int inset = 12 - int(std::ceil(corner->width() / 2.0));
    corner->move(inset, inset);
    QObject::connect(corner, &QToolButton::clicked, [this] { closeWindowButtonClicked(); });

    m_iconView->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    m_nameLabel->setText(QCoreApplication::applicationName());
    const QString build = qApp->property(kBRAboutBuildVersionProperty).toString();
    // Version 2.1 with build 345 reads "2.1 (345)". Both values go into one arg call, so a percent
    // sign in the version is not taken for a place marker.
    m_versionLabel->setText(build.isEmpty() ? QCoreApplication::applicationVersion()
                                            : QStringLiteral("%1 (%2)").arg(QCoreApplication::applicationVersion(), build));
    m_copyrightLabel->setText(qApp->property(kBRAboutCopyrightProperty).toString());

    QFile credits(resourcePath(QString::fromLatin1(kBRAboutCreditsResource)));
    QString html;
    if (credits.open(QIODevice::ReadOnly)) html = QString::fromUtf8(credits.readAll());
    m_creditsLabel->setText(html);
    m_creditsLabel->setHidden(html.trimmed().isEmpty());

    m_closeButton->setText(localized(QStringLiteral("UI:Button:Close")));
    QObject::connect(m_closeButton, &QPushButton::clicked, [this] { closeWindowButtonClicked(); });
    // Comes last because the height depends on the texts and on whether the credits are hidden;
    // the width stays fixed.
    panel->adjustSize();
}
