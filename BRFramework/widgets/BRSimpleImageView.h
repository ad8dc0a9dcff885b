#pragma once

#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

namespace platform {
class Timer;
}

// A picture shown aspect-fitted in the view, through a chain of filters applied in the order
// they were added: a Gaussian blur ("CIGaussianBlur", named "blurFilter"), greyscale
// ("CIColorControls" with saturation 0, "grayscaleFilter") and a line overlay ("CILineOverlay":
// the picture's edges as dark lines on transparent, "lineOverlayFilter"). Other filter names are
// kept in the chain and do nothing.
//
// The filtered picture is made once per picture and chain, for the view's size, not at each
// drawing. animateBlurTo runs the blur radius from its current value to a new one over 1.5 s
// (ease in, ease out), forever when repeating and back again when reversing: the pictures of
// kBlurAnimationSteps radii along the way are made once when the animation starts, and the view
// shows the one nearest the animation's value. The animation's time is the interface clock
// (platform::Clock). Main thread only.
class BRSimpleImageView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kBlurAnimationDuration = 1.5;
    static constexpr int kBlurAnimationSteps = 8;

    explicit BRSimpleImageView(QWidget* parent = nullptr);
    ~BRSimpleImageView() override;

    const QImage& image() const { return m_image; }
    // Nothing when the picture is the same one.
    void setImage(const QImage& image);

    void addFilterWithDefaultSettings(const QString& filterName);
    void setupBlurFilterWithRadius(double radius);
    void setupGrayscale();
    void setupLineOverlay();
    void animateBlurTo(double radius, bool repeat, bool autoreverse);
    void removeBlurAnimation();

    double blurRadius() const { return m_blurRadius; }
    // The picture as the view shows it now (aspect-fitted to the view, filtered).
    QImage displayedImage();

    // The filters, exposed for the owners' pictures of the view.
    static QImage gaussianBlur(const QImage& image, double radius);
    static QImage lineOverlay(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Filter {
        QString name;
        double radius = 0.0; // blur only
    };
    struct Animation {
        double from = 0.0, to = 0.0;
        double start = 0.0;
        bool repeat = false, autoreverse = false;
        std::vector<QImage> steps; // the pictures at from … to, made once
    };
    QImage filtered(double blurRadius) const;
    QImage fittedImage() const;
    void invalidate();
    void tick();
    double animatedRadius(double now, bool* finished) const;

    QImage m_image;
    std::vector<Filter> m_filters;
    double m_blurRadius = 0.0;
    QImage m_filtered; // for m_blurRadius, made once
    std::unique_ptr<Animation> m_animation;
    std::shared_ptr<platform::Timer> m_frameTimer;
};
