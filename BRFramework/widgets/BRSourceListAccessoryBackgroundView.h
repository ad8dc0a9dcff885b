#pragma once

#include "platform/graphics/Color.h"

#include <QPointer>
#include <QWidget>

class QAbstractItemView;

// The opaque strip beside or under a source list (the sidebar outline): it takes the source
// list's own background colour when one is set, else a light blue-grey while its window is active
// and a light grey otherwise, and redraws when its window gains or loses activation. Main thread only.
class BRSourceListAccessoryBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit BRSourceListAccessoryBackgroundView(QWidget* parent = nullptr);

    // Not owned; a deleted source list is forgotten.
    QAbstractItemView* sourceList() const { return m_sourceList; }
    void setSourceList(QAbstractItemView* sourceList);

    platform::Color backgroundColor() const;
    static platform::Color backgroundActiveColor();     // 213/255, 221/255, 229/255
    static platform::Color backgroundActiveDarkColor(); // 0.75 × the active colour
    static platform::Color backgroundInactiveColor();   // 232/255 grey

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPointer<QAbstractItemView> m_sourceList;
};
