/*
 * Lays out rich text inside a margin, paints it and finds the link under the pointer. setHtml and
 * resizeEvent set the wrapping width through layOut; hyperlinkInfos walks the resulting layout
 * afresh at each call, and linkAt checks its rectangles against the document's own hit test. The
 * mouse handlers use linkAt to choose the cursor and to open a link. Painting and hit testing both
 * start from titleRect's corner and must keep doing so to agree.
 */
#include "BRFramework/widgets/BRHyperlinkTextField2.h"

#include "platform/appkit/Workspace.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

namespace {

constexpr double kMargin = 2.0;

} // namespace

BRHyperlinkTextField2::BRHyperlinkTextField2(QWidget* parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // on hovering.
    setMouseTracking(true);
    // titleRect already supplies the margin; the document's default one would come on top of it.
    m_document.setDocumentMargin(0);
    m_document.setDefaultFont(font());
}

void BRHyperlinkTextField2::setHtml(const QString& html)
{
    m_document.setHtml(html);
    layOut();
    update();
}

QRectF BRHyperlinkTextField2::titleRect() const { return QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin); }

void BRHyperlinkTextField2::layOut() { m_document.setTextWidth(titleRect().width()); }

void BRHyperlinkTextField2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

std::vector<BRHyperlinkTextField2::HyperlinkInfo> BRHyperlinkTextField2::hyperlinkInfos() const
{
    std::vector<HyperlinkInfo> infos;
    const QPointF origin = titleRect().topLeft();
    QAbstractTextDocumentLayout* layout = m_document.documentLayout();
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* text = block.layout();
        const QPointF blockOrigin = layout->blockBoundingRect(block).topLeft() + origin;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isAnchor()) continue;
            const QString href = fragment.charFormat().anchorHref();
            const int start = fragment.position() - block.position();
            const int end = start + fragment.length();
            for (int i = 0; i < text->lineCount(); ++i) {
                const QTextLine line = text->lineAt(i);
                const int from = std::max(start, line.textStart());
                const int to = std::min(end, line.textStart() + line.textLength());
                if (from >= to) continue;
                const double x0 = line.cursorToX(from), x1 = line.cursorToX(to);
                infos.push_back({fragment.position(), fragment.length(), QUrl(href),
                                 QRectF(blockOrigin.x() + x0, blockOrigin.y() + line.y(), x1 - x0, line.height())});
            }
        }
    }
    return infos;
}

QUrl BRHyperlinkTextField2::linkAt(QPointF point) const
{
    // The exact hit test returns -1 beside the text, otherwise a document position, which is why
    // HyperlinkInfo keeps the fragment's own position and not the block's.
    const int index = m_document.documentLayout()->hitTest(point - titleRect().topLeft(), Qt::ExactHit);
    if (index < 0) return {};
    for (const HyperlinkInfo& info : hyperlinkInfos())
        if (index >= info.start && index < info.start + info.length && info.rect.contains(point)) return info.url;
    return {};
}

void BRHyperlinkTextField2::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.translate(titleRect().topLeft());
    m_document.drawContents(&painter);
}

void BRHyperlinkTextField2::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(linkAt(event->position()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// An accepted press is not passed on to the parent widget.
void BRHyperlinkTextField2::mousePressEvent(QMouseEvent* event) { event->accept(); }

void BRHyperlinkTextField2::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const QUrl url = linkAt(event->position());
    if (!url.isEmpty()) platform::openURL(url);
}
