/*
 * Checks that colours come back unchanged from keyed archives, singly, from a stored property list
 * and as declared properties of an object. The tests that write fill an archiver first, take its
 * encoded data and only then read it with an unarchiver. Painted has one list of declared rows
 * that serves encoding, decoding and the key-value table, so the last test can follow the same two
 * fields along all three routes.
 */
#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/graphics/ColorObject.h"
#include "platform/graphics/DeclaredColorForm.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace platform;

TEST(ColorArchive, RoundTripsEverySpaceExactly)
{
    // Values such as 0.1 and 1.0 / 3 have no finite binary form, so a conversion that drops digits
    // on the way shows up in the exact comparison below.
    const Color colors[] = {
        Color::calibratedRGB(0.1, 0.2, 0.3),      Color::calibratedRGB(1.0 / 3, 0.5, 1, 0.85),
        Color::deviceRGB(0.25, 0.5, 0.75, 0.5),   Color::calibratedWhite(0.92),
        Color::deviceWhite(1, 0.98),              Color::calibratedHSB(0.62, 0.8, 0.9, 0.7),
    };
    for (const Color& c : colors) {
        KeyedArchiver archiver;
        encodeColor(archiver, c, u"color");
        // An empty optional goes into the same archive, to show that reading it gives no colour
        // without counting as a failure.
        encodeColor(archiver, std::nullopt, u"none");
        KeyedUnarchiver unarchiver(archiver.encodedData());
        const auto back = decodeColor(unarchiver, u"color");
        ASSERT_TRUE(back) << unarchiver.error().text.toStdString();
        // Equality also tells colour spaces apart, so a white that came back as RGB would fail
        // here.
        EXPECT_EQ(*back, c) << back->debugDescription().toStdString() << " vs " << c.debugDescription().toStdString();
        EXPECT_FALSE(decodeColor(unarchiver, u"none"));
        EXPECT_FALSE(unarchiver.hasFailed());
    }
}

TEST(ColorArchive, ReadsThePlatformLayout)
{
    QFile file(testsupport::fixturePath(QStringLiteral("graphics/colors.plist")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Error error;
    // Both classes are named because the root is an array and its elements are colours.
    const auto root = KeyedUnarchiver::unarchivedObjectOfClasses({"NSArray", "NSColor"}, file.readAll(), u"root", &error);
    ASSERT_TRUE(root) << error.text.toStdString();
    const Color expected[] = {Color::calibratedRGB(0, 0.5, 1), Color::deviceRGB(1, 0.25, 0, 0.5),
                              Color::calibratedWhite(0.3), Color::deviceWhite(1, 0.98), Color::calibratedWhite(0.5)};
    // The size is asserted, not just expected, because the loop indexes the array by the length of
    // expected.
    ASSERT_EQ(root->toArray().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto color = root->toArray()[i].toObject<ColorObject>();
        ASSERT_TRUE(color) << i;
        EXPECT_EQ(color->color(), expected[i]) << i;
    }
}

namespace {

class Painted : public Object {
public:
    const char* className() const override { return "Painted"; }
    const PropertyTable& propertyTable() const override;
    struct Declared;
    Color fill = Color::deviceWhite(1);
    std::optional<Color> stroke;
};

// Each row ties a key to a member pointer. A field missing from all would be skipped by encode,
// decode and the property table alike.
struct Painted::Declared {
    template <class T>
    using Row = DeclaredProperty<Painted, T>;
    static constexpr Row<Color> fill{"fill", &Painted::fill};
    static constexpr Row<std::optional<Color>> stroke{"stroke", &Painted::stroke};
    static constexpr DeclaredProperties all{fill, stroke};
};

const PropertyTable& Painted::propertyTable() const
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid; the rows are added to a table begun from Object's.
    static const PropertyTable table = [] {
        PropertyTable t(Object::staticPropertyTable());
        return Declared::all.addTo(t);
    }();
    return table;
}

} // namespace

TEST(ColorArchive, DeclaredColourRows)
{
    Painted p;
    p.fill = Color::calibratedRGB(0.1, 0.2, 0.3);
    KeyedArchiver archiver;
    Painted::Declared::all.encode(p, archiver);
    // Both keys are written: none as a null reference.
    KeyedUnarchiver reader(archiver.encodedData());
    EXPECT_EQ(reader.allKeys().size(), 2);
    Painted back;
    // Set beforehand so that the empty stroke after decoding proves the null reference overwrites
    // an old value.
    back.stroke = Color::deviceWhite(0.5);
    Painted::Declared::all.decode(back, reader);
    EXPECT_FALSE(reader.hasFailed());
    EXPECT_EQ(back.fill, p.fill);
    EXPECT_FALSE(back.stroke);

    // Absent: black and none.
    KeyedArchiver emptyArchiver;
    KeyedUnarchiver empty(emptyArchiver.encodedData());
    // back still holds the fill decoded above, so a missing key must reset the field, not leave it
    // alone.
    Painted::Declared::all.decode(back, empty);
    EXPECT_EQ(back.fill, Color());
    EXPECT_FALSE(back.stroke);

    // The key-value table speaks colour objects; null clears an optional colour.
    p.setValueForKey(Value(std::make_shared<ColorObject>(Color::deviceRGB(1, 0, 0))), QStringLiteral("stroke"));
    EXPECT_EQ(p.stroke, Color::deviceRGB(1, 0, 0));
    EXPECT_EQ(p.valueForKey(QStringLiteral("fill")).toObject<ColorObject>()->color(), p.fill);
    p.setValueForKey(Value(), QStringLiteral("stroke"));
    EXPECT_FALSE(p.stroke);
}
