/* Parse a file and walk its tree: every element with its depth, its
 * attributes and the text directly inside it.  Errors arrive as
 * structured records through our own handler instead of the library's
 * default report.
 *
 *     tree_walk FILE
 */
#include <ostrel/ostrel.h>

#include <stdio.h>

/* One line per problem: file, line, column, severity and the message
 * (which ends in a newline of its own). */
static void report(void *userData, xmlErrorPtr error) {
    static const char *const levels[] = {"note", "warning", "error", "fatal"};
    int *problems = userData;
    ++*problems;
    fprintf(stderr, "%s:%d:%d: %s: %s", error->file ? error->file : "(input)", error->line, error->column,
            levels[error->level & 3], error->message ? error->message : "?\n");
}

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
    int problems = 0;
    xmlDocPtr doc;
    if (argc != 2) {
        fprintf(stderr, "usage: tree_walk FILE\n");
        return 2;
    }
    xmlSetStructuredErrorFunc(&problems, report);
    /* The library reads the file itself (gzip and xz files too); NOBLANKS
     * drops the indentation between elements. */
    doc = xmlReadFile(argv[1], NULL, XML_PARSE_DROP_BLANKS);
    if (!doc) {
        fprintf(stderr, "%s: not parsed (%d problem%s)\n", argv[1], problems, problems == 1 ? "" : "s");
        xmlCleanupParser();
        return 1;
    }
    walk(xmlDocGetRootElement(doc), 0);
    xmlFreeDoc(doc);
    xmlCleanupParser();
    return 0;
}
