// The program's name, version and icon as the about panel and the windows show them.
#include "BRFramework/widgets/BRAboutWindowController.h"
#include "src/app/window/KesaProgramIdentity.h"
#include "support/SteppedClock.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(KesaProgramIdentity, TheAboutPanelShowsTheProgramsIconAndVersion)
{
    installKesaProgramIdentity();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Training Log"));
    EXPECT_FALSE(kesaProgramVersion().isEmpty());

    BRAboutWindowController* about = BRAboutWindowController::showAboutWindow();
    EXPECT_EQ(about->versionLabel()->text(), kesaProgramVersion());
    // The scalable icon drawn at the panel's size, at 1x and 2x: its blue ground near the top
    // edge, the white page in the middle, the transparent corner outside its rounded square.
    for (const qreal scale : {1.0, 2.0}) {
        const QImage icon = QApplication::windowIcon().pixmap(QSize(64, 64), scale).toImage();
        ASSERT_EQ(icon.width(), int(64 * scale)) << scale;
        const auto at = [&](double x, double y) { return icon.pixelColor(int(x * scale), int(y * scale)); };
        EXPECT_GT(at(32, 5).blue(), 150) << scale;
        EXPECT_LT(at(32, 5).red(), 100) << scale;
        EXPECT_GT(at(32, 45).lightness(), 200) << scale;
        EXPECT_EQ(at(1, 1).alpha(), 0) << scale;
    }
    about->closeWindowButtonClicked();
    testsupport::SteppedClock::runQueuedWork();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(BRAboutWindowController::shared(), nullptr);
}
