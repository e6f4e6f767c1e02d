/* Count elements, attributes and characters of a document with SAX2
 * events, without building a tree, pushing the input to the parser in
 * chunks as it is read: a stream of any length in constant memory.
 *
 *     sax_count FILE      (- for standard input)
 */
#include <ostrel/ostrel.h>

#include <stdio.h>
#include <string.h>

struct counts {
    long elements, attributes, characters;
    int depth, maxDepth;
};

static void onStart(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI,
                    int nb_namespaces, const xmlChar **namespaces, int nb_attributes,
                    int nb_defaulted, const xmlChar **attributes) {
    /* The user data given to the push context arrives as ctx. */
    struct counts *c = ctx;
    (void)localname, (void)prefix, (void)URI, (void)nb_namespaces, (void)namespaces;
    (void)nb_defaulted, (void)attributes;
    c->elements++;
    c->attributes += nb_attributes;
    if (++c->depth > c->maxDepth) c->maxDepth = c->depth;
}

static void onEnd(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI) {
    struct counts *c = ctx;
    (void)localname, (void)prefix, (void)URI;
    c->depth--;
}

static void onCharacters(void *ctx, const xmlChar *ch, int len) {
    struct counts *c = ctx;
    (void)ch;
    c->characters += len;
}

int main(int argc, char **argv) {
    struct counts counts = {0, 0, 0, 0, 0};
    xmlSAXHandler sax;
    xmlParserCtxtPtr ctxt;
    char chunk[16384];
    size_t n;
    int wellFormed;
    FILE *in;
    if (argc != 2) {
        fprintf(stderr, "usage: sax_count FILE\n");
        return 2;
    }
    in = strcmp(argv[1], "-") ? fopen(argv[1], "rb") : stdin;
    if (!in) {
        perror(argv[1]);
        return 3;
    }
    /* Only our three content handlers: no tree is built.  With the error
     * slots empty, problems go to the library's default report. */
    memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = onStart;
    sax.endElementNs = onEnd;
    sax.characters = onCharacters;
    /* The file name names the document in error reports. */
    ctxt = xmlCreatePushParserCtxt(&sax, &counts, NULL, 0, argv[1]);
    if (!ctxt) return 1;
    while ((n = fread(chunk, 1, sizeof chunk, in)) > 0)
        if (xmlParseChunk(ctxt, chunk, (int)n, 0) != 0 && !ctxt->wellFormed) break;
    xmlParseChunk(ctxt, NULL, 0, 1);
    wellFormed = ctxt->wellFormed;
    xmlFreeDoc(ctxt->document); /* none is built; free it should one come back */
    xmlFreeParserCtxt(ctxt);
    if (in != stdin) fclose(in);
    xmlCleanupParser();
    printf("elements %ld\nattributes %ld\ncharacters %ld\nmax depth %d\n", counts.elements,
           counts.attributes, counts.characters, counts.maxDepth);
    return wellFormed ? 0 : 1;
}
