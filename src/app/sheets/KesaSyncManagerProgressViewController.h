#pragma once

#include <QString>
#include <QWidget>

class BRUIProgressView;
class QLabel;

// The progress page of the sync-manager sheet: the task (kept until a new one is given), the round
// progress view and the message of the current step. Main thread.
class KesaSyncManagerProgressViewController : public QWidget {
public:
    explicit KesaSyncManagerProgressViewController(const QString& initialTask, QWidget* parent = nullptr);

    // A null task keeps the one shown; the message always replaces it (null: empty).
    void showProgress(const QString& task, const QString& message, bool indeterminate, double progress);
    void stopAnimation();

    QLabel* taskField() const { return m_taskField; }
    QLabel* messageField() const { return m_messageField; }
    BRUIProgressView* progressView() const { return m_progressView; }

private:
    QLabel* m_taskField;
    QLabel* m_messageField;
    BRUIProgressView* m_progressView;
};
