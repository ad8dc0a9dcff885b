/*
 * Builds the progress page and writes a step's state into it. The constructor stacks task, round
 * view and message between two stretches, which keep the group centred vertically. showProgress
 * can then be called any number of times, and stopAnimation halts the round view once the page has
 * gone.
 */
#include "src/app/sheets/KesaSyncManagerProgressViewController.h"

#include "BRFramework/widgets/BRUIProgressView.h"

#include <QLabel>
#include <QVBoxLayout>

KesaSyncManagerProgressViewController::KesaSyncManagerProgressViewController(const QString& initialTask, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 28, 24, 20);
    layout->setSpacing(14);
    m_taskField = new QLabel(initialTask.isNull() ? QString() : initialTask, this);
    m_taskField->setAlignment(Qt::AlignCenter);
    QFont font = m_taskField->font();
    font.setPointSizeF(font.pointSizeF() * 1.15);
    m_taskField->setFont(font);
    m_progressView = new BRUIProgressView(this);
    m_progressView->setFixedSize(64, 64);
    m_progressView->setIndeterminate(true);
    m_messageField = new QLabel(this);
    m_messageField->setAlignment(Qt::AlignCenter);
    m_messageField->setWordWrap(true);
    QPalette secondary = m_messageField->palette();
    secondary.setColor(QPalette::WindowText, QColor(110, 110, 110));
    m_messageField->setPalette(secondary);
    layout->addStretch(1);
    layout->addWidget(m_taskField);
    layout->addWidget(m_progressView, 0, Qt::AlignHCenter);
    layout->addWidget(m_messageField);
    layout->addStretch(1);
}

// The round view changes mode before it gets a value, so a fraction is set on a view that has
// already left its indeterminate state. With indeterminate true, progress is ignored.
void KesaSyncManagerProgressViewController::showProgress(const QString& task, const QString& message, bool indeterminate,
                                                         double progress)
{
    if (indeterminate) {
        m_progressView->setIndeterminate(true);
    } else {
        m_progressView->setIndeterminate(false, false);
        m_progressView->setProgress(progress, true);
    }
    // Null and empty differ here: an empty, non-null task clears the field.
    if (!task.isNull()) m_taskField->setText(task);
    m_messageField->setText(message.isNull() ? QString() : message);
}

void KesaSyncManagerProgressViewController::stopAnimation()
{
    m_progressView->stopAnimation();
}
