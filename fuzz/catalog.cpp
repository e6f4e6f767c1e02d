// Catalogs: two catalog files chosen by the fuzzer, each XML or SGML, read
// through explicit catalogs and queried with identifiers the fuzzer picks.
//
// Input: control byte, then the text of a.xml, a NUL, the text of b.xml
// (a.xml may name it: nextCatalog, delegates, CATALOG), a NUL, then
// queries separated by NULs: the first byte of each selects public,
// system, both (split at the first '\n') or URI resolution.  Option bits:
// 1 debug output on (swallowed), 2 add and remove entries, dump and
// convert, 4 read a.xml as an SGML super catalog too, 8 resolve through a
// per-document list as well.
//
// Promises checked: no memory error, UB or leak whatever the files say
// (loops included); a lookup repeated on the same catalog gives the same
// answer (files are read once and cached); after cleanup nothing is live.
#include "fuzz.hpp"

#include <ostrel/catalog.h>
#include <ostrel/io.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace ostrel::fuzz;

namespace {

const std::string &dir() {
    static const std::string d = [] {
        char tmpl[] = "/tmp/ostrel-fuzz-catalog-XXXXXX";
        const char *made = mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return d;
}

void writeFile(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::string take(xmlChar *s) {
    std::string r = s ? reinterpret_cast<const char *>(s) : "";
    xmlFree(s);
    return r;
}

std::string resolve(xmlCatalogPtr c, const std::string &q) {
    if (q.empty()) return "";
    std::string id = q.substr(1);
    switch (q[0] & 3) {
    case 0: return take(xmlACatalogResolvePublic(c, X(id)));
    case 1: return take(xmlACatalogResolveSystem(c, X(id)));
    case 2: {
        size_t nl = id.find('\n');
        std::string pub = id.substr(0, nl), sys = nl == std::string::npos ? "" : id.substr(nl + 1);
        return take(xmlACatalogResolve(c, X(pub), sys.empty() ? nullptr : X(sys)));
    }
    default: return take(xmlACatalogResolveURI(c, X(id)));
    }
}

// Catalog files named by URL would be fetched over the network: only
// local files open.
xmlParserInputBufferPtr localOnly(const char *uri, int enc) {
    if (std::strstr(uri, "://") && std::strncmp(uri, "file://", 7) != 0) return nullptr;
    return __xmlParserInputBufferCreateFilename(uri, static_cast<xmlCharEncoding>(enc));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    unsigned opts = begin(in);
    static bool hooked = (xmlParserInputBufferCreateFilenameDefault(localOnly), true);
    (void)hooked;
    const std::string a = dir() + "/a.xml", b = dir() + "/b.xml";
    writeFile(a, in.str());
    writeFile(b, in.str());
    std::vector<std::string> queries;
    while (in.left() && queries.size() < 16) queries.push_back(in.str());

    xmlCatalogSetDebug(opts & 1 ? 2 : 0);
    xmlCatalogPtr cat = xmlLoadACatalog(a.c_str());
    if (cat) {
        for (const std::string &q : queries) {
            std::string first = resolve(cat, q);
            std::string again = resolve(cat, q);
            FUZZ_CHECK(Alloc::hit() || first == again);
        }
        if (opts & 2) {
            xmlACatalogAdd(cat, X("system"), X("http://fuzz/"), X("file:///fuzz.dtd"));
            xmlACatalogAdd(cat, X("PUBLIC"), X("-//F//EN"), X("f.dtd"));
            if (!queries.empty()) xmlACatalogRemove(cat, X(queries[0]));
            if (FILE *null = std::fopen("/dev/null", "w")) {
                xmlACatalogDump(cat, null);
                std::fclose(null);
            }
            xmlConvertSGMLCatalog(cat);
            for (const std::string &q : queries) resolve(cat, q);
            xmlCatalogIsEmpty(cat);
        }
        xmlFreeCatalog(cat);
    }
    if (opts & 4) {
        if (xmlCatalogPtr super = xmlLoadSGMLSuperCatalog(a.c_str())) {
            for (const std::string &q : queries) resolve(super, q);
            xmlFreeCatalog(super);
        }
    }
    if (opts & 8) {
        void *local = xmlCatalogAddLocal(nullptr, X(a));
        local = xmlCatalogAddLocal(local, X(b));
        for (const std::string &q : queries) {
            take(xmlCatalogLocalResolve(local, q.empty() ? nullptr : X(q), X(q)));
            take(xmlCatalogLocalResolveURI(local, X(q)));
        }
        xmlCatalogFreeLocal(local);
    }
    xmlCatalogSetDebug(0);
    // The file cache holds what was read; cleanup releases it, so the next
    // run reads the new files.
    xmlCatalogCleanup();
    end();
    return 0;
}
