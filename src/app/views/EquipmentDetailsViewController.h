#pragma once

#include "BRFramework/widgets/BRBorderedImageView.h"
#include "BRFramework/widgets/BRShapeWindowController.h"
#include "BRFramework/widgets/BRViewController.h"
#include "platform/appkit/Binding.h"
#include "platform/appkit/TokenField.h"
#include "src/app/views/NewObjectSheetController.h"
#include "src/app/views/ViewObservations.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/presentation/browsing/EquipmentDetailsRules.h"

#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KesaData;
namespace platform {
class ArrayController;
class SelectionProxy;
} // namespace platform

// The editor of one or several equipment items: the round picture well (a dropped picture becomes
// every item's picture, chosen by the user), the top area coloured from the picture (its mean
// colour ignoring near-white and greys) with the well's border in the inverted colour, name and
// brand; a Details page with store, purchase date, price, weight (in the units of the moment),
// rating, tags, parts (tokens and a menu of the other items; a typed name never creates an item),
// retired, auto-assign and notes; a Usage page with the counters and their initial values, which
// the lock guards, and a recount through the store; clear picture. An untouched field over
// differing values leaves them (Delete or Backspace in a name, brand or store clears them).
//
// Fields write through one SelectionProxy over the items (one undo group per edit; the store
// records and names the changes). Lifetime: made by its popover container or the new-equipment
// sheet with the document data, which outlives it; disconnectObject commits and lets go of the
// items. Main thread only.
class EquipmentDetailsViewController : public BRViewController,
                                       public BRBorderedImageViewDelegate,
                                       private platform::KeyValueObserver {
public:
    explicit EquipmentDetailsViewController(KesaData& data, QWidget* parent = nullptr);
    ~EquipmentDetailsViewController() override;

    void setEquipmentItems(std::vector<EquipmentPtr> items);
    const std::vector<EquipmentPtr>& equipmentItems() const { return m_items; }
    EquipmentPtr firstEquipmentItem() const { return m_items.empty() ? nullptr : m_items.front(); }
    void updateDisplay();
    void updatePicture();
    // The top area's colour, computed once per picture; none without items.
    std::optional<platform::Color> topContainerViewColor();
    QWidget* topContainerView() const { return m_top; }
    BRBorderedImageView* pictureView() const { return m_picture; }
    QComboBox* nameCombo() const { return m_name; }
    QComboBox* brandCombo() const { return m_brand; }
    QComboBox* storeCombo() const { return m_store; }
    platform::TokenField* tagsField() const { return m_tags; }
    platform::TokenField* partIdsField() const { return m_parts; }
    QPushButton* lockButton() const { return m_lock; }
    QTabWidget* tabView() const { return m_tabs; }
    // The field bound to an item key ("price", "initialDistance", ...), or null.
    QWidget* fieldForKey(const QString& key) const;
    void setLockButtonHidden(bool hidden);

    void toggleLock();
    bool isLocked() const;
    void clearPicture();
    bool clearPictureEnabled() const;
    void resetCounters();
    void assignPart(const QString& uniqueId);
    // The parts menu as it shows now (rebuilt on every opening).
    QMenu* partsMenu();
    void commitEditing();
    void discardEditing();
    void disconnectObject();

    void BRBorderedImageViewDidReceiveDroppedImage(BRBorderedImageView& view, const QImage& image) override;

protected:
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    struct CounterFields {
        EquipmentDetailsRules::CounterRow row;
        QPointer<QLabel> value;
        QPointer<QLineEdit> initial;
        QPointer<QLabel> unit;
    };

    void buildView(QWidget* parent);
    QWidget* buildDetailsPage();
    QWidget* buildUsagePage();
    void bindFields();
    void updateUnitNames();
    void updateCounterLock();
    void setupTokens();
    void rebuildPartsMenu();
    void refreshTokens();
    void updateLockButton();
    template <class F> void groupedEdit(const QString& key, F&& edit);

    KesaData& m_data;
    std::vector<EquipmentPtr> m_items;
    std::shared_ptr<platform::ArrayController> m_itemsController;
    std::shared_ptr<platform::SelectionProxy> m_selection;
    ViewObservations m_observations{this};
    ViewObservations m_unitObservations{this};
    platform::BindingSet m_bindings;
    std::optional<std::optional<platform::Color>> m_topColor; // cached until the picture changes
    std::optional<QStringList> m_tagsCached;
    QPointer<QWidget> m_top;
    QPointer<BRBorderedImageView> m_picture;
    QPointer<QComboBox> m_name, m_brand, m_store, m_rating;
    QPointer<platform::TokenField> m_tags, m_parts;
    QPointer<QCheckBox> m_retired, m_autoAssign;
    QPointer<QDateEdit> m_purchasedOn;
    QPointer<QLineEdit> m_price, m_weight;
    QPointer<QLabel> m_weightUnit;
    QPointer<QPlainTextEdit> m_notes;
    QPointer<QTabWidget> m_tabs;
    std::vector<CounterFields> m_counterFields;
    QPointer<QPushButton> m_lock, m_clearPicture, m_resetCounters;
    QPointer<QToolButton> m_partsButton;
    std::unique_ptr<QMenu> m_partsMenu;
};

// The details popover's content: the editor above a Done button. Done commits and closes; Escape
// discards pending edits; every close disconnects the editor.
class EquipmentDetailsViewContainerController : public BRShapeWindowViewController {
public:
    explicit EquipmentDetailsViewContainerController(KesaData& data);
    ~EquipmentDetailsViewContainerController() override;
    EquipmentDetailsViewController& detailsController() const { return *m_details; }
    void editEquipment(std::vector<EquipmentPtr> items);
    void doneEdit();
    void disconnectObject() override;
    void cancelEdits() override;

private:
    std::unique_ptr<EquipmentDetailsViewController> m_details;
    QPointer<QPushButton> m_done;
};

// The details popover; its bubble takes the editor's top colour.
class EquipmentDetailsWindowController : public BRShapeWindowController {
public:
    EquipmentDetailsWindowController(KesaData& data, std::vector<EquipmentPtr> items);
    EquipmentDetailsViewContainerController& container() const;
    bool wantsBackgroundViewColorizationWithTopView(QWidget*& topView, platform::Color& color) override;
};

class NewEquipmentSheetController;
// Told when the new-equipment sheet has ended.
class NewEquipmentSheetControllerDelegate : public BaseSheetControllerDelegate {
public:
    virtual void newEquipmentSheetDidClose(NewEquipmentSheetController& sheet) = 0;
};

// The new-equipment sheet: the details editor (without its lock) over one fresh, editable item of
// the remembered type (else the first type an activity uses, else "Biking"). Add remembers the
// item's type and adds the item to the document (one undo step); Cancel adds and remembers nothing.
class NewEquipmentSheetController : public NewObjectSheetController {
public:
    NewEquipmentSheetController(BaseSheetDocument* document, KesaData& data);
    ~NewEquipmentSheetController() override;
    const EquipmentPtr& equipment() const { return m_equipment; }
    EquipmentDetailsViewController* detailsController() const { return m_details.get(); }

protected:
    QString headingText() const override;
    QWidget* makeDetailsView(QWidget* parent) override;
    std::optional<platform::Color> titleColor() const override;
    void commitEdits() override;
    void discardEdits() override;
    void didEndSheet(platform::Window& sheet, int returnCode) override;

private:
    KesaData& m_data;
    EquipmentPtr m_equipment;
    std::unique_ptr<EquipmentDetailsViewController> m_details;
};
