#pragma once

#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class QCompleter;
class QLineEdit;
class QStringListModel;

namespace platform {

// A field of tokens: each token stands for a represented object (any QVariant) and shows a display
// text, drawn as a rounded pill. The tokens flow left to right and wrap; an editor for new text
// follows the last token.
//
// Typing: the text typed into the editor becomes a token on Return or on one of the tokenizing
// characters (none by default, so that texts holding "," or ";" stay whole); the text is trimmed,
// a blank text makes no token, and the delegate's representedObject may refuse a text (an invalid
// QVariant: the text stays in the editor). While typing, the delegate's completions for the text
// are offered in a completion list; choosing one makes it a token.
//
// Selection and deletion: a click on a token selects it (one at a time) and gives the field the
// focus; Left at the start of the editor selects the last token, Left and Right move between
// tokens, Right past the last goes back to the editor. Backspace at the start of an empty editor
// selects the last token; Backspace or Delete removes the selected token. Escape or a click
// outside the tokens ends the selection. Typing a character while a token is selected ends the
// selection and types into the editor.
//
// Activation: a double click on a token, or Return while a token is selected, reports
// tokenActivated with the token's index (the owner decides what choosing a token means).
//
// Signals: objectsChanged only for changes made by the user (typing, completion, deletion), never
// for setObjects. Without an editable field (setEditable(false)) there is no editor; tokens are
// still selected, activated and deleted.
//
// Main thread only. The delegate's functions are called synchronously and must not change the
// field's tokens from inside.
class TokenField : public QWidget {
    Q_OBJECT
public:
    struct Delegate {
        // The text a token shows for its object; default: QVariant::toString.
        std::function<QString(const QVariant&)> displayText;
        // The object for a typed (trimmed, non-blank) text; an invalid QVariant refuses the text.
        // Default: the text itself.
        std::function<QVariant(const QString&)> representedObject;
        // Completions offered for the text being typed; default: none.
        std::function<QStringList(const QString&)> completions;
    };

    explicit TokenField(QWidget* parent = nullptr);
    ~TokenField() override;

    void setDelegate(Delegate delegate);

    // Replaces every token (display texts from the delegate); ends the selection, reports nothing.
    void setObjects(const QVariantList& objects);
    QVariantList objects() const;
    int count() const { return int(m_tokens.size()); }
    QString displayText(int index) const;

    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    // Characters that end a typed token besides Return (for example ","); none by default.
    void setTokenizingCharacters(const QString& characters) { m_tokenizing = characters; }

    // The text being typed (not yet a token).
    QString editingText() const;
    void setEditingText(const QString& text);
    // The completions offered for the editing text at the last edit.
    QStringList currentCompletions() const;

    // The selected token, or -1.
    int selectedIndex() const { return m_selected; }
    void selectToken(int index);
    void removeToken(int index);

    // Where a token is drawn (widget coordinates); empty for an index out of range.
    QRect tokenRect(int index) const;
    int tokenAt(const QPoint& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void objectsChanged();
    void tokenActivated(int index);
    void selectionChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Token {
        QVariant object;
        QString text;
    };
    struct Layout {
        std::vector<QRect> tokens;
        QRect editor;
        int height = 0;
    };

    Layout layoutFor(int width) const;
    void relayout();
    // Lays the tokens out again when the width changed without a resize event (a hidden field).
    void ensureLayout() const;
    QString textFor(const QVariant& object) const;
    bool commitEditingText(const QString& text);
    bool editorKeyPress(QKeyEvent* event);
    void selectionKeyPress(QKeyEvent* event);
    void setSelected(int index);
    void editingTextEdited(const QString& text);
    void focusEditor();

    Delegate m_delegate;
    std::vector<Token> m_tokens;
    mutable std::vector<QRect> m_rects;
    mutable int m_layoutWidth = -1;
    int m_selected = -1;
    bool m_editable = true;
    QString m_tokenizing;
    QLineEdit* m_editor;
    QCompleter* m_completer;
    QStringListModel* m_completions;
};

} // namespace platform
