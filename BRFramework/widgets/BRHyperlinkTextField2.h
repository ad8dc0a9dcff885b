#pragma once

#include <QRectF>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>
#include <vector>

// A label of rich text whose links open in the desktop's default application when clicked (through
// platform::openURL, which takes only http, https and mailto: these texts may come from outside,
// so other links show but do nothing). Over a link the pointer is the pointing hand. Each link's
// rectangles come from the text layout, one per line a wrapped link covers, in the widget's
// coordinates (offset by the text's origin, where the text is drawn). A click opens the link under
// the character hit, once; a click beside the text opens nothing. Main thread only.
class BRHyperlinkTextField2 : public QWidget {
    Q_OBJECT
public:
    struct HyperlinkInfo {
        int start = 0;  // the link's characters
        int length = 0;
        QUrl url;
        QRectF rect; // one line of it
    };

    explicit BRHyperlinkTextField2(QWidget* parent = nullptr);

    // The text as HTML (links as <a href>).
    void setHtml(const QString& html);
    const QTextDocument& document() const { return m_document; }
    // Where the text is laid out and drawn: the widget's rectangle less a 2-pt margin.
    QRectF titleRect() const;
    std::vector<HyperlinkInfo> hyperlinkInfos() const;
    // The link under the point (widget coordinates), or an empty address.
    QUrl linkAt(QPointF point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layOut();

    QTextDocument m_document;
};
