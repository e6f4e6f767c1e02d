/* Run an XPath query over a document and print the result: the string
 * value of each selected node, or the number, string or boolean.
 *
 *     xpath_query FILE EXPR [PREFIX URI]...
 */
#include <ostrel/ostrel.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    xmlDocPtr doc;
    xmlXPathContextPtr ctxt;
    xmlXPathObjectPtr result;
    int status = 0;
    if (argc < 3 || argc % 2 == 0) {
        fprintf(stderr, "usage: xpath_query FILE EXPR [PREFIX URI]...\n");
        return 2;
    }
    doc = xmlReadFile(argv[1], NULL, 0);
    if (!doc) return 1; /* the library has said why */
    ctxt = xmlXPathNewContext(doc);
    for (int i = 3; ctxt && i + 1 < argc; i += 2)
        xmlXPathRegisterNs(ctxt, (const xmlChar *)argv[i], (const xmlChar *)argv[i + 1]);
    result = ctxt ? xmlXPathEvalExpression((const xmlChar *)argv[2], ctxt) : NULL;
    if (!result) {
        status = 1; /* the library has reported why */
    } else if (result->type == XML_XPATH_NODESET) {
        int count = result->nodeSet ? result->nodeSet->nodeCount : 0;
        printf("%d node(s)\n", count);
        for (int i = 0; i < count; ++i) {
            xmlChar *text = xmlXPathCastNodeToString(result->nodeSet->nodes[i]);
            printf("%s: %s\n", (const char *)result->nodeSet->nodes[i]->name, (const char *)text);
            xmlFree(text);
        }
    } else {
        xmlChar *text = xmlXPathCastToString(result);
        printf("%s\n", (const char *)text);
        xmlFree(text);
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(ctxt);
    xmlFreeDoc(doc);
    xmlCleanupParser();
    return status;
}
