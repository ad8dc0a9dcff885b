// The XML element tree: any bytes parse or fail cleanly, and every element of what parsed can be
// walked and searched the way the file readers do.
#include "fuzz/support/FuzzSupport.h"

#include "BRFramework/BRXMLDocument.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const BRXMLDocument document = BRXMLDocument::initWithData(fuzzsupport::bytes(data, size));
    const BRXMLElement root = document.rootElement();
    if (!root) return 0;
    // Iterative: a deep tree must not make the target itself exhaust the stack.
    std::vector<BRXMLElement> pending{root};
    size_t visited = 0;
    while (!pending.empty() && ++visited < 100000) {
        const BRXMLElement element = pending.back();
        pending.pop_back();
        (void)element.name();
        (void)element.stringValue();
        (void)element.attributeForName("id");
        (void)element.nodeContentForSubNode("time");
        (void)element.nodeContentForSubNode("value", "item");
        for (BRXMLElement child = element.firstChild(); child; child = child.nextSibling()) pending.push_back(child);
    }
    // A node found by its path is named by the path's last step.
    if (const BRXMLElement point = root.findNodeWithPath({"trk", "trkseg", "trkpt"}))
        fuzzsupport::require(point.name() == QLatin1String("trkpt"), "a node found by its path has the path's last name");
    if (const BRXMLElement b = root.firstChild().findNodeWithPath({"a", "b", "a", "b"}))
        fuzzsupport::require(b.name() == QLatin1String("b"), "a node found by its path has the path's last name");
    return 0;
}
