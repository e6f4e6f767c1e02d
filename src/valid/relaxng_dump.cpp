// RELAX NG listings: the compiled grammar and the schema document.
#include "valid/relaxng_internal.hpp"

#include "core/error.hpp"
#include "text/xstr.hpp"

#include <ostrel/save.h>

#include <cstdio>

namespace ostrel::rng {
namespace {

inline const char *S(const xmlChar *s) { return s ? cs(s) : ""; }

void dumpDefs(FILE *out, xmlRelaxNGDefinePtr d, int level);

// Writes one definition, and through dumpDefs its children, by following content and next. The
// simplified patterns held in simple are not used, so the listing keeps the shape of the
// definitions.
void dumpDef(FILE *out, xmlRelaxNGDefinePtr d, int level) {
    // Limits the recursion. Content below level 200 is left out, but the enclosing calls still
    // write their end tags, so the tags stay paired.
    if (level > 200) return;
    auto block = [&](const char *tag) {
        std::fprintf(out, "<%s>\n", tag);
        dumpDefs(out, d->content, level + 1);
        std::fprintf(out, "</%s>\n", tag);
    };
    switch (d->type) {
    case kEmpty:
        std::fprintf(out, "<empty/>\n");
        break;
    case kNotAllowed:
        std::fprintf(out, "<notAllowed/>\n");
        break;
    case kText:
        std::fprintf(out, "<text/>\n");
        break;
    case kElement:
        std::fprintf(out, "<element>\n");
        // An element without a simple name, such as one with an open name class, is listed with
        // its content only.
        if (d->name) {
            std::fprintf(out, "<name");
            if (d->ns && *d->ns) std::fprintf(out, " ns=\"%s\"", S(d->ns));
            std::fprintf(out, ">%s</name>\n", S(d->name));
        }
        dumpDefs(out, d->content, level + 1);
        std::fprintf(out, "</element>\n");
        break;
    case kList:
        block("list");
        break;
    case kAttribute:
        block("attribute");
        break;
    case kExternalRef:
        block("externalRef");
        break;
    case kOptional:
        block("optional");
        break;
    case kZeroOrMore:
        block("zeroOrMore");
        break;
    case kOneOrMore:
        block("oneOrMore");
        break;
    case kChoice:
        block("choice");
        break;
    case kGroup:
        // A group holding only text is listed as the text alone. An empty group fails this test
        // and still gets its pair of tags.
        if (d->content && !d->content->next)
            dumpDefs(out, d->content, level + 1);  // a group of one is its content
        else
            block("group");
        break;
    case kInterleave:
        block("interleave");
        break;
    case kDef:
        std::fprintf(out, "<define name=\"%s\">\n", S(d->name));
        dumpDefs(out, d->content, level + 1);
        std::fprintf(out, "</define>\n");
        break;
    case kRef:
    case kParentRef: {
        const char *tag = d->type == kRef ? "ref" : "parentRef";
        // The target is listed by name only: references may be recursive.
        std::fprintf(out, "<%s name=\"%s\">\n</%s>\n", tag, S(d->name), tag);
        break;
    }
    // These only hold other definitions, so their children appear in place without a tag of their
    // own.
    case kNoop:
    case kStart:
        dumpDefs(out, d->content, level + 1);
        break;
    case kData:
    case kValue:
    case kExcept:
    case kParam:
        genericPrintf("Unimplemented block at %s:%d\n", __FILE__, __LINE__);
        break;
    default:
        break;
    }
}

// Siblings are written in a loop at the same level, so a long list does not count against the
// depth limit; only nesting does.
void dumpDefs(FILE *out, xmlRelaxNGDefinePtr d, int level) {
    for (; d; d = d->next) dumpDef(out, d, level);
}

}  // namespace
}  // namespace ostrel::rng

using namespace ostrel;
using namespace ostrel::rng;

// Writes to the caller's stream and leaves it open. A null stream does nothing, while a null
// schema or one without a top grammar still gets a line saying so.
extern "C" void xmlRelaxNGDump(FILE *output, xmlRelaxNGPtr schema) {
    if (!output) return;
    if (!schema) {
        std::fprintf(output, "RelaxNG empty or failed to compile\n");
        return;
    }
    std::fprintf(output, "RelaxNG: ");
    if (schema->doc && schema->doc->url)
        std::fprintf(output, "%s\n", S(schema->doc->url));
    else
        std::fprintf(output, "no document\n");
    Grammar *g = schema->topgrammar;
    if (!g) {
        std::fprintf(output, "RelaxNG has no top grammar\n");
        return;
    }
    std::fprintf(output, "<grammar xmlns=\"%s\"", kRngNs);
    // The attribute is taken from the start definition, not the grammar record: 1 gives choice, 2
    // gives interleave, and 0 writes nothing.
    if (g->start && g->start->combine == 1)
        std::fprintf(output, " combine=\"choice\"");
    else if (g->start && g->start->combine == 2)
        std::fprintf(output, " combine=\"interleave\"");
    else if (g->start && g->start->combine != 0)
        std::fprintf(output, " <!-- invalid combine value -->");
    std::fprintf(output, ">\n");
    if (!g->start) {
        std::fprintf(output, " <!-- grammar had no start -->");
    } else {
        std::fprintf(output, "<start>\n");
        // Passes the content, not the start definition itself, since the tags around it are
        // written here.
        dumpDefs(output, g->start->content, 0);
        std::fprintf(output, "</start>\n");
    }
    std::fprintf(output, "</grammar>\n");
}

// Writes the schema document as XML, in contrast to xmlRelaxNGDump, which lists the compiled
// definitions.
extern "C" void xmlRelaxNGDumpTree(FILE *output, xmlRelaxNGPtr schema) {
    if (!output) return;
    if (!schema) {
        std::fprintf(output, "RelaxNG empty or failed to compile\n");
        return;
    }
    // A compiled schema may hold no document, so this case is answered before the save call.
    if (!schema->doc) {
        std::fprintf(output, "no document\n");
        return;
    }
    xmlDocDump(output, schema->doc);
}
