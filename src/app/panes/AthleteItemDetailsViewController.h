#pragma once

#include "BRFramework/widgets/BRBorderedImageView.h"
#include "BRFramework/widgets/BRLabelTextField.h"
#include "platform/appkit/Binding.h"
#include "platform/foundation/values/Observable.h"
#include "platform/graphics/Color.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppPreferences;
class AthleteUserPictureSource;
class KesaAthlete;
class KesaAthleteWeightHistoryItem;
class KesaData;
class QAction;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

// The editor of one athlete log entry: a coloured top area with the entry's picture, date, weight
// and body mass index, above pages of the other values (body, heart and metabolism, health).
// Every field is bound (one binding table) to the entry itself: an entry of the log is edited in
// place (the athlete records each change for undo), a new entry only lives in its sheet.
//
// - Body mass index: the entry's weight over the square of the athlete's size, none unless both
//   are positive; it follows the entry's weight at once (not the size).
// - Picture: the entry's own, else the athlete's, else the placeholder; the top area takes its
//   average colour (green without one) and the well's border the inverted colour. Setting a picture
//   sets the entry's; a missing user picture or a drop without an image beeps and changes nothing;
//   clearing (enabled only with an own picture) shows the athlete's again.
// - Editing: fields are pending until Return or leaving them; commitEditing (Done, Add) writes
//   them, discardEditing (Escape, Cancel) drops them. disconnectObject commits, then lets go of
//   the entry (bindings and observations end).
//
// Observation: the athlete's and the entry's "picture" until disconnectObject or destruction.
// Lifetimes: a view made with a parent belongs to it (popover or sheet); one made without is the
// controller's and goes with it. The document outlives the controller. Main thread only.
class AthleteItemDetailsViewController : public BRLabelTextFieldBackgroundViewDelegate,
                                         public BRBorderedImageViewDelegate,
                                         private platform::KeyValueObserver {
public:
    using ItemPtr = std::shared_ptr<KesaAthleteWeightHistoryItem>;

    // preferences null: the shared ones; pictures null: the system's.
    AthleteItemDetailsViewController(std::shared_ptr<KesaData> data, ItemPtr item, QWidget* parent = nullptr,
                                     AppPreferences* preferences = nullptr, std::shared_ptr<AthleteUserPictureSource> pictures = nullptr);
    ~AthleteItemDetailsViewController() override;

    QWidget* view() const { return m_view; }
    const ItemPtr& item() const { return m_item; }
    const std::shared_ptr<KesaAthlete>& athlete() const { return m_athlete; }
    AppPreferences& preferences() const { return *m_preferences; }

    std::optional<double> bodyMassIndex() const;

    // ---- picture and colour ----
    QImage athleteOrItemPicture() const;
    BRLabelTextFieldBackgroundView* topContainerView() const { return m_top; }
    platform::Color topContainerViewColor() const { return m_topColor; }
    void updatePicture();
    // Called after the picture and its colour changed (a sheet recolours its title bar).
    std::function<void()> didUpdatePicture;
    void setItemPictureOrBeep(const QImage& image);
    void setAthletePictureToUserPicture();
    void clearPicture();
    // Whether the clear-picture command is enabled: only for an entry with a picture of its own.
    bool canClearPicture() const;
    void BRBorderedImageViewDidReceiveDroppedImage(BRBorderedImageView& view, const QImage& image) override;
    std::optional<platform::Color> labelTextFieldBackgroundViewNeedsBackgroundColor(BRLabelTextFieldBackgroundView& view) override;

    // ---- editing ----
    void commitEditing() { m_bindings.commitEditing(); }
    void discardEditing() { m_bindings.discardEditing(); }
    void disconnectObject();
    const platform::BindingSet& bindings() const { return m_bindings; }

    // ---- widgets (the window and the tests) ----
    QTabWidget* tabView() const { return m_tabs; }
    BRBorderedImageView* itemImageView() const { return m_imageView; }
    QDateTimeEdit* datePicker() const { return m_date; }
    QLabel* bodyMassIndexField() const { return m_bodyMassIndex; }
    QAction* userPictureAction() const { return m_userPictureAction; }
    QAction* clearPictureAction() const { return m_clearPictureAction; }
    // The field bound to the entry's key ("weight", "restingHeartrate", ...), or null.
    QLineEdit* fieldForKey(const QString& key) const;

private:
    void buildView();
    QWidget* buildTop();
    QWidget* buildPage(int page);
    void establishBindings();
    void updateBodyMassIndex();
    void removeObservations();
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

    std::shared_ptr<KesaData> m_data;
    ItemPtr m_item;
    std::shared_ptr<KesaAthlete> m_athlete;
    AppPreferences* m_preferences;
    std::shared_ptr<AthleteUserPictureSource> m_pictures;
    platform::BindingSet m_bindings;
    platform::KeyValueSource::Observation m_weightObservation;
    bool m_observing = false;
    platform::Color m_topColor;

    QPointer<QWidget> m_view;
    BRLabelTextFieldBackgroundView* m_top = nullptr;
    BRBorderedImageView* m_imageView = nullptr;
    QDateTimeEdit* m_date = nullptr;
    QLabel* m_bodyMassIndex = nullptr;
    QLabel* m_weightUnit = nullptr;
    QTabWidget* m_tabs = nullptr;
    QAction* m_userPictureAction = nullptr;
    QAction* m_clearPictureAction = nullptr;
    std::vector<std::pair<QString, QLineEdit*>> m_fields;
};
