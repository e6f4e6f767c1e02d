/* List the links of an HTML page: parse it with the lenient HTML parser,
 * then select every a element with an href through XPath and print the
 * address with the link's text.
 *
 *     html_links FILE
 */
#include <ostrel/ostrel.h>

#include <stdio.h>
#include <stdlib.h>


int main(int argc, char **argv) {
    htmlDocPtr doc;
    xmlXPathContextPtr ctxt;
    xmlXPathObjectPtr links;
    int count = 0;
    if (argc != 2) {
        fprintf(stderr, "usage: html_links FILE\n");
        return 2;
    }
    /* Real pages are rarely valid HTML: keep the reports quiet, the
     * parser builds a tree whatever it meets. */
    doc = htmlReadFile(argv[1], NULL, HTML_PARSE_NO_ERRORS | HTML_PARSE_NO_WARNINGS);
    if (!doc) return 1;
    ctxt = xmlXPathNewContext(doc);
    links = ctxt ? xmlXPathEvalExpression((const xmlChar *)"//a[@href]", ctxt) : NULL;
    if (links && links->nodeSet) count = links->nodeSet->nodeCount;
    for (int i = 0; i < count; ++i) {
        xmlNodePtr a = links->nodeSet->nodes[i];
        xmlChar *href = xmlGetProp(a, (const xmlChar *)"href");
        xmlChar *text = xmlNodeGetContent(a);
        printf("%s\t%s\n", (const char *)href, text ? (const char *)text : "");
        xmlFree(href);
        xmlFree(text);
    }
    printf("%d link(s)\n", count);
    xmlXPathFreeObject(links);
    xmlXPathFreeContext(ctxt);
    xmlFreeDoc(doc);
    xmlCleanupParser();
    return 0;
}
