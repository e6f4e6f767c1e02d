// The text reader: a fuzzer-chosen sequence of reader calls over fuzzer
// bytes, from memory, through a read callback handing out small pieces, or
// as a walker over the tree the memory parse built.
//
// Input: control byte, a byte of parse options, a byte with the number of
// calls (0-63) followed by that many call bytes, then the document.
// Option bits of the control byte: 1 walker mode, 2 read through a
// callback (piece size from the options byte), 4 preserve a pattern.
//
// Promises checked: nothing leaks; every string the accessors hand out is
// readable (AddressSanitizer sees stale ones), the const names until the
// reader is freed; a read ends in 0 or -1 and stays there; depth is never
// negative on a node.
#include "fuzz.hpp"

#include <ostrel/parser.h>
#include <ostrel/reader.h>
#include <ostrel/tree.h>

#include <algorithm>
#include <vector>

using namespace ostrel::fuzz;

namespace {

int optionsFrom(unsigned b) {
    int o = XML_PARSE_NO_NETWORK | XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS;
    if (b & 1) o |= XML_PARSE_SUBST_ENTITIES;
    if (b & 2) o |= XML_PARSE_DEFAULT_ATTRS;
    if (b & 4) o |= XML_PARSE_VALIDATE;
    if (b & 8) o |= XML_PARSE_DROP_BLANKS;
    if (b & 16) o |= XML_PARSE_CDATA_AS_TEXT;
    return o;
}

// Touches every byte of a string the reader handed out.
size_t touch(const xmlChar *s) { return s ? std::strlen(reinterpret_cast<const char *>(s)) : 0; }
void touchOwned(xmlChar *s) {
    touch(s);
    xmlFree(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    unsigned opts = begin(in);
    unsigned optByte = in.byte();
    int options = optionsFrom(optByte);
    std::vector<uint8_t> calls(in.byte() % 64);
    for (auto &c : calls) c = in.byte();
    std::string doc = in.rest();

    xmlDocPtr walked = nullptr;
    xmlTextReaderPtr r = nullptr;
    Pieces pieces{&doc, 0, 1 + (optByte >> 5) * 97};
    if (opts & 1) {
        walked = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "fuzz.xml", nullptr,
                               options);
        if (walked) r = xmlReaderWalker(walked);
    } else if (opts & 2) {
        r = xmlReaderForIO(Pieces::read, nullptr, &pieces, "fuzz.xml", nullptr, options);
    } else {
        r = xmlReaderForMemory(doc.data(), static_cast<int>(doc.size()), "fuzz.xml", nullptr,
                               options);
    }
    xmlDocPtr taken = nullptr;
    if (r) {
        if (opts & 4) xmlTextReaderPreservePattern(r, X("b"), nullptr);
        std::vector<const xmlChar *> names;
        int last = 1;
        auto step = [&](int ret) {
            FUZZ_CHECK(ret >= -1 && ret <= 1);
            // Once the end or an error is reached, reading stays there.
            if (last != 1 && !(opts & 1)) FUZZ_CHECK(ret == last || ret == 0 || ret == -1);
            last = ret;
        };
        for (uint8_t c : calls) {
            switch (c % 24) {
                case 0: case 1: case 2: step(xmlTextReaderRead(r)); break;
                case 3: step(xmlTextReaderNext(r)); break;
                case 4: xmlTextReaderMoveToNextAttribute(r); break;
                case 5: xmlTextReaderMoveToFirstAttribute(r); break;
                case 6: xmlTextReaderMoveToElement(r); break;
                case 7: xmlTextReaderReadAttributeValue(r); break;
                case 8: touchOwned(xmlTextReaderGetAttributeNo(r, c / 24)); break;
                case 9: names.push_back(xmlTextReaderConstName(r)); break;
                case 10: touch(xmlTextReaderConstValue(r)); break;
                case 11: names.push_back(xmlTextReaderConstNamespaceUri(r)); break;
                case 12:
                    names.push_back(xmlTextReaderConstBaseUri(r));
                    names.push_back(xmlTextReaderConstXmlLang(r));
                    break;
                case 13: touchOwned(xmlTextReaderReadInnerXml(r)); break;
                case 14: touchOwned(xmlTextReaderReadOuterXml(r)); break;
                case 15: touchOwned(xmlTextReaderReadString(r)); break;
                case 16: xmlTextReaderExpand(r); break;
                case 17: xmlTextReaderPreserve(r); break;
                case 18:
                    if (xmlDocPtr d = xmlTextReaderCurrentDoc(r)) taken = d;
                    break;
                case 19:
                    names.push_back(xmlTextReaderConstLocalName(r));
                    names.push_back(xmlTextReaderConstPrefix(r));
                    break;
                case 20: {
                    xmlChar *n = xmlTextReaderName(r);
                    touchOwned(xmlTextReaderGetAttribute(r, n));
                    touchOwned(xmlTextReaderLookupNamespace(r, xmlTextReaderConstPrefix(r)));
                    xmlFree(n);
                    break;
                }
                case 21: touchOwned(xmlTextReaderValue(r)); break;
                case 22:
                    xmlTextReaderMoveToAttributeNo(r, c / 24);
                    touchOwned(xmlTextReaderBaseUri(r));
                    break;
                default:
                    if (xmlTextReaderNodeType(r) > 0) FUZZ_CHECK(xmlTextReaderDepth(r) >= 0);
                    xmlTextReaderAttributeCount(r);
                    xmlTextReaderIsEmptyElement(r);
                    xmlTextReaderHasValue(r);
                    break;
            }
        }
        int ret;
        while ((ret = xmlTextReaderRead(r)) == 1) names.push_back(xmlTextReaderConstName(r));
        step(ret);
        // Every const name is still readable, though its node is long gone.
        for (const xmlChar *s : names) touch(s);
        xmlFreeTextReader(r);
    }
    if (taken && taken != walked) xmlFreeDoc(taken);
    xmlFreeDoc(walked);
    end();
    return 0;
}
