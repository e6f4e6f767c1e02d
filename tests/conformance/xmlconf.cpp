/*
 * Turns a zipped conformance suite into judged results. unzipTo writes the archive to disk,
 * readIndex builds TestCase records from the unpacked catalogues, and runOne parses one input into
 * an Outcome that passes weighs against the test's type. Parser messages reach the Outcome only
 * through onError, which runOne installs just for the parse. runOne does not consult skipReason,
 * so a caller has to filter tests first. compare then works on sets of test IDs alone, and knows
 * nothing of why a test failed.
 */
#include "xmlconf.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <zlib.h>

#include <ostrel/error.h>
#include <ostrel/hash.h>
#include <ostrel/runtime.h>
#include <ostrel/parser.h>
#include <ostrel/valid.h>

namespace fs = std::filesystem;

namespace xmlconf {

// Binary mode matters: checksums and canonical output are compared byte for byte, so no newline
// may be translated. When the file cannot be opened, out keeps its old value; an empty file
// succeeds with an empty string.
bool readFile(const std::string &path, std::string &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// --- zip -------------------------------------------------------------------

namespace {

// Reads n bytes, at most 4, as a little-endian number by shifting them in from the last to the
// first: the bytes 50 4b 05 06 give 0x06054b50. The caller must keep at + n within s. The unsigned
// char cast stops bytes from 0x80 up from being sign-extended into the higher bits.
uint32_t le(const std::string &s, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

bool inflateRaw(const char *src, size_t n, size_t expect, std::string &out) {
    out.assign(expect, '\0');
    z_stream z{};
    // Negative window bits select raw deflate, the form zip entries use, with no zlib header or
    // trailer to parse.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(src));
    z.avail_in = static_cast<uInt>(n);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(expect);
    int rc = inflate(&z, Z_FINISH);
    // The whole output must come from a single call into a buffer of exactly expect bytes. A
    // longer stream runs out of room before its end, and a shorter one ends with too small a
    // total, so both are refused.
    bool ok = rc == Z_STREAM_END && z.total_out == expect;
    inflateEnd(&z);
    return ok;
}

} // namespace

std::string unzipTo(const std::string &zipPath, const std::string &dest) {
    std::string zip;
    if (!readFile(zipPath, zip)) return "cannot read " + zipPath;
    // The end-of-central-directory record sits in the last 64 KiB + 22 bytes.
    size_t eocd = std::string::npos;
    // Searches backwards from the last place the 22-byte record can start; without an archive
    // comment the first probe hits. The limit of 65557 is 22 plus 65535, the longest comment a
    // 16-bit length can describe.
    for (size_t i = zip.size() >= 22 ? zip.size() - 22 : 0;; i--) {
        if (le(zip, i, 4) == 0x06054b50) { eocd = i; break; }
        if (i == 0 || zip.size() - i > 65557) break;
    }
    if (eocd == std::string::npos) return "no end-of-central-directory record";
    // Offset 10 of the record holds the total number of entries and offset 16 the position of the
    // central directory.
    size_t count = le(zip, eocd + 10, 2), at = le(zip, eocd + 16, 4);
    for (size_t k = 0; k < count; k++) {
        // A central header has 46 fixed bytes, followed by the name, extra field and comment,
        // whose lengths are read below.
        if (at + 46 > zip.size() || le(zip, at, 4) != 0x02014b50) return "bad central directory";
        uint32_t method = le(zip, at + 10, 2), csize = le(zip, at + 20, 4),
                 usize = le(zip, at + 24, 4), nlen = le(zip, at + 28, 2),
                 xlen = le(zip, at + 30, 2), clen = le(zip, at + 32, 2),
                 local = le(zip, at + 42, 4);
        std::string name = zip.substr(at + 46, nlen);
        // Moves to the next header now, so that the directory case can continue early. The
        // checksum test further down has to undo this step: with a 5-byte name and nothing else,
        // at grows by 51, and at - 51 + 16 is this entry's CRC field again.
        at += 46 + nlen + xlen + clen;
        // Refuses names that could land outside dest. The test for two dots is broad, so a name
        // such as "a..b" is refused too. The whole unpack stops here, but entries written earlier
        // stay on disk.
        if (name.find("..") != std::string::npos || name.empty() || name[0] == '/')
            return "unsafe entry name " + name;
        fs::path target = fs::path(dest) / name;
        if (name.back() == '/') {
            fs::create_directories(target);
            continue;
        }
        if (local + 30 > zip.size() || le(zip, local, 4) != 0x04034b50) return "bad local header";
        // The local header has its own name and extra lengths, which may differ from the central
        // ones, so the data offset must use these: a header at 0 with a 5-byte name and 28 extra
        // bytes puts the data at 63. The sizes still come from the central directory, because a
        // local header may leave them zero.
        size_t data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
        if (data + csize > zip.size()) return "truncated entry " + name;
        std::string body;
        // Method 0 is stored and method 8 is deflate; every other method ends in the "cannot
        // inflate" error.
        if (method == 0) body = zip.substr(data, csize);
        else if (method != 8 || !inflateRaw(zip.data() + data, csize, usize, body))
            return "cannot inflate " + name;
        if (crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size())) !=
            le(zip, at - 46 - nlen - xlen - clen + 16, 4))
            return "checksum mismatch in " + name;
        fs::create_directories(target.parent_path());
        std::ofstream o(target, std::ios::binary);
        o.write(body.data(), static_cast<std::streamsize>(body.size()));
        if (!o) return "cannot write " + target.string();
    }
    return "";
}

// --- the index -------------------------------------------------------------

namespace {

// Cuts comments out and joins the text around them, so "a<!--b-->c" becomes "ac". A comment that
// is never closed drops the rest of the text. The search for the end starts after the four opening
// characters, so "<!-->" does not close itself.
std::string stripComments(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t c = text.find("<!--", i);
        if (c == std::string_view::npos) { out.append(text.substr(i)); break; }
        out.append(text.substr(i, c - i));
        size_t e = text.find("-->", c + 4);
        if (e == std::string_view::npos) break;
        i = e + 3;
    }
    return out;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The Name="value" pairs of a tag's inside, either quote.
std::map<std::string, std::string> attributesOf(std::string_view tag);

std::string unescape(std::string v) {
    // The ampersand comes last on purpose: "&amp;lt;" must end as the text "&lt;", and an earlier
    // ampersand pass would let the "&lt;" step turn it into "<".
    static const std::pair<const char *, const char *> refs[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (auto [from, to] : refs)
        for (size_t p; (p = v.find(from)) != std::string::npos;) v.replace(p, strlen(from), to);
    return v;
}

// Expects the text between the element name and the closing '>'. Each round either moves past a
// closing quote or leaves the loop, so it ends on malformed input and keeps the pairs read before
// it. A repeated name keeps its last value.
std::map<std::string, std::string> attributesOf(std::string_view tag) {
    std::map<std::string, std::string> a;
    size_t i = 0;
    while (i < tag.size()) {
        while (i < tag.size() && (isSpace(tag[i]) || tag[i] == '/')) i++;
        size_t nameAt = i;
        while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '=') i++;
        std::string name(tag.substr(nameAt, i - nameAt));
        while (i < tag.size() && isSpace(tag[i])) i++;
        // Also the normal way out after trailing blanks or the slash of an empty element: the name
        // is then empty and i is at the end.
        if (i >= tag.size() || tag[i] != '=') break;
        i++;
        while (i < tag.size() && isSpace(tag[i])) i++;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) break;
        size_t end = tag.find(tag[i], i + 1);
        if (end == std::string_view::npos) break;
        a[name] = unescape(std::string(tag.substr(i + 1, end - i - 1)));
        i = end + 1;
    }
    return a;
}

} // namespace

std::vector<std::map<std::string, std::string>> scanTestTags(std::string_view text) {
    std::vector<std::map<std::string, std::string>> tags;
    std::string body = stripComments(text);
    for (size_t i = 0; (i = body.find("<TEST", i)) != std::string::npos;) {
        // "<TEST" is also the start of "<TESTCASES" and "<TESTSUITE", so only a blank right after
        // it marks a wanted tag. At the very end of the text '>' stands in, which is not a blank.
        char next = i + 5 < body.size() ? body[i + 5] : '>';
        size_t end = body.find('>', i);
        if (end == std::string::npos) break;
        if (isSpace(next))
            tags.push_back(attributesOf(std::string_view(body).substr(i + 5, end - i - 5)));
        i = end;
    }
    return tags;
}

// The first matching prefix wins, so "ibm-xml1.1" has to be tried before "ibm". "eduni-misc"
// becomes "Edinburgh misc", and an unknown name is returned unchanged.
std::string collectionOf(std::string_view n) {
    auto starts = [&](std::string_view p) { return n.substr(0, p.size()) == p; };
    if (starts("jclark")) return "James Clark";
    if (starts("xerox")) return "Fuji Xerox";
    if (starts("sun")) return "Sun";
    if (starts("nist")) return "OASIS/NIST";
    if (starts("ibm-xml1.1")) return "IBM XML 1.1";
    if (starts("ibm")) return "IBM XML 1.0";
    if (starts("eduni-")) return "Edinburgh " + std::string(n.substr(6));
    return std::string(n);
}

bool readIndex(const std::string &root, std::vector<TestCase> &tests, std::string &why) {
    std::string master;
    if (!readFile(root + "/xmlconf.xml", master)) {
        why = "cannot read " + root + "/xmlconf.xml";
        return false;
    }
    // Must precede both scans below, or declarations and references that are commented out would
    // count.
    master = stripComments(master);
    // <!ENTITY name SYSTEM "file"> in the internal subset.
    std::map<std::string, std::string> files;
    // The 8 skipped characters are "<!ENTITY" itself. From ' sun SYSTEM "sun/a.xml"' the stream
    // yields the name, the keyword and the quoted file, whose quotes are then cut off. A parameter
    // entity reads as the name "%" followed by a word other than SYSTEM, and is passed over.
    for (size_t i = 0; (i = master.find("<!ENTITY", i)) != std::string::npos; i++) {
        std::istringstream decl(master.substr(i + 8, master.find('>', i) - i - 8));
        std::string name, keyword, file;
        if (decl >> name >> keyword >> file && keyword == "SYSTEM" && file.size() > 2)
            files[name] = file.substr(1, file.size() - 2);
    }
    size_t bodyAt = master.find("<TESTSUITE");
    if (bodyAt == std::string::npos) {
        why = "no TESTSUITE element";
        return false;
    }
    // Starting at the TESTSUITE element keeps ampersands in the internal subset out of the
    // reference scan.
    std::string body = master.substr(bodyAt);
    // References drive the reading: an entity that is declared but not referenced adds no tests,
    // and the order of references sets the order of tests. On a later failure the tests gathered
    // so far stay in the vector.
    for (size_t amp = 0; (amp = body.find('&', amp)) != std::string::npos; amp++) {
        auto f = files.find(body.substr(amp + 1, body.find(';', amp) - amp - 1));
        if (f == files.end()) continue; // a predefined or character reference
        fs::path catalogue = fs::path(root) / f->second;
        std::string text;
        if (!readFile(catalogue.string(), text)) {
            why = "cannot read " + catalogue.string();
            return false;
        }
        for (auto &a : scanTestTags(text)) {
            TestCase t;
            // Leaves the member alone when the attribute is absent, which is how the defaults set
            // in TestCase survive.
            auto get = [&](const char *k, std::string &to) {
                if (auto it = a.find(k); it != a.end()) to = it->second;
            };
            get("ID", t.id); get("TYPE", t.type); get("URI", t.uri);
            get("ENTITIES", t.entities); get("OUTPUT", t.output); get("VERSION", t.version);
            get("EDITION", t.edition); get("RECOMMENDATION", t.recommendation);
            get("NAMESPACE", t.ns); get("SECTIONS", t.sections);
            t.collection = collectionOf(f->first);
            // For a catalogue root/sun/cat.xml, the URI "valid/a.xml" gives root/sun/valid/a.xml.
            // Normalizing is purely textual and does not need the file to exist.
            t.file = (catalogue.parent_path() / t.uri).lexically_normal().string();
            if (!t.output.empty())
                t.outputFile = (catalogue.parent_path() / t.output).lexically_normal().string();
            tests.push_back(std::move(t));
        }
    }
    return true;
}

std::string skipReason(const TestCase &t) {
    // Splits into whole words, so "1.0 1.1" contains "1.0" and the test runs. An empty version or
    // edition attribute sets no limit.
    auto words = [](const std::string &s) {
        std::set<std::string> w;
        std::istringstream in(s);
        for (std::string x; in >> x;) w.insert(x);
        return w;
    };
    if (!t.version.empty() && !words(t.version).count("1.0")) return "XML 1.1 only";
    // Exact comparison, so a value such as "XML1.0-errata4e" is not skipped.
    if (t.recommendation == "XML1.1" || t.recommendation == "NS1.1") return "XML 1.1 only";
    if (!t.edition.empty() && !words(t.edition).count("5")) return "editions before the fifth";
    return "";
}

// --- running a test --------------------------------------------------------

namespace {

// The user data handed to onError; the Outcome belongs to runOne and must outlive the parse.
struct Capture {
    Outcome *o;
};

// Called for each message while runOne parses. Warnings are dropped, and each remaining error sets
// exactly one flag, so one document can collect several flags over several calls.
void onError(void *data, xmlErrorPtr e) {
    auto *c = static_cast<Capture *>(data);
    if (e == nullptr || e->level < XML_LEVEL_ERROR) return;
    // The tree builder raises the validity checks it makes itself (no DTD,
    // standalone defaults) in the DTD domain; the validator in its own.
    // "No DTD found" (522, and 94 from the SAX1 path) is set aside: it is
    // the violation only when the document truly has no DOCTYPE (runOne
    // decides); with one, it means we failed to read the DTD.
    bool noDtd = e->code == 522 || e->code == 94;
    if (e->domain == XML_DOMAIN_VALID || e->domain == XML_DOMAIN_DTD) {
        if (noDtd) c->o->noDtd = true;
        else c->o->validError = true;
    }
    // An undeclared entity where the DTD may declare it unseen (after a
    // parameter-entity reference, or with an external subset) is the
    // Entity Declared constraint: the parser raises it as error 27 and
    // clears its valid flag, so it counts as the validity error it is.
    else if (e->domain == XML_DOMAIN_PARSER && e->code == XML_WAR_UNDECLARED_ENTITY &&
             e->level == XML_LEVEL_ERROR)
        c->o->validError = true;
    // Any other parser error of level error is what XML calls an error, one
    // the processor reports and recovers from (a system identifier that is
    // not a URI, 91): the document stays well-formed.
    else if (e->domain == XML_DOMAIN_PARSER && e->level == XML_LEVEL_ERROR) c->o->xmlError = true;
    else c->o->wfError = true;
    // Only the first error is kept, whichever flag it set, including a "No DTD" message. Trailing
    // newlines go, because the report puts this text at the end of a single line.
    if (c->o->firstError.empty()) {
        std::ostringstream s;
        s << "domain " << e->domain << " code " << e->code << ": "
          << (e->message ? e->message : "");
        c->o->firstError = s.str();
        while (!c->o->firstError.empty() && c->o->firstError.back() == '\n')
            c->o->firstError.pop_back();
    }
}

} // namespace

int optionsFor(const TestCase &t) {
    int opts = XML_PARSE_SUBST_ENTITIES | XML_PARSE_NO_NETWORK | XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS;
    // Validation tests need the external DTD and its defaulted attributes whatever ENTITIES says,
    // so this return comes before the ENTITIES and NAMESPACE rules, which affect only the other
    // types.
    if (t.type == "valid" || t.type == "invalid")
        return opts | XML_PARSE_LOAD_DTD | XML_PARSE_VALIDATE | XML_PARSE_DEFAULT_ATTRS;
    if (t.entities == "parameter" || t.entities == "both") opts |= XML_PARSE_LOAD_DTD;
    if (t.ns == "no") opts |= XML_PARSE_SAX1;
    return opts;
}

Outcome runOne(const TestCase &t) {
    Outcome o;
    std::string text;
    if (!readFile(t.file, text)) {
        o.wfError = true;
        o.firstError = "cannot read " + t.file;
        return o;
    }
    Capture cap{&o};
    xmlSetStructuredErrorFunc(&cap, onError);
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), t.file.c_str(),
                                  nullptr, optionsFor(t));
    // The handler holds a pointer to the local cap, so it has to be removed before this function
    // returns. It also goes before canonical is called, so only messages from the parse are
    // recorded.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    o.parsed = doc != nullptr;
    // "No DTD found" is the violation itself unless the DOCTYPE names an
    // external subset we could not read: without a DOCTYPE, or with an
    // internal subset alone that declares no element, the root element
    // cannot be declared.
    bool namesExternal =
        doc != nullptr && doc->intSubset && (doc->intSubset->systemId || doc->intSubset->externalId);
    if (doc != nullptr && o.noDtd && !doc->extSubset && !namesExternal) {
        o.noDtd = false;
        o.validError = true;
    }
    if (doc != nullptr && t.type == "valid" && !t.outputFile.empty()) {
        std::string expect;
        o.outputChecked = true;
        // canonical reads the tree, so this has to happen before the document is freed. The
        // comparison is byte for byte, and an expected file that cannot be read counts as a
        // mismatch.
        o.canonical = canonical(doc);
        o.outputMatches = readFile(t.outputFile, expect) && expect == o.canonical;
    }
    xmlFreeDoc(doc);
    return o;
}

// Well-formed means that a tree came back and no wfError was raised; a recoverable xmlError does
// not spoil it. For "invalid" a validity error is required, so noDtd alone is not enough. For
// "valid", a remaining noDtd means the DTD was not read, and the test fails.
bool passes(const TestCase &t, const Outcome &o) {
    bool wf = o.parsed && !o.wfError;
    if (t.type == "not-wf") return !wf;
    if (t.type == "invalid") return wf && o.validError;
    if (t.type == "valid")
        return wf && !o.xmlError && !o.validError && !o.noDtd && (!o.outputChecked || o.outputMatches);
    return true; // "error": recorded, never judged
}

// --- canonical form --------------------------------------------------------

namespace {

// A null string writes nothing. Tabs and line ends become character references, so "x" followed by
// a newline gives "x&#10;". Bytes of multi-byte UTF-8 characters match no case and are copied
// unchanged.
void escape(std::string &out, const xmlChar *s, bool attr) {
    for (; s && *s; s++) {
        switch (*s) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += attr ? "&quot;" : "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += static_cast<char>(*s);
        }
    }
}

std::string qname(const xmlChar *prefix, const xmlChar *name) {
    std::string q;
    if (prefix) q = std::string(reinterpret_cast<const char *>(prefix)) + ":";
    return q + reinterpret_cast<const char *>(name);
}

std::string str(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : ""; }

void writeNodes(std::string &out, const xmlNode *n, bool siblings = true);

// Gathers namespace declarations and attributes in one list, because they have to be sorted
// together: p:b comes before xmlns, and xmlns before xmlns:p. An empty element still gets both a
// start and an end tag.
void writeElement(std::string &out, const xmlNode *e) {
    std::string name = qname(e->ns ? e->ns->prefix : nullptr, e->name);
    // Namespace declarations are attributes to a processor that knows no
    // namespaces, which is what the canonical form describes.
    std::vector<std::pair<std::string, std::string>> atts;
    for (const xmlNs *ns = e->nsDefs; ns; ns = ns->next)
        atts.emplace_back(ns->prefix ? "xmlns:" + str(ns->prefix) : "xmlns", str(ns->href));
    for (const xmlAttr *a = e->properties; a; a = a->next) {
        // The content is a fresh allocation owned by the caller; str copies it into the list
        // before it is freed.
        xmlChar *v = xmlNodeGetContent(reinterpret_cast<const xmlNode *>(a));
        atts.emplace_back(qname(a->ns ? a->ns->prefix : nullptr, a->name), str(v));
        xmlFree(v);
    }
    std::sort(atts.begin(), atts.end()); // UTF-8 byte order is code point order
    out += "<" + name;
    for (auto &[k, v] : atts) {
        out += " " + k + "=\"";
        escape(out, reinterpret_cast<const xmlChar *>(v.c_str()), true);
        out += "\"";
    }
    out += ">";
    writeNodes(out, e->children);
    out += "</" + name + ">";
}

// Works with writeElement by mutual recursion, so the call depth follows the depth of the tree.
// With siblings false only n itself is written, which canonical needs to pick single instructions
// out of the subset. CDATA is escaped like text and leaves no mark of its own.
void writeNodes(std::string &out, const xmlNode *n, bool siblings) {
    for (; n; n = siblings ? n->next : nullptr) {
        switch (n->type) {
        case XML_ELEMENT_NODE: writeElement(out, n); break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE: escape(out, n->content, false); break;
        case XML_PI_NODE:
            // The space is written even without content, so <?x?> comes out as <?x ?>.
            out += "<?" + str(n->name) + " " + str(n->content) + "?>";
            break;
        case XML_ENTITY_REF_NODE: writeNodes(out, n->children); break;
        default: break; // comments, DTD nodes
        }
    }
}

// A public identifier as it is matched: runs of blanks as one space, none
// at either end.  The tree keeps the literal as written.
std::string normalizedPublicId(const xmlChar *id) {
    std::string out;
    // A blank is only remembered, and written once the next other character arrives. So ' a  b '
    // gives 'a b': leading blanks find out empty, and trailing ones are never followed by
    // anything. The id must not be null.
    bool blank = false;
    for (const xmlChar *p = id; *p; p++) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += static_cast<char>(*p);
    }
    return out;
}

// Hash table callback. emplace keeps the first notation of a name, and canonical scans the
// internal subset first, so that declaration wins over an external one. The map holds pointers
// into the document, not copies.
void collectNotation(void *payload, void *data, const xmlChar *) {
    auto *all = static_cast<std::map<std::string, const xmlNotation *> *>(data);
    auto *nota = static_cast<const xmlNotation *>(payload);
    all->emplace(str(nota->name), nota);
}

} // namespace

std::string canonical(const xmlDoc *doc) {
    std::string out;
    // The suite's outputs carry the processing instructions of the internal
    // subset first, ahead of the notations.
    if (doc->intSubset)
        for (const xmlNode *n = doc->intSubset->children; n; n = n->next)
            if (n->type == XML_PI_NODE) writeNodes(out, n, false);
    // The map also supplies the order: a hash scan promises none, while the output lists notations
    // by name.
    std::map<std::string, const xmlNotation *> notations;
    for (const xmlDtd *d : {doc->intSubset, doc->extSubset})
        if (d && d->notations)
            xmlHashScan(static_cast<xmlHashTablePtr>(d->notations), collectNotation, &notations);
    // Without notations no DOCTYPE is written at all, even when the document has one.
    if (!notations.empty()) {
        const xmlNode *root = xmlDocGetRootElement(doc);
        out += "<!DOCTYPE " + (doc->intSubset ? str(doc->intSubset->name) : str(root->name)) + " [\n";
        for (auto &[name, nota] : notations) {
            out += "<!NOTATION " + name;
            if (nota->publicId) {
                out += " PUBLIC '" + normalizedPublicId(nota->publicId) + "'";
                if (nota->systemId) out += " '" + str(nota->systemId) + "'";
            } else {
                out += " SYSTEM '" + str(nota->systemId) + "'";
            }
            out += ">\n";
        }
        out += "]>\n";
    }
    // The DTD node is among these children too, but writeNodes ignores its type, so the
    // instructions written above are not repeated.
    writeNodes(out, doc->children);
    return out;
}

// --- the deviation list ----------------------------------------------------

bool readDeviations(const std::string &path, std::map<std::string, std::string> &out,
                    std::string &why) {
    std::string text;
    if (!readFile(path, text)) {
        why = "cannot read " + path;
        return false;
    }
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        lineNo++;
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        size_t sp = line.find_first_of(" \t", start);
        // An ID followed by nothing, or only by blanks, leaves reasonAt at npos and is refused.
        size_t reasonAt = sp == std::string::npos ? sp : line.find_first_not_of(" \t", sp);
        if (reasonAt == std::string::npos) {
            why = path + ":" + std::to_string(lineNo) + ": a deviation needs a reason";
            return false;
        }
        std::string id = line.substr(start, sp - start);
        // Entries are added to what out already holds, so an ID left from an earlier call counts
        // as a duplicate as well.
        if (!out.emplace(id, line.substr(reasonAt)).second) {
            why = path + ":" + std::to_string(lineNo) + ": " + id + " listed twice";
            return false;
        }
    }
    return true;
}

// A listed test that failed is the expected case and appears in no list. A skipped test is in
// neither set, so listing it puts it in unknownIds. The inputs are ordered containers, so each
// result comes out sorted by ID.
Comparison compare(const std::map<std::string, std::string> &listed,
                   const std::set<std::string> &failed, const std::set<std::string> &passed) {
    Comparison c;
    for (auto &id : failed)
        if (!listed.count(id)) c.newFailures.push_back(id);
    for (auto &[id, reason] : listed) {
        if (passed.count(id)) c.nowPassing.push_back(id);
        else if (!failed.count(id)) c.unknownIds.push_back(id);
    }
    return c;
}

} // namespace xmlconf
