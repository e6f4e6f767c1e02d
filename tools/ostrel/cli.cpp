// Option parsing, input loading with a progress bar, and parsing for the
// subcommands.
#include "cli.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include "commands.hpp"

namespace ostrel::tool {

// --- options --------------------------------------------------------------

namespace {

// Turns command lines into options and operands, and input names into bytes or parsed documents. A
// subcommand hands its Usage to parseArgs, feeds the options it gets back to applyParseOption to
// collect parser bits and the network switch, and passes those on to readDocument or loadInput.
// Both of these drive a Source, which opens the input, hands it out in pieces and owns the
// Progress bar. I/O failures are reported on stderr where they are found and travel up as status
// codes. Parsed holds pointers into the option tables and argv, so both must outlive it.
const Option *findOption(const Usage &usage, const char *name, size_t len) {
    for (const std::vector<Option> *table : usage.tables)
        for (const Option &o : *table) {
            // The length is compared first because `name` need not end at len: for "--indent=4"
            // len is 8 and the text goes on with "=4". It also keeps a mere prefix such as "--ind"
            // from matching.
            if (std::strlen(o.name) == len && !std::strncmp(o.name, name, len)) return &o;
            if (o.alias && std::strlen(o.alias) == len && !std::strncmp(o.alias, name, len)) return &o;
        }
    return nullptr;
}

}  // namespace

// Returns the status so that callers can write `return usageError(...)`. The caller's message gets
// no newline of its own; the usage text that follows supplies it.
int usageError(const Usage &usage, const char *fmt, ...) {
    std::fprintf(stderr, "ostrel %s: ", usage.command);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "\nUsage: ostrel %s %s\nTry 'ostrel %s --help'.\n", usage.command,
                 usage.synopsis, usage.command);
    return kUsageError;
}

void printHelp(const Usage &usage, FILE *out) {
    std::fprintf(out, "Usage: ostrel %s %s\n\n%s\n", usage.command, usage.synopsis, usage.summary);
    std::fputs("\nOptions:\n", out);
    for (const std::vector<Option> *table : usage.tables)
        for (const Option &o : *table) {
            // Options without an alias get four spaces, the width of "-o, ", so that the long
            // names line up in one column.
            std::string left = o.alias ? std::string(o.alias) + ", " + o.name : std::string("    ") + o.name;
            if (o.arg) left += std::string(" ") + o.arg;
            std::fprintf(out, "  %-22s %s\n", left.c_str(), o.help);
        }
    std::fprintf(out, "  %-22s %s\n", "    --help", "print this text");
    std::fputs("\nExit status: 0 all inputs passed, 1 some failed, 2 usage error,\n"
               "3 an input could not be read or the output not written.\n",
               out);
}

// Walks argv once, left to right, so whichever comes first decides: an unknown option before
// --help is a usage error, one after it is never looked at. Entries are appended to `out`, which
// is not cleared here.
int parseArgs(const Usage &usage, int argc, char **argv, Parsed &out) {
    bool optionsDone = false;
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i];
        // A lone "-" has nothing after the dash and counts as an operand, which the readers take
        // as standard input. After "--" even "--huge" is an operand.
        if (optionsDone || a[0] != '-' || !a[1]) {
            out.operands.push_back(a);
            continue;
        }
        if (!std::strcmp(a, "--")) {
            optionsDone = true;
            continue;
        }
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            printHelp(usage, stdout);
            return kOk;
        }
        // Only arguments that start with two dashes are split at '='. "--indent=4" is looked up as
        // "--indent" with the value "4", while "-o=x" is looked up whole.
        const char *eq = a[1] == '-' ? std::strchr(a, '=') : nullptr;
        size_t len = eq ? size_t(eq - a) : std::strlen(a);
        const Option *o = findOption(usage, a, len);
        if (!o) {
            return usageError(usage, "unknown option '%.*s'", int(len), a);
        }
        const char *value = nullptr;
        // "--name=" gives an empty string, not null, so an option that takes a value never reaches
        // the caller with a null one. In the two-word form the next argument is taken whatever it
        // looks like, a leading dash included, and ++i keeps the loop from seeing it again.
        if (o->arg) {
            if (eq)
                value = eq + 1;
            else if (i + 1 < argc)
                value = argv[++i];
            else
                return usageError(usage, "option '%s' needs a value (%s)", o->name, o->arg);
        } else if (eq) {
            return usageError(usage, "option '%s' takes no value", o->name);
        }
        if (isCatalogOption(o)) applyCatalogOption(o, value);
        // Catalog options are recorded here too although they have already been applied;
        // applyParseOption later recognizes them and does nothing more.
        out.options.emplace_back(o, value);
    }
    return kProceed;
}

// --- parse options ---------------------------------------------------------

namespace {

struct ParseFlag {
    const char *name;
    int bits;
};

// The flags that map straight onto XML_PARSE_* bits.
constexpr ParseFlag kParseFlags[] = {
    {"--load-dtd", XML_PARSE_LOAD_DTD},
    {"--noent", XML_PARSE_SUBST_ENTITIES},
    {"--dtdattr", XML_PARSE_LOAD_DTD | XML_PARSE_DEFAULT_ATTRS},
    {"--huge", XML_PARSE_HUGE},
    {"--recover", XML_PARSE_RECOVER},
    {"--xinclude", XML_PARSE_XINCLUDE},
};

}  // namespace

// The table is a local static, built on the first call. The Usage objects of other source files
// take its address while they are being initialized, and this makes that work in whatever order
// the files' globals are set up. Parsed options point into it, so it must not change afterwards.
const std::vector<Option> &parseOptionTable() {
    static const std::vector<Option> table = {
        {"--load-dtd", nullptr, nullptr, "load the external DTD subset"},
        {"--noent", nullptr, nullptr, "substitute entity references by their text"},
        {"--dtdattr", nullptr, nullptr, "add the attribute defaults the DTD declares"},
        {"--huge", nullptr, nullptr, "raise the parser's size and depth limits (expansion stays bounded)"},
        {"--recover", nullptr, nullptr, "keep going after well-formedness errors"},
        {"--net", nullptr, nullptr, "allow network access (http:// inputs, DTDs)"},
        {"--xinclude", nullptr, nullptr, "replace XInclude elements by what they include"},
        {"--catalog", nullptr, "FILE", "resolve DTDs and entities through catalog FILE (repeatable)"},
        {"--no-catalogs", nullptr, nullptr, "resolve nothing through catalogs"},
    };
    return table;
}

const std::vector<Option> &htmlOptionTable() {
    static const std::vector<Option> table = {
        {"--html", nullptr, nullptr, "read the input as HTML (the lenient HTML parser)"},
    };
    return table;
}

// Callers try this first and compare names themselves only when it returns false. Bits are only
// ever added, so repeating a flag changes nothing and the order of flags does not matter.
bool applyParseOption(const Option *opt, int &xmlOptions, bool &net) {
    if (!std::strcmp(opt->name, "--html")) {
        xmlOptions |= kReadAsHtml;
        return true;
    }
    for (const ParseFlag &f : kParseFlags)
        if (!std::strcmp(opt->name, f.name)) {
            xmlOptions |= f.bits;
            return true;
        }
    if (!std::strcmp(opt->name, "--net")) {
        // Only the switch is set here. The matching XML_PARSE_NO_NETWORK bit is derived from it in
        // readDocument and processXInclude, so callers need not keep the two in step.
        net = true;
        return true;
    }
    // The catalog options took effect as they were read (parseArgs).
    return isCatalogOption(opt);
}

// --- progress --------------------------------------------------------------

namespace {

// A progress bar on standard error for inputs bigger than a few megabytes,
// shown only when standard error is a terminal (never in pipes and logs).
class Progress {
public:
    static constexpr size_t kThreshold = 4u << 20;

    // last_ is initialized from start_, which works because start_ is declared before it. The name
    // is kept as a pointer and must outlive the bar.
    Progress(const char *name, size_t expected)
        : name_(name), expected_(expected), start_(Clock::now()), last_(start_),
          tty_(isatty(STDERR_FILENO) == 1) {}
    // The bar goes away with its owner, so once loadInput or readDocument has returned the line is
    // free for other output.
    ~Progress() { clear(); }

    void update(size_t bytes) {
        if (!tty_ || bytes < kThreshold) return;
        Clock::time_point now = Clock::now();
        // At most one redraw per 100 ms, however small the pieces are. The first draw is exempt
        // through shown_, so the bar appears as soon as the threshold is crossed.
        if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        draw(bytes, "parsing");
    }
    // The input is read: the last figures, if the bar is wanted at all.
    void done(size_t bytes) {
        // Skips the 100 ms limit, as otherwise the last figures shown could lag behind the real
        // total.
        if (tty_ && bytes >= kThreshold) draw(bytes, "parsing");
    }
    void clear() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;

    void draw(size_t bytes, const char *what) {
        double secs = std::chrono::duration<double>(Clock::now() - start_).count();
        double mb = double(bytes) / (1 << 20);
        double rate = secs > 0 ? mb / secs : 0;
        // 33 characters: two brackets, 30 cells and the terminating zero left by the initializer.
        char bar[33] = {};
        // An expected size of 0 means unknown (a URL, standard input, a compressed file) and gives
        // the form without bar and percentage; it also keeps the divisions below from dividing by
        // zero.
        if (expected_) {
            // With 5 MB read of 10 MB this fills 15 of the 30 cells and shows 50%. A file that
            // grew while being read is held at a full bar and 100%.
            size_t filled = bytes >= expected_ ? 30 : bytes * 30 / expected_;
            bar[0] = '[';
            for (size_t i = 0; i < 30; ++i) bar[i + 1] = i < filled ? '#' : ' ';
            bar[31] = ']';
            std::fprintf(stderr, "\r%s: %s %s %3d%% %.1f MB %.1f MB/s\033[K", name_, what, bar,
                         int(bytes >= expected_ ? 100 : bytes * 100 / expected_), mb, rate);
        } else {
            std::fprintf(stderr, "\r%s: %s %.1f MB %.1f MB/s\033[K", name_, what, mb, rate);
        }
        // The line ends without a newline, so it is flushed explicitly. shown_ then tells clear()
        // that there is something to erase.
        std::fflush(stderr);
        shown_ = true;
    }

    const char *name_;
    size_t expected_;
    Clock::time_point start_, last_;
    bool tty_;
    bool shown_ = false;
};

bool isUrl(const char *name) { return !std::strncmp(name, "http://", 7) || !std::strncmp(name, "https://", 8); }

// An input read piece by piece: a file through the library's own input
// handlers (so gzip and xz files arrive decompressed), standard input, or
// an http:// URL.  The progress bar follows the bytes handed to the
// parser (against the file's size when it is not compressed).
class Source {
public:
    ~Source() {
        // At most one of the two handles is set, depending on which branch of open() ran. Since
        // cleanup happens here, open() can return early after a failure without releasing anything
        // itself.
        if (in_) xmlFreeParserInputBuffer(in_);
        if (http_) xmlNanoHTTPClose(http_);
    }

    // Complains on stderr and returns kUnreadable when `name` cannot be
    // opened.
    int open(const char *name, bool net) {
        name_ = name;
        if (isUrl(name)) {
            if (!net) {
                std::fprintf(stderr, "ostrel: %s: network access is off (use --net)\n", name);
                return kUnreadable;
            }
            http_ = xmlNanoHTTPOpen(name, nullptr);
            if (!http_) {
                std::fprintf(stderr, "ostrel: %s: could not fetch the URL\n", name);
                return kUnreadable;
            }
            // A server that answers with an error still sends a body; without this test its error
            // page would be parsed as the document.
            if (int code = xmlNanoHTTPReturnCode(http_); code >= 400) {
                std::fprintf(stderr, "ostrel: %s: the server answered %d\n", name, code);
                return kUnreadable;
            }
            // Size 0: a URL's progress is shown without a percentage.
            progress_ = std::make_unique<Progress>(name, 0);
            return kOk;
        }
        if (!std::strcmp(name, "-")) {
            stdin_ = true;
            progress_ = std::make_unique<Progress>("(stdin)", 0);
            return kOk;
        }
        // Open it once ourselves for a precise complaint and its size.
        int fd = ::open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "ostrel: %s: %s\n", name, std::strerror(errno));
            return kUnreadable;
        }
        struct stat st {};
        bool statted = fstat(fd, &st) == 0;
        ::close(fd);
        // Opening a directory read-only succeeds, so it has to be told apart by its type.
        if (statted && S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "ostrel: %s: %s\n", name, std::strerror(EISDIR));
            return kUnreadable;
        }
        // For anything but a regular file size_ stays 0, which the progress bar takes as unknown.
        if (statted && S_ISREG(st.st_mode)) size_ = size_t(st.st_size);
        // The buffer object is used only for its handler: read() calls readCallback directly and
        // never fills the buffer itself.
        in_ = xmlParserInputBufferCreateFilename(name, XML_CHAR_ENCODING_NONE);
        if (!in_ || !in_->readCallback) {
            std::fprintf(stderr, "ostrel: %s: cannot be opened\n", name);
            return kUnreadable;
        }
        return kOk;
    }

    // Up to len bytes: the count, 0 at the end, -1 (after a complaint on
    // stderr) on a read error.
    int read(char *buf, int len) {
        int n;
        if (http_) {
            n = xmlNanoHTTPRead(http_, buf, len);
        } else if (stdin_) {
            // The leading :: is needed because the member function of the same name hides the
            // system call. A read interrupted by a signal is retried and not reported as an error.
            ssize_t r;
            do r = ::read(STDIN_FILENO, buf, size_t(len));
            while (r < 0 && errno == EINTR);
            n = int(r);
        } else {
            n = in_->readCallback(in_->context, buf, len);
            // Whether a file is compressed is known after its first read.
            if (!progress_) progress_ = std::make_unique<Progress>(name_, in_->compressed == 1 ? 0 : size_);
        }
        if (n < 0) {
            std::fprintf(stderr, "ostrel: %s: read error\n", name_);
            // The parser sees only a -1 from its callback. readDocument asks failed() afterwards
            // to tell an unreadable input from a malformed one.
            failed_ = true;
            return -1;
        }
        total_ += size_t(n);
        if (progress_) {
            // A count of 0 marks the end of the input and triggers the final draw.
            if (n > 0) progress_->update(total_);
            else progress_->done(total_);
        }
        return n;
    }

    bool failed() const { return failed_; }

private:
    const char *name_ = "";
    xmlParserInputBufferPtr in_ = nullptr;
    void *http_ = nullptr;
    bool stdin_ = false;
    bool failed_ = false;
    size_t size_ = 0;
    size_t total_ = 0;
    std::unique_ptr<Progress> progress_;
};

int readSource(void *context, char *buffer, int len) { return static_cast<Source *>(context)->read(buffer, len); }
// Does nothing because the Source belongs to readDocument, whose destructor call closes the
// handles; closing here as well would release them twice.
int closeSource(void *) { return 0; }

// Event table of a parse that builds no tree: the default handlers keep
// the DTD (declarations, entities, notations) so that references resolve
// as in a full parse, and drop everything of the document's content.
const xmlSAXHandler &noTreeHandler() {
    static const xmlSAXHandler table = [] {
        xmlSAXHandler h;
        // Fills in the library's default SAX2 handlers first; the entries cleared below must come
        // after it or they would be set again.
        xmlSAXVersion(&h, 2);
        h.startElementNs = nullptr;
        h.endElementNs = nullptr;
        h.startElement = nullptr;
        h.endElement = nullptr;
        h.characters = nullptr;
        h.ignorableWhitespace = nullptr;
        h.cdataBlock = nullptr;
        h.comment = nullptr;
        h.processingInstruction = nullptr;
        h.reference = nullptr;
        return h;
    }();
    return table;
}

}  // namespace

// Descriptor 0 is set up front, so "-" needs no further work. When open fails, fd is left
// negative.
int openInputFd(const char *name, int &fd) {
    fd = 0;
    if (std::strcmp(name, "-") == 0) return kOk;
    struct stat st;
    if (stat(name, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "ostrel: %s: %s\n", name, std::strerror(EISDIR));
        return kUnreadable;
    }
    fd = open(name, O_RDONLY);
    if (fd < 0) {
        std::fprintf(stderr, "ostrel: %s: %s\n", name, std::strerror(errno));
        return kUnreadable;
    }
    return kOk;
}

// Replaces whatever `data` held. After a read error it still contains the bytes that arrived
// before it, so callers must go by the status.
int loadInput(const char *name, bool net, std::string &data) {
    data.clear();
    Source src;
    if (int status = src.open(name, net); status != kOk) return status;
    std::vector<char> buf(256 << 10);
    // The loop ends only on 0; a -1 enters the body and is turned into kUnreadable there.
    for (int n; (n = src.read(buf.data(), int(buf.size()))) != 0;) {
        if (n < 0) return kUnreadable;
        data.append(buf.data(), size_t(n));
    }
    return kOk;
}

// `src` lives on this function's stack and is used by the parser through a raw pointer, so the
// parse must be finished before the function returns. Every path that returns null has set
// `status` first, and a returned document belongs to the caller.
xmlDocPtr readDocument(const char *name, int xmlOptions, bool net, int &status, bool tree) {
    if (!net) xmlOptions |= XML_PARSE_NO_NETWORK;
    Source src;
    status = src.open(name, net);
    if (status != kOk) return nullptr;
    bool html = (xmlOptions & kReadAsHtml) != 0;
    xmlParserCtxtPtr ctxt = html ? htmlNewParserCtxt() : xmlNewParserCtxt();
    if (!ctxt) {
        std::fprintf(stderr, "ostrel: out of memory\n");
        status = kFailed;
        return nullptr;
    }
    // The table is copied into the context, so the shared one stays untouched. It is for the XML
    // parser only: an HTML input builds its tree even without `tree`, and that tree is freed at
    // the end.
    if (!tree && !html) *ctxt->saxHandler = noTreeHandler();
    // The HTML parser takes the options the two parsers share.
    const int htmlBits = HTML_PARSE_RECOVER | HTML_PARSE_DROP_BLANKS | HTML_PARSE_HUGE;
    // For HTML the mask also strips kReadAsHtml, and for XML that bit is not set, so the tool's
    // private bit never reaches the library.
    xmlDocPtr doc = html ? htmlCtxtReadIO(ctxt, readSource, closeSource, &src, name, nullptr, xmlOptions & htmlBits)
                         : xmlCtxtReadIO(ctxt, readSource, closeSource, &src, name, nullptr, xmlOptions);
    // With --recover `doc` can be non-null while this is false: the caller then gets both a
    // document and kFailed. Namespace errors are counted for XML only.
    bool wellFormed = doc && ctxt->wellFormed && (html || ctxt->nsWellFormed);
    // The library's message names the C option; say the tool's.
    const xmlError *last = xmlCtxtGetLastError(ctxt);
    if (!wellFormed && last && last->message && std::strstr(last->message, "XML_PARSE_HUGE"))
        std::fprintf(stderr, "ostrel: %s: a size or depth limit was reached; --huge lifts it\n", name);
    xmlFreeParserCtxt(ctxt);
    // Checked before the parse result: input cut off by a read error mostly looks malformed too,
    // and whatever was built from it is dropped.
    if (src.failed()) {
        xmlFreeDoc(doc);
        status = kUnreadable;
        return nullptr;
    }
    status = wellFormed ? kOk : kFailed;
    if (!tree) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    return doc;
}

int writeOutput(const char *out, const void *data, size_t len) {
    // Null and "-" both select standard output, so `f` can only be null for a named file, and
    // `out` is a real string in the message below.
    FILE *f = out && std::strcmp(out, "-") ? std::fopen(out, "wb") : stdout;
    if (!f) {
        std::fprintf(stderr, "ostrel: %s: %s\n", out, std::strerror(errno));
        return kUnreadable;
    }
    bool ok = std::fwrite(data, 1, len, f) == len;
    // The flush or close stands on the left of && so that it runs even after a short write. It
    // also matters for the result, since buffered data may fail to reach the disk only at this
    // point. Standard output is flushed but stays open.
    ok = (f == stdout ? std::fflush(f) : std::fclose(f)) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "ostrel: %s: write failed\n", out ? out : "standard output");
        return kUnreadable;
    }
    return kOk;
}

int processXInclude(xmlDocPtr doc, const char *name, int xmlOptions, bool net) {
    // A null document counts as success, so a caller may pass on the result of readDocument before
    // testing it.
    if (!doc || !(xmlOptions & XML_PARSE_XINCLUDE)) return kOk;
    if (!net) xmlOptions |= XML_PARSE_NO_NETWORK;
    // The library returns the number of substitutions, or a negative value on error; 0 only means
    // that there was nothing to include.
    if (xmlXIncludeProcessFlags(doc, xmlOptions) >= 0) return kOk;
    std::fprintf(stderr, "%s: XInclude processing failed\n", name);
    return kFailed;
}

}  // namespace ostrel::tool
