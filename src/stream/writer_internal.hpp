// The text writer's record and the helpers its two source files share
// (writer.cpp: construction, document, elements, text; writer_dtd.cpp:
// comments, PIs, CDATA, the document type declaration and the formatted
// variants).
#pragma once

#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/writer.h>

#include <cstddef>
#include <cstring>

namespace ostrel::writer {

// What an open item is and how far it got (see the raw-output opening
// step for what the first text in each state does).
enum class State : int {
    StartTag = 1,       // "<name" written, attributes may follow
    Attribute,          // " name=" and the quote written
    Content,            // start tag closed
    PIBefore,           // "<?target" written
    PIContent,
    CData,
    DTDBefore,          // "<!DOCTYPE name ..." written
    DTDSubset,          // " [" written
    ElemDeclBefore,     // "<!ELEMENT name"
    ElemDeclContent,
    AttlistBefore,      // "<!ATTLIST name"
    AttlistContent,
    EntityBefore,       // "<!ENTITY name"
    EntityValue,        // quote of the value written
    PEntityBefore,      // "<!ENTITY % name"
    Comment,
};

struct Item {
    Item *next;      // the enclosing item
    xmlChar *name;   // owned; NULL for comments and CDATA sections
    State state;
    int brackets;    // trailing "]" written in a CDATA section (0..2)
};

struct PendingNs {
    PendingNs *next;     // older declarations
    xmlChar *attrName;   // "xmlns" or "xmlns:prefix", owned
    xmlChar *uri;        // owned
    const Item *owner;   // the item that was innermost when it was queued
};

}  // namespace ostrel::writer

struct _xmlTextWriter {
    xmlOutputBufferPtr out;
    ostrel::writer::Item *openItems;
    ostrel::writer::PendingNs *pendingNamespaces;
    int indent;
    int indentNext;
    xmlChar *indentString;
    xmlChar quoteChar;
    xmlParserCtxtPtr parserContext;
    int keepDocument;
    xmlDocPtr scratchDocument;
};

namespace ostrel::writer {

// A WRITER-domain report at level fatal, with the writer's parser context.
void report(xmlTextWriter *w, int code, const char *msg);

// Sums byte counts of a sequence of writes, turning into -1 for good once
// one of them fails.
class Count {
public:
    bool add(int n) {
        if (n < 0) failed_ = true;
        else sum_ += n;
        return !failed_;
    }
    bool ok() const { return !failed_; }
    int result() const { return failed_ ? -1 : sum_; }

private:
    int sum_ = 0;
    bool failed_ = false;
};

// Hands len bytes to the stream: len, or -1 when the stream failed.
int put(xmlTextWriter *w, const char *s, size_t len);
inline int put(xmlTextWriter *w, const char *s) { return put(w, s, std::strlen(s)); }
inline int put(xmlTextWriter *w, const xmlChar *s) {
    return put(w, reinterpret_cast<const char *>(s));
}
// The quote character.
int putQuote(xmlTextWriter *w);
// s between quote characters.
int putQuoted(xmlTextWriter *w, const xmlChar *s);
// indentString repeated (open items - 1) times.
int putIndent(xmlTextWriter *w);

Item *pushItem(xmlTextWriter *w, const xmlChar *name, State state);
void popItem(xmlTextWriter *w);

// Closes the innermost item's start tag: pending declarations, then ">"
// (and "\n" when newline and indenting); the item becomes element content.
int closeStartTag(xmlTextWriter *w, bool newline);

// closeStartTag, ending an open attribute first.
int closeOpenTag(xmlTextWriter *w, bool newline);

// Ends the innermost item: closer (when not NULL), "\n" when indenting,
// then the item is popped.  The sum of c and those writes, or -1.
int finishItem(xmlTextWriter *w, Count &c, const char *closer);

// Opens the internal subset from "DOCTYPE before subset" (" [", newline
// when indenting); nothing in the subset already; -1 in any other state.
int openSubset(xmlTextWriter *w);

bool emptyName(const xmlChar *s);

}  // namespace ostrel::writer
