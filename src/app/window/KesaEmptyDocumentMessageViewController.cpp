/*
 * Builds one page from the table row that the mode picks. loadView creates the same four widgets
 * for every mode, then fills and styles them or hides those the row has nothing for. The table
 * holds localisation keys, which are looked up while the page is built. Afterwards setMessage can
 * still replace the message, while title, link and progress stay as the mode left them.
 */
#include "src/app/window/KesaEmptyDocumentMessageViewController.h"

#include "BRFramework/widgets/BRHyperLinkTextField.h"
#include "BRFramework/widgets/BRUIProgressView.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// What each mode shows: title key, message key and the argument key its format takes, link key,
// progress indicator.
struct MessagePageRow {
    const char* title;
    const char* message;
    // A key too: its text is localised first and then put into the localised message. Null means
    // the message is used as it stands, without formatting.
    const char* messageArgument;
    const char* link;
    bool progress;
};

// Indexed by the mode, so the order of the rows must match the Mode enum: mode 1 takes the second
// row, the only one with a link.
const MessagePageRow kMessagePages[] = {
    {"UI:OSX:Welcome:Title:Welcome", "UI:OSX:Welcome:Text:Thanks", "UI:OSX:Welcome:Button:Continue", nullptr, false},
    {"UI:OSX:Welcome:Title:Sync", "UI:OSX:Welcome:Text:Sync", "UI:OSX:Welcome:Button:Sync", "UI:OSX:Welcome:Text:Supported Devices", false},
    {"UI:OSX:Welcome:Title:Progress", nullptr, nullptr, nullptr, true},
    {"UI:OSX:Welcome:Title:Done", "UI:OSX:Welcome:Text:Done", nullptr, nullptr, false},
};

QString pageText(const char* key)
{
    return key ? platform::localized(QString::fromLatin1(key)) : QString();
}

void applyMessageStyle(QLabel& label, const KesaEmptyDocumentMessageViewController::TextStyle& style)
{
    QFont font = label.font();
    font.setPointSizeF(style.fontSize);
    font.setBold(style.bold);
    label.setFont(font);
    // Starting from the label's own palette changes the text colour alone and keeps its other
    // colours.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, style.color.toQColor());
    label.setPalette(palette);
    label.setWordWrap(style.wraps);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

} // namespace

KesaEmptyDocumentMessageViewController::KesaEmptyDocumentMessageViewController(int32_t mode)
    : m_mode(mode),
      m_titleAttributes{28.0, true, headingTextColor(), false},
      m_messageAttributes{15.0, false, messageTextColor(), true}
{
}

KesaEmptyDocumentMessageViewController::~KesaEmptyDocumentMessageViewController() = default;

platform::Color KesaEmptyDocumentMessageViewController::headingTextColor()
{
    return platform::Color::calibratedWhite(0.95, 1.0);
}

platform::Color KesaEmptyDocumentMessageViewController::messageTextColor()
{
    return platform::Color::calibratedWhite(0.95, 1.0);
}

void KesaEmptyDocumentMessageViewController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("EmptyDocumentMessage"));
    view->resize(kWidth, kHeight);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_title = new QLabel(view);
    m_message = new QLabel(view);
    m_link = new BRHyperLinkTextField(QSize(kWidth, 22), view);
    m_progress = new BRUIProgressView(view);
    m_progress->setFixedSize(36, 36);
    column->addWidget(m_title);
    column->addWidget(m_message);
    column->addWidget(m_link);
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    // The stretch takes up the spare height, so the visible parts stay together at the top when
    // others are hidden.
    column->addStretch(1);
    // Handed over before setMessage is called below, since setMessage asks for view() while
    // loadView is still under way.
    setView(view);

    // The limit comes from the table itself: with four rows, mode 3 is the last accepted, and 4 or
    // -1 gives a null row, which each later test takes as nothing to show.
    const MessagePageRow* row = m_mode >= 0 && m_mode < int32_t(std::size(kMessagePages)) ? &kMessagePages[m_mode] : nullptr;
    const QString title = row ? pageText(row->title) : QString();
    applyMessageStyle(*m_title, m_titleAttributes);
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    applyMessageStyle(*m_message, m_messageAttributes);
    QString message;
    if (row && row->message)
        message = row->messageArgument ? platform::format(pageText(row->message), pageText(row->messageArgument)) : pageText(row->message);
    setMessage(message);
    // The link shows only when there is an address to open.
    if (row && row->link && !supportedDevicesURL().isEmpty()) {
        m_link->setDarkBackground(true);
        QFont font = m_link->font();
        font.setPointSizeF(14.0);
        m_link->setLinkFont(font);
        m_link->setStringValue(pageText(row->link));
        m_link->setAction([this](BRHyperLinkTextField&) { linkClicked(); });
    } else {
        m_link->hide();
    }
    const bool progress = row && row->progress;
    m_progress->setVisible(progress);
    if (progress) {
        m_progress->setDarkBackground(true);
        m_progress->setIndeterminate(true, true);
    }
}

void KesaEmptyDocumentMessageViewController::setMessage(const QString& message)
{
    // The labels are created in loadView, so the view is asked for first; otherwise a message set
    // early would meet a null label.
    view();
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

QUrl KesaEmptyDocumentMessageViewController::supportedDevicesURL()
{
    const QString site = platform::localized(QStringLiteral("UI:OSX:Welcome:Link:Address")).trimmed();
    const QUrl url(site + QStringLiteral("/faq.html#devices"), QUrl::StrictMode);
    // Validity alone is not enough: without a site, the fixed tail still parses as a relative
    // address. A site that is only a scheme is stopped by the missing host.
    if (site.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return QUrl();
    return url;
}

void KesaEmptyDocumentMessageViewController::linkClicked()
{
    // Worked out again at the click rather than kept from loadView, so the test for an empty
    // address is needed here as well.
    const QUrl url = supportedDevicesURL();
    if (!url.isEmpty()) platform::openURL(url);
}
