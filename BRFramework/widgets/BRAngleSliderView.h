#pragma once

#include "BRFramework/controls/BRAngleSliderKnobMarker.h"
#include "platform/appkit/Responder.h"
#include "platform/foundation/values/Observable.h"
#include "platform/layerhost/LayerHostWidget.h"

#include <QImage>
#include <memory>

// A round dial for a compass direction in degrees (0 up, growing clockwise, kept in [0, 360)):
// a thin circle, an indicator image in the middle turned with the angle, and a knob on the circle
// at the angle. The user drags along the circle (a press within 10 pt of the circle line starts
// the drag, wherever the knob is) or uses the keys: up and right +1, down and left -1, Page Up
// +10, Page Down -10, Home to 0, End +180; other keys, and a key that changes nothing, pass on
// (Tab moves the focus on). Not editable, the knob is hidden, the circle lighter, and the dial
// takes neither focus nor pointer; editable, it takes the focus for any reason.
//
// The "angle" binding: bindAngle observes a key path of a model object (both ways): model changes
// set the angle as they come (not normalised: 400 stays 400 and shows 40 degrees), and the dial's
// own changes are written to the model. Setting the angle it already has writes nothing.
//
// Lifetime: the bound object is kept (shared) until unbindAngle or destruction, which end the
// observation. Main thread only.
class BRAngleSliderView : public platform::LayerHostWidget,
                          public platform::InputReceiver,
                          public platform::Responder,
                          public platform::LayerDrawingDelegate,
                          private BRAngleSliderKnobOwner,
                          private platform::KeyValueObserver {
    Q_OBJECT
public:
    explicit BRAngleSliderView(QWidget* parent = nullptr);
    ~BRAngleSliderView() override;

    double angle() const { return m_angle; }
    // Normalises into [0, 360), stores, writes to the bound key path and moves the knob; nothing
    // when equal to the current angle.
    void setAngle(double angle);
    bool editable() const { return m_editable; }
    void setEditable(bool editable);
    const QImage& indicatorImage() const { return m_indicatorImage; }
    void setIndicatorImage(const QImage& image);
    bool isFirstResponder() const { return m_isFirstResponder; }
    bool draggingKnob() const { return m_draggingKnob; }

    void bindAngle(std::shared_ptr<platform::Observable> object, const QString& keyPath);
    void unbindAngle();
    const std::shared_ptr<platform::Observable>& boundObject() const { return m_observedObject; }

    // Geometry in the root layer (points, y up).
    platform::Rect circleRect() const;
    platform::Rect insideRect() const;
    platform::Point knobFrameCenter() const override;
    const platform::LayerPtr& indicatorLayer() const { return m_indicatorLayer; }
    BRAngleSliderKnobMarker& knob() const { return *m_knob; }

    // InputReceiver
    bool handleEvent(const platform::InputEvent& event) override;
    bool focusIn(platform::FocusReason reason) override;
    void focusLost() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void drawLayer(platform::Layer& layer, platform::GraphicsContext& context) override;
    std::optional<platform::BasicAnimationPtr> actionForLayer(platform::Layer& layer, const QString& key) override;
    bool knobShowsFocus() const override { return m_isFirstResponder; }
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                const platform::ValueDictionary& change, const void* context) override;
    void updateKnob();
    void layoutIndicator();
    bool keyDown(const platform::InputEvent& event);

    platform::LayerPtr m_rootLayer;
    platform::LayerPtr m_indicatorLayer;
    std::shared_ptr<BRAngleSliderKnobMarker> m_knob;
    double m_angle = 0.0;
    QImage m_indicatorImage;
    bool m_editable = true;
    bool m_isFirstResponder = false;
    bool m_draggingKnob = false;
    std::shared_ptr<platform::Observable> m_observedObject;
    QString m_observedKeyPath;
};
