#pragma once

#include "platform/graphics/Color.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <optional>

class BRLabelTextFieldBackgroundView;

// Supplies the colour a background view stands for (an activity type's colour, an athlete's).
class BRLabelTextFieldBackgroundViewDelegate {
public:
    virtual ~BRLabelTextFieldBackgroundViewDelegate() = default;
    // nullopt when there is no colour (yet): labels then keep theirs, and the view asks again.
    virtual std::optional<platform::Color> labelTextFieldBackgroundViewNeedsBackgroundColor(
        BRLabelTextFieldBackgroundView& view) = 0;
};

// Told after a background view's colour changed.
class BRLabelBackgroundChangeObserver {
public:
    virtual ~BRLabelBackgroundChangeObserver() = default;
    virtual void labelBackgroundDidChange(BRLabelTextFieldBackgroundView& view) = 0;
};

// A container on a model-coloured background whose direct label and button children take a
// readable text colour from that background (white on colours darker than 0.5 grey, else black).
// The colour comes from the colour delegate on first request and stays cached until
// viewDidUpdateBackgroundColor. The view paints nothing itself: subclasses and an enclosing
// popover paint the colour.
//
// Lifetimes: neither delegate is owned; whoever sets one clears it before it dies. Main thread only.
class BRLabelTextFieldBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit BRLabelTextFieldBackgroundView(QWidget* parent = nullptr);

    BRLabelTextFieldBackgroundViewDelegate* colorDelegate() const { return m_colorDelegate; }
    void setColorDelegate(BRLabelTextFieldBackgroundViewDelegate* delegate) { m_colorDelegate = delegate; }
    BRLabelBackgroundChangeObserver* backgroundChangedDelegate() const { return m_changedDelegate; }
    void setBackgroundChangedDelegate(BRLabelBackgroundChangeObserver* delegate) { m_changedDelegate = delegate; }

    // The cached colour, asking the colour delegate when none is cached (an answer is kept).
    std::optional<platform::Color> cachedColor();
    void setCachedColor(std::optional<platform::Color> color) { m_cachedColor = std::move(color); }
    // The text colour for a child on this background; nullopt without a colour.
    std::optional<platform::Color> backgroundContrastColorForView(const QWidget* view);

    // The owner calls this after the model colour changed: the cache is dropped and the view
    // redrawn, the direct label and button children take their new colour, an enclosing popover
    // redraws its bubble, and the change delegate is told.
    void viewDidUpdateBackgroundColor();

private:
    BRLabelTextFieldBackgroundViewDelegate* m_colorDelegate = nullptr;
    BRLabelBackgroundChangeObserver* m_changedDelegate = nullptr;
    std::optional<platform::Color> m_cachedColor;
};

// The text colour of a label or label-like button: the contrast colour of its background view
// when it is a direct child of one (nullopt there without a colour: leave the colour as it is),
// else grey 0.4.
std::optional<platform::Color> BRLabelTextColorForWidget(const QWidget& widget);

// A label whose text colour follows its background view; it takes the colour when it is put into
// a parent (and so a window) and when the background announces a change.
class BRLabelTextField : public QLabel {
    Q_OBJECT
public:
    explicit BRLabelTextField(const QString& text = {}, QWidget* parent = nullptr);
    void resetTextColor();

protected:
    bool event(QEvent* event) override;
};

// A borderless button whose title colour follows its background view like a label's; the title
// uses the application font.
class BRLabelTextFieldBackgroundViewButton : public QPushButton {
    Q_OBJECT
public:
    explicit BRLabelTextFieldBackgroundViewButton(const QString& title = {}, QWidget* parent = nullptr);
    void resetTextColor();

protected:
    bool event(QEvent* event) override;
};

// A text field that looks like a label (no frame, no background) and, with autoSwitchInterface,
// shows its frame and background only while it has the keyboard focus.
class BRAutoSwitchTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit BRAutoSwitchTextField(QWidget* parent = nullptr);

    bool autoSwitchInterface() const { return m_autoSwitch; }
    void setAutoSwitchInterface(bool on) { m_autoSwitch = on; }
    // Shows or hides the frame and the background together.
    void setInterface(bool shown);
    bool interfaceShown() const { return m_interfaceShown; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_autoSwitch = false;
    bool m_interfaceShown = true;
};
