// SGML catalogs: the keyword-line format read into a table of entries,
// lookups in the table, adding, dumping, and conversion into XML entries.
#include <ostrel/uri.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "core/util.hpp"
#include "io/io.hpp"
#include "process/catalog.hpp"
#include "text/xstr.hpp"
#include "text/chars.hpp"

namespace ostrel::catalog {
namespace {

using ostrel::cs;
using ostrel::ux;

// Works on single Latin-1 bytes. Setting bit 0x20 folds ASCII case, and '@' and '[' land just
// outside a to z. From 0xC0 up everything is a letter except 0xD7 and 0xF7, the multiplication and
// division signs.
bool isLetter(xmlChar c) {
    return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
bool isNameStart(xmlChar c) { return isLetter(c) || c == '_' || c == ':'; }
// NUL is not a name character, so the loop in name() stops at the end of the text without a
// separate test.
bool isNameChar(xmlChar c) {
    return isLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == ':';
}

struct Keyword {
    const char *word;
    int kind;
};
// Keywords match exactly, in upper case. OVERRIDE is handled apart in statement(), and parameter
// entities have no row because they share the word ENTITY.
constexpr Keyword kKeywords[] = {
    {"SYSTEM", kSgmlSystem},       {"PUBLIC", kSgmlPublic},     {"DELEGATE", kSgmlDelegate},
    {"ENTITY", kSgmlEntity},       {"DOCTYPE", kSgmlDoctype},   {"LINKTYPE", kSgmlLinktype},
    {"NOTATION", kSgmlNotation},   {"SGMLDECL", kSgmlSgmldecl}, {"DOCUMENT", kSgmlDocument},
    {"CATALOG", kSgmlCatalog},     {"BASE", kSgmlBase},
};

// NULL for kinds without a row, among them kSgmlPEntity, which sgmlDump names itself.
const char *keywordOf(int kind) {
    for (const Keyword &k : kKeywords)
        if (k.kind == kind) return k.word;
    return nullptr;
}

// The catalog files one load has included, and whether each is still
// being read: a file named again while it is read is a loop; one named
// again after it was read adds nothing (the first entry for a key wins)
// and is skipped, so files that include each other many times over are
// still read once.
struct Includes {
    struct File {
        // Owned by the list and freed in the destructor; includeCatalog hands it over only after
        // the push succeeded.
        xmlChar *url;
        bool open;
    };
    Vec<File> files;
    ~Includes() {
        for (File &f : files) xmlFree(f.url);
    }
    // Compares URL text, so two spellings of one file count as two files; the depth limit still
    // bounds such chains.
    File *find(const xmlChar *url) {
        for (File &f : files)
            if (xmlStrEqual(f.url, url)) return &f;
        return nullptr;
    }
};

// Declared ahead because the recursion is mutual: includeCatalog calls parseText, which runs a new
// SgmlParser.
int parseText(xmlCatalogPtr catal, const xmlChar *text, const char *file, bool super, int depth,
              Includes &inc);

// The parser over one catalog text.  Tokens are copied into growable
// blocks; a name longer than the format allows is an error.
class SgmlParser {
public:
    // The text is borrowed, not copied, and must outlive the parser.
    SgmlParser(xmlCatalogPtr catal, const xmlChar *text, bool super, int depth, Includes &inc)
        : catal_(catal), p_(text), super_(super), depth_(depth), inc_(inc) {}

    // Returns 0 at the end of the text and -1 at the first error. Entries stored before the error
    // remain in the table; callers that want all or nothing must drop the catalog.
    int run(const char *file) {
        // Relative references are resolved against the catalog's own name until a BASE statement
        // replaces it.
        base_.reset(dupStr(ux(file)));
        if (!base_) return oom();
        for (;;) {
            skipBlanks();
            if (!*p_) return 0;
            if (p_[0] == '-' && p_[1] == '-') {
                if (!skipComment()) return syntax("unterminated comment");
                continue;
            }
            Owned<xmlChar> word;
            if (name(word) < 0) return -1;
            // name() returned 0 without a word, so the text here does not start a keyword, for
            // example a stray quote or digit.
            if (!word) return syntax("keyword expected");
            if (statement(word.get()) < 0) return -1;
        }
    }

private:
    int oom() {
        memoryError("allocating catalog data");
        return -1;
    }
    int syntax(const char *what) {
        raise(XML_CATALOG_ERR_SGML_SYNTAX, "SGML catalog syntax error: %s\n", ux(what));
        return -1;
    }

    void skipBlanks() {
        while (isBlankByte(*p_)) p_++;
    }
    // Skips a "--" comment; false when it never ends.
    bool skipComment() {
        // The search begins behind the opening dashes, so "----" is a complete, empty comment.
        const char *end = std::strstr(cs(p_ + 2), "--");
        if (!end) return false;
        p_ = ux(end + 2);
        return true;
    }
    // Blanks (and comments) are required between tokens.
    bool separator() {
        // At least one blank must come first; a comment directly after a token does not separate.
        // False can also mean that a comment never ended.
        if (!isBlankByte(*p_)) return false;
        for (;;) {
            skipBlanks();
            if (p_[0] == '-' && p_[1] == '-') {
                if (!skipComment()) return false;
                continue;
            }
            return true;
        }
    }

    // A name into out (NULL when none starts here); -1 when too long.
    int name(Owned<xmlChar> &out) {
        out.reset();
        if (!isNameStart(*p_)) return 0;
        const xmlChar *start = p_;
        while (isNameChar(*p_)) {
            // Tested before a character is taken, so a name of exactly 100 characters passes and
            // the 101st raises the error.
            if (size_t(p_ - start) >= kMaxSgmlName) {
                raise(XML_CATALOG_ERR_TOO_LONG, "SGML catalog name too long: %.40s...\n", start);
                return -1;
            }
            p_++;
        }
        out.reset(dupBytes(start, size_t(p_ - start)));
        return out ? 0 : oom();
    }

    // A quoted or bare literal of public-ID characters (and '?').
    int literal(Owned<xmlChar> &out) {
        out.reset();
        xmlChar stop = 0;
        // stop holds the opening quote, or 0 for a bare literal.
        if (*p_ == '"' || *p_ == '\'') stop = *p_++;
        const xmlChar *start = p_;
        for (;; p_++) {
            xmlChar c = *p_;
            // A quoted literal ends only at its own kind of quote, so it may contain spaces and,
            // inside double quotes, an apostrophe. A bare one ends at the first blank or at the
            // end of the text.
            if (stop ? c == stop : (c == 0 || isBlankByte(c))) break;
            if (c == 0) return syntax("unterminated literal");
            if (!xmlIsPubidChar_tab[c] && c != '?') return syntax("invalid character in literal");
        }
        size_t len = size_t(p_ - start);
        if (stop) p_++;
        // An empty literal is accepted only when it is written with quotes.
        if (!stop && len == 0) return syntax("literal expected");
        out.reset(dupBytes(start, len));
        return out ? 0 : oom();
    }

    int statement(const xmlChar *word) {
        int kind = kNone;
        for (const Keyword &k : kKeywords)
            if (xmlStrEqual(word, ux(k.word))) kind = k.kind;
        bool override = xmlStrEqual(word, ux("OVERRIDE"));
        if (kind == kNone && !override) return 0;  // unknown keywords are skipped
        if (!separator()) return syntax("blank expected after keyword");
        Owned<xmlChar> first, second;
        if (override) {
            // The value of OVERRIDE is checked for syntax and then dropped.
            if (name(first) < 0) return -1;
            return first ? 0 : syntax("name expected");
        }
        switch (kind) {
        case kSgmlEntity:
            // The percent sign must touch the name, as in "ENTITY %name", because no blanks are
            // skipped after it.
            if (*p_ == '%') {
                kind = kSgmlPEntity;
                p_++;
            }
            [[fallthrough]];
        case kSgmlDoctype:
        case kSgmlLinktype:
        case kSgmlNotation:
            if (name(first) < 0) return -1;
            if (!first) return syntax("name expected");
            if (!separator()) return syntax("blank expected");
            // These statements are only checked; nothing is stored. Entries of these kinds enter
            // the table through sgmlAdd alone.
            return literal(second);
        case kSgmlPublic:
        case kSgmlDelegate:
        case kSgmlSystem: {
            if (literal(first) < 0) return -1;
            if (!separator()) return syntax("blank expected");
            if (literal(second) < 0) return -1;
            // DELEGATE is read in full, so that parsing goes on behind it, but it is not stored
            // either.
            if (kind == kSgmlDelegate) return 0;
            return store(kind, first.get(), second.get());
        }
        case kSgmlBase:
            if (literal(first) < 0) return -1;
            // Applies to the statements that follow in this text. An included catalog has a parser
            // and a base of its own.
            base_.reset(first.release());
            return 0;
        case kSgmlCatalog:
            if (literal(first) < 0) return -1;
            return includeCatalog(first.get());
        default:  // SGMLDECL, DOCUMENT: read and dropped
            return literal(first);
        }
    }

    int store(int kind, const xmlChar *key, const xmlChar *file) {
        xmlChar *normOwned = nullptr;
        const xmlChar *name = key;
        if (kind == kSgmlPublic) {
            // Stored normalized because sgmlGetPublic normalizes its argument too. In
            // /etc/sgml/cat, PUBLIC "-//X//DTD  Y//EN" "y.dtd" is stored under "-//X//DTD Y//EN"
            // with the URL /etc/sgml/y.dtd.
            name = normalizePublic(key, &normOwned);
            if (!name) return 0;  // only blanks
        }
        Owned<xmlChar> normGuard(normOwned);
        Owned<xmlChar> url(xmlBuildURI(file, base_.get()));
        // A reference that cannot be resolved drops this statement only; the parse continues.
        if (!url) return 0;
        // Keeps both forms: the text as written for sgmlDump and the resolved URL for lookups.
        xmlCatalogEntry *e = newEntry(kind, name, file, url.get(), XML_CATALOG_PREFER_NONE, nullptr);
        if (!e) return -1;
        // The first entry for a key wins.
        if (xmlHashAddEntry(catal_->sgml, name, e) != 0) freeEntry(e);
        return 0;
    }

    int includeCatalog(const xmlChar *file) {
        Owned<xmlChar> url(xmlBuildURI(file, base_.get()));
        if (!url) return 0;
        // A super catalog only lists its parts: the file is not opened, and the resolved URL
        // serves as key and as value.
        if (super_) {
            xmlCatalogEntry *e =
                newEntry(kSgmlCatalog, url.get(), url.get(), nullptr, XML_CATALOG_PREFER_NONE, nullptr);
            if (!e) return -1;
            if (xmlHashAddEntry(catal_->sgml, url.get(), e) != 0) freeEntry(e);
            return 0;
        }
        // Catalogs that include each other are a loop; nesting stops at
        // the depth limit too.
        Includes::File *seen = inc_.find(url.get());
        // Must come before the depth test, so naming a finished file again is harmless even at the
        // deepest level.
        if (seen && !seen->open) return 0;
        // Still open means that this file is among those being read now. The -1 passes up through
        // every parser of the load and fails it as a whole.
        if (seen || depth_ >= kMaxDepth) {
            raise(XML_CATALOG_ERR_RECURSION, "Detected recursion in catalog %s\n", url.get());
            return -1;
        }
        Owned<xmlChar> text(sgmlLoadFile(cs(url.get())));
        if (!text) return 0;  // an unreadable catalog is skipped
        // Recorded as open before parsing, so nested catalogs can see it. Until the push succeeds
        // url still owns the string; release() then leaves it to the list.
        if (!inc_.files.push({url.get(), true})) return oom();
        const xmlChar *name = url.release();
        int ret = parseText(catal_, text.get(), cs(name), false, depth_ + 1, inc_);
        // Looked up again by name instead of keeping a pointer, since the nested parse may have
        // pushed more files.
        inc_.find(name)->open = false;
        return ret;
    }

    xmlCatalogPtr catal_;
    const xmlChar *p_;
    bool super_;
    int depth_;
    // Shared by all the parsers of one load; this is how a nested file knows what is already open
    // or done.
    Includes &inc_;
    Owned<xmlChar> base_;
};

int parseText(xmlCatalogPtr catal, const xmlChar *text, const char *file, bool super, int depth,
              Includes &inc) {
    SgmlParser parser(catal, text, super, depth, inc);
    return parser.run(file ? file : "");
}

}  // namespace

xmlChar *sgmlLoadFile(const char *filename, size_t *sizeOut) {
    if (!filename) return nullptr;
    // Catalog names may be plain paths or file: URLs; open() needs the path.
    const char *path = io::stripFileScheme(filename, false);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    ScopeGuard closeFd([fd] { close(fd); });
    struct stat st {};
    // Checked on the open descriptor, so it describes the very file that is read. Directories,
    // pipes and devices are refused.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    // Keeps size + 10, the allocation below, within the range of int.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > INT_MAX - 10) return nullptr;
    size_t size = size_t(st.st_size);
    auto *buf = static_cast<xmlChar *>(xmlMallocAtomic(size + 10));
    if (!buf) {
        memoryError("allocating catalog data");
        return nullptr;
    }
    size_t got = 0;
    // read() may return less than asked for or be interrupted, hence the loop. If the file has
    // shrunk meanwhile, the text is what was read up to there.
    while (got < size) {
        ssize_t n = read(fd, buf + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    buf[got] = 0;
    if (sizeOut) *sizeOut = got;
    return buf;
}

int sgmlParse(xmlCatalogPtr catal, const xmlChar *text, const char *file, bool super, int depth) {
    if (!catal || !text) return -1;
    if (!catal->sgml && !(catal->sgml = xmlHashCreate(10))) {
        memoryError("allocating catalog");
        return -1;
    }
    // Fresh for each load, so a file read by an earlier load may be read again by this one.
    Includes inc;
    return parseText(catal, text, file, super, depth, inc);
}

const xmlChar *sgmlGetPublic(xmlHashTablePtr sgml, const xmlChar *pubID) {
    if (!sgml || !pubID) return nullptr;
    xmlChar *owned = nullptr;
    const xmlChar *norm = normalizePublic(pubID, &owned);
    if (!norm) return nullptr;
    auto *e = static_cast<xmlCatalogEntry *>(xmlHashLookup(sgml, norm));
    // Freed only after the lookup, because norm may point to this string; NULL when the argument
    // was already normal.
    xmlFree(owned);
    // All kinds share one key space, so the type is checked: a SYSTEM entry under the same text is
    // no answer here. The URL still belongs to the entry, so hold the lock while using it.
    return e && e->type == kSgmlPublic ? e->URL : nullptr;
}

const xmlChar *sgmlGetSystem(xmlHashTablePtr sgml, const xmlChar *sysID) {
    if (!sgml || !sysID) return nullptr;
    // System identifiers are compared byte for byte, without any normalization.
    auto *e = static_cast<xmlCatalogEntry *>(xmlHashLookup(sgml, sysID));
    return e && e->type == kSgmlSystem ? e->URL : nullptr;
}

int sgmlAdd(xmlCatalogPtr catal, const xmlChar *type, const xmlChar *orig, const xmlChar *replace) {
    int kind = kNone;
    for (const Keyword &k : kKeywords)
        if (xmlStrEqual(type, ux(k.word))) kind = k.kind;
    if (xmlStrEqual(type, ux("ENTITY %"))) kind = kSgmlPEntity;
    if (kind == kNone || !orig) return -1;
    if (!catal->sgml && !(catal->sgml = xmlHashCreate(10))) {
        memoryError("allocating catalog");
        return -1;
    }
    xmlCatalogEntry *e = newEntry(kind, orig, replace, nullptr, XML_CATALOG_PREFER_NONE, nullptr);
    if (!e) return -1;
    // Unlike in a parsed file, a duplicate key is reported: the old entry stays and the caller
    // gets -1.
    if (xmlHashAddEntry(catal->sgml, orig, e) != 0) {
        freeEntry(e);
        return -1;
    }
    return 0;
}

void sgmlDump(xmlHashTablePtr sgml, FILE *out) {
    if (!sgml) return;
    xmlHashScan(
        sgml,
        [](void *payload, void *data, const xmlChar *) {
            auto *e = static_cast<xmlCatalogEntry *>(payload);
            auto *f = static_cast<FILE *>(data);
            // Tested first because keywordOf knows no word for parameter entities.
            const char *word = e->type == kSgmlPEntity ? "ENTITY %" : keywordOf(e->type);
            if (!word) return;
            bool bare = e->type == kSgmlEntity || e->type == kSgmlPEntity || e->type == kSgmlDoctype ||
                        e->type == kSgmlLinktype || e->type == kSgmlNotation;
            const char *name = e->name ? cs(e->name) : "";
            std::fprintf(f, bare ? "%s %s" : "%s \"%s\"", word, name);
            // Relies on the order of Kind: SYSTEM (13) to DELEGATE (20) take a second operand,
            // while BASE, CATALOG, DOCUMENT and SGMLDECL (21 to 24) have just one.
            if (e->type >= kSgmlSystem && e->type <= kSgmlDelegate)
                std::fprintf(f, " \"%s\"", e->value ? cs(e->value) : "");
            std::fputc('\n', f);
        },
        out);
}

int sgmlConvert(xmlCatalogPtr catal) {
    debugPrintf("Converting SGML catalog to XML\n");
    if (!catal->sgml || !catal->xml) return 0;
    // Carries the results through the scan's data pointer, since a lambda used as a plain callback
    // cannot capture.
    struct State {
        xmlCatalogPtr catal;
        int converted;
    } st{catal, 0};
    xmlHashScan(
        catal->sgml,
        [](void *payload, void *data, const xmlChar *key) {
            auto *s = static_cast<State *>(data);
            auto *e = static_cast<xmlCatalogEntry *>(payload);
            int kind = kNone;
            switch (e->type) {
            case kSgmlSystem: kind = kSystem; break;
            case kSgmlPublic:
            case kSgmlEntity:
            case kSgmlPEntity:
            case kSgmlDoctype:
            case kSgmlLinktype:
            case kSgmlNotation: kind = kPublic; break;
            case kSgmlDelegate: kind = kDelegatePublic; break;
            case kSgmlCatalog: kind = kCatalog; break;
            // BASE, DOCUMENT and SGMLDECL have no XML counterpart; they are deleted below.
            default: break;
            }
            // Unlink without freeing; the entry moves or is deleted below.
            xmlHashRemoveEntry(s->catal->sgml, key, nullptr);
            if (kind == kNone) {
                freeEntry(e);
                return;
            }
            // The entry is changed in place and moved, not copied, so its ownership passes from
            // the table to the XML list.
            e->type = kind;
            e->parent = s->catal->xml;
            xmlCatalogEntry **tail = &s->catal->xml;
            while (*tail) tail = &(*tail)->next;
            *tail = e;
            // Counts moved entries only: a SYSTEM, a PUBLIC and a BASE entry give 2.
            s->converted++;
        },
        &st);
    return st.converted;
}

}  // namespace ostrel::catalog
