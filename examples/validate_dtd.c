/* Validate documents against the DTD they name (or against a DTD given
 * with --dtd), printing "valid" or the problems and "invalid".
 *
 *     validate_dtd [--dtd DTD] FILE...
 */
#include <ostrel/ostrel.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
    xmlDtdPtr dtd = NULL;
    int first = 1, status = 0;
    if (argc > 2 && !strcmp(argv[1], "--dtd")) {
        dtd = xmlParseDTD(NULL, (const xmlChar *)argv[2]);
        if (!dtd) {
            fprintf(stderr, "%s: could not load the DTD\n", argv[2]);
            return 3;
        }
        first = 3;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: validate_dtd [--dtd DTD] FILE...\n");
        return 2;
    }
    for (int i = first; i < argc; ++i) {
        /* LOAD_DTD reads the external subset the document names;
         * DEFAULT_ATTRS adds the attribute defaults it declares. */
        xmlDocPtr doc = xmlReadFile(argv[i], NULL, dtd ? 0 : XML_PARSE_LOAD_DTD | XML_PARSE_DEFAULT_ATTRS);
        xmlValidCtxtPtr vctxt;
        int ok;
        if (!doc) {
            status = 1; /* not well-formed: the library has said why */
            continue;
        }
        vctxt = xmlNewValidCtxt();
        ok = vctxt && (dtd ? xmlValidateDtd(vctxt, doc, dtd) : xmlValidateDocument(vctxt, doc)) == 1;
        printf("%s: %s\n", argv[i], ok ? "valid" : "invalid");
        if (!ok) status = 1;
        xmlFreeValidCtxt(vctxt);
        xmlFreeDoc(doc);
    }
    xmlFreeDtd(dtd);
    xmlCleanupParser();
    return status;
}
