/*
 * Tests a handful of small controls: link fields, a message view, a popup button cell, predicate
 * row templates with unit labels, and a vertically centred cell. Links are exercised with
 * synthetic clicks while a recorder replaces the desktop's URL opening. Drawing goes into bitmaps
 * whose inked pixels are counted, or is checked through the rectangles the drawing calls return.
 * The unit label test uses a small observable settings object, registered for the row templates at
 * the start and unregistered at the end.
 */
#include "BRFramework/widgets/BRHyperLinkTextField.h"
#include "BRFramework/widgets/BRHyperlinkTextField2.h"
#include "BRFramework/widgets/BRPopupButtonCell.h"
#include "BRFramework/widgets/BRPredicateEditorRowTemplate.h"
#include "BRFramework/widgets/BRTextMessageView.h"
#include "BRFramework/widgets/BRVerticallyCenteredTextFieldCell.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/graphics/GraphicsContext.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Records the addresses handed to the desktop while it lives.
struct OpenedURLs {
    OpenedURLs()
    {
        // The handler captures this, so the recorder must stay in place while it is installed.
        // Returning true reports the address as opened.
        setOpenURLHandlerForTesting([this](const QUrl& url) {
            urls.push_back(url);
            return true;
        });
    }
    // Installs an empty handler, not a previous one, so recorders cannot be nested.
    ~OpenedURLs() { setOpenURLHandlerForTesting({}); }
    std::vector<QUrl> urls;
};

void click(QWidget& widget, QPointF at)
{
    // Sends a full click, press and release. For the release the set of held buttons is empty,
    // since Qt reports the state after the event.
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

int inkedPixels(const QImage& image)
{
    // Counts pixels with any opacity at all; the comparison adds 0 or 1.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

// Extends the inherited property table with distanceUnit. The setter reports its change under the
// same key, which is how a label bound to that name learns of a new unit.
class UnitSettings : public Observable {
public:
    const PropertyTable& propertyTable() const override
    {
        static const PropertyTable table =
            PropertyTable(Observable::staticPropertyTable()).property("distanceUnit", &UnitSettings::unit, &UnitSettings::setUnit);
        return table;
    }
    QString unit() const { return m_unit; }
    void setUnit(QString v) { changeValue(QStringLiteral("distanceUnit"), m_unit, std::move(v)); }

private:
    QString m_unit = QStringLiteral("km");
};

} // namespace

TEST(BRHyperlinkTextField2, WrappedLinksHaveOneRectanglePerLineAndOpenOnce)
{
    OpenedURLs opened;
    BRHyperlinkTextField2 field;
    // Narrow enough to break the first link over two lines.
    field.resize(200, 80);
    field.setHtml(QStringLiteral("See <a href=\"https://example.org/a\">the long description of this route</a> "
                                 "or <a href=\"file:///etc/passwd\">this file</a>."));
    const auto infos = field.hyperlinkInfos();
    std::vector<QRectF> first;
    // Each line of a wrapped link has its own entry with the same address, so this gathers one
    // rectangle per line.
    for (const auto& info : infos)
        if (info.url == QUrl("https://example.org/a")) first.push_back(info.rect);
    ASSERT_EQ(first.size(), 2u) << "wrapped over two lines";
    EXPECT_GT(first[1].top(), first[0].top());
    EXPECT_GE(first[0].left(), field.titleRect().left()) << "offset by the text's origin";

    // The second line has to be clickable too. Comparing the whole list also shows that the link
    // opened once, not once per rectangle.
    click(field, first[1].center());
    EXPECT_EQ(opened.urls, (std::vector<QUrl>{QUrl("https://example.org/a")}));
    // A link of another scheme shows but opens nothing; a click beside the text neither.
    for (const auto& info : infos)
        if (info.url.scheme() == QLatin1String("file")) click(field, info.rect.center());
    // The bottom right corner of the 200 x 80 field, away from the text.
    click(field, QPointF(198, 78));
    EXPECT_EQ(opened.urls.size(), 1u);
}

TEST(BRHyperlinkTextField2, OnlyWebAndMailAddressesOpen)
{
    struct Case {
        const char* url;
        bool opens;
    };
    for (const Case c : {Case{"https://example.org", true}, Case{"http://example.org/x?y=1", true},
                         Case{"mailto:someone@example.org", true}, Case{"file:///tmp/x", false},
                         Case{"javascript:alert(1)", false}, Case{"relative/path", false}, Case{"https:///", false}}) {
        EXPECT_EQ(isOpenableURL(QUrl(QString::fromLatin1(c.url))), c.opens) << c.url;
    }
}

TEST(BRHyperLinkTextField, ShrinksToShortTextsAndNeverGrows)
{
    BRHyperLinkTextField field(QSize(150, 24));
    int actions = 0;
    field.setAction([&](BRHyperLinkTextField&) { ++actions; });
    field.setStringValue(QStringLiteral("Hi"));
    EXPECT_LT(field.width(), 150);
    EXPECT_GT(field.width(), 0);
    field.setStringValue(QStringLiteral("A much longer text than the field was ever laid out for"));
    // The long text brings back the full 150, so the limit is the width given at construction, not
    // the one left by the short text.
    EXPECT_EQ(field.width(), 150);
    EXPECT_EQ(field.height(), 24);
    EXPECT_TRUE(field.font().underline());
    EXPECT_EQ(field.cursor().shape(), Qt::PointingHandCursor);
    click(field, QPointF(5, 5));
    EXPECT_EQ(actions, 1);
}

TEST(BRTextMessageView, DrawsNothingWhenEmptyAndWrapsLongTextInTheCentreSquare)
{
    BRTextMessageView view;
    const Rect bounds(0, 0, 400, 400);
    for (bool extended : {false, true}) {
        // A new bitmap for each mode, so ink from one pass cannot count in the next.
        BitmapContext bitmap({400, 400});
        view.setShowsExtendedMessage(extended);
        view.drawNoDataMessage(bitmap.context(), bounds, bounds);
        EXPECT_EQ(inkedPixels(bitmap.takeImage()), 0) << extended;
    }
    // No icon: the panel in the 240 x 240 square in the middle.
    EXPECT_EQ(BRTextMessageView::extendedTextArea(bounds, Rect()), Rect(80, 80, 240, 240));
    view.setNoSelectionMessage(QStringLiteral("No activity is selected.\nChoose one in the list on the left to see it"));
    BitmapContext bitmap({400, 400});
    const Rect panel = view.drawExtendedMessageText(bitmap.context(), Rect(80, 80, 240, 240));
    // The panel may be up to 21 wider than the text area. Its centre stays that of the square, 80
    // + 120 = 200.
    EXPECT_LE(panel.width(), 240 + 21);
    EXPECT_NEAR(panel.midX(), 200, 1.5);
    EXPECT_NEAR(panel.midY(), 200, 1.5);
    EXPECT_GT(inkedPixels(bitmap.takeImage()), 0);
    // Too long for one line: wrapped freely, the line break turned into a space; short texts keep theirs.
    EXPECT_EQ(BRTextMessageView::extendedMessageText(view.noSelectionMessage(), 240),
              QStringLiteral("No activity is selected. Choose one in the list on the left to see it"));
    EXPECT_EQ(BRTextMessageView::extendedMessageText(QStringLiteral("No data\nyet"), 240),
              QStringLiteral("No data\nyet"));
    view.setShowsExtendedMessage(false);
    BitmapContext simple({400, 400});
    view.drawNoDataMessage(simple.context(), bounds, bounds);
    EXPECT_GT(inkedPixels(simple.takeImage()), 0);
}

TEST(BRPopupButtonCell, DrawsMainBoldAndSecondaryAfterTheSeparatorGap)
{
    const QString sep = BRPopupButtonCell::separator();
    ASSERT_EQ(sep, QStringLiteral(" - "));
    BRPopupButtonCell cell;
    BitmapContext bitmap({300, 22});
    const Rect r(0, 0, 300, 22);
    // The title is split at the separator: "Running" becomes the main part and "Road" the
    // secondary one, and the separator's width remains as the gap between them.
    const auto drawn = cell.drawTitle(bitmap.context(), QStringLiteral("Running") + sep + QStringLiteral("Road"), r);
    EXPECT_GT(drawn.main.width(), 0);
    ASSERT_GT(drawn.secondary.width(), 0);
    EXPECT_GT(drawn.secondary.minX(), drawn.main.maxX()) << "a separator-wide gap";
    EXPECT_NEAR(drawn.main.midY(), 11, 1.0);

    const auto plain = cell.drawTitle(bitmap.context(), QStringLiteral("Running"), r);
    // The main part sits in the same place with or without a secondary one.
    EXPECT_EQ(plain.main, drawn.main);
    EXPECT_EQ(plain.secondary, Rect());
    // The main part fills the rectangle: no secondary part.
    const auto full = cell.drawTitle(bitmap.context(), QString(60, u'W') + sep + QStringLiteral("Road"), r);
    EXPECT_EQ(full.secondary, Rect());
}

TEST(OHPredicateEditorRowTemplate, UnitLabelFollowsTheSettingAndCopiesKeepIt)
{
    UnitSettings settings;
    OHPredicateEditorRowTemplate::setApplicationSettings(&settings);
    const std::vector<BRPredicateEditorRowTemplate::Choice> keys = {{"Distance", "distance"}};
    const std::vector<BRPredicateEditorRowTemplate::Choice> ops = {{"is greater than", ">"}};
    // With the flag true the last string names a property of the settings, and the label shows its
    // value; with false, as in the next template, the string itself is the label.
    OHPredicateEditorRowTemplate bound(keys, BRPredicateEditorRowTemplate::AttributeType::Double, 0, ops, 0, true,
                                       QStringLiteral("distanceUnit"));
    OHPredicateEditorRowTemplate fixed(keys, BRPredicateEditorRowTemplate::AttributeType::Double, 0, ops, 0, false,
                                       QStringLiteral("bpm"));
    // copy() returns a base class pointer; the cast checks that the copy kept the derived type,
    // and with it the unit label.
    auto copy = bound.copy();
    auto* copied = dynamic_cast<OHPredicateEditorRowTemplate*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->usesBindingForUnitName());
    EXPECT_EQ(copied->unitNameOrBinding(), QStringLiteral("distanceUnit"));

    std::vector<std::unique_ptr<QWidget>> owned;
    // Takes ownership of the views a template hands out, so they are deleted with the list, and
    // returns the same pointers for the checks.
    const auto take = [&](std::vector<QWidget*> views) {
        for (QWidget* view : views) owned.emplace_back(view);
        return views;
    };
    const auto row1 = take(bound.templateViews());
    const auto row2 = take(copied->templateViews());
    const auto row3 = take(fixed.templateViews());
    ASSERT_EQ(row1.size(), 4u);
    auto* label1 = qobject_cast<QLabel*>(row1[3]);
    auto* label2 = qobject_cast<QLabel*>(row2[3]);
    auto* label3 = qobject_cast<QLabel*>(row3[3]);
    EXPECT_EQ(label1->text(), QStringLiteral("km"));
    EXPECT_EQ(label3->text(), QStringLiteral("bpm"));
    // QRect's right() is the last column inside, so 1 is added to reach the edge, then a gap of 8.
    // A view at x = 100 and 50 wide would put the label at 149 + 1 + 8 = 158.
    EXPECT_EQ(label1->x(), row1[2]->geometry().right() + 1 + 8);
    EXPECT_NEAR(label1->geometry().center().y(), row1[2]->geometry().center().y(), 1);
    // One change has to reach the labels of both the template and its copy, while the fixed text
    // stays.
    settings.setUnit(QStringLiteral("mi"));
    EXPECT_EQ(label1->text(), QStringLiteral("mi"));
    EXPECT_EQ(label2->text(), QStringLiteral("mi"));
    EXPECT_EQ(label3->text(), QStringLiteral("bpm"));

    // Fewer than three views: no label.
    std::vector<QWidget*> two = {new QLineEdit, new QLineEdit};
    const auto same = take(bound.appendUnitLabel(two));
    EXPECT_EQ(same.size(), 2u);
    // Deletes the labels first, then detaches the settings, which are local to this test and must
    // not stay registered after it.
    owned.clear();
    OHPredicateEditorRowTemplate::setApplicationSettings(nullptr);
}

TEST(BRVerticallyCenteredTextFieldCell, DrawsAndEditsInTheMiddle)
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("Imported 3 activities")));
    const QModelIndex index = model.index(0, 0);
    BRVerticallyCenteredTextFieldCell cell;
    QStyleOptionViewItem option;
    // Outside a view nobody fills in the option, so the metrics are taken from its own font; the
    // expected height comes from the same metrics.
    option.fontMetrics = QFontMetrics(option.font);
    const int textHeight = option.fontMetrics.height();

    option.rect = QRect(0, 0, 300, 60);
    // With a text height of 16, for example, the text would start at (60 - 16) / 2 = 22. The
    // tolerance of 1 covers integer rounding of the centre.
    const QRect middle = cell.drawingRectForBounds(option, index);
    EXPECT_EQ(middle.height(), textHeight);
    EXPECT_NEAR(middle.center().y(), 30, 1);
    QLineEdit editor;
    cell.updateEditorGeometry(&editor, option, index);
    EXPECT_NEAR(editor.geometry().center().y(), 30, 1);

    // A cell exactly as high as the text leaves nothing to distribute, so the rectangle comes back
    // unchanged.
    option.rect = QRect(0, 0, 300, textHeight);
    EXPECT_EQ(cell.drawingRectForBounds(option, index), option.rect);
}
