/*
 * Keeps a process-wide choice of sound player and starts theme sounds through libcanberra. An
 * installed player takes precedence; the desktop player is built only when one is asked for and
 * none is installed.
 */
#include "platform/notifications/SoundPlayer.h"

#include "platform/foundation/dispatch/UserNotificationCenter.h"

#include <canberra.h>

namespace platform {

namespace {
SoundPlayer* g_installed = nullptr;
} // namespace

SoundPlayer& SoundPlayer::defaultPlayer()
{
    if (g_installed) return *g_installed;
    static CanberraSoundPlayer desktop;
    return desktop;
}

SoundPlayer* SoundPlayer::setDefaultPlayer(SoundPlayer* player)
{
    SoundPlayer* previous = g_installed;
    g_installed = player;
    return previous;
}

struct CanberraSoundPlayer::Context {
    ca_context* context = nullptr;
    ~Context()
    {
        if (context) ca_context_destroy(context);
    }
};

CanberraSoundPlayer::CanberraSoundPlayer() : m_context(std::make_unique<Context>()) {}
CanberraSoundPlayer::~CanberraSoundPlayer() = default;

bool CanberraSoundPlayer::playSoundNamed(const QString& name)
{
    if (!isPlainSoundName(name)) return false;
    // The context is kept for later sounds. A failed creation resets the pointer to null, so the
    // next call tries again and the destructor has nothing to destroy.
    if (!m_context->context && ca_context_create(&m_context->context) != CA_SUCCESS) {
        m_context->context = nullptr;
        return false;
    }
    const QByteArray id = name.toLatin1();
    return ca_context_play(m_context->context, 0, CA_PROP_EVENT_ID, id.constData(), nullptr) == CA_SUCCESS;
}

} // namespace platform
