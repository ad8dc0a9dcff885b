// Draws token fields and saves them as a PNG to look at (run by hand): a wide field with recent
// search texts, one token selected and text being typed; the same tokens wrapped in a narrow field;
// a field without an editor.
//
//   build/tools/token_field_scene tokens-1x.png
//   QT_SCALE_FACTOR=2 build/tools/token_field_scene tokens-2x.png
//
// Offscreen (QT_QPA_PLATFORM=offscreen) it saves the window as rendered.
#include "platform/appkit/TokenField.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[OUT.png]  (tokens.png by default)");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("tokens.png");
    const QVariantList searches{"run; d > 10", "cc=de", "bike, hr>150", "t>=1:00:00", "pc<8:00",
                                "a search text long enough to be cut at the field's edge, or so it seems"};

    QWidget window;
    window.resize(460, 330);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new QLabel(QStringLiteral("Editable, third token selected, text being typed:")));
    auto* wide = new platform::TokenField;
    wide->setObjects(searches);
    column->addWidget(wide);
    column->addWidget(new QLabel(QStringLiteral("Narrow (wrapped):")));
    auto* narrow = new platform::TokenField;
    narrow->setFixedWidth(200);
    narrow->setObjects(searches.mid(0, 5));
    column->addWidget(narrow);
    column->addWidget(new QLabel(QStringLiteral("Without editor:")));
    auto* fixed = new platform::TokenField;
    fixed->setEditable(false);
    fixed->setObjects(searches.mid(1, 3));
    column->addWidget(fixed);
    column->addStretch();
    window.show();
    wide->setEditingText(QStringLiteral("swim"));
    wide->selectToken(2);
    QApplication::processEvents();
    return window.grab().save(output) ? 0 : 1;
}
