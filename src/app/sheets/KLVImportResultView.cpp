/*
 * Shows what an import did: four counters in a two by two grid and, under them, a read-only list
 * of the files that were refused. KesaSyncManagerResultViewController::setImportResult() builds a
 * new counter view for each result, refills the list and lays both out. The counter view reads the
 * numbers once, in its constructor, so different numbers need a new view. Geometry is set by hand
 * from the resizeEvent() handlers, without Qt layouts.
 */
#include "src/app/sheets/KLVImportResultView.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/import/KesaImportResult.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace {

QString importResultText(const QString& key) { return platform::localized(key); }

// Picks one of the family's three texts: 0 takes Zero, 1 and -1 take Singular, other counts
// Plural. A count of 3 with family "Log Entries" looks up "UI:IMPORT:FEEDBACK:Log Entries:Plural".
// The family is part of the key, so renaming it needs matching table entries.
QString labelFor(int64_t count, const char* family)
{
    const QString base = QStringLiteral("UI:IMPORT:FEEDBACK:") + QString::fromLatin1(family);
    if (count == 0) return importResultText(base + QStringLiteral(":Zero"));
    if (count == 1 || count == -1) return importResultText(base + QStringLiteral(":Singular"));
    return importResultText(base + QStringLiteral(":Plural"));
}

const QColor kResultSecondaryLabel(110, 110, 110);

} // namespace

KLVImportResultItemView::KLVImportResultItemView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_numberView = new QLabel(this);
    m_numberView->setAlignment(Qt::AlignCenter);
    QFont number = m_numberView->font();
    number.setBold(true);
    number.setPointSizeF(66);
    m_numberView->setFont(number);
    m_labelView = new QLabel(this);
    m_labelView->setAlignment(Qt::AlignCenter);
    QFont label = m_labelView->font();
    label.setPointSizeF(14);
    m_labelView->setFont(label);
    QPalette palette = m_labelView->palette();
    palette.setColor(QPalette::WindowText, kResultSecondaryLabel);
    m_labelView->setPalette(palette);
}

KLVImportResultItemView* KLVImportResultItemView::importResultItemViewWithNumber(int64_t number, const QString& label,
                                                                                 const QColor& color, QWidget* parent)
{
    auto* view = new KLVImportResultItemView(parent);
    const QColor labelColour = view->palette().color(QPalette::WindowText);
    QPalette palette = view->m_numberView->palette();
    // Counts below 1 show the placeholder in the ordinary text colour, so the colour passed in
    // takes effect only from 1 upwards.
    if (number < 1) {
        view->m_numberView->setText(importResultText(QStringLiteral("UI:IMPORT:FEEDBACK:NOVALUE:--")));
        palette.setColor(QPalette::WindowText, labelColour);
    } else {
        view->m_numberView->setText(platform::format(QStringLiteral("%ld"), number));
        // A default QColor() is invalid and stands for the ordinary text colour.
        palette.setColor(QPalette::WindowText, color.isValid() ? color : labelColour);
    }
    view->m_numberView->setPalette(palette);
    view->m_labelView->setText(label);
    return view;
}

void KLVImportResultItemView::resizeEvent(QResizeEvent*)
{
    // The label takes a strip at the bottom and the number gets the rest. With a font height of 20
    // the strip is 48, so an item 150 high leaves 102 for the number; an item lower than the strip
    // leaves 0 rather than a negative height.
    const int labelHeight = m_labelView->fontMetrics().height() + 28;
    m_labelView->setGeometry(0, height() - labelHeight, width(), labelHeight);
    m_numberView->setGeometry(0, 0, width(), std::max(0, height() - labelHeight));
}

KLVImportResultView::KLVImportResultView(std::shared_ptr<const KesaImportResult> result, QWidget* parent)
    : QWidget(parent), m_result(std::move(result))
{
    setAttribute(Qt::WA_TranslucentBackground);
    const KesaImportResult& r = *m_result;
    const int64_t unreadable = r.urlsWithUnknownFormat().size();
    struct Counter {
        int64_t count;
        const char* family;
        QColor color;
    };
    // The order fills the grid row by row. The third cell is shared: with 2 files of unknown
    // format it shows 2 in red and the updated count is left out; with none it shows the updated
    // count. Files with open errors are not in this number and appear only in the list.
    const Counter counters[4] = {
        {r.numberOfImportedActivities(), "Activities", QColor()},
        {r.numberOfImportedAthleteLogEntries(), "Log Entries", QColor()},
        unreadable > 0 ? Counter{unreadable, "Unreadable Files", BRColors::redColor().toQColor()}
                       : Counter{r.numberOfUpdatedActivities(), "Updated", QColor()},
        {r.numberOfExistingActivities(), "Existing", QColor()},
    };
    for (int i = 0; i < 4; ++i)
        m_items[i] = KLVImportResultItemView::importResultItemViewWithNumber(counters[i].count, labelFor(counters[i].count, counters[i].family),
                                                                          counters[i].color, this);
}

void KLVImportResultView::resizeEvent(QResizeEvent*)
{
    const int cellWidth = width() / 2;
    const int cellHeight = height() / 2;
    int x = 0;
    int y = 0;
    for (KLVImportResultItemView* item : m_items) {
        // Wraps when the next cell would pass the right edge. At width 201 the cells are 100 wide:
        // x takes 0 and 100, then 200 + 100 is past 201, so the third item starts the second row.
        if (x + cellWidth > width()) {
            x = 0;
            y += cellHeight;
        }
        item->setGeometry(x, y, cellWidth, cellHeight);
        x += cellWidth;
    }
}

KesaSyncManagerResultViewController::KesaSyncManagerResultViewController(std::shared_ptr<const KesaImportResult> result, QWidget* parent)
    : QWidget(parent)
{
    m_refused = new QPlainTextEdit(this);
    m_refused->setObjectName(QStringLiteral("refusedFiles"));
    m_refused->setReadOnly(true);
    m_refused->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Has to follow the creation of m_refused, which it fills and shows or hides.
    setImportResult(std::move(result));
}

QStringList KesaSyncManagerResultViewController::refusedFileLines(const KesaImportResult& result)
{
    QStringList lines;
    const auto add = [&lines](const QStringList& paths, const QStringList& reasons) {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            // Reasons match paths by index, and their list may be shorter. "a.fit" with the reason
            // "bad header" gives "a.fit: bad header"; without a reason the line is just "a.fit".
            const QString reason = i < reasons.size() ? reasons[i] : QString();
            const QString name = QFileInfo(paths[i]).fileName();
            lines << (reason.isEmpty() ? name : name + QStringLiteral(": ") + reason);
        }
    };
    add(result.urlsWithUnknownFormat(), result.unknownFormatReasons());
    add(result.urlsWithOpenErrors(), result.openErrorReasons());
    return lines;
}

void KesaSyncManagerResultViewController::setImportResult(std::shared_ptr<const KesaImportResult> result)
{
    // Read before result is moved into the new view below, which leaves this pointer empty.
    const QStringList refused = result ? refusedFileLines(*result) : QStringList();
    delete m_view;
    m_view = new KLVImportResultView(std::move(result), this);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    m_view->show();
    m_refused->setPlainText(refused.join(QLatin1Char('\n')));
    // Has to come before layOut(), which decides by this flag whether the list gets room.
    m_refused->setVisible(!refused.isEmpty());
    layOut();
}

void KesaSyncManagerResultViewController::resizeEvent(QResizeEvent*)
{
    layOut();
}

// The counters take the page; with refused files, a list of up to five lines below them.
void KesaSyncManagerResultViewController::layOut()
{
    const QRect page = rect().isEmpty() ? QRect(0, 0, 200, 100) : rect();
    // isHidden() tells whether the list itself was hidden, so it is right even before the page is
    // on screen, when isVisible() would be false either way.
    if (m_refused->isHidden()) {
        m_view->setGeometry(page);
        return;
    }
    const int lines = std::min<int>(5, std::max(1, m_refused->document()->blockCount()));
    // With a line spacing of 16, 3 lines make the list 60 high, unless half the page is less. On a
    // page 400 high the counters then get 332 and the list starts at 340, a gap of 8. Lines beyond
    // the fifth are reached by scrolling.
    const int listHeight = std::min(page.height() / 2, m_refused->fontMetrics().lineSpacing() * lines + 12);
    m_view->setGeometry(page.x(), page.y(), page.width(), page.height() - listHeight - 8);
    m_refused->setGeometry(page.x() + 12, page.bottom() + 1 - listHeight, page.width() - 24, listHeight);
}
