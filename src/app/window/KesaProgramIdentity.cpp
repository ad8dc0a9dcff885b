#include "src/app/window/KesaProgramIdentity.h"

#include "BRFramework/widgets/BRAboutWindowController.h"
#include "platform/foundation/text/Resources.h"
#include "src/core/export/KesaExportNames.h"

#include <QApplication>
#include <QIcon>
#include <QLabel> // BRAboutWindowController.h keeps guarded pointers to these
#include <QPushButton>

QString kesaProgramVersion()
{
    return QStringLiteral(BR_PROGRAM_VERSION);
}

void installKesaProgramIdentity()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(kKesaProductName));
    QCoreApplication::setApplicationVersion(kesaProgramVersion());
    // Qt expects this name without the ".desktop" suffix; desktops use it to match the program's
    // windows with the installed entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("training-log"));
    QApplication::setWindowIcon(QIcon(platform::resourcePath(QString::fromLatin1(kKesaProgramIconResource))));
    qApp->setProperty(kBRAboutCopyrightProperty, QStringLiteral("Copyright © 2026 the Training Log developers"));
}
