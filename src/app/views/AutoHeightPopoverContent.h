#pragma once

#include "BRFramework/widgets/BRShapeWindowController.h"

class QLabel;

// The base of popover contents with a heading whose height follows its text (the weather and
// segment popovers). With a heading the field shows it, measured at the field's width within
// 100 points of height; a taller text makes the field and the view taller by the difference, the
// field's top staying put. Without one the field is hidden and the view loses the space between
// the field's top and the content's top. Main thread only.
class AutoHeightPopoverContent : public BRShapeWindowViewController {
public:
    using BRShapeWindowViewController::BRShapeWindowViewController;

    // Lays out the heading; call once the view has its size. The field and the content container are
    // children of view() in absolute positions (y down).
    void setupHeadingField(QLabel* field, const QString& heading, QWidget* contentContainer);

    static constexpr int kMaximumHeadingHeight = 100;
};
