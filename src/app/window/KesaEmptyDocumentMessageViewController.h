#pragma once

#include "BRFramework/widgets/BRHyperLinkTextField.h"
#include "BRFramework/widgets/BRUIProgressView.h"
#include "BRFramework/widgets/BRViewController.h"
#include "platform/graphics/Color.h"

#include <QLabel>
#include <QPointer>
#include <QUrl>


// A text page of the empty document's welcome panel: a title, a message, on the sync page a link
// to the supported devices and on the progress page a spinning indicator. The mode picks the page:
// 0 welcome, 1 sync, 2 progress, 3 done; any other shows nothing. Main thread only.
class KesaEmptyDocumentMessageViewController : public BRViewController {
public:
    enum Mode : int32_t { Welcome = 0, Sync = 1, Progress = 2, Done = 3 };

    // How a text of the page looks.
    struct TextStyle {
        double fontSize;
        bool bold;
        platform::Color color;
        bool wraps;
    };

    explicit KesaEmptyDocumentMessageViewController(int32_t mode);
    ~KesaEmptyDocumentMessageViewController() override;

    int32_t mode() const { return m_mode; }
    static platform::Color headingTextColor();
    static platform::Color messageTextColor();
    const TextStyle& titleAttributes() const { return m_titleAttributes; }
    const TextStyle& messageAttributes() const { return m_messageAttributes; }

    // Shows the text in the message label; an empty text hides it.
    void setMessage(const QString& text);
    // The supported-devices address: the localisable site address (empty by default) followed by
    // "/faq.html#devices"; empty unless the site is an https address.
    static QUrl supportedDevicesURL();
    void linkClicked();

    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }
    BRHyperLinkTextField* linkLabel() const { return m_link; }
    BRUIProgressView* progressView() const { return m_progress; }

    // The page's size.
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 230;

protected:
    void loadView() override;

private:
    int32_t m_mode;
    TextStyle m_titleAttributes;
    TextStyle m_messageAttributes;
    QPointer<QLabel> m_title;
    QPointer<QLabel> m_message;
    QPointer<BRHyperLinkTextField> m_link;
    QPointer<BRUIProgressView> m_progress;
};
