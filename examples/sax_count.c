/* Count elements, attributes and characters of a document with SAX2
 * events, without building a tree.
 *
 *     sax_count FILE
 */
#include <ostrel/ostrel.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "read_file.h"

struct counts {
    long elements, attributes, characters;
    int depth, maxDepth;
};

static void onStart(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI,
                    int nb_namespaces, const xmlChar **namespaces, int nb_attributes,
                    int nb_defaulted, const xmlChar **attributes) {
    /* The parser passes its context; our counts hang off appPrivate. */
    struct counts *c = ((xmlParserCtxtPtr)ctx)->appPrivate;
    (void)localname, (void)prefix, (void)URI, (void)nb_namespaces, (void)namespaces;
    (void)nb_defaulted, (void)attributes;
    c->elements++;
    c->attributes += nb_attributes;
    if (++c->depth > c->maxDepth) c->maxDepth = c->depth;
}

static void onEnd(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI) {
    struct counts *c = ((xmlParserCtxtPtr)ctx)->appPrivate;
    (void)localname, (void)prefix, (void)URI;
    c->depth--;
}

static void onCharacters(void *ctx, const xmlChar *ch, int len) {
    struct counts *c = ((xmlParserCtxtPtr)ctx)->appPrivate;
    (void)ch;
    c->characters += len;
}

int main(int argc, char **argv) {
    struct counts counts = {0, 0, 0, 0, 0};
    char *data;
    long size = 0;
    xmlParserCtxtPtr ctxt;
    xmlDocPtr doc;
    int wellFormed;
    if (argc != 2) {
        fprintf(stderr, "usage: sax_count FILE\n");
        return 2;
    }
    data = read_file(argv[1], &size);
    if (!data) {
        perror(argv[1]);
        return 3;
    }
    ctxt = xmlNewParserCtxt();
    if (!ctxt) return 1;
    /* Keep the context's error reporting but replace every tree-building
     * event: only our three handlers run, so no tree is built. */
    {
        xmlSAXHandler *sax = ctxt->saxHandler;
        warningSAXFunc warning = sax->warning;
        errorSAXFunc error = sax->error;
        fatalErrorSAXFunc fatalError = sax->fatalError;
        memset(sax, 0, sizeof *sax);
        sax->initialized = XML_SAX2_MAGIC;
        sax->warning = warning;
        sax->error = error;
        sax->fatalError = fatalError;
        sax->startElementNs = onStart;
        sax->endElementNs = onEnd;
        sax->characters = onCharacters;
    }
    ctxt->appPrivate = &counts;
    doc = xmlCtxtReadMemory(ctxt, data, (int)size, argv[1], NULL, 0);
    wellFormed = ctxt->wellFormed;
    xmlFreeDoc(doc); /* none is built; free it should one come back */
    xmlFreeParserCtxt(ctxt);
    free(data);
    xmlCleanupParser();
    printf("elements %ld\nattributes %ld\ncharacters %ld\nmax depth %d\n", counts.elements,
           counts.attributes, counts.characters, counts.maxDepth);
    return wellFormed ? 0 : 1;
}
