#pragma once

class QFileDialog;

namespace platform {

// Gives one of Qt's own file panels (DontUseNativeDialog) room for what it lists: it opens at least
// 880 × 520 points, its detail view's Name column takes the width the other columns leave, and Size,
// Type and Date Modified are as wide as their titles and values. Without this the panel opens so
// narrow that file names and column titles are cut. Call once after the options are set; main thread.
void fitFileDialog(QFileDialog& dialog);

} // namespace platform
