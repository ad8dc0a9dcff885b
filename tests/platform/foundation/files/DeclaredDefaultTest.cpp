/*
 * Follows one list of declared rows through the whole life of a user default. The rows first fill
 * a dictionary of registered defaults, then load a settings object from a defaults store holding
 * some values of the wrong type, then serve as the object's key-value table, and last write the
 * members back to the same store. The steps build on each other: later expectations rely on what
 * the load left in the object and on what was stored before.
 */
#include "platform/foundation/files/DeclaredProperty.h"

#include "platform/foundation/files/UserDefaults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using platform::Value;

namespace {

class Settings : public platform::Observable {
public:
    const char* className() const override { return "Settings"; }
    const platform::PropertyTable& propertyTable() const override;

    // Ignores 0 and less.
    void setLimit(int64_t value);

    struct Declared;
    bool shown = false;
    int64_t limit = 0;
    QString name;
    std::optional<QStringList> recent;
    int32_t bits = 0;
};

// The limit row names this function instead of a value, so its default is computed when it is
// asked for.
Value twelveByComputation() { return Value(12); }

struct Settings::Declared {
    template <class T>
    using Row = platform::DeclaredDefault<Settings, T>;
    static constexpr Row<bool> shown{"shown", &Settings::shown, true};
    // Naming the setter sends sets through the key-value table to setLimit, so its refusal of 0
    // and less holds there too.
    static constexpr Row<int64_t> limit{.key = "limit", .member = &Settings::limit, .registered = &twelveByComputation,
                                        .setter = &Settings::setLimit};
    static constexpr Row<QString> name{"name", &Settings::name, "Watch"};
    static constexpr Row<std::optional<QStringList>> recent{"recent", &Settings::recent};
    static constexpr Row<int32_t> bits{.key = "bits", .member = &Settings::bits, .registered = 2,
                                       .writeBack = platform::WriteBack::No, .access = platform::Access::ReadOnly};
    static constexpr platform::DeclaredProperties all{shown, limit, name, recent, bits};
};

void Settings::setLimit(int64_t value)
{
    // The row's own set stores and announces without coming back through this setter, so the two
    // do not call each other endlessly.
    if (value > 0) Declared::limit.set(*this, value);
}

const platform::PropertyTable& Settings::propertyTable() const
{
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        Declared::all.addTo(t);
        return t;
    }();
    return table;
}

} // namespace

TEST(DeclaredDefault, OneRowRegistersLoadsSetsAndWritesBack)
{
    platform::ValueDictionary registered;
    Settings::Declared::all.registerDefaults(registered);
    ASSERT_EQ(registered.size(), 4) << "a row without a default registers none";
    EXPECT_EQ(registered.entries()[0].first, "shown");
    EXPECT_EQ(registered.value("shown"), Value(true));
    EXPECT_EQ(registered.value("limit"), Value(12));
    EXPECT_EQ(registered.value("name"), Value("Watch"));
    EXPECT_EQ(registered.entries()[3].first, "bits");

    platform::UserDefaults defaults(testsupport::temporaryFolder() + QStringLiteral("/defaults.json"));
    defaults.registerDefaults(registered);
    defaults.setObject(Value("YES"), "shown");                         // a text read as a switch
    defaults.setObject(Value(5), "name");                              // no text: a null one
    defaults.setObject(Value(platform::ValueArray{Value("a"), Value(1)}), "recent"); // not all texts: none
    Settings settings;
    Settings::Declared::all.load(settings, defaults);
    EXPECT_TRUE(settings.shown);
    // Nothing was stored for limit, so the load takes the registered 12.
    EXPECT_EQ(settings.limit, 12);
    EXPECT_TRUE(settings.name.isNull());
    EXPECT_FALSE(settings.recent);
    EXPECT_EQ(settings.bits, 2);

    // The table sets through the class's own setter where it has one; a read-only row has no
    // setter; a row's set announces the change under its key.
    settings.setValueForKey(Value(-1), "limit");
    // setLimit turned -1 away, so the loaded 12 stays.
    EXPECT_EQ(settings.limit, 12);
    settings.setValueForKey(Value(30), "limit");
    EXPECT_EQ(settings.limit, 30);
    EXPECT_FALSE(settings.propertyTable().find("bits")->set);
    QStringList announced;
    auto token = settings.addObserver([&](const QString& key, platform::Object*, const platform::ValueDictionary&,
                                          const void*) { announced.append(key); },
                                      "shown");
    // The load left shown true, so setting false is a real change to announce.
    Settings::Declared::shown.set(settings, false);
    settings.removeObserver(token.get());
    EXPECT_EQ(announced, QStringList{"shown"});

    // Write-back in each row's form: an object that is none removes the key.
    settings.recent = QStringList{"x"};
    // The bits key is not among them; its row is declared without write-back.
    for (const char* key : {"shown", "limit", "name", "recent"})
        Settings::Declared::all.store(settings, QString::fromLatin1(key), defaults);
    EXPECT_EQ(defaults.objectForKey("shown"), Value(false));
    EXPECT_EQ(defaults.objectForKey("limit"), Value(30));
    // Once the stored 5 is gone, the lookup falls back to the registered text.
    EXPECT_EQ(defaults.objectForKey("name"), Value("Watch")) << "the null text removed the stored 5";
    EXPECT_EQ(defaults.stringArrayForKey("recent"), QStringList{"x"});
}
