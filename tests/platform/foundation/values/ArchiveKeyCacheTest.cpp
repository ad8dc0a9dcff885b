#include "platform/foundation/values/ArchiveKeyCache.h"

#include <QString>
#include <vector>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Key texts side by side in one buffer, the way a unit's literals lie: "k000", "k001", ... each in
// a cell of eight code units.
struct KeyTexts {
    explicit KeyTexts(int count) : buffer(size_t(count) * 8, u'\0')
    {
        for (int i = 0; i < count; ++i) write(i, QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')));
    }
    void write(int i, const QString& text)
    {
        std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), text.size() + 1, &buffer[size_t(i) * 8]);
    }
    QStringView key(int i) const { return QStringView(&buffer[size_t(i) * 8]); }
    std::vector<char16_t> buffer;
};

// The value of a key: the number its text ends with; counts what had to be made.
struct Maker {
    int made = 0;
    int operator()(QAnyStringView key)
    {
        ++made;
        return key.toString().mid(1).toInt();
    }
};

} // namespace

// A coder asks for the same few dozen keys once per object, thousands of times: each is made once,
// however their addresses hash. The keys of the last case all start their search at one slot.
TEST(ArchiveKeyCache, KeysInUseAreEachMadeOnce)
{
    using Cache = ArchiveKeyCache<int>;
    KeyTexts spread(64);
    KeyTexts crowded(4096);
    std::vector<int> sharingASlot;
    for (int i = 0; i < 4096 && sharingASlot.size() < Cache::kRun; ++i)
        if (Cache::homeSlot(crowded.key(i).data()) == Cache::homeSlot(crowded.key(0).data())) sharingASlot.push_back(i);
    ASSERT_EQ(sharingASlot.size(), Cache::kRun);
    std::vector<int> few{0, 1};
    std::vector<int> all(64);
    for (int i = 0; i < 64; ++i) all[size_t(i)] = i;
    const struct {
        const char* name;
        const KeyTexts& texts;
        const std::vector<int>& keys;
    } cases[] = {{"two", spread, few}, {"sixty-four side by side", spread, all}, {"one home slot", crowded, sharingASlot}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cache cache;
        Maker maker;
        for (int round = 0; round < 50; ++round)
            for (const int i : c.keys) ASSERT_EQ(cache.valueFor(c.texts.key(i), maker), i);
        EXPECT_EQ(maker.made, int(c.keys.size()));
    }
}

// More keys than the table holds, and texts replaced in place: every lookup still gives the
// value of the text given, never one kept for another text at that address.
TEST(ArchiveKeyCache, MoreKeysThanSlotsAndReplacedTextsGiveTheirOwnValues)
{
    KeyTexts texts(600);
    ArchiveKeyCache<int> cache;
    Maker maker;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 600; ++i) ASSERT_EQ(cache.valueFor(texts.key((i * 7 + round) % 600), maker), (i * 7 + round) % 600);
    for (int i = 0; i < 600; i += 3) texts.write(i, QStringLiteral("k%1").arg(i + 1000));
    for (int i = 0; i < 600; ++i) ASSERT_EQ(cache.valueFor(texts.key(i), maker), i % 3 == 0 ? i + 1000 : i);
    // The same address with a shorter text, and in another encoding.
    texts.write(5, QStringLiteral("k7"));
    EXPECT_EQ(cache.valueFor(texts.key(5), maker), 7);
    const char latin1[] = "k008";
    EXPECT_EQ(cache.valueFor(QLatin1StringView(latin1), maker), 8);
    EXPECT_EQ(cache.valueFor(QUtf8StringView(latin1), maker), 8);
}
