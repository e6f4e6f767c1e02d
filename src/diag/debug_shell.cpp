// The debug shell: a command loop that browses a document like a file
// system.  The line from the reader is cut into a command word and an
// argument held in fixed buffers; a line whose parts do not fit is refused
// rather than cut.  Subtrees (du, grep) are walked with parent links, so a
// tree of any depth is walked in constant stack.
#include <ostrel/debug.h>
#include <ostrel/error.h>
#include <ostrel/html.h>
#include <ostrel/parser.h>
#include <ostrel/relaxng.h>
#include <ostrel/runtime.h>
#include <ostrel/save.h>
#include <ostrel/uri.h>
#include <ostrel/valid.h>
#include <ostrel/xpath.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/xstr.hpp"

// Each round of xmlShell builds a prompt from the current node, gets a line from the caller's
// reader, has splitLine cut it and passes the parts to dispatch, whose false result ends the loop.
// The state lives in one xmlShellCtxt: document, current node, XPath context, file name and the
// loaded flag that decides who frees the document. Commands given a path send it through
// forSelected, which evaluates it as XPath and calls back with the nodes found. Loading swaps
// document, current node, XPath context and name together, since the first three must belong to
// the same tree.
static_assert(offsetof(xmlShellCtxt, filename) == 0);
// The seven fields must fill consecutive pointer-sized slots with nothing after the last, 56 bytes
// where pointers take 8. Reordering, adding or removing a field stops the build here.
static_assert(offsetof(xmlShellCtxt, doc) == sizeof(void *));
static_assert(offsetof(xmlShellCtxt, node) == 2 * sizeof(void *));
static_assert(offsetof(xmlShellCtxt, xpathContext) == 3 * sizeof(void *));
static_assert(offsetof(xmlShellCtxt, loaded) == 4 * sizeof(void *));
static_assert(offsetof(xmlShellCtxt, output) == 5 * sizeof(void *));
static_assert(offsetof(xmlShellCtxt, input) == 6 * sizeof(void *));
static_assert(sizeof(xmlShellCtxt) == 7 * sizeof(void *));

namespace ostrel::diag {
namespace {

constexpr size_t kPromptSize = 500;
constexpr size_t kCommandSize = 100;
// The size includes the terminating zero, so the longest accepted argument is 399 bytes.
constexpr size_t kArgSize = 400;
// xmlShellPwd takes no buffer size and cuts paths by this constant, so a buffer passed to it must
// be sized from it.
constexpr size_t kPathSize = 500;

using ostrel::cs;
using ostrel::ux;

// A message on the generic error channel.  The texts are short and their
// arguments bounded by the line buffers, so one formatting pass suffices.
void generic(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void generic(const char *fmt, ...) {
    // Longer text is cut at 599 bytes plus the terminator. The finished text is then passed on as
    // an argument of "%s", so a percent sign in a name or expression the user typed is not read as
    // a format.
    char text[kArgSize + 200];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    (*__xmlGenericError())(*__xmlGenericErrorContext(), "%s", text);
}

// Falls back to stdout for a null context or one without an output, which lets the exported
// functions be called outside a running shell.
FILE *out(xmlShellCtxtPtr ctxt) { return ctxt && ctxt->output ? ctxt->output : stdout; }

// Callers use a true result to cast the node to a document, so both document types must be listed
// here. The node must not be null.
bool isDocument(const xmlNode *n) {
    return n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE;
}

// Calls visit(node, depth) for each node of the subtree under top in
// document order, depth counted from top.  The children of entity
// references (the entity's declaration) are not entered, nor is anything
// under a namespace record, which has no children.
template <class Visit>
void walkSubtree(xmlNode *top, Visit visit) {
    if (!top) return;
    xmlNode *cur = top;
    int depth = 0;
    for (;;) {
        visit(cur, depth);
        if (cur->type != XML_ENTITY_REF_NODE && cur->type != XML_NAMESPACE_DECL && cur->children) {
            cur = cur->children;
            ++depth;
            continue;
        }
        // Climbs until a node with a next sibling turns up. The test against top comes first, so
        // siblings of top are never entered, and a top without children ends the walk after one
        // visit.
        while (cur != top && !cur->next) {
            cur = cur->parent;
            --depth;
            // A missing parent link ends the walk instead of being followed.
            if (!cur) return;
        }
        if (cur == top) return;
        cur = cur->next;
    }
}

// The path of node into a kPathSize buffer; false when there is none.
bool pathOf(xmlNode *node, char *buffer) { return xmlShellPwd(nullptr, buffer, node) == 0; }

// Evaluates arg with the current node as context node and hands each node
// of a node-set result to each(); other results are reported by type.
// With exactlyOne, only a set of one node reaches each(); larger and
// empty sets are reported.
template <class Each>
void forSelected(xmlShellCtxtPtr ctxt, const char *arg, bool exactlyOne, Each each) {
    xmlXPathContextPtr xp = ctxt->xpathContext;
    if (!xp) {
        generic("%s: no such node\n", arg);
        return;
    }
    // The context node is set before each evaluation because relative paths such as "b/c" start
    // from it, and cd may have moved the current node since the last command.
    xp->node = ctxt->node;
    xmlXPathObjectPtr res = xmlXPathEval(ux(arg), xp);
    if (!res) {
        generic("%s: no such node\n", arg);
    } else if (res->type == XML_XPATH_NODESET) {
        xmlNodeSetPtr set = res->nodeSet;
        // A node-set result may carry no set at all, which counts as empty. Without exactlyOne an
        // empty result then calls nothing and prints nothing.
        int count = set ? set->nodeCount : 0;
        if (!exactlyOne) {
            for (int i = 0; i < count; ++i) each(set->nodes[i]);
        } else if (count == 1) {
            each(set->nodes[0]);
        } else if (count == 0) {
            generic("%s is an empty Node Set\n", arg);
        } else {
            generic("%s is a %d Node Set\n", arg, count);
        }
    } else {
        xmlShellPrintXPathError(res->type, arg);
    }
    // Freed only after the callbacks have run, because the node array they are fed from belongs to
    // the result.
    xmlXPathFreeObject(res);
    // Cleared so that the context keeps no pointer to a node that a later command may free.
    xp->node = nullptr;
}

void help(FILE *o) {
    static const char *const kLines[] = {
        "\tbase         display XML base of the node\n",
        "\tsetbase URI  change the XML base of the node\n",
        "\tbye          leave shell\n",
        "\tcat [node]   display node or current node\n",
        "\tcd [path]    change directory to path or to root\n",
        "\tdir [path]   dumps information about the node (namespace, attributes, content)\n",
        "\tdu [path]    show the structure of the subtree under path or the current node\n",
        "\texit         leave shell\n",
        "\thelp         display this help\n",
        "\tfree         display memory usage\n",
        "\tload [name]  load a new document with name\n",
        "\tls [path]    list contents of path or the current directory\n",
        "\tset xml_fragment replace the current node content with the fragment parsed in context\n",
        "\txpath expr   evaluate the XPath expression in that context and print the result\n",
        "\tsetns nsreg  register a namespace to a prefix in the XPath evaluation context\n",
        "\t             format for nsreg is: prefix=[nsuri] (i.e. prefix= unsets a prefix)\n",
        "\tsetrootns    register all namespace found on the root element\n",
        "\t             the default namespace if any uses 'defaultns' prefix\n",
        "\tpwd          display current working directory\n",
        "\twhereis      display absolute path of [path] or current working directory\n",
        "\tquit         leave shell\n",
        "\tsave [name]  save this document to name or the original name\n",
        "\twrite [name] write the current node to the filename\n",
        "\tvalidate     check the document for errors\n",
        "\trelaxng rng  validate the document against the Relax-NG schemas\n",
        "\tgrep string  search for a string in the subtree\n",
    };
    for (const char *line : kLines) std::fputs(line, o);
}

// Tests each text and comment node by itself. A text match lists the parent, a comment match the
// comment, so an element with two matching text children is listed twice. When the current node is
// itself a text node, its parent is listed although it lies outside the walked subtree.
void grep(xmlShellCtxtPtr ctxt, const char *arg) {
    FILE *o = out(ctxt);
    char path[kPathSize];
    walkSubtree(ctxt->node, [&](xmlNode *n, int) {
        xmlNode *shown;
        if (n->type == XML_TEXT_NODE)
            shown = n->parent;
        else if (n->type == XML_COMMENT_NODE)
            shown = n;
        else
            return;
        if (!shown || !n->content || !xmlStrstr(n->content, ux(arg))) return;
        // No newline follows the path, so the first line of the listing lands beside it. Without a
        // path the listing is still printed.
        if (pathOf(shown, path)) std::fprintf(o, "%s : ", path);
        xmlShellList(ctxt, nullptr, shown);
    });
}

// Replaces the children of the current node by the fragment parsed in its
// context.
void setContent(xmlShellCtxtPtr ctxt, const char *arg) {
    // Stays null when the type test below fails before the parser runs, so the free on the failure
    // path covers both cases.
    xmlNodePtr list = nullptr;
    xmlNodePtr node = ctxt->node;
    // Only an element's content is replaced.  Text, comments, PIs and
    // attributes cannot hold elements; and the fragment parser builds
    // nothing at the document level (elements parsed there are lost), so
    // replacing a document's content would drop the tree for nothing.
    if (node->type != XML_ELEMENT_NODE ||
        xmlParseInNodeContext(node, arg, static_cast<int>(std::strlen(arg)), 0, &list) != XML_ERR_OK) {
        // The old children are still in place here: parsing comes before removal, so a fragment
        // that does not parse leaves the element as it was.
        xmlFreeNodeList(list);
        std::fputs("failed to parse content\n", out(ctxt));
        return;
    }
    // One by one, so a document's DTD is detached from the document too.
    while (xmlNodePtr child = node->children) {
        // Unlinking moves node->children on to the next child, which is what ends the loop, and it
        // must come before the free so that the element never points at released memory.
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    // The parsed list is detached, whatever parent its nodes still name.
    for (xmlNodePtr n = list; n; n = n->next) n->parent = nullptr;
    // An empty list leaves the element without content. If the nodes cannot be added they still
    // belong to this function and are freed here.
    if (list && !xmlAddChildList(node, list)) xmlFreeNodeList(list);
}

// Splits arg in place by writing zeros over the spaces and equals signs. "a=urn:x b=" binds a to
// urn:x and then passes a null URI for b, which removes that prefix. An error stops the loop, but
// pairs handled before it stay registered.
void setNamespaces(xmlShellCtxtPtr ctxt, char *arg) {
    FILE *o = out(ctxt);
    char *p = arg;
    while (*p) {
        char *end = std::strchr(p, ' ');
        if (end) *end = 0;
        // The first equals sign divides the pair, so a URI may contain more of them. Two spaces in
        // a row give an empty pair, which has none and ends the command with the message.
        char *eq = std::strchr(p, '=');
        if (!eq) {
            std::fputs("setns: prefix=[nsuri] required\n", o);
            return;
        }
        *eq = 0;
        const char *href = eq + 1;
        if (!ctxt->xpathContext ||
            xmlXPathRegisterNs(ctxt->xpathContext, ux(p), *href ? ux(href) : nullptr) != 0) {
            std::fprintf(o, "Error: unable to register NS with prefix=\"%s\" and href=\"%s\"\n", p, href);
            return;
        }
        if (!end) return;
        p = end + 1;
    }
}

// Reads only the declarations on the root element itself, not those further down. A default
// namespace needs a made-up prefix because XPath 1.0 takes an unprefixed name to be in no
// namespace.
void setRootNamespaces(xmlShellCtxtPtr ctxt) {
    xmlNodePtr root = xmlDocGetRootElement(ctxt->doc);
    if (!root || !ctxt->xpathContext) return;
    for (xmlNsPtr ns = root->nsDefs; ns; ns = ns->next)
        xmlXPathRegisterNs(ctxt->xpathContext, ns->prefix ? ns->prefix : ux("defaultns"), ns->href);
}

// Dumps a result of whatever type, unlike forSelected, which acts on node sets and merely names
// other types. The context node is set and cleared in the same way.
void xpathCommand(xmlShellCtxtPtr ctxt, const char *arg) {
    if (!*arg) {
        generic("xpath: expression required\n");
        return;
    }
    xmlXPathContextPtr xp = ctxt->xpathContext;
    if (!xp) return;
    xp->node = ctxt->node;
    xmlXPathObjectPtr res = xmlXPathEval(ux(arg), xp);
    xmlXPathDebugDumpObject(out(ctxt), res, 0);
    xmlXPathFreeObject(res);
    xp->node = nullptr;
}

void printPath(xmlShellCtxtPtr ctxt, xmlNode *node) {
    char path[kPathSize];
    if (pathOf(node, path)) std::fprintf(out(ctxt), "%s\n", path);
}

void changeNode(xmlShellCtxtPtr ctxt, char *arg) {
    if (!*arg) {
        // A document begins with the same fields as a node, so it can serve as the current node.
        // Code that needs more than those fields checks the type and casts back.
        ctxt->node = reinterpret_cast<xmlNodePtr>(ctxt->doc);
        return;
    }
    size_t len = std::strlen(arg);
    // "/a/b/" is not a valid XPath expression, so one trailing slash is dropped to give "/a/b".
    // The length test keeps a lone "/", which selects the document.
    if (len > 1 && arg[len - 1] == '/') arg[len - 1] = 0;
    forSelected(ctxt, arg, true, [&](xmlNode *n) {
        // A namespace node is a record without links: it cannot be the
        // current node, so the current node stays.
        if (n->type == XML_NAMESPACE_DECL)
            generic("cannot cd to namespace\n");
        else
            ctxt->node = n;
    });
}

// "/ > ", "p:name > ", "name > " or "? > " for the current node.
void prompt(const xmlShellCtxt *ctxt, char *buffer) {
    // A long name is cut by snprintf to fit the prompt buffer, which affects the display only.
    const xmlNode *n = ctxt->node;
    if (n && isDocument(n))
        std::snprintf(buffer, kPromptSize, "/ > ");
    else if (n && n->name && n->type != XML_NAMESPACE_DECL && n->ns && n->ns->prefix)
        std::snprintf(buffer, kPromptSize, "%s:%s > ", cs(n->ns->prefix), cs(n->name));
    else if (n && n->name && n->type != XML_NAMESPACE_DECL)
        std::snprintf(buffer, kPromptSize, "%s > ", cs(n->name));
    else
        std::snprintf(buffer, kPromptSize, "? > ");
}

// Cuts line into the command word and the argument.  False (after saying
// why) when either does not fit its buffer; an empty command word gives
// an empty command.
bool splitLine(const char *line, char *command, char *arg) {
    const char *p = line;
    while (*p == ' ' || *p == '\t') ++p;
    // Line ends are among the stop characters, so "ls\n" gives the command "ls" and an empty
    // argument.
    size_t n = std::strcspn(p, " \t\n\r");
    // Equality is refused too, since a word of 100 bytes would leave no room for the terminator.
    if (n >= kCommandSize) {
        generic("Command too long (at most %d bytes), line ignored\n", static_cast<int>(kCommandSize - 1));
        return false;
    }
    std::memcpy(command, p, n);
    command[n] = 0;
    p += n;
    while (*p == ' ' || *p == '\t') ++p;
    // Only a line end stops the argument, so inner and trailing blanks stay in it: "cd  a | b"
    // gives "cd" and "a | b". Expressions and fragments with spaces therefore need no quoting.
    size_t m = std::strcspn(p, "\n\r");
    if (m >= kArgSize) {
        generic("Argument too long (at most %d bytes), line ignored\n", static_cast<int>(kArgSize - 1));
        return false;
    }
    std::memcpy(arg, p, m);
    arg[m] = 0;
    return true;
}

// relaxng: compiles the grammar named by arg (its messages on the generic
// channel) and validates the shell's document against it.
void relaxng(xmlShellCtxtPtr ctxt, const char *arg) {
    xmlRelaxNGParserCtxtPtr pctxt = xmlRelaxNGNewParserCtxt(arg);
    xmlRelaxNGPtr schema = pctxt ? xmlRelaxNGParse(pctxt) : nullptr;
    // The compiled schema stands on its own, so the parser context can go before the schema is
    // used. This also covers the failed compile below.
    xmlRelaxNGFreeParserCtxt(pctxt);
    if (!schema) {
        generic("Relax-NG schema %s failed to compile\n", arg);
        return;
    }
    xmlRelaxNGValidCtxtPtr vctxt = xmlRelaxNGNewValidCtxt(schema);
    // A validation context that could not be made counts as -1 and is reported as an internal
    // error, apart from a positive result, which means the document broke the schema.
    int ret = vctxt ? xmlRelaxNGValidateDoc(vctxt, ctxt->doc) : -1;
    // The validation context refers to the schema, so it is released first.
    xmlRelaxNGFreeValidCtxt(vctxt);
    xmlRelaxNGFree(schema);
    const char *name = ctxt->filename ? ctxt->filename : "";
    if (ret == 0)
        generic("%s validates\n", name);
    else if (ret > 0)
        generic("%s fails to validate\n", name);
    else
        generic("%s validation generated an internal error\n", name);
}

// Runs one command; false when it asks to leave.
bool dispatch(xmlShellCtxtPtr ctxt, const char *command, char *arg) {
    // Results of the individual commands are ignored, so a failed one returns true like the rest
    // and the shell carries on. arg must be writable because cd and setns edit it in place.
    FILE *o = out(ctxt);
    auto is = [command](const char *word) { return std::strcmp(command, word) == 0; };
    xmlNodePtr cur = ctxt->node;
    if (is("exit") || is("quit") || is("bye")) return false;
    if (is("help")) {
        help(o);
    } else if (is("validate")) {
        xmlShellValidate(ctxt, arg);
    } else if (is("load")) {
        xmlShellLoad(ctxt, arg);
    } else if (is("relaxng")) {
        relaxng(ctxt, arg);
    } else if (is("save")) {
        xmlShellSave(ctxt, arg);
    } else if (is("write")) {
        if (*arg)
            xmlShellWrite(ctxt, arg, cur);
        else
            generic("Write command requires a filename argument\n");
    } else if (is("grep")) {
        grep(ctxt, arg);
    } else if (is("free")) {
        // atoi gives 0 for text that is not a number, the same value as for no argument.
        xmlMemShow(o, *arg ? std::atoi(arg) : 0);
    } else if (is("pwd")) {
        printPath(ctxt, cur);
    } else if (is("du")) {
        if (*arg)
            forSelected(ctxt, arg, false, [&](xmlNode *n) { xmlShellDu(ctxt, nullptr, n); });
        else
            xmlShellDu(ctxt, nullptr, cur);
    } else if (is("base")) {
        xmlShellBase(ctxt, nullptr, cur);
    } else if (is("set")) {
        setContent(ctxt, arg);
    } else if (is("setns")) {
        if (*arg)
            setNamespaces(ctxt, arg);
        else
            generic("setns: prefix=[nsuri] required\n");
    } else if (is("setrootns")) {
        setRootNamespaces(ctxt);
    } else if (is("xpath")) {
        xpathCommand(ctxt, arg);
    } else if (is("setbase")) {
        xmlNodeSetBase(cur, ux(arg));
    } else if (is("ls") || is("dir")) {
        // ls and dir share one signature, so a single branch serves both. Neither reads the string
        // parameter, which is why null is passed for it.
        int (*fn)(xmlShellCtxtPtr, char *, xmlNodePtr) = is("ls") ? xmlShellList : xmlShellDir;
        if (*arg)
            forSelected(ctxt, arg, false, [&](xmlNode *n) { fn(ctxt, nullptr, n); });
        else
            fn(ctxt, nullptr, cur);
    } else if (is("whereis")) {
        if (*arg)
            forSelected(ctxt, arg, false, [&](xmlNode *n) { printPath(ctxt, n); });
        else
            printPath(ctxt, cur);
    } else if (is("cd")) {
        changeNode(ctxt, arg);
    } else if (is("cat")) {
        if (*arg) {
            forSelected(ctxt, arg, false, [&](xmlNode *n) {
                // Printed before each node so that several results can be told apart. The form
                // without an argument shows one node and omits it.
                std::fputs(" -------\n", o);
                xmlShellCat(ctxt, nullptr, n);
            });
        } else {
            xmlShellCat(ctxt, nullptr, cur);
        }
    } else {
        generic("Unknown command %s\n", command);
    }
    return true;
}

}  // namespace
}  // namespace ostrel::diag

using namespace ostrel::diag;

extern "C" {

// The caller keeps ownership of doc, which must stay alive for the whole call. The function
// returns without starting when a required argument is null or memory runs out.
void xmlShell(xmlDocPtr doc, const char *filename, xmlShellLineReader input, FILE *output) {
    if (!doc || !filename || !input) return;
    auto *ctxt = static_cast<xmlShellCtxtPtr>(xmlMalloc(sizeof(xmlShellCtxt)));
    if (!ctxt) return;
    std::memset(ctxt, 0, sizeof *ctxt);
    ctxt->filename = xmlMemStrdup(filename);
    ctxt->doc = doc;
    ctxt->node = reinterpret_cast<xmlNodePtr>(doc);
    ctxt->output = output ? output : stdout;
    ctxt->input = input;
    // Skipped when the name could not be copied, so the one test below catches both failures.
    ctxt->xpathContext = ctxt->filename ? xmlXPathNewContext(doc) : nullptr;
    if (!ctxt->xpathContext) {
        xmlFree(ctxt->filename);
        xmlFree(ctxt);
        return;
    }

    char promptText[kPromptSize];
    char command[kCommandSize];
    char arg[kArgSize];
    for (;;) {
        prompt(ctxt, promptText);
        char *line = ctxt->input(promptText);
        // A null line is the reader's end of input and leaves the loop as quit does.
        if (!line) break;
        bool go = true;
        // A refused or blank line never reaches dispatch and simply brings the next prompt.
        if (splitLine(line, command, arg) && command[0]) go = dispatch(ctxt, command, arg);
        // The reader must return memory from malloc, since each line is released with free and not
        // with xmlFree.
        std::free(line);
        if (!go) break;
    }

    xmlXPathFreeContext(ctxt->xpathContext);
    // loaded is zero until a load succeeds, so the document passed in by the caller is not freed
    // here, while one the shell read itself is.
    if (ctxt->loaded) xmlFreeDoc(ctxt->doc);
    xmlFree(ctxt->filename);
    xmlFree(ctxt);
}

int xmlShellList(xmlShellCtxtPtr ctxt, char *, xmlNodePtr node) {
    FILE *o = out(ctxt);
    if (!node) {
        std::fputs("NULL\n", o);
        return 0;
    }
    // An entity reference's child is the entity's declaration, which lives
    // in the DTD: the reference is listed as itself.
    if (node->type == XML_NAMESPACE_DECL || node->type == XML_ENTITY_REF_NODE ||
        (!isDocument(node) && !node->children)) {
        xmlLsOneNode(o, node);
        return 0;
    }
    // Lists the children, not the node. An empty document has none and prints nothing, whereas a
    // childless element was listed as itself above.
    for (xmlNodePtr c = node->children; c; c = c->next) xmlLsOneNode(o, c);
    return 0;
}

int xmlShellBase(xmlShellCtxtPtr ctxt, char *, xmlNodePtr node) {
    FILE *o = out(ctxt);
    if (!node) {
        std::fputs("NULL\n", o);
        return 0;
    }
    // A namespace record has no doc field to read, so it is reported as having no base. A string
    // that is returned belongs to this function and is freed below.
    xmlChar *base = node->type == XML_NAMESPACE_DECL ? nullptr : xmlNodeGetBase(node->doc, node);
    if (base)
        std::fprintf(o, "%s\n", cs(base));
    else
        std::fputs(" No base found !!!\n", o);
    xmlFree(base);
    return 0;
}

int xmlShellDir(xmlShellCtxtPtr ctxt, char *, xmlNodePtr node) {
    FILE *o = out(ctxt);
    if (!node)
        std::fputs("NULL\n", o);
    else if (node->type == XML_ATTRIBUTE_NODE)
        xmlDebugDumpAttr(o, reinterpret_cast<xmlAttrPtr>(node), 0);
    else if (isDocument(node))
        xmlDebugDumpDocumentHead(o, reinterpret_cast<xmlDocPtr>(node));
    else
        xmlDebugDumpOneNode(o, node, 0);
    return 0;
}

int xmlShellCat(xmlShellCtxtPtr ctxt, char *, xmlNodePtr node) {
    FILE *o = out(ctxt);
    if (!node) {
        std::fputs("NULL\n", o);
        return 0;
    }
    // The shell's document, when there is one, decides between HTML and XML output, also for nodes
    // inside it.
    xmlDocPtr doc = ctxt ? ctxt->doc : node->doc;
    if (doc && doc->type == XML_HTML_DOCUMENT_NODE) {
        if (node == reinterpret_cast<xmlNodePtr>(doc))
            htmlDocDump(o, doc);
        else
            htmlNodeDumpFile(o, doc, node);
    } else if (node->type == XML_DOCUMENT_NODE) {
        xmlDocDump(o, reinterpret_cast<xmlDocPtr>(node));
    } else {
        xmlElemDump(o, doc, node);
    }
    std::fputs("\n", o);
    return 0;
}

int xmlShellLoad(xmlShellCtxtPtr ctxt, char *filename) {
    if (!ctxt || !filename || !*filename) return -1;
    // The current document's type picks the parser, so a shell started on an HTML document reads
    // further files as HTML, whatever their names.
    bool html = ctxt->doc && ctxt->doc->type == XML_HTML_DOCUMENT_NODE;
    xmlDocPtr doc = html ? htmlParseFile(filename, nullptr) : xmlReadFile(filename, nullptr, 0);
    if (!doc) return -1;
    // Everything that can fail first, so a failure keeps the old state.
    xmlXPathContextPtr xp = xmlXPathNewContext(doc);
    xmlChar *canonic = xmlCanonicPath(ux(filename));
    if (!xp || !canonic) {
        xmlXPathFreeContext(xp);
        xmlFree(canonic);
        xmlFreeDoc(doc);
        return -1;
    }
    // Only a document from an earlier load is freed. On the first load the flag is still 0 and the
    // old document stays with the caller.
    if (ctxt->loaded == 1) xmlFreeDoc(ctxt->doc);
    ctxt->loaded = 1;
    xmlXPathFreeContext(ctxt->xpathContext);
    ctxt->xpathContext = xp;
    ctxt->doc = doc;
    ctxt->node = reinterpret_cast<xmlNodePtr>(doc);
    xmlFree(ctxt->filename);
    // Later saves without a name go to this path, because xmlShellSave falls back to it.
    ctxt->filename = reinterpret_cast<char *>(canonic);
    return 0;
}

int xmlShellWrite(xmlShellCtxtPtr ctxt, char *filename, xmlNodePtr node) {
    if (!filename || !*filename || !node) return -1;
    int ret = 0;
    if (node->type == XML_DOCUMENT_NODE) {
        ret = xmlSaveFile(filename, reinterpret_cast<xmlDocPtr>(node));
    } else if (node->type == XML_HTML_DOCUMENT_NODE) {
        ret = htmlSaveFile(filename, reinterpret_cast<xmlDocPtr>(node));
    } else {
        FILE *f = std::fopen(filename, "w");
        if (!f) {
            ret = -1;
        } else {
            xmlElemDump(f, ctxt ? ctxt->doc : node->doc, node);
            // Buffered output may reach the disk only on closing, so a full disk can show up first
            // in the result of fclose.
            if (std::fclose(f) != 0) ret = -1;
        }
    }
    if (ret < 0) {
        generic("Failed to write to %s\n", filename);
        return -1;
    }
    return 0;
}

int xmlShellSave(xmlShellCtxtPtr ctxt, char *filename) {
    if (!ctxt || !ctxt->doc) return -1;
    // Both a null and an empty name select the stored one; dispatch passes an empty string when
    // the user gave no argument.
    if (!filename || !*filename) filename = ctxt->filename;
    if (!filename) return -1;
    int ret;
    switch (ctxt->doc->type) {
        case XML_DOCUMENT_NODE: ret = xmlSaveFile(filename, ctxt->doc); break;
        case XML_HTML_DOCUMENT_NODE: ret = htmlSaveFile(filename, ctxt->doc); break;
        default:
            generic("To save to subparts of a document use the 'write' command\n");
            return -1;
    }
    if (ret < 0) generic("Failed to save to %s\n", filename);
    return 0;
}

int xmlShellValidate(xmlShellCtxtPtr ctxt, char *dtdFile) {
    if (!ctxt || !ctxt->doc) return -1;
    xmlValidCtxtPtr vctxt = xmlNewValidCtxt();
    if (!vctxt) return -1;
    // Sends the validator's errors and warnings to the same generic channel as the shell's own
    // messages.
    vctxt->callbackData = *__xmlGenericErrorContext();
    vctxt->errorCallback = *__xmlGenericError();
    vctxt->warningCallback = *__xmlGenericError();
    int res;
    // Without a file name the document is checked against its own DTD. Otherwise the named DTD is
    // parsed for this one check and freed again, and -1 is returned if it cannot be read.
    if (!dtdFile || !*dtdFile) {
        res = xmlValidateDocument(vctxt, ctxt->doc);
    } else {
        xmlDtdPtr dtd = xmlParseDTD(nullptr, ux(dtdFile));
        if (dtd) {
            res = xmlValidateDtd(vctxt, ctxt->doc, dtd);
            xmlFreeDtd(dtd);
        } else {
            res = -1;
        }
    }
    xmlFreeValidCtxt(vctxt);
    return res;
}

int xmlShellDu(xmlShellCtxtPtr ctxt, char *, xmlNodePtr tree) {
    if (!tree) return -1;
    FILE *o = out(ctxt);
    // Text, comments and other nodes are walked but print nothing. For a document whose root a
    // holds b, the lines are "/", then a indented by two spaces and b by four.
    walkSubtree(tree, [o](xmlNode *n, int depth) {
        if (isDocument(n)) {
            std::fputs("/\n", o);
        } else if (n->type == XML_ELEMENT_NODE) {
            for (int i = 0; i < depth; ++i) std::fputs("  ", o);
            if (n->ns && n->ns->prefix) std::fprintf(o, "%s:", cs(n->ns->prefix));
            std::fprintf(o, "%s\n", cs(n->name));
        }
    });
    return 0;
}

int xmlShellPwd(xmlShellCtxtPtr, char *buffer, xmlNodePtr node) {
    if (!buffer || !node) return -1;
    xmlChar *path = xmlGetNodePath(node);
    if (!path) return -1;
    size_t n = std::strlen(cs(path));
    // At most 498 bytes and a terminator are written. A longer path is cut and still counts as
    // success.
    if (n > kPathSize - 2) n = kPathSize - 2;
    std::memcpy(buffer, path, n);
    buffer[n] = 0;
    xmlFree(path);
    return 0;
}

void xmlShellPrintNode(xmlNodePtr node) {
    if (!node) return;
    if (node->type == XML_ATTRIBUTE_NODE)
        xmlDebugDumpAttrList(stdout, reinterpret_cast<xmlAttrPtr>(node), 0);
    else if (node->type == XML_DOCUMENT_NODE)
        xmlDocDump(stdout, reinterpret_cast<xmlDocPtr>(node));
    else
        xmlElemDump(stdout, node->type == XML_NAMESPACE_DECL ? nullptr : node->doc, node);
    std::fputs("\n", stdout);
}

// Node sets fall to the silent default; forSelected handles them itself and calls this for the
// other types.
void xmlShellPrintXPathError(int errorType, const char *arg) {
    if (!arg) arg = "Result";
    switch (errorType) {
        case XML_XPATH_UNDEFINED: generic("%s: no such node\n", arg); break;
        case XML_XPATH_BOOLEAN: generic("%s is a Boolean\n", arg); break;
        case XML_XPATH_NUMBER: generic("%s is a number\n", arg); break;
        case XML_XPATH_STRING: generic("%s is a string\n", arg); break;
        case XML_XPATH_USER: generic("%s is user-defined\n", arg); break;
        case XML_XPATH_VALUE_TREE: generic("%s is an XSLT value tree\n", arg); break;
        default: break;
    }
}

void xmlShellPrintXPathResult(xmlXPathObjectPtr) {}

}  // extern "C"
