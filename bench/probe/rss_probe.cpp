// Memory probe: one measurement per process, printed as one JSON line, so
// that each run starts from a clean heap and its own peak.
//
//   rss_probe tree FILE       parse FILE into our tree (xmlReadMemory,
//                             default options); peak and retained resident
//                             memory above the loaded input, and the floor
//                             the tree's records, names and texts need
//   rss_probe pugixml FILE    the same through pugixml's load_buffer
//   rss_probe stream BYTES    BYTES of generated records pushed through
//                             xmlCreatePushParserCtxt + xmlParseChunk in
//                             64 KiB chunks to empty SAX2 handlers, made on
//                             the fly so the input never sits in memory;
//                             the peak resident size of the whole process
//
// Resident sizes come from /proc/self/status (VmRSS, VmHWM).  The peak is
// reset after the input is loaded (writing 5 to /proc/self/clear_refs),
// so "peak" is what the parse itself added; where the reset is refused the
// figure includes the input and says so ("hwm_reset": false).
#include <ostrel/parser.h>
#include <ostrel/sax2.h>
#include <ostrel/tree.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#ifdef OSTREL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

long statusKb(const char *field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    while (std::getline(f, line))
        if (line.compare(0, n, field) == 0 && line[n] == ':') return std::atol(line.c_str() + n + 1);
    return -1;
}

bool resetPeak() {
    std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// Page faults (minor and major) of the process so far.
long faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

std::string readFile(const char *path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// What the tree holds at a minimum: every record at its size, every text
// once with its terminator, every distinct name once (names are interned).
struct Floor {
    size_t nodes = 0, attrs = 0, nsDecls = 0, textBytes = 0, nameBytes = 0;
    std::set<std::string_view> names;

    void name(const xmlChar *s) {
        if (s && names.insert(reinterpret_cast<const char *>(s)).second)
            nameBytes += std::strlen(reinterpret_cast<const char *>(s)) + 1;
    }
    void text(const xmlChar *s) {
        if (s) textBytes += std::strlen(reinterpret_cast<const char *>(s)) + 1;
    }
    void walk(xmlNode *n) {
        for (; n; n = n->next) {
            ++nodes;
            if (n->type == XML_ELEMENT_NODE) {
                name(n->name);
                for (xmlNs *ns = n->nsDefs; ns; ns = ns->next) {
                    ++nsDecls;
                    name(ns->prefix), name(ns->href);
                }
                for (xmlAttr *a = n->properties; a; a = a->next) {
                    ++attrs;
                    name(a->name);
                    walk(a->children);
                }
            } else if (n->type == XML_TEXT_NODE || n->type == XML_COMMENT_NODE ||
                       n->type == XML_CDATA_SECTION_NODE || n->type == XML_PI_NODE) {
                text(n->content);
            }
            if (n->type != XML_ENTITY_REF_NODE) walk(n->children);
        }
    }
    size_t bytes() const {
        return sizeof(xmlDoc) + nodes * sizeof(xmlNode) + attrs * sizeof(xmlAttr) +
               nsDecls * sizeof(xmlNs) + textBytes + nameBytes;
    }
};

int tree(const char *path) {
    std::string input = readFile(path);
    long base = statusKb("VmRSS");
    bool reset = resetPeak();
    long faults0 = faults();
    auto t0 = std::chrono::steady_clock::now();
    xmlDocPtr doc = xmlReadMemory(input.data(), static_cast<int>(input.size()), path, nullptr, 0);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    long parseFaults = faults() - faults0;
    long peak = statusKb("VmHWM"), retained = statusKb("VmRSS");
    if (!doc) {
        std::fprintf(stderr, "rss_probe: cannot parse %s\n", path);
        return 1;
    }
    Floor fl;
    fl.walk(doc->children);
    std::printf("{\"mode\": \"tree\", \"file\": \"%s\", \"input_bytes\": %zu, \"hwm_reset\": %s, "
                "\"peak_kb\": %ld, \"retained_kb\": %ld, \"floor_bytes\": %zu, \"nodes\": %zu, "
                "\"attrs\": %zu, \"ns_decls\": %zu, \"text_bytes\": %zu, \"name_bytes\": %zu, "
                "\"sizeof_node\": %zu, \"sizeof_attr\": %zu, \"seconds\": %.3f, \"faults\": %ld}\n",
                path, input.size(), reset ? "true" : "false", peak - base, retained - base,
                fl.bytes(), fl.nodes, fl.attrs, fl.nsDecls, fl.textBytes, fl.nameBytes,
                sizeof(xmlNode), sizeof(xmlAttr), secs, parseFaults);
    xmlFreeDoc(doc);
    return 0;
}

#ifdef OSTREL_HAVE_PUGIXML
int pugiTree(const char *path) {
    std::string input = readFile(path);
    long base = statusKb("VmRSS");
    bool reset = resetPeak();
    long faults0 = faults();
    pugi::xml_document doc;
    bool ok = doc.load_buffer(input.data(), input.size());
    long peak = statusKb("VmHWM"), retained = statusKb("VmRSS");
    long parseFaults = faults() - faults0;
    if (!ok) return 1;
    std::printf("{\"mode\": \"pugixml\", \"file\": \"%s\", \"input_bytes\": %zu, "
                "\"hwm_reset\": %s, \"peak_kb\": %ld, \"retained_kb\": %ld, \"faults\": %ld}\n",
                path, input.size(), reset ? "true" : "false", peak - base, retained - base,
                parseFaults);
    return 0;
}
#endif

// Generated records, as in the records corpus but simpler: deterministic,
// made one chunk at a time.
struct Generator {
    unsigned long long state = 0x5EED0006, index = 0, total, made = 0;
    std::string pending;
    bool closed = false;

    explicit Generator(unsigned long long bytes) : total(bytes) {
        pending = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<records>\n";
    }
    unsigned next() {
        state ^= state >> 12, state ^= state << 25, state ^= state >> 27;
        return static_cast<unsigned>((state * 0x2545F4914F6CDD1DULL) >> 33);
    }
    // Fills out with the next n bytes (fewer at the end); returns the count.
    size_t fill(char *out, size_t n) {
        static const char *const kWords[] = {"lorem", "ipsum", "dolor", "caf\xC3\xA9", "sit",
                                             "amet", "&amp;", "na\xC3\xAFve", "elit", "sed"};
        char rec[512];
        while (pending.size() < n && !closed) {
            if (made + pending.size() >= total) {
                pending += "</records>\n";
                closed = true;
                break;
            }
            int len = std::snprintf(rec, sizeof rec,
                                    "  <record id=\"r%llu\" kind=\"%c\">\n    <name>%s %llu</name>\n"
                                    "    <price>%u.%02u</price>\n    <qty>%u</qty>\n"
                                    "    <note>%s %s %s</note>\n  </record>\n",
                                    index, "abc"[index % 3], kWords[next() % 10], index,
                                    next() % 1000, next() % 100, next() % 50, kWords[next() % 10],
                                    kWords[next() % 10], kWords[next() % 10]);
            pending.append(rec, static_cast<size_t>(len));
            ++index;
        }
        size_t k = pending.size() < n ? pending.size() : n;
        std::memcpy(out, pending.data(), k);
        pending.erase(0, k);
        made += k;
        return k;
    }
};

void noStart(void *, const xmlChar *, const xmlChar *, const xmlChar *, int, const xmlChar **,
             int, int, const xmlChar **) {}
void noEnd(void *, const xmlChar *, const xmlChar *, const xmlChar *) {}
void noChars(void *, const xmlChar *, int) {}

int stream(unsigned long long bytes) {
    constexpr size_t kChunk = 64 * 1024;
    static char chunk[kChunk];
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = noStart;
    sax.endElementNs = noEnd;
    sax.characters = noChars;
    sax.ignorableWhitespace = noChars;
    Generator gen(bytes);
    size_t n = gen.fill(chunk, 4);
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, chunk, static_cast<int>(n),
                                                    "stream.xml");
    if (!ctxt) return 1;
    auto t0 = std::chrono::steady_clock::now();
    int err = 0;
    unsigned long long fed = n;
    while (err == 0 && (n = gen.fill(chunk, kChunk)) > 0) {
        err = xmlParseChunk(ctxt, chunk, static_cast<int>(n), 0);
        fed += n;
    }
    if (err == 0) err = xmlParseChunk(ctxt, nullptr, 0, 1);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    bool ok = err == 0 && ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
    std::printf("{\"mode\": \"stream\", \"input_bytes\": %llu, \"records\": %llu, \"ok\": %s, "
                "\"peak_kb\": %ld, \"seconds\": %.2f, \"mb_per_s\": %.0f}\n",
                fed, gen.index, ok ? "true" : "false", statusKb("VmHWM"), secs, fed / secs / 1e6);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rss_probe tree|pugixml FILE | rss_probe stream BYTES\n");
        return 2;
    }
    std::string mode = argv[1];
    if (mode == "tree") return tree(argv[2]);
#ifdef OSTREL_HAVE_PUGIXML
    if (mode == "pugixml") return pugiTree(argv[2]);
#endif
    if (mode == "stream") return stream(std::strtoull(argv[2], nullptr, 10));
    std::fprintf(stderr, "rss_probe: unknown mode %s\n", argv[1]);
    return 2;
}
