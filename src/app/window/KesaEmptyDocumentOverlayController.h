#pragma once

#include "BRFramework/widgets/BRViewController.h"
#include "src/app/window/KesaEmptyDocumentOverlayContainerView.h"
#include "platform/foundation/dispatch/MainQueue.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <array>
#include <functional>
#include <memory>

class AppPreferences;
class AthleteDetailsViewController;
class KesaData;
class KesaEmptyDocumentMessageViewController;

// The welcome panel over an empty document's window: five pages that slide sideways inside a
// floating panel (welcome, a short athlete profile, the invitation to sync with buttons for web
// services and demo activities, the progress of the first import, done). The panel slides in from
// the right 1.0 s after it is placed and, once the document has content, out to the left.
//
// The buttons send syncAll, syncUsingManager and makeAndImportDemoActivities along the window's
// responder chain (the main window controller takes them). The page changes come from the window
// controller (showProgressAnimation when an import starts, hideProgressAnimation when content
// arrived) and from the sync manager's two notifications that a sync of this document's data
// brought nothing, which return to the sync page 0.4 s later.
//
// Motion: every slide and fade runs on the interface clock (KesaWidgetMotion) with its own curve:
// the panel 0.55 s on (0.1, 0.95, 0.5, 0.95); a page change in chained groups, A (0.15 s, ease-in)
// fades the buttons out, B (0.35 s on (0.2, 0.8, 0.5, 0.95)) slides the pages, C (0.15 s,
// ease-out) fades the buttons in, D (0.15 s) the privacy note.
//
// Lifetimes: the controller owns its pages and the panel (a child of the container while shown,
// deleted with the controller); delayed work and running groups are cancelled or find it gone when
// the controller goes, also when the panel was removed first. Main thread only.
class KesaEmptyDocumentOverlayController : public BRViewController {
public:
    static constexpr double kSlideDelay = 1.0;
    static constexpr double kSlideDuration = 0.55;
    static constexpr double kReturnToSyncDelay = 0.4;
    static constexpr int kPageCount = 5;
    enum Page { WelcomePage = 0, AthletePage = 1, SyncPage = 2, ProgressPage = 3, DonePage = 4 };

    explicit KesaEmptyDocumentOverlayController(std::shared_ptr<KesaData> data, AppPreferences* preferences = nullptr);
    ~KesaEmptyDocumentOverlayController() override;

    // Places the panel over overlayView (a child of container) and slides it in 1.0 s later.
    void showInContainer(QWidget* container, QWidget* overlayView);
    void showProgressAnimation();
    void hideProgressAnimation();
    // Slides the panel out to the left 1.0 s later, removes it, then calls completion.
    void removeFromContainerWithOverlay(QWidget* overlayView, std::function<void()> completion);

    // Button actions.
    void nextStep();
    void nextStepUsingCloudSync();
    void nextStepUsingDemoActivities();
    void nextStepWithIndex(int64_t index);
    void showNextViewController(int64_t index);

    int64_t currentViewControllerIndex() const { return m_currentIndex; }
    QWidget* pageView(int64_t index);
    QWidget* currentPageView() { return pageView(m_currentIndex); }
    KesaEmptyDocumentMessageViewController& syncMessageController() const { return *m_messages[SyncPage]; }
    AthleteDetailsViewController& athleteController() const { return *m_athlete; }

    // The panel's frame centred in the overlay (Qt coordinates of the overlay's parent): two thirds
    // of the free height below the panel, one third above it.
    QRect frameInOverlay(const QWidget* overlayView);
    static QRect frameInOverlay(const QRect& overlay, QSize panel);
    // Where a page rests (offset 0) in the page area: at its bottom, 30 points from its right edge.
    static QRect pageFrame(const QSize& container, const QSize& page, int xOffset);

    KesaEmptyDocumentOverlayContainerView* panel() const { return m_panel; }
    QWidget* containerView() const { return m_containerView; }
    QPushButton* stepButton() const { return m_stepButton; }
    QPushButton* cloudButton() const { return m_cloudButton; }
    QPushButton* demoButton() const { return m_demoButton; }
    QLabel* privacyLabel() const { return m_privacyLabel; }
    // The panel's size as laid out.
    static constexpr QSize kPanelSize{560, 380};

protected:
    void loadView() override;

private:
    void setButtonText();
    void prepareViewController(int64_t index, bool showing);
    void finalizeViewControllerTransition(int64_t index, bool showing);
    void animateWithOverlay(QWidget* overlayView, double offsetFactor, double delay, std::function<void()> completion);
    void syncCompletedEmpty();
    void sendToFirstResponder(const char* command);

    std::shared_ptr<KesaData> m_data;
    AppPreferences* m_preferences;
    std::array<std::unique_ptr<KesaEmptyDocumentMessageViewController>, kPageCount> m_messages; // null at the athlete page
    std::shared_ptr<AthleteDetailsViewController> m_athlete;
    int64_t m_currentIndex = 0;
    QSize m_originalViewSize;
    double m_offsetFactor = 1.0; // where the panel is (or slides to), in overlay widths from the centre
    QPointer<KesaEmptyDocumentOverlayContainerView> m_panel;
    QPointer<QWidget> m_containerView;
    QPointer<QWidget> m_imageView;
    QPointer<QPushButton> m_stepButton;
    QPointer<QPushButton> m_cloudButton;
    QPointer<QPushButton> m_demoButton;
    QPointer<QLabel> m_privacyLabel;
    std::vector<uint64_t> m_notificationTokens;
    platform::CancellationToken m_slide;
    platform::CancellationToken m_returnToSync;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // motion completions check it
};
