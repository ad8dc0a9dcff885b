/*
 * Checks that a sound name is known only if it is the bare name of a sound file in the system's
 * sound folders. The test places a bell.oga under a temporary XDG_DATA_HOME and then tries that
 * name, an absent one, paths, dots and a wildcard.
 */
#include "platform/foundation/dispatch/UserNotificationCenter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(UserNotificationCenter, SoundNamesAreLookedUpAmongTheSystemSoundsOnly)
{
    const QDir home(testsupport::temporaryFolder());
    QDir(home.path()).mkpath(QStringLiteral("sounds/freedesktop/stereo"));
    QFile bell(home.path() + QStringLiteral("/sounds/freedesktop/stereo/bell.oga"));
    ASSERT_TRUE(bell.open(QIODevice::WriteOnly));
    // The file stays empty; its being there is enough for the lookup.
    bell.close();
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());

    struct Case {
        const char* name;
        bool known;
    } cases[] = {
        {"bell", true},
        {"no-such-sound-in-any-theme", false},
        {"../freedesktop/stereo/bell", false},
        {"/usr/share/sounds/freedesktop/stereo/bell.oga", false},
        {"..", false},
        {"", false},
        {"bel*", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::isSystemSoundName(QString::fromUtf8(c.name)), c.known);
    }
    // A null array means the variable was not set, which differs from set but empty.
    if (previous.isNull()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", previous);
}

} // namespace
