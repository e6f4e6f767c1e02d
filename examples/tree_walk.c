/* Parse a document and walk its tree: every element with its depth, its
 * attributes and the text directly inside it.
 *
 *     tree_walk FILE
 */
#include <ostrel/ostrel.h>

#include <stdio.h>
#include <stdlib.h>

#include "read_file.h"

static void walk(xmlNodePtr node, int depth) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        printf("%*s%s", depth * 2, "", (const char *)node->name);
        for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
            xmlChar *value = xmlGetProp(node, attr->name);
            printf(" @%s=%s", (const char *)attr->name, value ? (const char *)value : "");
            xmlFree(value);
        }
        /* Text children only: the content of a leaf, nothing of its kids. */
        if (node->children && node->children->type == XML_TEXT_NODE && !node->children->next)
            printf(" \"%s\"", (const char *)node->children->content);
        printf("\n");
        walk(node->children, depth + 1);
    }
}

int main(int argc, char **argv) {
    long size = 0;
    char *data;
    xmlDocPtr doc;
    if (argc != 2) {
        fprintf(stderr, "usage: tree_walk FILE\n");
        return 2;
    }
    data = read_file(argv[1], &size);
    if (!data) {
        perror(argv[1]);
        return 3;
    }
    /* The URL names the document in error reports; NOBLANKS drops the
     * indentation between elements. */
    doc = xmlReadMemory(data, (int)size, argv[1], NULL, XML_PARSE_NOBLANKS);
    free(data);
    if (!doc) return 1;
    walk(xmlDocGetRootElement(doc), 0);
    xmlFreeDoc(doc);
    xmlCleanupParser();
    return 0;
}
