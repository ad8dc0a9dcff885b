// Texts from documents and peers on a published page and in its file names: the input (as UTF-8)
// becomes the location, a metric, the chart's file name and the tile address and attribution of a
// page. The page always parses as XML, each text comes back as it was (characters XML does not
// allow as U+FFFD), nothing of it lands in the script, and the safe file name made from it stays
// inside the folder.
#include "fuzz/support/FuzzSupport.h"

#include "src/presentation/publishing/KesaPublishingNames.h"
#include "src/presentation/publishing/KesaPublishingPage.h"
#include "src/presentation/publishing/PublishingXMLWriter.h"

#include <pugixml.hpp>

namespace {

// The text as the page should give it back: characters XML does not allow replaced.
QString expectedText(const QString& text)
{
    const QString escaped = PublishingXMLWriter::escaped(text);
    QString plain = escaped;
    plain.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    plain.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    plain.replace(QStringLiteral("&#13;"), QStringLiteral("\r"));
    plain.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return plain;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzsupport::bytes(data, size));
    KesaPublishingPage::Content content;
    content.title = text;
    content.chartFile = text;
    content.activity.heading = text;
    content.activity.lines.push_back({text, text});
    KesaPublishingPage::Map map;
    map.trackPoints = {{47.0, 8.0}, {47.001, 8.002}};
    map.width = 500;
    map.height = 350;
    map.tileTemplate = text;
    map.tileAttribution = text;
    content.map = map;
    const QByteArray page = KesaPublishingPage::xhtml(content);
    pugi::xml_document document;
    const auto parsed = document.load_buffer(page.constData(), size_t(page.size()), pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata);
    fuzzsupport::require(bool(parsed), "a page is well-formed XML whatever its texts");
    const QString expected = expectedText(text);
    const auto html = document.child("html");
    fuzzsupport::require(QString::fromUtf8(html.child("head").child_value("title")) == expected, "the title is the text");
    fuzzsupport::require(html.child("head").select_nodes("script").size() == 2, "two scripts, both in the head");
    fuzzsupport::require(html.child("body").select_nodes(".//script").size() == 0, "no script in the body");
    const auto canvas = document.select_node("//div[@id='map_canvas']").node();
    fuzzsupport::require(QString::fromUtf8(canvas.attribute("data-tiles").value()) == expected, "the tile address is the text");

    const QString safe = KesaPublishingNames::safeName(text);
    fuzzsupport::require(safe.toUtf8().size() <= KesaPublishingNames::kMaximumBaseBytes, "a safe name is short");
    fuzzsupport::require(!safe.contains(QLatin1Char('/')) && !safe.startsWith(QLatin1Char('.')), "no separator, no leading dot");
    fuzzsupport::require(safe.isEmpty() || KesaPublishingNames::staysInsideFolder(QStringLiteral("/tmp/pages"), safe + QStringLiteral(".html")),
                         "a safe name stays inside the folder");
    return 0;
}
