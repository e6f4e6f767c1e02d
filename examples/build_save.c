/* Build a document with the tree API and save it, indented, in a chosen
 * encoding.
 *
 *     build_save OUT [ENCODING]
 */
#include <ostrel/ostrel.h>

#include <stdio.h>

#define X(s) ((const xmlChar *)(s))

int main(int argc, char **argv) {
    static const char *const planets[][2] = {{"Mercury", "0.39"}, {"Venus", "0.72"}, {"Earth", "1.00"}};
    const char *encoding = argc > 2 ? argv[2] : "UTF-8";
    xmlDocPtr doc;
    xmlNodePtr root;
    xmlNsPtr ns;
    int written;
    if (argc < 2) {
        fprintf(stderr, "usage: build_save OUT [ENCODING]\n");
        return 2;
    }
    doc = xmlNewDoc(X("1.0"));
    root = xmlNewDocNode(doc, NULL, X("system"), NULL);
    if (!doc || !root) return 1;
    xmlDocSetRootElement(doc, root);
    /* Declare the namespace on the root, then put the root in it. */
    ns = xmlNewNs(root, X("urn:example:astronomy"), X("a"));
    root->ns = ns;
    xmlNewProp(root, X("star"), X("Sol"));
    for (size_t i = 0; i < sizeof planets / sizeof planets[0]; ++i) {
        xmlNodePtr planet = xmlNewChild(root, ns, X("planet"), NULL);
        xmlNewProp(planet, X("name"), X(planets[i][0]));
        /* xmlNewChild takes content as markup-free text with entity
         * references allowed; plain numbers are safe. */
        xmlNewChild(planet, ns, X("au"), X(planets[i][1]));
    }
    written = xmlSaveFormatFileEnc(argv[1], doc, encoding, 1);
    xmlFreeDoc(doc);
    xmlCleanupParser();
    if (written < 0) {
        fprintf(stderr, "build_save: could not write %s\n", argv[1]);
        return 1;
    }
    printf("wrote %d bytes to %s\n", written, argv[1]);
    return 0;
}
