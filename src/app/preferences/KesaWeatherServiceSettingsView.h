#pragma once

#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

// The weather services' settings in the settings window (KesaWeatherServiceSettings): for each
// service its base address, written when its field ends editing (an address that is not HTTPS is
// refused with a plain message and the stored one shown again), and its API key. The key is typed
// into a password field and filed in the keyring when stored; the field is cleared at once and from
// then on only whether a key is set is shown: a stored key is never read back into a field, shown
// or logged.
//
// Main thread only.
class KesaWeatherServiceSettingsView : public QWidget {
public:
    explicit KesaWeatherServiceSettingsView(QWidget* parent = nullptr);

    // The controls of one service, in the order of KesaWeatherServiceSettings::services() (for
    // tests and pictures).
    struct Row {
        QLineEdit* address = nullptr;
        QLineEdit* key = nullptr;
        QPushButton* store = nullptr;
        QPushButton* remove = nullptr;
        QLabel* state = nullptr;
    };
    const std::vector<Row>& rows() const { return m_rows; }

private:
    void addressEdited(size_t row);
    void storeKey(size_t row, bool remove);
    void showState(size_t row, const QString& failure = QString());

    std::vector<Row> m_rows;
};
