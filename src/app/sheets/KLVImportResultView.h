#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <memory>

class KesaImportResult;
class QLabel;
class QPlainTextEdit;

// One counter of an import's result: a big bold number (below 1: "--" in the label colour) over
// its label. Transparent; lays its two fields out again at every resize.
class KLVImportResultItemView : public QWidget {
public:
    // color: the number's colour; invalid: the label colour.
    static KLVImportResultItemView* importResultItemViewWithNumber(int64_t number, const QString& label, const QColor& color,
                                                                  QWidget* parent = nullptr);
    QLabel* numberView() const { return m_numberView; }
    QLabel* labelView() const { return m_labelView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit KLVImportResultItemView(QWidget* parent);
    QLabel* m_numberView;
    QLabel* m_labelView;
};

// The four counters of a run: new activities, log entries, unreadable files (red, when there are
// any) or else updated activities, and activities already present; each label chosen by its count
// (zero, singular for 1 and -1, plural). Cells of half the width and height, filled row by row.
class KLVImportResultView : public QWidget {
public:
    KLVImportResultView(std::shared_ptr<const KesaImportResult> result, QWidget* parent = nullptr);
    const std::shared_ptr<const KesaImportResult>& importResult() const { return m_result; }
    KLVImportResultItemView* itemView(int position) const { return m_items[position]; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<const KesaImportResult> m_result;
    KLVImportResultItemView* m_items[4];
};

// The result page of the sync-manager sheet: a KLVImportResultView of the run's result and, when
// files were refused, below it the list of them, each by name with why it was refused.
class KesaSyncManagerResultViewController : public QWidget {
public:
    explicit KesaSyncManagerResultViewController(std::shared_ptr<const KesaImportResult> result, QWidget* parent = nullptr);
    // Shows another result (a sheet shows one result page for its life).
    void setImportResult(std::shared_ptr<const KesaImportResult> result);
    KLVImportResultView* resultView() const { return m_view; }
    // The refused files, one a line ("name: reason"); hidden when none was refused.
    QPlainTextEdit* refusedFilesView() const { return m_refused; }
    // The lines of that list for a result.
    static QStringList refusedFileLines(const KesaImportResult& result);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    KLVImportResultView* m_view = nullptr;
    QPlainTextEdit* m_refused = nullptr;
};
