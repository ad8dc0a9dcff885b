/*
 * Builds small FIT files in memory with FitFileWriter, runs them through KesaFitDecoder and
 * compares the final status, the error and the bytes of the decoded records. The tests go through
 * decodeFit, which resets a decoder state, feeds it the bytes in pieces and copies out a record
 * whenever one is ready. fieldOf then finds a field in such a copy through the decoder's own
 * message table, so expectations name fields and not byte positions. Comparing whole records
 * between two runs shows that header length, piece size, byte order or mode makes no difference to
 * the result.
 */
#include "src/core/import/fit/KesaFitDecoder.h"

#include "support/FitFileWriter.h"

#include <gtest/gtest.h>
#include <random>

#include <cstring>

using namespace fitwriter;

namespace {

namespace F = KesaFitField;

// One decoded message: its global number and the bytes of its message record.
struct Message {
    uint16_t globalNumber;
    std::vector<uint8_t> record;
};

// Holds the status of the last read and the error left in the state. The defaults are also the
// answer for empty input, where the feeding loop never runs.
struct Result {
    FitDecodeStatus status = FitDecodeStatus::Continue;
    KesaFitDecoderError error = KesaFitDecoderError::None;
    std::vector<Message> messages;
};

// Decodes bytes fed in pieces of pieceSize (0: all at once).
Result decodeFit(const QByteArray& bytes, size_t pieceSize = 0, bool readHeader = true,
              KesaFitDecoderMode mode = KesaFitDecoderMode::Decode)
{
    KesaFitDecoderState state;
    KesaFitDecoderReset(state, readHeader, mode);
    Result result;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t length = size_t(bytes.size());
    // A pieceSize of 0 makes the step the whole length, so the loop runs once. A pieceSize of 7 on
    // 16 bytes gives pieces of 7, 7 and 2, the last one shortened by the min below.
    const size_t step = pieceSize ? pieceSize : std::max<size_t>(length, 1);
    for (size_t start = 0; start < length; start += step) {
        const size_t n = std::min(step, length - start);
        // One piece can hold several records, so the same pointer and length are passed again
        // after each MessageReady. The position within the piece is kept in the state, and moving
        // on to the next piece early would lose the records still waiting in this one.
        for (;;) {
            result.status = KesaFitDecoderRead(state, data + start, n);
            if (result.status != FitDecodeStatus::MessageReady) break;
            const auto* entry = KesaFitDecoderMessageDefinition(state);
            // The record is copied out before the next read, because the buffer belongs to the
            // state and the next read may change it. recordSize comes from the message table, so
            // the copy has the same length however the file laid out its fields.
            result.messages.push_back({KesaFitDecoderGlobalMessageNumber(state),
                                       {state.messageBuffer.begin(), state.messageBuffer.begin() + entry->recordSize}});
        }
        // Continue asks for more bytes. Any other status is final, and the pieces after it are not
        // fed.
        if (result.status != FitDecodeStatus::Continue) break;
    }
    result.error = state.error;
    return result;
}

// Puts the value together low byte first: the bytes E8 03 00 00 give 0x3E8, which is 1000. The
// result is not sign-extended, size must be at most 8 because of the shift, and the message number
// must be in the decoder's table because the entry is used unchecked. Reading past the record
// throws through at().
uint64_t fieldOf(const Message& m, uint8_t fieldNumber, size_t size)
{
    const auto* entry = KesaFitFindMessageDefinition(m.globalNumber);
    const uint8_t offset = KesaFitFieldOffset(*entry, fieldNumber);
    uint64_t v = 0;
    for (size_t i = 0; i < size; ++i) v |= uint64_t(m.record.at(offset + i)) << (8 * i);
    return v;
}

// Each entry is a field number, a size in bytes and a base type. The sizes add up to 15, so a data
// record takes 16 bytes with its header byte; the test with data ending inside a record counts on
// this.
std::vector<FieldDef> recordFields()
{
    return {{F::timestamp, 4, KesaFitBaseUInt32},
            {F::Record::positionLat, 4, KesaFitBaseSInt32},
            {F::Record::altitude, 2, KesaFitBaseUInt16},
            {F::Record::heartRate, 1, KesaFitBaseUInt8},
            {F::Record::distance, 4, KesaFitBaseUInt32}};
}

// The time and heart rate tell records apart while the rest stays fixed. The latitude is negative
// so that a signed value passes through the decoder too.
Values recordValues(int64_t time, int64_t heartRate)
{
    return {{F::timestamp, time}, {F::Record::positionLat, int64_t(-123456789)}, {F::Record::altitude, int64_t(3000)},
            {F::Record::heartRate, heartRate}, {F::Record::distance, int64_t(1234567)}};
}

QByteArray smallFile(FitFileWriter::Options options = {}, bool bigEndian = false)
{
    FitFileWriter writer(options);
    writer.define(0, KesaFitMesgRecord, recordFields(), bigEndian);
    writer.data(0, recordValues(1000, 140)).data(0, recordValues(1001, 141));
    return writer.bytes();
}

} // namespace

TEST(KesaFitDecoderTest, CRCHasTheProtocolCheckValueAndZeroesAWholeFile)
{
    const char* check = "123456789";
    uint16_t nibbleWise = 0;
    for (const char* c = check; *c; ++c) nibbleWise = KesaFitCRC16(nibbleWise, uint8_t(*c));
    EXPECT_EQ(nibbleWise, 0xBB3D);
    EXPECT_EQ(KesaFitCRC16(0, reinterpret_cast<const uint8_t*>(check), 9), 0xBB3D);

    // The bulk form (long runs folded sixteen bytes a step, then eight bytes a step, then the rest)
    // agrees with the byte form from any start value, at any length and from any address.
    std::vector<uint8_t> bytes(5000);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. The 5000
    // bytes cover the furthest read, offset 7 plus length 4991, which ends at 4998.
    std::mt19937 generator(3);
    for (uint8_t& byte : bytes) byte = uint8_t(generator());
    for (uint16_t start : {uint16_t(0), uint16_t(0x1234), uint16_t(0xFFFF)})
        for (size_t offset = 0; offset < 8; ++offset)
            for (size_t length : {0, 1, 7, 8, 9, 17, 63, 64, 65, 79, 80, 81, 95, 292, 1000, 4991}) {
                uint16_t byByte = start;
                for (size_t i = 0; i < length; ++i) byByte = KesaFitCRC16(byByte, bytes[offset + i]);
                EXPECT_EQ(KesaFitCRC16(start, bytes.data() + offset, length), byByte) << offset << " " << length;
            }

    // The file ends with the CRC of all bytes before it, low byte first. Running the CRC over its
    // own value brings it to zero, so a whole file can be checked without splitting off the last
    // two bytes.
    const QByteArray file = smallFile();
    EXPECT_EQ(KesaFitCRC16(0, reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())), 0);
}

TEST(KesaFitDecoderTest, HeadersOf12And14BytesAndLongerDecodeAlike)
{
    const Result reference = decodeFit(smallFile());
    ASSERT_EQ(reference.status, FitDecodeStatus::EndOfFile);
    // Asserted, not just expected, because the lines below index both messages.
    ASSERT_EQ(reference.messages.size(), 2u);
    EXPECT_EQ(reference.messages[0].globalNumber, KesaFitMesgRecord);
    EXPECT_EQ(fieldOf(reference.messages[0], F::timestamp, 4), 1000u);
    EXPECT_EQ(fieldOf(reference.messages[1], F::Record::heartRate, 1), 141u);
    // fieldOf returns the four bytes zero-extended to 64 bits, so the negative latitude is
    // compared as a 32-bit pattern.
    EXPECT_EQ(uint32_t(fieldOf(reference.messages[0], F::Record::positionLat, 4)), uint32_t(-123456789));
    EXPECT_EQ(fieldOf(reference.messages[0], F::Record::distance, 4), 1234567u);

    // A 12-byte header has no CRC of its own, and a 16-byte one has two bytes more than the usual
    // 14. In both, the records must be looked for where the header's size byte says they start.
    for (uint8_t headerSize : {uint8_t(12), uint8_t(16)}) {
        const Result result = decodeFit(smallFile({.headerSize = headerSize}));
        EXPECT_EQ(result.status, FitDecodeStatus::EndOfFile) << int(headerSize);
        ASSERT_EQ(result.messages.size(), 2u);
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(result.messages[i].record, reference.messages[i].record);
    }
}

TEST(KesaFitDecoderTest, HeaderRefusals)
{
    struct Case {
        const char* name;
        FitFileWriter::Options options;
        FitDecodeStatus status;
    };
    // The version byte has the major number in its high four bits and the minor in its low four:
    // 0x23 is 2.3 and is read, 0x30 is 3.0 and is refused. The data type fills bytes 8 to 11, so
    // an 11-byte header cannot hold it.
    const Case cases[] = {
        {"protocol 2.0 is read", {.protocolVersion = 0x20}, FitDecodeStatus::EndOfFile},
        {"protocol 2.3 is read", {.protocolVersion = 0x23}, FitDecodeStatus::EndOfFile},
        {"protocol 3.0 is refused", {.protocolVersion = 0x30}, FitDecodeStatus::ProtocolVersionNotSupported},
        {"another data type", {.dataType = ".GIF"}, FitDecodeStatus::NotFitFile},
        {"a header too short for the data type", {.headerSize = 11}, FitDecodeStatus::NotFitFile},
    };
    for (const Case& c : cases) {
        const Result result = decodeFit(smallFile(c.options));
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.messages.size(), c.status == FitDecodeStatus::EndOfFile ? 2u : 0u) << c.name;
    }

    // The refusal comes as soon as the data type is read, in a header of any length.
    QByteArray file = smallFile({.protocolVersion = 0x30});
    // Eleven bytes lack the last letter of the data type, so the decoder still asks for more
    // although it has already passed the version in byte 1. The twelfth byte brings the verdict.
    EXPECT_EQ(decodeFit(file.left(11)).status, FitDecodeStatus::Continue);
    EXPECT_EQ(decodeFit(file.left(12)).status, FitDecodeStatus::ProtocolVersionNotSupported);
}

TEST(KesaFitDecoderTest, AnyPieceSizeDecodesTheSame)
{
    FitFileWriter writer({.protocolVersion = 0x20});
    // The last argument adds a developer field of 3 bytes, filled by "abc" below. It puts bytes to
    // skip between records that are decoded.
    writer.define(0, KesaFitMesgRecord, recordFields(), false, {{0, 3, 0}});
    writer.define(1, KesaFitMesgSport, profile::sport(16));
    // The decoder's table has no message 0xFF00, so its 7 data bytes are stepped over and it adds
    // nothing to the count: five rounds of a record and a sport message make the ten expected
    // below.
    writer.define(2, 0xFF00, {{1, 7, KesaFitBaseByte}});
    for (int i = 0; i < 5; ++i) {
        writer.data(0, recordValues(2000 + i, 100 + i), "abc");
        writer.data(2, {});
        writer.data(1, {{F::Sport::sport, int64_t(i)}, {F::Sport::name, std::string("name")}});
    }
    const QByteArray file = writer.bytes();
    const Result whole = decodeFit(file);
    ASSERT_EQ(whole.status, FitDecodeStatus::EndOfFile);
    ASSERT_EQ(whole.messages.size(), 10u);
    // Pieces of one byte split each multi-byte value, definition and header. Sizes such as 7 and
    // 13 move the cut to a different place in each record.
    for (size_t piece : {1, 2, 7, 8, 13}) {
        const Result pieces = decodeFit(file, piece);
        EXPECT_EQ(pieces.status, FitDecodeStatus::EndOfFile) << piece;
        ASSERT_EQ(pieces.messages.size(), whole.messages.size()) << piece;
        for (size_t i = 0; i < whole.messages.size(); ++i) EXPECT_EQ(pieces.messages[i].record, whole.messages[i].record);
    }
}

TEST(KesaFitDecoderTest, CompressedTimeStampsGrowAcrossTheWrap)
{
    FitFileWriter writer;
    writer.define(0, KesaFitMesgRecord, {{F::timestamp, 4, KesaFitBaseUInt32}, {F::Record::heartRate, 1, KesaFitBaseUInt8}});
    // This definition has no timestamp field, so the time of its records can come only from the
    // compressed header and the time before it.
    writer.define(1, KesaFitMesgRecord, {{F::Record::heartRate, 1, KesaFitBaseUInt8}});
    // 1000 has the low five bits 8 (1000 = 31 * 32 + 8).
    writer.data(0, {{F::timestamp, int64_t(1000)}, {F::Record::heartRate, int64_t(1)}});
    // The header carries the low five bits of the new time, and the step is (offset - low bits of
    // the last time) & 31. Here that is 20 - 8 = 12, giving 1012. At the wrap it is (3 - 31) & 31
    // = 4, giving 1027, and for the last record (2 - 3) & 31 = 31, giving 1058. Each step starts
    // from the record before, not from the last full timestamp.
    writer.compressedData(1, 20, {{F::Record::heartRate, int64_t(2)}}); // +12
    writer.compressedData(1, 31, {{F::Record::heartRate, int64_t(3)}}); // +11
    writer.compressedData(1, 3, {{F::Record::heartRate, int64_t(4)}});  // wraps: +4
    writer.compressedData(1, 3, {{F::Record::heartRate, int64_t(5)}});  // same second
    writer.compressedData(1, 2, {{F::Record::heartRate, int64_t(6)}});  // smaller offset: +31
    const Result result = decodeFit(writer.bytes());
    ASSERT_EQ(result.status, FitDecodeStatus::EndOfFile);
    std::vector<uint64_t> times;
    for (const Message& m : result.messages) times.push_back(fieldOf(m, F::timestamp, 4));
    EXPECT_EQ(times, (std::vector<uint64_t>{1000, 1012, 1023, 1027, 1027, 1058}));
    EXPECT_EQ(fieldOf(result.messages[5], F::Record::heartRate, 1), 6u);
}

TEST(KesaFitDecoderTest, BigEndianDefinitionsReadLikeLittleEndianOnes)
{
    const Result little = decodeFit(smallFile());
    const Result big = decodeFit(smallFile({}, true));
    ASSERT_EQ(big.status, FitDecodeStatus::EndOfFile);
    ASSERT_EQ(big.messages.size(), little.messages.size());
    // The global number in the definition is itself stored in the definition's byte order, so it
    // has to be swapped before the table is searched.
    EXPECT_EQ(big.messages[0].globalNumber, KesaFitMesgRecord);
    for (size_t i = 0; i < big.messages.size(); ++i) EXPECT_EQ(big.messages[i].record, little.messages[i].record);

    // An array field swaps each element.
    FitFileWriter writer;
    writer.define(0, KesaFitMesgHrv, profile::hrv(3), true);
    writer.data(0, {{F::Hrv::time, std::vector<int64_t>{0x0102, 0x0304, 0x0506}}});
    const Result hrv = decodeFit(writer.bytes());
    ASSERT_EQ(hrv.messages.size(), 1u);
    // The record holds 02 01 04 03 06 05, each element low byte first and the elements in file
    // order. Reversing the six bytes as one value would give 0x010203040506 instead.
    EXPECT_EQ(fieldOf(hrv.messages[0], F::Hrv::time, 6), 0x050603040102u);
}

TEST(KesaFitDecoderTest, FieldsShorterOrLongerThanTheTableCopyWhatFits)
{
    FitFileWriter writer;
    // Speed (2 bytes in the table) written with 1 byte, heart rate (1 byte) with 4.
    writer.define(0, KesaFitMesgRecord,
                  {{F::Record::speed, 1, KesaFitBaseUInt8}, {F::Record::heartRate, 4, KesaFitBaseUInt32},
                   {F::Record::cadence, 1, KesaFitBaseUInt8}});
    writer.data(0, {{F::Record::speed, int64_t(0x12)}, {F::Record::heartRate, int64_t(0x44332211)}, {F::Record::cadence, int64_t(90)}});
    const Result result = decodeFit(writer.bytes());
    ASSERT_EQ(result.messages.size(), 1u);
    // The record starts out with the invalid value, all bits set for these fields. The one byte
    // written replaces the low byte and the high byte stays 0xFF.
    EXPECT_EQ(fieldOf(result.messages[0], F::Record::speed, 2), 0xFF12u);
    EXPECT_EQ(fieldOf(result.messages[0], F::Record::heartRate, 1), 0x11u);
    // The right cadence shows that the three heart rate bytes that did not fit were still stepped
    // over in the input. The timestamp, absent from the definition, keeps its invalid value.
    EXPECT_EQ(fieldOf(result.messages[0], F::Record::cadence, 1), 90u);
    EXPECT_EQ(fieldOf(result.messages[0], F::timestamp, 4), 0xFFFFFFFFu);
}

TEST(KesaFitDecoderTest, AStringCutInsideACharacterLosesThatCharacter)
{
    const auto nameOf = [](const std::string& text, uint8_t size) {
        FitFileWriter writer;
        writer.define(0, KesaFitMesgSport, profile::sport(size));
        writer.data(0, {{F::Sport::name, text}});
        const Result result = decodeFit(writer.bytes());
        EXPECT_EQ(result.status, FitDecodeStatus::EndOfFile);
        const Message& m = result.messages.at(0);
        const uint8_t offset = KesaFitFieldOffset(*KesaFitFindMessageDefinition(KesaFitMesgSport), F::Sport::name);
        // All 16 bytes of the field are returned, zeros included, so a leftover lead byte of a cut
        // character would make the comparison fail. In the second case 14 letters and a 3-byte
        // character make 17 bytes; the two bytes of it that fit are cleared as well.
        return std::string(reinterpret_cast<const char*>(m.record.data() + offset), 16);
    };
    // "Läufe" is L, ä (2 bytes), u, f, e: a 2-byte field cuts the ä.
    EXPECT_EQ(nameOf("L\xC3\xA4ufe", 2), std::string("L") + std::string(15, '\0'));
    // The table holds 16 bytes: a longer field is cut there, in the middle of the € (3 bytes).
    EXPECT_EQ(nameOf("abcdefghijklmn\xE2\x82\xAC", 20), std::string("abcdefghijklmn") + std::string(2, '\0'));
    // Whole characters stay.
    EXPECT_EQ(nameOf("L\xC3\xA4ufe", 6), std::string("L\xC3\xA4ufe") + std::string(10, '\0'));
}

TEST(KesaFitDecoderTest, DeveloperDataFieldsAreSkipped)
{
    FitFileWriter writer({.protocolVersion = 0x20});
    // The messages that describe the developer fields are not known and are skipped whole.
    writer.define(1, KesaFitMesgDeveloperDataId, {{3, 1, KesaFitBaseUInt8}});
    writer.data(1, {{3, int64_t(0)}});
    writer.define(2, KesaFitMesgFieldDescription,
                  {{0, 1, KesaFitBaseUInt8}, {1, 1, KesaFitBaseUInt8}, {2, 1, KesaFitBaseUInt8}, {3, 8, KesaFitBaseString}});
    writer.data(2, {{0, int64_t(0)}, {1, int64_t(0)}, {2, int64_t(KesaFitBaseUInt16)}, {3, std::string("power2")}});
    // The two developer fields take 2 + 200 = 202 bytes after the 15 bytes of known fields, which
    // is the length of the filler passed with each record.
    writer.define(0, KesaFitMesgRecord, recordFields(), false, {{0, 2, 0}, {1, 200, 0}});
    writer.data(0, recordValues(5000, 150), std::string("\x41\x42") + std::string(200, '\xFF'));
    // 0x86 has the high bit set, which marks a compressed-timestamp header, here for local type 0.
    // If the skip fell short, these bytes would be read as further records and the message count
    // would change.
    writer.data(0, recordValues(5001, 151), std::string(202, '\x86'));
    const Result result = decodeFit(writer.bytes());
    ASSERT_EQ(result.status, FitDecodeStatus::EndOfFile);
    ASSERT_EQ(result.messages.size(), 2u);
    EXPECT_EQ(fieldOf(result.messages[0], F::timestamp, 4), 5000u);
    EXPECT_EQ(fieldOf(result.messages[1], F::timestamp, 4), 5001u);
    EXPECT_EQ(fieldOf(result.messages[1], F::Record::heartRate, 1), 151u);
}

TEST(KesaFitDecoderTest, DamagedFilesStopWithAReason)
{
    const QByteArray good = smallFile();
    struct Case {
        const char* name;
        QByteArray bytes;
        FitDecodeStatus status;
        KesaFitDecoderError error;
    };
    QByteArray badCRC = good;
    badCRC[badCRC.size() - 1] = char(badCRC.back() ^ 0x01);
    QByteArray flipped = good;
    // With a 14-byte header, byte 20 is the number of the first field in the definition. Sizes and
    // record lengths stay intact, so the damage shows up at the CRC and not earlier.
    flipped[20] = char(flipped[20] ^ 0x10);

    // The header says the data end in the middle of the second record.
    FitFileWriter writer;
    writer.define(0, KesaFitMesgRecord, recordFields());
    writer.data(0, recordValues(1000, 140)).data(0, recordValues(1001, 141));
    QByteArray shortData = writer.bytes();
    // Cuts the two CRC bytes and the last 5 bytes of the second record, its heart rate and
    // distance.
    shortData.chop(2 + 5);
    // Lowers the low byte of the header's data size to match: 21 definition bytes and two records
    // of 16 make 53, which becomes 48 without a borrow. With the CRC written anew below, the
    // incomplete record is what remains to be reported.
    shortData[4] = char(shortData[4] - 5);
    shortData[12] = shortData[13] = 0; // no header CRC
    FitFileWriter::appendCRC(shortData);

    // A big-endian field of a base type the protocol does not define.
    FitFileWriter unknownType;
    // Big-endian matters here: to swap a field the decoder needs the element size, which it gets
    // from the base type.
    unknownType.define(0, KesaFitMesgRecord, {{F::Record::speed, 2, 0x9F}}, true);
    unknownType.data(0, {});

    const Case cases[] = {
        {"a wrong CRC", badCRC, FitDecodeStatus::Error, KesaFitDecoderError::CRCMismatch},
        {"a flipped bit", flipped, FitDecodeStatus::Error, KesaFitDecoderError::CRCMismatch},
        {"data ending inside a record", shortData, FitDecodeStatus::Error, KesaFitDecoderError::EndsInsideRecord},
        {"an unknown swapped base type", unknownType.bytes(), FitDecodeStatus::Error, KesaFitDecoderError::UnknownBaseType},
        {"a truncated file", good.left(good.size() - 10), FitDecodeStatus::Continue, KesaFitDecoderError::None},
    };
    // A truncated file ends with Continue and no error, since the decoder cannot tell a cut file
    // from one whose next piece is still to come. A caller that has no more bytes must treat
    // Continue as an incomplete file.
    for (const Case& c : cases) {
        const Result result = decodeFit(c.bytes);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        // A check finds the same, in pieces too, and reports no message.
        for (size_t piece : {0, 3}) {
            const Result check = decodeFit(c.bytes, piece, true, KesaFitDecoderMode::Check);
            EXPECT_EQ(check.status, c.status) << c.name;
            EXPECT_EQ(check.error, c.error) << c.name;
            EXPECT_TRUE(check.messages.empty()) << c.name;
        }
    }
}

// Shows the two-pass use: a Check pass that hands out no messages, then a DecodeChecked pass over
// the same bytes that must give the records a plain Decode gives. The file is big-endian so that
// swapping is covered in this mode too.
TEST(KesaFitDecoderTest, CheckedBytesDecodeWithoutTheCRCAgain)
{
    const QByteArray file = smallFile({}, true);
    const Result check = decodeFit(file, 0, true, KesaFitDecoderMode::Check);
    EXPECT_EQ(check.status, FitDecodeStatus::EndOfFile);
    EXPECT_TRUE(check.messages.empty());
    const Result decoded = decodeFit(file);
    const Result checked = decodeFit(file, 5, true, KesaFitDecoderMode::DecodeChecked);
    EXPECT_EQ(checked.status, FitDecodeStatus::EndOfFile);
    ASSERT_EQ(checked.messages.size(), decoded.messages.size());
    for (size_t i = 0; i < decoded.messages.size(); ++i) EXPECT_EQ(checked.messages[i].record, decoded.messages[i].record);
}

TEST(KesaFitDecoderTest, OddDefinitionsStayInsideTheState)
{
    // A definition that repeats a known field 255 times, each 255 bytes long: more fields than
    // the state converts and a record longer than 16 bits once developer fields are added.
    FitFileWriter writer({.protocolVersion = 0x20});
    // 255 fields of 255 bytes are 65025 bytes, and the developer fields double that to 130050. A
    // record length kept in 16 bits would come out as 64514, and the decoder would take the rest
    // of the filler for records.
    std::vector<FieldDef> fields(255, FieldDef{F::Record::heartRate, 255, KesaFitBaseUInt8});
    std::vector<DeveloperFieldDef> developer(255, DeveloperFieldDef{0, 255, 0});
    writer.define(3, KesaFitMesgRecord, fields, false, developer);
    // The header byte of a data record of local type 3, written raw because its body is the filler
    // that follows.
    writer.raw("\x03");
    writer.raw(std::string(255 * 255 * 2, '\x2A'));
    // A data record of a local type never defined is empty; the next byte is a record header.
    writer.raw("\x05");
    const Result result = decodeFit(writer.bytes());
    // Reaching the end of the file shows that the long record was stepped over exactly and that
    // the lone 0x05 used up no further bytes.
    EXPECT_EQ(result.status, FitDecodeStatus::EndOfFile);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(fieldOf(result.messages[0], F::Record::heartRate, 1), 0x2Au);

    // A header that promises more data than any file holds ends without a wrap.
    QByteArray huge = smallFile();
    // Bytes 4 to 7 hold the data size. With 0xFFFFFFFF there, adding 14 header and 2 CRC bytes in
    // 32 bits would wrap to 15 and end the file almost at once; the expected Continue shows that
    // the decoder goes on waiting for data.
    for (int i = 4; i < 8; ++i) huge[i] = char(0xFF);
    EXPECT_EQ(decodeFit(huge).status, FitDecodeStatus::Continue);
}

TEST(KesaFitDecoderTest, WithoutAHeaderRecordsAreNeitherCountedNorChecked)
{
    FitFileWriter writer;
    writer.define(0, KesaFitMesgRecord, recordFields());
    writer.data(0, recordValues(77, 120));
    // With readHeader false there is no data size to count down and no closing CRC to compare. The
    // decoder therefore never reports EndOfFile here, and Continue after the last record is the
    // normal outcome.
    const Result result = decodeFit(writer.dataRecords(), 0, false);
    EXPECT_EQ(result.status, FitDecodeStatus::Continue);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(fieldOf(result.messages[0], F::timestamp, 4), 77u);
}
