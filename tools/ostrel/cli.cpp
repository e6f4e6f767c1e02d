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

#include "commands.hpp"

namespace ostrel::tool {

// --- options --------------------------------------------------------------

namespace {

const Option *findOption(const Usage &usage, const char *name, size_t len) {
    for (const std::vector<Option> *table : usage.tables)
        for (const Option &o : *table) {
            if (std::strlen(o.name) == len && !std::strncmp(o.name, name, len)) return &o;
            if (o.alias && std::strlen(o.alias) == len && !std::strncmp(o.alias, name, len)) return &o;
        }
    return nullptr;
}

}  // namespace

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
            std::string left = o.alias ? std::string(o.alias) + ", " + o.name : std::string("    ") + o.name;
            if (o.arg) left += std::string(" ") + o.arg;
            std::fprintf(out, "  %-22s %s\n", left.c_str(), o.help);
        }
    std::fprintf(out, "  %-22s %s\n", "    --help", "print this text");
    std::fputs("\nExit status: 0 all inputs passed, 1 some failed, 2 usage error,\n"
               "3 an input could not be read or the output not written.\n",
               out);
}

int parseArgs(const Usage &usage, int argc, char **argv, Parsed &out) {
    bool optionsDone = false;
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i];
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
        const char *eq = a[1] == '-' ? std::strchr(a, '=') : nullptr;
        size_t len = eq ? size_t(eq - a) : std::strlen(a);
        const Option *o = findOption(usage, a, len);
        if (!o) {
            return usageError(usage, "unknown option '%.*s'", int(len), a);
        }
        const char *value = nullptr;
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
    {"--load-dtd", XML_PARSE_DTDLOAD},
    {"--noent", XML_PARSE_NOENT},
    {"--dtdattr", XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR},
    {"--huge", XML_PARSE_HUGE},
    {"--recover", XML_PARSE_RECOVER},
};

}  // namespace

const std::vector<Option> &parseOptionTable() {
    static const std::vector<Option> table = {
        {"--load-dtd", nullptr, nullptr, "load the external DTD subset"},
        {"--noent", nullptr, nullptr, "substitute entity references by their text"},
        {"--dtdattr", nullptr, nullptr, "add the attribute defaults the DTD declares"},
        {"--huge", nullptr, nullptr, "raise the parser's size and depth limits (expansion stays bounded)"},
        {"--recover", nullptr, nullptr, "keep going after well-formedness errors"},
        {"--net", nullptr, nullptr, "allow network access (http:// inputs, DTDs)"},
    };
    return table;
}

bool applyParseOption(const Option *opt, int &xmlOptions, bool &net) {
    for (const ParseFlag &f : kParseFlags)
        if (!std::strcmp(opt->name, f.name)) {
            xmlOptions |= f.bits;
            return true;
        }
    if (!std::strcmp(opt->name, "--net")) {
        net = true;
        return true;
    }
    return false;
}

// --- progress --------------------------------------------------------------

namespace {

// A progress bar on standard error for inputs bigger than a few megabytes,
// shown only when standard error is a terminal (never in pipes and logs).
class Progress {
public:
    static constexpr size_t kThreshold = 4u << 20;

    Progress(const char *name, size_t expected)
        : name_(name), expected_(expected), start_(Clock::now()), last_(start_),
          tty_(isatty(STDERR_FILENO) == 1) {}
    ~Progress() { clear(); }

    void update(size_t bytes) {
        if (!tty_ || bytes < kThreshold) return;
        Clock::time_point now = Clock::now();
        if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        draw(bytes, "reading");
    }
    // Reading is done; the parse that follows keeps the final line up.
    void parsing(size_t bytes) {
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
        char bar[33] = {};
        if (expected_) {
            size_t filled = bytes >= expected_ ? 30 : bytes * 30 / expected_;
            bar[0] = '[';
            for (size_t i = 0; i < 30; ++i) bar[i + 1] = i < filled ? '#' : ' ';
            bar[31] = ']';
            std::fprintf(stderr, "\r%s: %s %s %3d%% %.1f MB %.1f MB/s\033[K", name_, what, bar,
                         int(bytes >= expected_ ? 100 : bytes * 100 / expected_), mb, rate);
        } else {
            std::fprintf(stderr, "\r%s: %s %.1f MB %.1f MB/s\033[K", name_, what, mb, rate);
        }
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

int readFd(int fd, const char *name, std::string &data, Progress &progress) {
    for (;;) {
        // Fill what was reserved for a file of known size before growing,
        // so a regular file is read without reallocating.
        size_t at = data.size();
        size_t chunk = data.capacity() > at ? data.capacity() - at : size_t(1) << 20;
        if (chunk > (size_t(1) << 20)) chunk = size_t(1) << 20;
        data.resize(at + chunk);
        ssize_t n = read(fd, data.data() + at, chunk);
        if (n < 0 && errno == EINTR) {
            data.resize(at);
            continue;
        }
        if (n < 0) {
            int err = errno;
            data.resize(at);
            std::fprintf(stderr, "ostrel: %s: %s\n", name, std::strerror(err));
            return kUnreadable;
        }
        data.resize(at + size_t(n));
        if (n == 0) return kOk;
        progress.update(data.size());
    }
}

int readUrl(const char *name, std::string &data, Progress &progress) {
    void *http = xmlNanoHTTPOpen(name, nullptr);
    if (!http) {
        std::fprintf(stderr, "ostrel: %s: could not fetch the URL\n", name);
        return kUnreadable;
    }
    int code = xmlNanoHTTPReturnCode(http);
    char buf[65536];
    int n;
    while ((n = xmlNanoHTTPRead(http, buf, sizeof buf)) > 0) {
        data.append(buf, size_t(n));
        progress.update(data.size());
    }
    xmlNanoHTTPClose(http);
    if (n < 0 || code >= 400) {
        std::fprintf(stderr, "ostrel: %s: the server answered %d\n", name, code);
        return kUnreadable;
    }
    return kOk;
}

int load(const char *name, bool net, std::string &data, std::unique_ptr<Progress> &progress) {
    data.clear();
    if (isUrl(name)) {
        if (!net) {
            std::fprintf(stderr, "ostrel: %s: network access is off (use --net)\n", name);
            return kUnreadable;
        }
        progress = std::make_unique<Progress>(name, 0);
        return readUrl(name, data, *progress);
    }
    bool stdinput = !std::strcmp(name, "-");
    int fd = stdinput ? STDIN_FILENO : open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "ostrel: %s: %s\n", name, std::strerror(errno));
        return kUnreadable;
    }
    // A regular file tells its size up front: one allocation, and a bar
    // that knows where it ends.  Directories fail in read() with EISDIR.
    struct stat st {};
    size_t expected = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        expected = size_t(st.st_size);
        data.reserve(expected + 1);
    }
    progress = std::make_unique<Progress>(stdinput ? "(stdin)" : name, expected);
    int status = readFd(fd, name, data, *progress);
    if (!stdinput) close(fd);
    return status;
}

}  // namespace

int loadInput(const char *name, bool net, std::string &data) {
    std::unique_ptr<Progress> progress;
    return load(name, net, data, progress);
}

xmlDocPtr parseInput(const std::string &data, const char *name, int xmlOptions, bool &wellFormed) {
    wellFormed = false;
    if (data.size() > size_t(INT_MAX)) {
        std::fprintf(stderr, "ostrel: %s: input larger than 2 GB\n", name);
        return nullptr;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        std::fprintf(stderr, "ostrel: out of memory\n");
        return nullptr;
    }
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, data.data(), int(data.size()), name, nullptr, xmlOptions);
    wellFormed = doc && ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
    return doc;
}

xmlDocPtr readDocument(const char *name, int xmlOptions, bool net, int &status) {
    if (!net) xmlOptions |= XML_PARSE_NONET;
    std::string data;
    std::unique_ptr<Progress> progress;
    status = load(name, net, data, progress);
    if (status != kOk) return nullptr;
    progress->parsing(data.size());
    bool wellFormed = false;
    xmlDocPtr doc = parseInput(data, name, xmlOptions, wellFormed);
    progress.reset();
    status = wellFormed ? kOk : kFailed;
    return doc;
}

}  // namespace ostrel::tool
