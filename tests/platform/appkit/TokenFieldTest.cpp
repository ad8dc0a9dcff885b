/*
 * Drives a token field through synthetic key and mouse events and checks its tokens, selection,
 * signals and geometry. Typed text lives in a child line edit until Return, a tokenizing character
 * or a chosen completion turns it into a token, with a delegate converting between text and the
 * stored object. Keys go to that editor where there is one, and to the field itself once it is not
 * editable. Tests that count `objectsChanged` attach the spy around `setObjects`, which does not
 * emit it, so a count covers user edits alone.
 */
#include "platform/appkit/TokenField.h"

#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A field of a fixed width whose tokens stand for numbers shown as "#n".
struct NumberField {
    // The editor is looked up by type among the field's children, so it belongs to the field and
    // must not be deleted here.
    NumberField()
    {
        field.resize(300, 30);
        TokenField::Delegate delegate;
        delegate.displayText = [](const QVariant& object) { return QStringLiteral("#%1").arg(object.toInt()); };
        // A null QVariant is how this delegate refuses text: "42" yields 42, while "forty" fails
        // `toInt` and makes no token.
        delegate.representedObject = [](const QString& text) {
            bool ok = false;
            const int number = text.toInt(&ok);
            return ok ? QVariant(number) : QVariant();
        };
        field.setDelegate(delegate);
        editor = field.findChild<QLineEdit*>();
    }
    QList<int> numbers() const
    {
        QList<int> list;
        for (const QVariant& object : field.objects()) list.push_back(object.toInt());
        return list;
    }
    // Keys go to the editor even while a token is selected, so these tests also cover how the
    // field picks up keys sent to its child.
    void key(int key) { QTest::keyClick(editor, Qt::Key(key)); }

    TokenField field;
    QLineEdit* editor = nullptr;
};

QPoint centre(const QRect& rect)
{
    return rect.center();
}

} // namespace

TEST(TokenField, TypedTextBecomesATokenThroughTheDelegate)
{
    NumberField f;
    ASSERT_NE(f.editor, nullptr);
    QSignalSpy changed(&f.field, &TokenField::objectsChanged);
    f.field.setObjects({1, 2});
    EXPECT_EQ(changed.count(), 0); // set by the owner, not by the user
    EXPECT_EQ(f.field.displayText(1), "#2");

    // The spaces around 42 must not reach the token, which is compared as the number 42 and shown
    // as "#42".
    QTest::keyClicks(f.editor, " 42 ");
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.numbers(), (QList<int>{1, 2, 42}));
    EXPECT_EQ(f.field.displayText(2), "#42");
    EXPECT_TRUE(f.field.editingText().isEmpty());
    EXPECT_EQ(changed.count(), 1);

    // Refused by the delegate: no token, the text stays to be mended. Blank: nothing at all.
    QTest::keyClicks(f.editor, "forty");
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.field.editingText(), "forty");
    // The refused "forty" is still in the editor, so it is cleared before the blank text is typed.
    f.editor->clear();
    QTest::keyClicks(f.editor, "   ");
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.field.count(), 3);
    // Still 1 from the "42" token: neither the refused text nor the blank one announced a change.
    EXPECT_EQ(changed.count(), 1);
}

TEST(TokenField, TokenizingCharactersEndATokenOnlyWhenAsked)
{
    TokenField field;
    field.resize(300, 30);
    auto* editor = field.findChild<QLineEdit*>();
    // By default a "," is part of the text (search texts hold them).
    QTest::keyClicks(editor, "run, hr>150");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(field.count(), 1);
    EXPECT_EQ(field.objects().front().toString(), "run, hr>150");

    field.setObjects({});
    field.setTokenizingCharacters(",");
    // The first comma ends "a", the second ends "b " without its trailing space, the third finds
    // no text and adds nothing, and Return ends "c".
    QTest::keyClicks(editor, "a,b ,,c");
    QTest::keyClick(editor, Qt::Key_Return);
    QStringList texts;
    for (int i = 0; i < field.count(); ++i) texts << field.displayText(i);
    EXPECT_EQ(texts, (QStringList{"a", "b", "c"}));
}

TEST(TokenField, KeyboardSelectsMovesAndDeletesTokens)
{
    NumberField f;
    f.field.setObjects({1, 2, 3});
    QSignalSpy changed(&f.field, &TokenField::objectsChanged);

    // Backspace on an empty editor selects the last token; a second one removes it.
    f.key(Qt::Key_Backspace);
    // Indexes count from 0, so 2 is the last of three tokens. The first press only selects, which
    // leaves the count at 3.
    EXPECT_EQ(f.field.selectedIndex(), 2);
    EXPECT_EQ(f.field.count(), 3);
    f.key(Qt::Key_Backspace);
    EXPECT_EQ(f.numbers(), (QList<int>{1, 2}));
    EXPECT_EQ(f.field.selectedIndex(), -1);
    EXPECT_EQ(changed.count(), 1);

    // Left from the start of the editor, then across the tokens, stopping at the first.
    f.key(Qt::Key_Left);
    EXPECT_EQ(f.field.selectedIndex(), 1);
    // Starting from index 1, the first press reaches 0 and the second has nowhere further to go,
    // so it stays at 0.
    f.key(Qt::Key_Left);
    f.key(Qt::Key_Left);
    EXPECT_EQ(f.field.selectedIndex(), 0);
    f.key(Qt::Key_Delete);
    EXPECT_EQ(f.numbers(), (QList<int>{2}));

    // Right past the last token goes back to the editor; Escape ends a selection.
    f.key(Qt::Key_Left);
    EXPECT_EQ(f.field.selectedIndex(), 0);
    f.key(Qt::Key_Right);
    EXPECT_EQ(f.field.selectedIndex(), -1);
    f.field.selectToken(0);
    f.key(Qt::Key_Escape);
    EXPECT_EQ(f.field.selectedIndex(), -1);
    EXPECT_EQ(f.numbers(), (QList<int>{2}));

    // Backspace inside text only edits the text; typing while a token is selected types.
    QTest::keyClicks(f.editor, "12");
    f.key(Qt::Key_Backspace);
    EXPECT_EQ(f.field.editingText(), "1");
    EXPECT_EQ(f.field.count(), 1);
    // The editor still holds "1" at this point. Selecting a token does not discard that text, so
    // typing 7 drops the selection and gives "17".
    f.field.selectToken(0);
    QTest::keyClicks(f.editor, "7");
    EXPECT_EQ(f.field.selectedIndex(), -1);
    EXPECT_EQ(f.field.editingText(), "17");
    EXPECT_EQ(f.field.count(), 1);
}

TEST(TokenField, ClickSelectsAndDoubleClickOrReturnActivates)
{
    NumberField f;
    f.field.setObjects({5, 6, 7});
    QSignalSpy activated(&f.field, &TokenField::tokenActivated);

    QTest::mouseClick(&f.field, Qt::LeftButton, {}, centre(f.field.tokenRect(1)));
    EXPECT_EQ(f.field.selectedIndex(), 1);
    EXPECT_EQ(activated.count(), 0);
    // With token 1 selected and the editor empty, Return activates the token. The signal's only
    // argument read here is the token's index.
    f.key(Qt::Key_Return);
    ASSERT_EQ(activated.count(), 1);
    // `takeFirst` also empties the spy, so the next count of 1 belongs to the double click alone.
    EXPECT_EQ(activated.takeFirst().at(0).toInt(), 1);

    QTest::mouseDClick(&f.field, Qt::LeftButton, {}, centre(f.field.tokenRect(2)));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.takeFirst().at(0).toInt(), 2);
    EXPECT_EQ(f.numbers(), (QList<int>{5, 6, 7})); // activation changes nothing

    // A click beside the tokens ends the selection.
    const QRect last = f.field.tokenRect(2);
    // `QRect::right()` is the last column inside the rectangle, so adding 1 gives the first column
    // beyond the token.
    QTest::mouseClick(&f.field, Qt::LeftButton, {}, QPoint(last.right() + 1, 1));
    EXPECT_EQ(f.field.selectedIndex(), -1);
}

TEST(TokenField, CompletionsFollowTheTypedTextAndAChoiceBecomesAToken)
{
    TokenField field;
    field.resize(300, 30);
    const QStringList known{"run; d > 10", "ride", "swim"};
    QStringList asked;
    TokenField::Delegate delegate;
    // Each call is logged in `asked`, which shows that the delegate receives the whole typed text
    // ("Ri") and not just the newest character.
    delegate.completions = [&](const QString& text) {
        asked << text;
        QStringList found;
        for (const QString& candidate : known)
            if (candidate.startsWith(text, Qt::CaseInsensitive)) found << candidate;
        return found;
    };
    field.setDelegate(delegate);
    // The field has to be shown here because the test later requires the completion popup to be
    // visible.
    field.show();
    auto* editor = field.findChild<QLineEdit*>();
    QTest::keyClicks(editor, "R");
    // The match ignores case, so "R" finds both entries starting with "r", in the order of
    // `known`.
    EXPECT_EQ(field.currentCompletions(), (QStringList{"run; d > 10", "ride"}));
    QTest::keyClicks(editor, "i");
    EXPECT_EQ(asked.back(), "Ri");
    EXPECT_EQ(field.currentCompletions(), QStringList{"ride"});

    // The completer may be set on the line edit or merely be a child of the field; either
    // arrangement is accepted.
    QAbstractItemView* popup = editor->completer() ? editor->completer()->popup() : field.findChild<QCompleter*>()->popup();
    ASSERT_TRUE(popup->isVisible());
    // Down moves onto the only entry, "ride", and Return takes it. The token then holds the chosen
    // text, not the typed "Ri".
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    ASSERT_EQ(field.count(), 1);
    EXPECT_EQ(field.displayText(0), "ride");
    EXPECT_TRUE(field.editingText().isEmpty());
    EXPECT_TRUE(field.currentCompletions().isEmpty());
}

TEST(TokenField, TokensWrapInsideTheFieldAndTheHeightFollows)
{
    TokenField field;
    // The 300 letters are there to be wider than even the 600 pixel field, so a single token has
    // to be cut to fit.
    field.setObjects({"first search", "a second, longer search", "3", QString(300, QChar('x'))});
    for (const int width : {120, 220, 600}) {
        // The height comes from the field's own answer for this width, so the containment checks
        // below also test `heightForWidth`.
        field.resize(width, field.heightForWidth(width));
        QRect previous;
        const QRect last = field.tokenRect(field.count() - 1); // lays out a hidden field too
        for (int i = 0; i < field.count(); ++i) {
            const QRect box = field.tokenRect(i);
            EXPECT_TRUE(field.rect().contains(box)) << width << " token " << i; // the long one elided
            if (i > 0) {
                EXPECT_FALSE(box.intersects(previous)) << width << " token " << i;
                // A token either starts on a lower row than the one before it or lies wholly to
                // its right on the same row.
                EXPECT_TRUE(box.top() > previous.top() || box.left() > previous.right()) << width; // reading order
            }
            previous = box;
        }
        const QRect editor = field.findChild<QLineEdit*>()->geometry();
        EXPECT_TRUE(field.rect().contains(editor)) << width;
        EXPECT_FALSE(editor.intersects(last)) << width;
    }
    EXPECT_GT(field.heightForWidth(120), field.heightForWidth(600));
}

TEST(TokenField, WithoutEditorTokensAreStillSelectedAndDeleted)
{
    TokenField field;
    field.setEditable(false);
    field.resize(300, 30);
    field.setObjects({"a", "b", "c"});
    // The line edit still exists but is hidden. `isVisibleTo` answers as if the field were shown,
    // which it never is here.
    EXPECT_FALSE(field.findChild<QLineEdit*>()->isVisibleTo(&field));
    QSignalSpy changed(&field, &TokenField::objectsChanged);

    QTest::mouseClick(&field, Qt::LeftButton, {}, centre(field.tokenRect(1)));
    EXPECT_EQ(field.selectedIndex(), 1);
    QTest::keyClick(&field, Qt::Key_Delete);
    EXPECT_EQ(field.objects(), (QVariantList{"a", "c"}));
    EXPECT_EQ(field.selectedIndex(), 1); // the next one, ready for another deletion
    // "c" goes first and then "a". Both presses delete, as the total of 3 changes shows, so the
    // selection must move back to "a" once "c" is gone.
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.count(), 0);
    EXPECT_EQ(field.selectedIndex(), -1);
    EXPECT_EQ(changed.count(), 3);
    QTest::keyClick(&field, Qt::Key_Delete); // nothing left: nothing happens
    EXPECT_EQ(changed.count(), 3);
}
