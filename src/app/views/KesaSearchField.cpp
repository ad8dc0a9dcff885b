/*
 * A line edit whose leading action shows a magnifier and whose text changes are passed on as
 * searchAction. Ordinary changes travel by the textChanged connection; setSearchTextAndSendAction
 * silences that route and emits by itself.
 */
#include "src/app/views/KesaSearchField.h"

#include "platform/foundation/text/TextTable.h"

#include <QAction>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// A magnifier drawn in the text colour, sharp at every scale (drawn at 2x and scaled down as needed).
QIcon magnifierIcon(const QColor& color)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        // At scale 2 the pixmap is 32 x 32 and the painter is scaled to match, so the shapes below
        // use 16-unit coordinates in both passes.
        QPixmap pixmap(16 * scale, 16 * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawEllipse(QRectF(2.5, 2.5, 8, 8));
        painter.drawLine(QPointF(9.6, 9.6), QPointF(13.5, 13.5));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

KesaSearchField::KesaSearchField(QWidget* parent)
    : QLineEdit(parent)
{
    setClearButtonEnabled(true);
    setPlaceholderText(platform::localized(QStringLiteral("UI-SEACHFILTER:Search")));
    m_searchButton = addAction(magnifierIcon(palette().color(QPalette::Text)), QLineEdit::LeadingPosition);
    m_searchButton->setToolTip(platform::localized(QStringLiteral("UI-SEACHFILTER:Show Search Options")));
    connect(m_searchButton, &QAction::triggered, this, &KesaSearchField::searchButtonClicked);
    connect(this, &QLineEdit::textChanged, this, &KesaSearchField::searchAction);
}

void KesaSearchField::setSearchTextAndSendAction(const QString& text)
{
    {
        // Without the blocker a changed text would send the action twice. It also silences
        // textChanged for outside listeners, who must refresh themselves, and its scope has to end
        // before the emit, which it would block too.
        const QSignalBlocker quiet(this);
        setText(text);
    }
    emit searchAction(this->text());
}

QRect KesaSearchField::searchButtonRect() const
{
    // QLineEdit shows an added action through a child QToolButton, whose geometry is already in
    // the field's coordinates. If none is found, a square at the left edge stands in.
    for (QToolButton* button : findChildren<QToolButton*>())
        if (button->defaultAction() == m_searchButton) return button->geometry();
    return QRect(0, 0, height(), height());
}
