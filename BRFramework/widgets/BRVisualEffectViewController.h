#pragma once

#include "BRFramework/widgets/BRMultiSplitViews.h"
#include "BRFramework/widgets/BRViewController.h"
#include "platform/foundation/values/Observable.h"
#include "platform/graphics/Color.h"

#include <optional>

// The wrapper of a controller's content: it paints the window background behind it (there is no
// blur of what lies behind the window here) and passes the split-area appearance notice on to its
// content, through an opaque backing view when there is one. The blending mode, state and
// appearance name are kept for the content to read.
class BRVisualEffectView : public QWidget, public BRSplitAreaAppearing {
    Q_OBJECT
public:
    explicit BRVisualEffectView(QWidget* parent = nullptr);

    int blendingMode() const { return m_blendingMode; }
    void setBlendingMode(int mode) { m_blendingMode = mode; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    const std::optional<QString>& appearanceName() const { return m_appearanceName; }
    void setAppearanceName(const std::optional<QString>& name) { m_appearanceName = name; }

    // Sends the notice to each direct child that takes it, in order, and into the children of each
    // backing view (BRVisualEffectViewBackgroundView), however deeply those nest.
    void viewWillAppearInSplitArea(BRMultiSplitLayoutArea& area) override;
    static void recursiveNotifyViewDidAppearInSplitArea(BRMultiSplitLayoutArea& area, const QObjectList& subviews);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_blendingMode = 0;
    int m_state = 0;
    std::optional<QString> m_appearanceName;
};

// The opaque backing between an effect view and the content: it fills what it draws with the user's
// "effectViewBackgroundColor" setting, replacing what lies below (alpha included), or draws nothing
// when the setting has no colour. It observes the setting from creation until it goes and is
// repainted at once on a change.
//
// The setting is read from the shared settings object that the application hands over at start
// (setSharedSettings; an Observable whose "effectViewBackgroundColor" is a ColorObject or null).
// The settings outlive every backing view. Main thread only.
class BRVisualEffectViewBackgroundView : public QWidget, private platform::KeyValueObserver {
    Q_OBJECT
public:
    static const QString kColorKey;

    explicit BRVisualEffectViewBackgroundView(QWidget* parent = nullptr);
    ~BRVisualEffectViewBackgroundView() override;

    static void setSharedSettings(platform::Observable* settings);
    static platform::Observable* sharedSettings();
    // The colour to fill with, none when the setting holds none.
    static std::optional<platform::Color> backgroundColor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;
    platform::Observable* m_observed;
};

// A view controller whose content (the view its subclass makes in loadView, before calling this
// class's loadView) is wrapped once, when loaded: effect view → backing view (only with
// usesAppearanceBackgroundColor) → content. The content keeps its frame and follows the wrapper's
// size; the controller's view becomes the effect view. A subclass that answers false to
// wantsVisualEffectsBackground keeps its content as its view. Set the flag and answer the hooks
// before the view loads: later changes have no effect.
class BRVisualEffectViewController : public BRViewController {
public:
    bool usesAppearanceBackgroundColor() const { return m_usesAppearanceBackgroundColor; }
    void setUsesAppearanceBackgroundColor(bool flag) { m_usesAppearanceBackgroundColor = flag; }

    virtual bool wantsVisualEffectsBackground() const { return true; }
    // 1: blending within the window.
    virtual int effectiveVisualEffectsBlendingMode() const { return 1; }
    virtual std::optional<QString> effectiveAppearanceName() const { return std::nullopt; }

protected:
    void loadView() override;

private:
    bool m_usesAppearanceBackgroundColor = false;
};
