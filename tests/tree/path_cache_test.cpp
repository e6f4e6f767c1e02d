// Node paths built with the walk's index memory equal xmlGetNodePath's, for
// every node kind and sibling mix, in document order and out of it.
#include <ostrel/parser.h>
#include <ostrel/tree.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree/tree.hpp"

namespace {

std::string str(xmlChar *s) {
    std::string r = s ? reinterpret_cast<char *>(s) : "(null)";
    xmlFree(s);
    return r;
}

void collect(xmlNodePtr n, std::vector<xmlNodePtr> &out) {
    for (; n; n = n->next) {
        out.push_back(n);
        if (n->type == XML_ELEMENT_NODE)
            for (xmlAttrPtr a = n->properties; a; a = a->next) out.push_back(reinterpret_cast<xmlNodePtr>(a));
        if (n->type == XML_ELEMENT_NODE) collect(n->children, out);
    }
}

TEST(PathCache, SameAsTheUncachedPath) {
    std::string doc = "<r xmlns:p='urn:p' xmlns:q='urn:p'><x/>t1<y/><x a='1' p:b='2'/><!--c-->"
                      "<p:z/><q:z/><?pi d?><x/>t2<![CDATA[c]]><?pi e?><?other f?><!--d-->"
                      "<d xmlns='urn:d'><e/><f/><e/></d><x><x/><x><x/></x></x></r>";
    for (int i = 0; i < 200; ++i) doc.insert(doc.size() - 4, i % 3 ? "<s/>" : "<t/>");
    xmlDocPtr d = xmlReadMemory(doc.data(), int(doc.size()), "p.xml", nullptr, 0);
    ASSERT_NE(d, nullptr);
    std::vector<xmlNodePtr> nodes;
    collect(d->children, nodes);
    ostrel::tree::PathCache forward;
    for (xmlNodePtr n : nodes) EXPECT_EQ(str(ostrel::tree::nodePath(n, &forward)), str(xmlGetNodePath(n)));
    // Out of order the memory must not mislead.
    ostrel::tree::PathCache backward;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        EXPECT_EQ(str(ostrel::tree::nodePath(*it, &backward)), str(xmlGetNodePath(*it)));
    xmlFreeDoc(d);
}

}  // namespace
