/* Count the elements of a given name in a file of any size, reading it
 * node by node with the text reader: only the open elements are held in
 * memory, never the whole document.
 *
 *     reader_count FILE NAME
 *
 * NAME is matched against the qualified name (prefix:local) or, when it
 * has no prefix, against the local name.  Prints "NAME: COUNT"; exits 1
 * when the file is not well-formed or cannot be read.
 */
#include <ostrel/ostrel.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
    xmlTextReaderPtr reader;
    const xmlChar *name;
    long count = 0;
    int ret;
    if (argc != 3) {
        fprintf(stderr, "usage: reader_count FILE NAME\n");
        return 2;
    }
    reader = xmlReaderForFile(argv[1], NULL, 0);
    if (reader == NULL) {
        fprintf(stderr, "reader_count: cannot open %s\n", argv[1]);
        return 1;
    }
    /* Names are compared through the reader's dictionary: an interned
     * string, so one pointer comparison per node. */
    name = xmlTextReaderConstString(reader, (const xmlChar *)argv[2]);
    while ((ret = xmlTextReaderRead(reader)) == 1) {
        if (xmlTextReaderNodeType(reader) != XML_READER_NODE_ELEMENT) continue;
        if (xmlTextReaderConstName(reader) == name ||
            (strchr(argv[2], ':') == NULL && xmlTextReaderConstLocalName(reader) == name))
            count++;
    }
    xmlFreeTextReader(reader);
    if (ret != 0) {
        fprintf(stderr, "reader_count: %s is not well-formed\n", argv[1]);
        return 1;
    }
    printf("%s: %ld\n", argv[2], count);
    return 0;
}
