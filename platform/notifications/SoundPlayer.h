#pragma once

#include <QString>
#include <memory>

namespace platform {

// Plays a short sound by name, once, without waiting for it to end. Main thread only.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // false when the name is refused or the sound could not start.
    virtual bool playSoundNamed(const QString& name) = 0;

    // The installed player; the desktop's sound theme player (CanberraSoundPlayer) when none is
    // installed. Tests install a recorder.
    static SoundPlayer& defaultPlayer();
    // Installs a player (not owned; nullptr goes back to the desktop's) and returns the one it replaces.
    static SoundPlayer* setDefaultPlayer(SoundPlayer* player);
};

// Plays the freedesktop sound theme's event of the name through libcanberra (the theme, not a file:
// a name never becomes a path; only names that pass platform::isPlainSoundName are looked up). The context is made on the first sound. A desktop without a sound
// server plays nothing.
class CanberraSoundPlayer : public SoundPlayer {
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;
    bool playSoundNamed(const QString& name) override;

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace platform
