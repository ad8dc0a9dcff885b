/*
 * Shows the shared about panel and checks how its labels are filled, how it goes away and which
 * credit links may leave the application. Tests that open the panel first build a CreditsFolder,
 * which redirects resource lookups to a temporary copy, and close the panel before that folder
 * goes out of scope. Going away takes two steps after the close itself: queued work is run, then
 * deferred deletions are delivered by hand, because no event loop is running here. Application
 * name, version and properties are process-wide and carry over from one test to the next.
 */
#include "BRFramework/widgets/BRAboutWindowController.h"
#include "platform/foundation/text/Resources.h"
#include "platform/foundation/text/TextTable.h"

#include "support/SteppedClock.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Points the resources folder at a copy holding (or not) a credits file while it lives.
struct CreditsFolder {
    // A null pointer means no credits file at all, which is a different case from an empty file.
    explicit CreditsFolder(const QByteArray* credits)
    {
        const QString folder = testsupport::temporaryFolder();
        QDir(folder).mkpath(QStringLiteral("text/en"));
        // The source path is resolved while the previous resources folder is still in force, so
        // this copy has to come before the redirect below.
        QFile::copy(platform::resourcePath(QStringLiteral("text/en/Localizable.tsv")), folder + QStringLiteral("/text/en/Localizable.tsv"));
        if (credits) {
            // The file object lives only in this block, so its destructor has flushed and closed
            // the credits before the folder is put to use.
            QFile file(folder + QStringLiteral("/Credits.html"));
            file.open(QIODevice::WriteOnly);
            file.write(*credits);
        }
        platform::setResourcesDirectory(folder);
        platform::TextTable::resetCache();
    }
    // Text loaded from the temporary folder is dropped along with the redirect, so it cannot carry
    // over into a later test.
    ~CreditsFolder()
    {
        platform::setResourcesDirectory(QString());
        platform::TextTable::resetCache();
    }
};

// Closes the panel the way its button does and carries the release through to the end. Treat the
// controller pointer as dead once this returns.
void closeAndRelease(BRAboutWindowController* controller)
{
    controller->closeWindowButtonClicked();
    testsupport::SteppedClock::runQueuedWork();
    // Qt holds back deferred deletions until control returns to an event loop; asking for that
    // event type explicitly delivers them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Records the links handed to the browser, for the schemes it is asked to stand in for.
class LinkSink : public QObject {
    Q_OBJECT
public:
    explicit LinkSink(QStringList schemes) : m_schemes(std::move(schemes))
    {
        // Qt calls the handler by its name, so "open" must stay a slot that takes one QUrl.
        for (const QString& scheme : m_schemes) QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // URL handlers are registered for the whole process and would otherwise keep pointing at a
    // destroyed object.
    ~LinkSink() override
    {
        for (const QString& scheme : m_schemes) QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(); }

private:
    QStringList m_schemes;
};

} // namespace

TEST(BRAboutWindowController, OnePanelAtATimeFilledFromTheApplication)
{
    const QByteArray credits = "<p>Made with <a href=\"https://www.qt.io/\">Qt</a></p>";
    CreditsFolder folder(&credits);
    QCoreApplication::setApplicationName(QStringLiteral("Training Log"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.4"));
    qApp->setProperty(kBRAboutBuildVersionProperty, QStringLiteral("812"));
    qApp->setProperty(kBRAboutCopyrightProperty, QStringLiteral("Copyright 2026"));

    BRAboutWindowController* first = BRAboutWindowController::showAboutWindow();
    // A QPointer turns null when its object is destroyed, which lets the test see below that the
    // window was really deleted and not just hidden.
    QPointer<platform::Window> panel = first->window();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(BRAboutWindowController::showAboutWindow(), first);
    EXPECT_EQ(first->window(), panel.data());
    EXPECT_EQ(first->nameLabel()->text(), QStringLiteral("Training Log"));
    // Version "2.4" and build "812" are joined as "2.4 (812)".
    EXPECT_EQ(first->versionLabel()->text(), QStringLiteral("2.4 (812)"));
    EXPECT_EQ(first->copyrightLabel()->text(), QStringLiteral("Copyright 2026"));
    EXPECT_FALSE(first->creditsLabel()->isHidden());
    EXPECT_TRUE(first->creditsLabel()->text().contains(QStringLiteral("Made with")));
    EXPECT_EQ(first->closeButton()->text(), QStringLiteral("Close"));
    EXPECT_TRUE(panel->isMovableByWindowBackground());

    closeAndRelease(first);
    EXPECT_EQ(BRAboutWindowController::shared(), nullptr);
    EXPECT_TRUE(panel.isNull());
    BRAboutWindowController* second = BRAboutWindowController::showAboutWindow();
    EXPECT_NE(second->window(), nullptr);
    // Closed by the window system as well.
    second->window()->close();
    // The shared pointer is checked only after the queued work has run, as closing the window
    // directly leaves part of the release to it.
    testsupport::SteppedClock::runQueuedWork();
    EXPECT_EQ(BRAboutWindowController::shared(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // And by Escape, as a dialog.
    BRAboutWindowController* third = BRAboutWindowController::showAboutWindow();
    QPointer<platform::Window> shown = third->window();
    // Without a focused child the key goes to the window itself.
    QTest::keyClick(shown->focusWidget() ? shown->focusWidget() : shown.data(), Qt::Key_Escape);
    // Either outcome passes: the window is already deleted, or it still exists but is hidden.
    EXPECT_FALSE(shown && shown->isVisible());
    testsupport::SteppedClock::runQueuedWork();
    EXPECT_EQ(BRAboutWindowController::shared(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(BRAboutWindowController, WithoutCreditsTheLabelIsHidden)
{
    CreditsFolder folder(nullptr);
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1"));
    // Setting an invalid QVariant removes a dynamic property. Without this, a build number left by
    // an earlier test would turn "0.1" into "0.1 (812)".
    qApp->setProperty(kBRAboutBuildVersionProperty, QVariant());
    BRAboutWindowController* controller = BRAboutWindowController::showAboutWindow();
    EXPECT_TRUE(controller->creditsLabel()->isHidden());
    // Without a build number the version stands alone.
    EXPECT_EQ(controller->versionLabel()->text(), QStringLiteral("0.1"));
    closeAndRelease(controller);
}

TEST(BRAboutWindowController, CreditLinksOpenOnlyForTheWebAndMail)
{
    struct Case {
        const char* link;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.org/a", true},  {"http://example.org/b", true},   {"HTTPS://example.org/c", true},
        {"mailto:team@example.org", true}, {"file:///etc/passwd", false},    {"javascript:alert(1)", false},
        {"ftp://example.org/c", false},    {"no scheme at all", false},      {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(BRAboutMayOpenLink(QUrl(QString::fromLatin1(c.link))), c.opens);
    }
}

TEST(BRAboutWindowController, ActivatedCreditLinksReachTheBrowserOnlyWhenAllowed)
{
    const QByteArray credits = "<p>credits</p>";
    CreditsFolder folder(&credits);
    // The refused schemes are captured too, so a link let through by mistake shows up in the list
    // instead of starting a real program.
    LinkSink sink({QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("file"), QStringLiteral("javascript")});
    BRAboutWindowController* controller = BRAboutWindowController::showAboutWindow();
    for (const char* link : {"https://example.org/a", "file:///etc/passwd", "mailto:team@example.org", "javascript:alert(1)"})
        emit controller->creditsLabel()->linkActivated(QString::fromLatin1(link));
    // Four links are activated and two arrive, in the order they were emitted.
    EXPECT_EQ(sink.opened, (QStringList{QStringLiteral("https://example.org/a"), QStringLiteral("mailto:team@example.org")}));
    closeAndRelease(controller);
}

#include "BRAboutWindowControllerTest.moc"
