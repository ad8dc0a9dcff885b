#pragma once

// Probes for texts a user cannot read whole: a label or button narrower than its text (clipped or
// elided), or a text widget lying over a sibling. Header-only, for the widget tests; main thread.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace testsupport {

namespace textfit {

inline bool isShownText(const QWidget* widget)
{
    if (!widget->isVisibleTo(widget->window())) return false;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return !label->text().isEmpty();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return !button->text().isEmpty();
    return false;
}

inline bool isInput(const QWidget* widget)
{
    return widget->isVisibleTo(widget->window()) &&
           (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget));
}

inline QString name(const QWidget* widget)
{
    const QString text = qobject_cast<const QLabel*>(widget) ? static_cast<const QLabel*>(widget)->text()
                                                             : static_cast<const QAbstractButton*>(widget)->text();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), text);
}

// The room a one-line text needs in a widget, or 0 when the widget sizes itself some other way.
inline int neededWidth(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->wordWrap() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())) return 0;
        const int frame = label->width() - label->contentsRect().width();
        return label->fontMetrics().horizontalAdvance(label->text()) + frame + 2 * label->margin();
    }
    return static_cast<const QAbstractButton*>(widget)->sizeHint().width();
}

} // namespace textfit

// Every shown label and button under root whose text does not fit its width, and every shown one
// that overlaps a shown sibling text, field or pop-up, as "QLabel \"Already There\" needs 104 px,
// has 96" or "... overlaps QLineEdit"; empty when all texts can be read whole.
inline QStringList unreadableTexts(const QWidget& root)
{
    QStringList found;
    const QList<QWidget*> widgets = root.findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        if (!textfit::isShownText(widget)) continue;
        const int needs = textfit::neededWidth(widget);
        if (needs > widget->width())
            found
                << QStringLiteral("%1 needs %2 px, has %3").arg(textfit::name(widget)).arg(needs).arg(widget->width());
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->wordWrap()) {
            const int height = label->heightForWidth(label->contentsRect().width());
            if (height > label->contentsRect().height())
                found << QStringLiteral("%1 needs %2 px high, has %3")
                             .arg(textfit::name(widget))
                             .arg(height)
                             .arg(label->contentsRect().height());
        }
        for (const QObject* sibling : widget->parentWidget()->children()) {
            const auto* other = qobject_cast<const QWidget*>(sibling);
            if (!other || other == widget || !(textfit::isShownText(other) || textfit::isInput(other))) continue;
            if (widget->geometry().intersects(other->geometry()))
                found << QStringLiteral("%1 overlaps %2")
                             .arg(textfit::name(widget), QString::fromLatin1(other->metaObject()->className()));
        }
    }
    return found;
}

} // namespace testsupport
