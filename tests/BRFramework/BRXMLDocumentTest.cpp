/*
 * Describes the XML reader through small documents: how the tree is walked, what counts as an
 * element's text, and how input that cannot be read is reported. A document is made from bytes, a
 * string or a local file and owns the nodes; elements are light handles into it, and an empty
 * handle tests false instead of raising an error. Lookups therefore chain freely, and a missing
 * step simply gives an empty handle or a null text at the end. The difference between null and
 * empty text matters throughout.
 */
#include "BRFramework/BRXMLDocument.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Each oddity serves a test. The empty first Activities makes a path search go on to the second
// one. The three Laps hold an empty Time before a filled one, a blank Time, and finally a usable
// 34. Two attributes differ only in case, and the gpx prefix is used without being declared.
const char* const kTrainingXML = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- exported -->
<TrainingCenterDatabase xmlns="urn:x">
  <Activities/>
  <Activities>
    <Activity Sport="Running" sport="lower">
      <Id>  2020-05-01T10:00:00Z  </Id>
      <Notes><![CDATA[a <b> & c]]></Notes>
      <Lap><Time></Time><Time>12</Time></Lap>
      <Lap><Time>  </Time></Lap>
      <Lap><Time>34</Time></Lap>
      <gpx:trkpt lat="1.5"/>
      <Mixed>one<!-- c -->two<?pi x?></Mixed>
    </Activity>
  </Activities>
</TrainingCenterDatabase>
)";

} // namespace

TEST(BRXMLDocument, TreeFacts)
{
    Error error;
    const BRXMLDocument document = BRXMLDocument::initWithData(kTrainingXML, &error);
    EXPECT_FALSE(error.isSet());
    const BRXMLElement root = document.rootElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(root.name(), "TrainingCenterDatabase");
    // The comment before the root is no element, and nothing follows the root, so it stands alone.
    EXPECT_FALSE(root.nextSibling());
    // A namespace declaration is read like an ordinary attribute.
    EXPECT_EQ(root.attributeForName("xmlns"), "urn:x");

    // A path starts with the receiver's own name, not with that of its children.
    const BRXMLElement activity = root.findNodeWithPath({"TrainingCenterDatabase", "Activities", "Activity"});
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity.attributeWithName("Sport"), "Running");
    EXPECT_EQ(activity.attributeWithName("sport"), "lower"); // names compare with case
    // A missing attribute gives null, which a caller can tell from an attribute with an empty
    // value.
    EXPECT_TRUE(activity.attributeWithName("SPORT").isNull());
    EXPECT_TRUE(activity.isElementNodeWithName("Activity"));
    EXPECT_FALSE(activity.isElementNodeWithName("activity"));
    // The empty handle matches no name, not even the empty one.
    EXPECT_FALSE(BRXMLElement().isElementNodeWithName(""));

    // Text: trimmed, CDATA read as text, comments and processing instructions left out; an element
    // with child elements has the empty (not null) text.
    EXPECT_EQ(activity.nodeContentForSubNode("Id"), "2020-05-01T10:00:00Z");
    EXPECT_EQ(activity.nodeContentForSubNode("Notes"), "a <b> & c");
    EXPECT_EQ(activity.nodeContentForSubNode("Mixed"), "onetwo");
    EXPECT_TRUE(activity.stringValue().isEmpty());
    EXPECT_FALSE(activity.stringValue().isNull());
    // Lap has child elements and hence an empty text, and this lookup turns empty into null,
    // unlike stringValue() above.
    EXPECT_TRUE(activity.nodeContentForSubNode("Lap").isNull());

    // The UTF-8 forms give the same texts without text objects.
    std::string scratch;
    // The caller lends the buffer, which gives joined text such as "onetwo" a place to live. Each
    // result is compared before the next call uses the buffer again.
    EXPECT_EQ(activity.firstSubNodeNamed("Id").utf8StringValue(scratch), "2020-05-01T10:00:00Z");
    EXPECT_EQ(activity.firstSubNodeNamed("Notes").utf8StringValue(scratch), "a <b> & c");
    EXPECT_EQ(activity.firstSubNodeNamed("Mixed").utf8StringValue(scratch), "onetwo");
    EXPECT_EQ(activity.utf8StringValue(scratch), "");
    EXPECT_EQ(BRXMLElement().utf8StringValue(scratch), "");
    EXPECT_EQ(activity.utf8AttributeForName("Sport"), std::optional<std::string_view>("Running"));
    EXPECT_FALSE(activity.utf8AttributeForName("SPORT"));
    // A shorter or longer name must not match, so the whole length counts and not just a common
    // beginning.
    EXPECT_FALSE(activity.utf8AttributeForName("Spor"));
    EXPECT_FALSE(activity.utf8AttributeForName("Sports"));

    // The namespace prefix is part of the name.
    EXPECT_TRUE(activity.firstSubNodeNamed("gpx:trkpt"));
    EXPECT_FALSE(activity.firstSubNodeNamed("trkpt"));
    EXPECT_EQ(activity.firstSubNodeNamed("gpx:trkpt").attributeWithName("lat"), "1.5");

    // Children in order, elements only.
    std::vector<QString> names;
    // The empty handle after the last child ends the loop.
    for (BRXMLElement child = activity.firstChild(); child; child = child.nextSibling()) names.push_back(child.name());
    EXPECT_EQ(names, (std::vector<QString>{"Id", "Notes", "Lap", "Lap", "Lap", "gpx:trkpt", "Mixed"}));
}

TEST(BRXMLDocument, Lookups)
{
    const BRXMLDocument document = BRXMLDocument::initWithData(kTrainingXML);
    const BRXMLElement root = document.rootElement();
    const BRXMLElement activity = root.findNodeWithPath({"TrainingCenterDatabase", "Activities", "Activity"});
    const BRXMLElement lap = activity.firstSubNodeNamed("Lap");

    // The first matching child decides: an empty first "Time" gives null although a later one has
    // text; blank text counts as empty.
    EXPECT_TRUE(lap.nodeContentForSubNode("Time").isNull());
    // The second Lap's Time holds only spaces, which trim to nothing.
    EXPECT_TRUE(lap.nextSibling().nodeContentForSubNode("Time").isNull());
    EXPECT_TRUE(activity.nodeContentForSubNode("Missing").isNull());
    // Over the "Lap" children in order, the first one that gives a text.
    EXPECT_EQ(activity.nodeContentForSubNode("Time", "Lap"), "34");
    EXPECT_TRUE(activity.nodeContentForSubNode("Id", "Lap").isNull());
    EXPECT_TRUE(activity.nodeContentForSubNode("Time", "Missing").isNull());

    // The index is the position in the path where the search starts. A null name in the last field
    // means that nothing may be found.
    struct Case { std::vector<std::string_view> path; std::size_t index; const char* found; };
    // Names must agree in full length and case. The last row's name has 9 bytes including a zero
    // byte, so a comparison stopping at the zero would wrongly take it for "Activity".
    const Case cases[] = {
        {{}, 0, nullptr},                                                           // empty path
        {{"TrainingCenterDatabase"}, 0, "TrainingCenterDatabase"},                  // the receiver itself
        {{"Activities"}, 0, nullptr},                                              // not among its children
        {{"TrainingCenterDatabase", "Activities", "Activity"}, 0, "Activity"},     // first Activities is empty
        {{"TrainingCenterDatabase", "Activities", "Activity", "Lap", "Time"}, 0, "Time"},
        {{"TrainingCenterDatabase", "Activities", "Nothing"}, 0, nullptr},
        {{"X", "TrainingCenterDatabase", "Activities"}, 1, "Activities"},           // from a path position
        {{"TrainingCenterDatabase"}, 1, nullptr},                                  // index past the path
        {{"trainingcenterdatabase"}, 0, nullptr},
        {{"TrainingCenterDatabase", "Activities", "Activit"}, 0, nullptr},         // a name's beginning
        {{"TrainingCenterDatabase", "Activities", "ActivityX"}, 0, nullptr},       // a name and more
        {{"TrainingCenterDatabase", "Activities", std::string_view("Activity\0", 9)}, 0, nullptr},
    };
    for (const Case& c : cases) {
        const BRXMLElement found = root.findNodeWithPath(std::span<const std::string_view>(c.path), c.index);
        if (c.found) {
            // Only the name of the node found is checked, which is the last name in the path.
            EXPECT_TRUE(found.isElementNodeWithName(c.found)) << c.found;
        } else {
            EXPECT_FALSE(found) << c.path.size();
        }
    }
    // The walk goes on over the receiver's following siblings.
    const BRXMLElement firstActivities = root.firstChild();
    // The receiver is the empty Activities, so Activity and Id can only be reached through its
    // next sibling.
    EXPECT_TRUE(firstActivities.findNodeWithPath({"Activities", "Activity", "Id"}));
    EXPECT_FALSE(BRXMLElement().findNodeWithPath({"Activities"}));
}

TEST(BRXMLDocument, TextInPiecesIsJoinedAndAnElementWithChildrenHasNone)
{
    struct Case {
        const char* xml;
        const char* text;
    };
    // Trimming applies to the joined text and not to each piece: "y" and " z " give "y z", with
    // the inner space kept. One child element, before or after the text, is enough to make the
    // whole text empty.
    const Case cases[] = {
        {"<a>x<![CDATA[y]]>z</a>", "xyz"},
        {"<a><![CDATA[y]]> z </a>", "y z"},
        {"<a> x <b/></a>", ""},
        {"<a><b/> tail </a>", ""},
        {"<a>&lt;x&gt;&#65;</a>", "<x>A"},
        {"<a>  </a>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const BRXMLDocument document = BRXMLDocument::initWithData(c.xml);
        ASSERT_TRUE(document.rootElement());
        std::string scratch;
        // Both forms must agree for every row, so a change to the trimming or joining has to reach
        // the two of them.
        EXPECT_EQ(document.rootElement().stringValue(), QString::fromUtf8(c.text));
        EXPECT_EQ(document.rootElement().utf8StringValue(scratch), c.text);
    }
}

TEST(BRXMLDocument, OnlyTheFirstTopLevelElementIsTheRoot)
{
    // Two top-level elements are not well-formed XML, yet the parse succeeds; the second one just
    // cannot be reached from the root.
    const BRXMLDocument document = BRXMLDocument::initWithData("<?xml version=\"1.0\"?><header><a>1</a></header><Samples/>");
    ASSERT_TRUE(document.rootElement());
    EXPECT_EQ(document.rootElement().name(), "header");
    EXPECT_FALSE(document.rootElement().nextSibling());
    EXPECT_FALSE(document.rootElement().findNodeWithPath({"Samples"}));
    // With one element wrapped around them, both become children of a single root. The path then
    // has to begin with the wrapper's name.
    const BRXMLDocument wrapped =
        BRXMLDocument::initWithData("<fixroot><header><a>1</a></header><Samples/></fixroot>");
    EXPECT_TRUE(wrapped.rootElement().findNodeWithPath({"fixroot", "Samples"}));
}

TEST(BRXMLDocument, EntitiesOfADocumentTypeAreNeverExpanded)
{
    // An exponential entity definition must neither be expanded nor cost anything; the predefined
    // escapes and character references are resolved in text and attributes.
    const QByteArray bytes = R"(<?xml version="1.0"?>
<!DOCTYPE lolz [
 <!ENTITY lol "lol">
 <!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
 <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
 <!ENTITY file SYSTEM "file:///etc/passwd">
]>
<lolz a="x &amp; &#x41;"><t>&lol3;</t><f>&file;</f><e>&lt;1&gt; &#233;</e></lolz>)";
    Error error;
    const BRXMLDocument document = BRXMLDocument::initWithData(bytes, &error);
    const BRXMLElement root = document.rootElement();
    // The document type must not make the parse fail; it is passed over and the content after it
    // is still read.
    ASSERT_TRUE(root) << error.description().toStdString();
    // A reference to a declared entity stays in the text exactly as written, so neither the nested
    // definitions nor the file are ever drawn in.
    EXPECT_EQ(root.nodeContentForSubNode("t"), "&lol3;");
    EXPECT_EQ(root.nodeContentForSubNode("f"), "&file;");
    // Escapes are resolved once: &lt; turns into a plain character of the text and starts no new
    // tag. 233 is the code point of é.
    EXPECT_EQ(root.nodeContentForSubNode("e"), "<1> é");
    EXPECT_EQ(root.attributeWithName("a"), "x & A");
}

TEST(BRXMLDocument, EncodingsAndSources)
{
    // The emoji lies outside the 16-bit range: four bytes in UTF-8 and a surrogate pair in UTF-16,
    // so a conversion working unit by unit would damage it.
    const QString text = QStringLiteral("<?xml version=\"1.0\"?><r><n>Zoë 😀</n></r>");
    // The declaration in the text names no encoding, so the byte order mark is there to announce
    // UTF-16.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // The byte EB is ë in Latin-1 but is not valid UTF-8 before "<", so the right text appears
    // only if the declared encoding is followed.
    QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><n>Zo\xEB</n></r>";
    struct Case { const char* label; BRXMLDocument document; const char* expected; };
    Case cases[] = {
        {"utf-8", BRXMLDocument::initWithData(text.toUtf8()), "Zoë 😀"},
        {"utf-16 with BOM", BRXMLDocument::initWithData(QByteArray(utf16(text))), "Zoë 😀"},
        {"latin-1 declared", BRXMLDocument::initWithData(latin1), "Zoë"},
        {"text", BRXMLDocument::initWithXMLString(text), "Zoë 😀"},
        {"owned utf-8", BRXMLDocument::initWithOwnedData(text.toUtf8()), "Zoë 😀"},
        {"owned utf-16", BRXMLDocument::initWithOwnedData(QByteArray(utf16(text))), "Zoë 😀"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.document.rootElement()) << c.label;
        EXPECT_EQ(c.document.rootElement().nodeContentForSubNode("n"), QString::fromUtf8(c.expected)) << c.label;
    }

    const QString path = testsupport::temporaryFolder() + "/track.xml";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    // Closing writes out what is still buffered; the reader opens the file by itself right after.
    file.close();
    Error error;
    BRXMLDocument read = BRXMLDocument::initWithContentsOfURL(QUrl::fromLocalFile(path), &error);
    EXPECT_FALSE(error.isSet());
    EXPECT_TRUE(read.rootElement().isElementNodeWithName("r"));
    // Handles stay valid when the document is moved.
    const BRXMLElement n = read.rootElement().firstChild();
    BRXMLDocument moved = std::move(read);
    EXPECT_EQ(n.stringValue(), QStringLiteral("Zoë 😀"));
    EXPECT_EQ(moved.rootElement().firstChild().internalNode(), n.internalNode());
}

TEST(BRXMLDocument, FailuresGiveNoRootAndAnError)
{
    // Besides damaged markup, two inputs are merely without an element: the empty one and the lone
    // declaration. They count as failures too, so a document without an error has a root.
    const QByteArray cases[] = {"", "not xml at all", "{\"json\": 1}", "<a><b></a>", "<a", "<?xml version=\"1.0\"?>"};
    for (const QByteArray& bytes : cases) {
        Error error;
        const BRXMLDocument document = BRXMLDocument::initWithData(bytes, &error);
        EXPECT_FALSE(document.rootElement()) << bytes.constData();
        EXPECT_EQ(error.domain, kBRXMLErrorDomain) << bytes.constData();
        EXPECT_FALSE(error.text.isEmpty()) << bytes.constData();
        // The owned form runs on the same bytes with its own error object, so an error left by the
        // first call cannot hide a missing one.
        Error ownedError;
        EXPECT_FALSE(BRXMLDocument::initWithOwnedData(bytes, &ownedError).rootElement()) << bytes.constData();
        EXPECT_EQ(ownedError.domain, kBRXMLErrorDomain) << bytes.constData();
    }
    Error error;
    const BRXMLDocument missing =
        BRXMLDocument::initWithContentsOfURL(QUrl::fromLocalFile(testsupport::temporaryFolder() + "/none.xml"), &error);
    EXPECT_FALSE(missing.rootElement());
    // For a file that cannot be opened only the presence of an error is checked, not its domain.
    EXPECT_TRUE(error.isSet());
    // Cleared first, otherwise the error from the missing file would satisfy the next check.
    error = {};
    // An address that is not a local file ends in an error and no root.
    EXPECT_FALSE(BRXMLDocument::initWithContentsOfURL(QUrl("http://127.0.0.1/a.xml"), &error).rootElement());
    EXPECT_TRUE(error.isSet());
    // A default-made document is empty but usable: asking for its root gives the empty handle.
    EXPECT_FALSE(BRXMLDocument().rootElement());
}
