#include "platform/notifications/SoundPlayer.h"

#include "platform/foundation/dispatch/UserNotificationCenter.h"

#include <gtest/gtest.h>

namespace {

struct RecordingPlayer : platform::SoundPlayer {
    QStringList played;
    bool playSoundNamed(const QString& name) override
    {
        played << name;
        return true;
    }
};

TEST(SoundPlayer, OnlyPlainNamesReachTheSoundSystem)
{
    for (const char* ok : {"bell", "message-new-instant", "Glass", "complete.v2"})
        EXPECT_TRUE(platform::isPlainSoundName(ok)) << ok;
    // A leading dot is refused, while the inner dot of "complete.v2" passes above.
    for (const char* refused : {"", ".hidden", "../x", "/usr/share/sounds/x.oga", "a b", "name;rm", "dir/name",
                                "\xc3\xa9t\xc3\xa9"})
        EXPECT_FALSE(platform::isPlainSoundName(QString::fromUtf8(refused))) << refused;
    // Every character here is allowed, so only the length of 65 can cause the refusal.
    EXPECT_FALSE(platform::isPlainSoundName(QString(65, QLatin1Char('a'))));
    // The desktop player refuses a path before anything is made.
    platform::CanberraSoundPlayer desktop;
    EXPECT_FALSE(desktop.playSoundNamed(QStringLiteral("/etc/passwd")));
}

TEST(SoundPlayer, AnInstalledPlayerTakesTheSounds)
{
    RecordingPlayer recorder;
    platform::SoundPlayer* previous = platform::SoundPlayer::setDefaultPlayer(&recorder);
    EXPECT_TRUE(platform::SoundPlayer::defaultPlayer().playSoundNamed(QStringLiteral("bell")));
    EXPECT_EQ(recorder.played, QStringList{QStringLiteral("bell")});
    // Puts the earlier player back before the local recorder is destroyed, or the default would
    // dangle; the EXPECT checks above don't return early, so a failure still gets here.
    EXPECT_EQ(platform::SoundPlayer::setDefaultPlayer(previous), &recorder);
}

} // namespace
