/*
 * Keeps a list of objects with their display texts, draws them as wrapping pills and turns typed
 * text into new ones. Changes to the tokens, font, width or editability end in relayout, which
 * rebuilds the cached rectangles that painting and hit testing read, so rectangles and tokens
 * match by index. Typed text goes from the line editor through editingTextEdited or editorKeyPress
 * to commitEditingText, which appends a token. Keys for a selected token reach selectionKeyPress
 * by two routes: the event filter while the editor has the focus, keyPressEvent while the field
 * itself has it.
 */
#include "platform/appkit/TokenField.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringListModel>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr int kMargin = 3;      // inside the field's frame
constexpr int kSpacing = 3;     // between tokens, and between rows
constexpr int kPadding = 7;     // inside a token, left and right
constexpr int kMinimumEditorWidth = 60;

} // namespace

TokenField::TokenField(QWidget* parent)
    : QWidget(parent)
    , m_editor(new QLineEdit(this))
    , m_completer(new QCompleter(this))
    , m_completions(new QStringListModel(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAttribute(Qt::WA_Hover);
    m_editor->setFrame(false);
    // The filter sees a key before the editor does, so a selected token can take Backspace or Left
    // that would otherwise edit the text.
    m_editor->installEventFilter(this);
    m_completer->setModel(m_completions);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // The delegate decides what matches; a filtering mode would sift its list a second time.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // Set as the completer's widget, not with QLineEdit::setCompleter, so the editor does not run
    // the completer itself: the popup opens from editingTextEdited.
    m_completer->setWidget(m_editor);
    // textEdited does not fire for setText, so setEditingText offers no completions and makes no
    // token.
    connect(m_editor, &QLineEdit::textEdited, this, &TokenField::editingTextEdited);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& text) {
        // The popup has handed its Return to the completer: the chosen text becomes the token.
        if (commitEditingText(text)) m_editor->clear();
    });
    setFocusProxy(m_editor);
    relayout();
}

TokenField::~TokenField() = default;

void TokenField::setDelegate(Delegate delegate)
{
    m_delegate = std::move(delegate);
    // Tokens cache their display text, so a new delegate has to be asked again for each one. The
    // objects and the selection stay.
    for (Token& token : m_tokens) token.text = textFor(token.object);
    relayout();
}

void TokenField::setObjects(const QVariantList& objects)
{
    m_tokens.clear();
    for (const QVariant& object : objects) m_tokens.push_back({object, textFor(object)});
    // Assigned directly because setSelected would emit selectionChanged.
    m_selected = -1;
    relayout();
}

QVariantList TokenField::objects() const
{
    QVariantList list;
    for (const Token& token : m_tokens) list.push_back(token.object);
    return list;
}

QString TokenField::displayText(int index) const
{
    return index >= 0 && index < count() ? m_tokens[size_t(index)].text : QString();
}

void TokenField::setEditable(bool editable)
{
    m_editable = editable;
    m_editor->setVisible(editable);
    // Without the proxy the field takes the focus itself, and keys then arrive in keyPressEvent
    // instead of the event filter.
    setFocusProxy(editable ? m_editor : nullptr);
    relayout();
}

QString TokenField::editingText() const
{
    return m_editor->text();
}

void TokenField::setEditingText(const QString& text)
{
    m_editor->setText(text);
}

QStringList TokenField::currentCompletions() const
{
    return m_completions->stringList();
}

void TokenField::selectToken(int index)
{
    setSelected(index >= 0 && index < count() ? index : -1);
}

// Emits nothing, also when the selected token goes; selectionKeyPress sends the signals for a
// deletion by the user. A selection behind the removed token moves along with it: with token 3
// selected, removing token 1 leaves 2 selected.
void TokenField::removeToken(int index)
{
    if (index < 0 || index >= count()) return;
    m_tokens.erase(m_tokens.begin() + index);
    if (m_selected == index) m_selected = -1;
    else if (m_selected > index) --m_selected;
    relayout();
}

QRect TokenField::tokenRect(int index) const
{
    ensureLayout();
    return index >= 0 && index < int(m_rects.size()) ? m_rects[size_t(index)] : QRect();
}

// The gaps between tokens belong to none of them and give -1, so a click there counts as a click
// on the background.
int TokenField::tokenAt(const QPoint& point) const
{
    ensureLayout();
    for (int i = 0; i < int(m_rects.size()); ++i)
        if (m_rects[size_t(i)].contains(point)) return i;
    return -1;
}

QSize TokenField::sizeHint() const
{
    // The height depends on the width, so the hint is worked out for the present width, but for no
    // less than 200.
    const int width = std::max(200, this->width());
    return {width, heightForWidth(width)};
}

QSize TokenField::minimumSizeHint() const
{
    return {kMinimumEditorWidth + 2 * kMargin, fontMetrics().height() + 4 + 2 * kMargin};
}

int TokenField::heightForWidth(int width) const
{
    return layoutFor(width).height;
}

QString TokenField::textFor(const QVariant& object) const
{
    return m_delegate.displayText ? m_delegate.displayText(object) : object.toString();
}

// Rows of tokens, each as wide as its text (elided to the field), wrapped when the next does not
// fit; the editor takes the rest of the last row, or a row of its own when less than its minimum
// width is left.
TokenField::Layout TokenField::layoutFor(int width) const
{
    // For example, at width 200 tokens may reach x = 197. With a row height of 20 and three texts
    // measuring 51, each token is 65 wide: the first two start at 3 and 71, the third would end at
    // 139 + 65 = 204 and so wraps to x = 3, y = 26. The editor then starts at 71 and gets the
    // remaining 126.
    Layout layout;
    const QFontMetricsF metrics(font());
    const int rowHeight = fontMetrics().height() + 4;
    // At least 1, so that a field narrower than its margins still yields rectangles of positive
    // width.
    const int inner = std::max(1, width - 2 * kMargin);
    int x = kMargin, y = kMargin;
    for (const Token& token : m_tokens) {
        // Rounded up and a pixel more: an advance rounded down elides the text's last characters.
        const int textWidth = int(std::ceil(metrics.horizontalAdvance(token.text))) + 1;
        const int tokenWidth = std::min(inner, textWidth + 2 * kPadding);
        // The first token of a row is never wrapped, which would only leave an empty row; being
        // cut to the inner width, it fits anyway.
        if (x > kMargin && x + tokenWidth > width - kMargin) {
            x = kMargin;
            y += rowHeight + kSpacing;
        }
        layout.tokens.emplace_back(x, y, tokenWidth, rowHeight);
        x += tokenWidth + kSpacing;
    }
    if (m_editable) {
        if (x > kMargin && width - kMargin - x < kMinimumEditorWidth) {
            x = kMargin;
            y += rowHeight + kSpacing;
        }
        layout.editor = QRect(x, y, std::max(1, width - kMargin - x), rowHeight);
    }
    const bool empty = m_tokens.empty() && !m_editable;
    layout.height = empty ? rowHeight + 2 * kMargin : y + rowHeight + kMargin;
    return layout;
}

void TokenField::ensureLayout() const
{
    // Only the width is compared: code that changes tokens, font or editability has to call
    // relayout itself.
    if (m_layoutWidth != width()) const_cast<TokenField*>(this)->relayout();
}

void TokenField::relayout()
{
    const Layout layout = layoutFor(width());
    m_rects = layout.tokens;
    m_layoutWidth = width();
    m_editor->setGeometry(layout.editor);
    // The parent layout is told only when the needed height differs from the present one. A resize
    // that follows comes back here through resizeEvent.
    if (layout.height != height()) updateGeometry();
    update();
}

// Returns false, with nothing changed, for a blank or refused text. The editor is left alone in
// either case: the callers clear it on success, which is how a refused text stays there to be
// corrected.
bool TokenField::commitEditingText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return false;
    const QVariant object = m_delegate.representedObject ? m_delegate.representedObject(trimmed) : QVariant(trimmed);
    if (!object.isValid()) return false;
    m_tokens.push_back({object, textFor(object)});
    m_completions->setStringList({});
    relayout();
    // Emitted last, so that a listener reading objects() or tokenRect() finds the new token
    // already in place.
    emit objectsChanged();
    return true;
}

void TokenField::editingTextEdited(const QString& text)
{
    // Only the last character of the whole text is tested. With "," as tokenizing character,
    // "ann," commits "ann"; if that is refused, the editor goes back to "ann" without the comma.
    if (!m_tokenizing.isEmpty() && !text.isEmpty() && m_tokenizing.contains(text.back())) {
        if (commitEditingText(text.chopped(1))) m_editor->clear();
        else m_editor->setText(text.chopped(1));
        return;
    }
    const QStringList offered = m_delegate.completions && !text.trimmed().isEmpty() ? m_delegate.completions(text) : QStringList();
    // Stored even when empty, so currentCompletions does not go on showing the offers for an
    // earlier text.
    m_completions->setStringList(offered);
    if (offered.isEmpty()) {
        m_completer->popup()->hide();
        return;
    }
    m_completer->setCompletionPrefix(QString());
    m_completer->complete(m_editor->geometry().adjusted(0, 0, 0, 0));
}

void TokenField::setSelected(int index)
{
    // Without this check a second click on the selected token would report a selection change that
    // did not happen.
    if (index == m_selected) return;
    m_selected = index;
    if (index >= 0) {
        setFocus(Qt::OtherFocusReason);
        // With the editor as focus proxy, setFocus lands in the editor; the selection keys are
        // handled there through the event filter.
    }
    update();
    emit selectionChanged(index);
}

// The selection has to end as well as the focus move: while a token is selected, editorKeyPress
// hands the editor's keys to selectionKeyPress.
void TokenField::focusEditor()
{
    setSelected(-1);
    if (m_editable) {
        m_editor->setFocus(Qt::OtherFocusReason);
        m_editor->end(false);
    }
}

// Keys typed while the editor has the focus; true when taken.
bool TokenField::editorKeyPress(QKeyEvent* event)
{
    if (m_selected >= 0) {
        selectionKeyPress(event);
        // A key the selection leaves ignored goes on to the editor as usual.
        return event->isAccepted();
    }
    if (m_completer->popup()->isVisible()) return false; // the popup's own keys
    // With text selected, Left must first collapse that selection, so the cursor being at 0 is not
    // enough.
    const bool atStart = m_editor->cursorPosition() == 0 && !m_editor->hasSelectedText();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (commitEditingText(m_editor->text())) m_editor->clear();
        // Taken even when no token was made, so Return does not travel on to the window, where it
        // could press a default button.
        return true;
    case Qt::Key_Backspace:
        // The first Backspace only selects the last token; a second one, now handled by
        // selectionKeyPress, removes it.
        if (m_editor->text().isEmpty() && count() > 0) {
            setSelected(count() - 1);
            return true;
        }
        return false;
    case Qt::Key_Left:
        if (atStart && count() > 0 && event->modifiers() == Qt::NoModifier) {
            setSelected(count() - 1);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Keys typed while a token is selected: sets the event accepted when taken.
void TokenField::selectionKeyPress(QKeyEvent* event)
{
    // Accepted up front, so the cases can simply return; only the default case takes it back.
    event->accept();
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        // Kept because removeToken resets m_selected, and the index is needed below to choose a
        // neighbour.
        const int index = m_selected;
        removeToken(index);
        emit selectionChanged(-1);
        emit objectsChanged();
        if (m_editable) focusEditor();
        else if (count() > 0) setSelected(std::min(index, count() - 1));
        return;
    }
    case Qt::Key_Left:
        if (m_selected > 0) setSelected(m_selected - 1);
        return;
    case Qt::Key_Right:
        if (m_selected + 1 < count()) setSelected(m_selected + 1);
        else if (m_editable) focusEditor();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit tokenActivated(m_selected);
        return;
    case Qt::Key_Escape:
        if (m_editable) focusEditor();
        else setSelected(-1);
        return;
    default:
        // The isPrint test keeps control characters, such as those of Tab or Ctrl combinations,
        // out of the editor.
        if (m_editable && !event->text().isEmpty() && event->text().at(0).isPrint()) {
            // Comes before the insertion because it puts the cursor at the end: the character
            // continues any unfinished text.
            focusEditor();
            m_editor->insert(event->text());
            editingTextEdited(m_editor->text());
            return;
        }
        event->ignore();
    }
}

bool TokenField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress)
        return editorKeyPress(static_cast<QKeyEvent*>(event));
    // Ends the selection but does not consume the press, so the editor still places its cursor.
    if (watched == m_editor && event->type() == QEvent::MouseButtonPress && m_selected >= 0) setSelected(-1);
    return QWidget::eventFilter(watched, event);
}

void TokenField::keyPressEvent(QKeyEvent* event)
{
    if (m_selected >= 0) {
        selectionKeyPress(event);
        if (event->isAccepted()) return;
    }
    QWidget::keyPressEvent(event);
}

void TokenField::mousePressEvent(QMouseEvent* event)
{
    const int index = tokenAt(event->position().toPoint());
    if (index >= 0) setSelected(index);
    else focusEditor();
    // focusEditor moves the focus only when there is an editor; a field that is not editable takes
    // it itself.
    if (index < 0 && !m_editable) setFocus(Qt::MouseFocusReason);
    event->accept();
}

void TokenField::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int index = tokenAt(event->position().toPoint());
    if (index < 0) return QWidget::mouseDoubleClickEvent(event);
    setSelected(index);
    emit tokenActivated(index);
}

void TokenField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TokenField::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new font changes row height and token widths while the field's width may stay the same,
    // which ensureLayout would not notice.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) relayout();
}

void TokenField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    painter.setPen(colors.color(QPalette::Mid));
    painter.setBrush(colors.color(QPalette::Base));
    // Inset by half a pixel so that the one-pixel outline falls on whole pixels instead of being
    // smeared over two by antialiasing.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

    ensureLayout();
    const QFontMetrics metrics = fontMetrics();
    const QColor fill = colors.color(QPalette::Highlight);
    for (int i = 0; i < count(); ++i) {
        const QRectF box = QRectF(m_rects[size_t(i)]).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool selected = i == m_selected;
        QColor light = fill;
        light.setAlphaF(0.18f);
        painter.setPen(selected ? fill.darker(115) : fill.lighter(140));
        painter.setBrush(selected ? fill : light);
        const qreal radius = box.height() / 2;
        painter.drawRoundedRect(box, radius, radius);
        painter.setPen(selected ? colors.color(QPalette::HighlightedText) : colors.color(QPalette::Text));
        // Removes the padding layoutFor added, leaving the measured text width: 65 - 14 = 51. Text
        // is thus elided where the token was cut to the field's width.
        const QRect textBox = m_rects[size_t(i)].adjusted(kPadding, 0, -kPadding, 0);
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(m_tokens[size_t(i)].text, Qt::ElideRight, textBox.width()));
    }
}

} // namespace platform
