#pragma once

#include "platform/graphics/Color.h"

#include <QImage>
#include <QRectF>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

// One badge: a count or short text in a pill, or a plain pill of a colour (sized for the text "P").
using BRBadge = std::variant<QString, platform::Color>;

// The text cell of outline and table rows: an icon (with an embossed relief copy 1 point under
// it), the title, a row of rounded count badges at the right end and, when asked, a small
// spinning progress wheel in place of the row's right end.
//
// As an item delegate the cell is a prototype: for every row it draws, a copy is configured by
// willDisplayCell (image, badges, colours, progress; the title is the row's display text) and
// drawn. The progress phase is the prototype's: every row of the column turns together
// (BRImageBadgeTextHeartbeatController advances it).
//
// Geometry is in the view's coordinates (top-left origin). Layout of a row frame F, parts cut off
// in this order: the icon slice (min(F.width, F.height) + 6 at the left) when there is an image;
// the wheel square (F.height at the right) with showProgress; the badges (badgeRectInFrame) and a
// gap of 6; the title gets what remains. The cell draws at opacity 0.3 in a disabled view; badge
// text stays opaque. Main thread only.
class BRImageBadgeTextCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit BRImageBadgeTextCell(QObject* parent = nullptr);
    // The prototype's configuration (not its QObject side).
    BRImageBadgeTextCell(const BRImageBadgeTextCell& other);

    QImage image;
    QImage reliefImage;
    std::vector<BRBadge> badges;
    QStringList shortBadges;                               // by badge index
    std::vector<std::optional<platform::Color>> badgeColors; // fill per badge index
    std::optional<platform::Color> badgeTextColor;          // all badges' text; none: white
    bool showProgress = false;
    bool skipDefaultDrawing = false;
    bool drawBadgesOnTop = false;
    double badgeFontSize = 0.0; // 0: the system font size of the regular control size
    int verticalAlignment = 0;  // title placement: 0 top, 1 centred, 2 bottom

    // Called for each row before its copy of the cell draws.
    std::function<void(BRImageBadgeTextCell& cell, const QModelIndex& index)> willDisplayCell;

    double progressValue() const { return m_progressValue; }
    void setProgressValue(double value) { m_progressValue = value; }
    // One twelfth of a turn further; back to 0 at a whole turn.
    void nextProgressStep();

    // What the last drawing left for the title, and where its badges went.
    QRectF remainingCellFrameAfterDrawingParts() const { return m_remainingFrame; }
    QRectF lastBadgeRect() const { return m_lastBadgeRect; }

    // --- geometry ---
    // The badges' rectangle in frame, with the short forms when the full ones are wider than half
    // the frame (needsToShorten then true); an empty rectangle when there are no badges or even the
    // short forms are too wide.
    QRectF badgeRectInFrame(const QRectF& frame, bool* needsToShorten = nullptr) const;
    // The rectangle of the full (or short) forms, however wide.
    QRectF badgeRectInFrameShortened(const QRectF& frame, bool shorten) const;
    QString badgeAtIndex(size_t index, bool shorten) const;
    // The badge's fill: a colour badge's colour, else its badgeColors entry; none for the default.
    std::optional<platform::Color> badgeColorAtIndex(size_t index) const;
    QFont badgeFont() const;
    // The whole-point size of a badge's text in the badge font.
    QSizeF badgeTextSize(const QString& text) const;
    // The pills (x, y, text width + 9, text height), left to right, 2 apart, for a badge rectangle.
    std::vector<QRectF> badgePills(const QRectF& badgeRect, bool shortened) const;
    QRectF imageRectForBounds(const QRectF& bounds) const;
    QRectF titleRectForBounds(const QRectF& bounds) const;
    // The field editor's frame: the title's part of the row.
    QRectF textFrameWithRect(const QRectF& rect) const;

    // One spoke of the wheel: from, to and colour (line width max(1, 0.1 × side), round caps).
    struct Spoke {
        QPointF from, to;
        QColor color;
        double lineWidth;
    };
    std::vector<Spoke> progressSpokes(const QRectF& rect, bool highlighted) const;

    // --- drawing ---
    // Draws the cell into frame; opacity 1, or 0.3 for a disabled view.
    void drawInteriorWithFrame(QPainter& painter, const QRectF& frame, const QString& title, const QFont& font,
                               const QColor& textColor, bool highlighted, bool enabled);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void drawBadgesInRect(QPainter& painter, const QRectF& rect, bool shortened, bool highlighted, double opacity) const;
    void drawProgressInRect(QPainter& painter, const QRectF& rect, bool highlighted) const;

    double m_progressValue = 0.0;
    QRectF m_remainingFrame;
    QRectF m_lastBadgeRect;
};
