// The HTTP client against a real server on the loopback address: the
// fixture script tests/fixtures/io/http_server.py, started once per suite
// as an origin server and once as a recording proxy.  Nothing here talks to
// an address outside 127.0.0.0/8.
#include <gtest/gtest.h>
#include <ostrel/http.h>
#include <ostrel/parser.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>
#include <ostrel/runtime.h>

#include "alloc_fail.hpp"
#include "io/http.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

// Checks the HTTP client by sending it to a child server and comparing what each side saw. A
// server prints its port, url() builds addresses from it, and the echo paths return the request as
// received, so a test can compare the exact bytes sent. Failures arrive through an observer that
// fills the shared gReports list, which hasReport() searches. The fixture clears proxy variables,
// client state and reports before each of its tests, so tests that need a proxy set it up
// themselves. The HttpHeaders tests need no server: they feed header lines straight into an
// unconnected context. The last test repeats typical calls under failing allocations and looks for
// leaks.
extern char **environ;

namespace {

using ostrel::HttpCtxt;

// The document the fixture serves on /big and, gzip-encoded, on /gzip.
std::string testDocument() {
    // The result is 528,890 bytes: 22 fixed characters per line plus 88,890 digits for the numbers
    // 0 to 19999. The tests compare it byte for byte with what the fixture sends, so a change here
    // needs the same change there.
    std::string s;
    for (int i = 0; i < 20000; ++i) s += "line " + std::to_string(i) + " of the document\n";
    return s;
}

// Failures come back as marker strings, so a comparison with the expected text fails and shows the
// marker in its message.
std::string gunzip(const std::string &in) {
    z_stream z{};
    // Window bits of 15 allow the largest window, and adding 16 makes zlib accept only a gzip
    // wrapper, not a bare zlib stream.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return "<inflateInit2 failed>";
    std::string out;
    char buf[16384];
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int rc;
    // Each pass offers an empty output buffer. The loop ends at the end of the stream or on any
    // error; truncated input also ends it, because inflate stops returning Z_OK once it can make
    // no progress.
    do {
        z.next_out = reinterpret_cast<Bytef *>(buf);
        z.avail_out = sizeof(buf);
        rc = inflate(&z, Z_NO_FLUSH);
        // avail_out is what inflate left unused, so the difference is the number of bytes produced
        // in this pass.
        out.append(buf, sizeof(buf) - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : "<corrupt gzip data>";
}

// A file that cannot be opened gives an empty string, the same as an empty file, so callers notice
// it only through the comparison that follows.
std::string readFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Reads the whole body in chunks of the given size; "<error>" on -1.
std::string readAll(void *ctx, int chunk) {
    std::string out;
    std::vector<char> buf(static_cast<size_t>(chunk));
    for (;;) {
        int n = xmlNanoHTTPRead(ctx, buf.data(), chunk);
        // The bytes received before the error stay in front of the marker, so a failed comparison
        // shows how far the read got.
        if (n < 0) return out + "<error>";
        if (n == 0) return out;
        out.append(buf.data(), static_cast<size_t>(n));
    }
}

// The fixture server as a child process.
struct Server {
    // Minus one means no child. stop() signals only a positive pid, which matters because kill()
    // treats -1 as every process it may signal.
    pid_t pid = -1;
    int port = 0;
    int lifeline = -1;  // the server's standard input: it exits when this closes

    // Runs the script with the mode as its argument and both standard streams on pipes, then takes
    // the first line it prints as the port number. Returns true only for a positive port; on
    // failure no child and no open descriptor is left behind.
    bool start(const char *mode) {
        int out[2], in[2];
        // Close-on-exec keeps these ends out of other children. Otherwise the second server would
        // inherit the write end of the first one's lifeline, and closing it here would no longer
        // end the first server's input.
        if (pipe2(out, O_CLOEXEC) < 0) return false;
        if (pipe2(in, O_CLOEXEC) < 0) {
            close(out[0]);
            close(out[1]);
            return false;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The copies made by dup2 do not carry the close-on-exec flag, so the child keeps just its
        // standard streams and loses the original pipe descriptors.
        posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
        std::string script = std::string(OSTREL_FIXTURES_DIR) + "/io/http_server.py";
        char *argv[] = {const_cast<char *>("python3"), script.data(), const_cast<char *>(mode),
                        nullptr};
        int rc = posix_spawnp(&pid, "python3", &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        // The child holds its own copies now. If this write end stayed open, the read below would
        // not see end of file when the child dies before printing a port.
        close(out[1]);
        close(in[0]);
        lifeline = in[1];
        if (rc != 0) {
            // The value of pid is unspecified after a failed spawn, so it is reset before stop()
            // could signal or wait for it.
            pid = -1;
            close(out[0]);
            stop();
            return false;
        }
        std::string line;
        // The ten seconds apply to each byte, not to the whole line. A timeout, end of file or
        // newline ends the loop, and the line may then be empty or incomplete.
        pollfd p{out[0], POLLIN, 0};
        char ch;
        while (poll(&p, 1, 10000) > 0 && read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
        close(out[0]);
        // atoi gives 0 for an empty or non-numeric line, so a server that printed no port counts
        // as not started and is killed and reaped.
        port = std::atoi(line.c_str());
        if (port <= 0) stop();
        return port > 0;
    }
    // May be called at any time, also twice or after a failed start, because both members return
    // to -1. The waitpid after the kill reaps the child, so no zombie remains.
    void stop() {
        if (lifeline >= 0) close(lifeline);
        lifeline = -1;
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

// One report as the observer received it. The text is copied into a string, so it does not depend
// on how long the callback's pointer stays valid.
struct Report {
    int domain, code, err;
    std::string extra;
};
// Reports pile up in order within a test. A test that checks several cases clears the list between
// them, or an old entry could satisfy a later check.
std::vector<Report> gReports;

void recordReport(int domain, int code, int err, const char *extra) {
    gReports.push_back({domain, code, err, extra ? extra : ""});
}

// Finds the first report whose text contains the needle. The output arguments are written only on
// a match, so callers start them at 0 and a missing report leaves that 0 visible.
bool hasReport(const std::string &needle, int *err = nullptr, int *code = nullptr) {
    for (const auto &r : gReports)
        if (r.extra.find(needle) != std::string::npos) {
            if (err) *err = r.err;
            if (code) *code = r.code;
            return true;
        }
    return false;
}

// SetUp, TearDown and the proxy table all walk this list. A further variable used by a test
// belongs here too, or its value would leak into the next test.
const char *const kEnvVars[] = {"http_proxy", "HTTP_PROXY", "no_proxy", "REQUEST_METHOD"};

// Both servers are static, so one pair serves the whole suite and anything they count or store
// carries over from test to test. Only the client's own state is reset around each test.
class Http : public ::testing::Test {
protected:
    static inline Server origin, proxy;
    static inline bool up = false;

    static void SetUpTestSuite() {
        // The default action ends the process. Setting it here keeps an ignored SIGPIPE inherited
        // from the parent from hiding a client that lets the signal through.
        signal(SIGPIPE, SIG_DFL);  // a send to a closed peer must not kill us
        // The proxy is started only if the origin came up. If either fails, every test of this
        // fixture is skipped rather than failed.
        up = origin.start("origin") && proxy.start("proxy");
    }
    static void TearDownTestSuite() {
        origin.stop();
        proxy.stop();
    }

    void SetUp() override {
        if (!up) GTEST_SKIP() << "python3 (the fixture server) is not available";
        for (const char *v : kEnvVars) {
            // The value is copied before unsetenv, since the pointer from getenv need not stay
            // valid afterwards. Variables that were not set get no entry.
            if (const char *s = std::getenv(v)) saved_[v] = s;
            unsetenv(v);
        }
        // This comes after the variables are gone, so the next request sets the client up from the
        // cleaned environment and not from a proxy found earlier.
        xmlNanoHTTPCleanup();
        gReports.clear();
        ostrel::detail::httpSetReportObserver(recordReport);
    }
    void TearDown() override {
        // The observer, the timeout and the client's proxy state are process-wide, so each is put
        // back here even if the test set only one of them.
        ostrel::detail::httpSetReportObserver(nullptr);
        ostrel::detail::httpSetTimeoutMs(0);
        xmlNanoHTTPCleanup();
        // Clears what the test itself set before the saved values return; a variable that was
        // unset at the start therefore ends unset.
        for (const char *v : kEnvVars) unsetenv(v);
        for (const auto &[k, v] : saved_) setenv(k.c_str(), v.c_str(), 1);
    }

    // A port of 0 stands for the origin server. The proxy tests pass the proxy's port and the
    // refused-connection test a port with no listener.
    static std::string url(const std::string &path, int port = 0) {
        return "http://127.0.0.1:" + std::to_string(port ? port : origin.port) + path;
    }
    static std::string hostHeader() { return "Host: 127.0.0.1:" + std::to_string(origin.port); }

    // GET and read the whole body; nullopt when the request fails.
    static std::optional<std::string> get(const std::string &u, int *status = nullptr) {
        void *ctx = xmlNanoHTTPOpen(u.c_str(), nullptr);
        if (!ctx) return std::nullopt;
        // The status is written only when a context was opened. An error status such as 404 still
        // counts as success here and its body is returned.
        if (status) *status = xmlNanoHTTPReturnCode(ctx);
        std::string body = readAll(ctx, 4096);
        xmlNanoHTTPClose(ctx);
        return body;
    }
    // Asks the origin for one of its request counters, giving -1 if that request fails. The server
    // outlives the single test, so callers compare a value from before with one from after.
    static int count(const std::string &name) {
        return std::atoi(get(url("/count/" + name)).value_or("-1").c_str());
    }

private:
    std::map<std::string, std::string> saved_;
};

// ---------------------------------------------------------------------------
// Documents whose external subset lives on an http server.

TEST_F(Http, ExternalSubsetIsFetchedOverHttp) {
    // The entity is defined only in the remote subset, so its text can appear in the tree only if
    // the subset really was fetched.
    std::string doc = "<!DOCTYPE r SYSTEM '" + url("/remote.dtd") + "'><r>&remote;</r>";
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "mem.xml", nullptr,
                                XML_PARSE_LOAD_DTD | XML_PARSE_SUBST_ENTITIES | XML_PARSE_VALIDATE);
    ASSERT_NE(d, nullptr);
    xmlChar *text = xmlNodeGetContent(xmlDocGetRootElement(d));
    EXPECT_STREQ(reinterpret_cast<char *>(text), "from the http subset");
    xmlFree(text);
    EXPECT_NE(d->extSubset, nullptr);
    xmlFreeDoc(d);
    // Without network access the subset is refused (1543), so the entity
    // stays an undefined reference.
    std::vector<int> codes;
    // A lambda without captures converts to the C callback type; the vector therefore travels
    // through the user data pointer.
    xmlSetStructuredErrorFunc(&codes, [](void *data, xmlErrorPtr e) {
        static_cast<std::vector<int> *>(data)->push_back(e->code);
    });
    d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "mem.xml", nullptr,
                      XML_PARSE_LOAD_DTD | XML_PARSE_SUBST_ENTITIES | XML_PARSE_NO_NETWORK);
    // Removed before the vector goes out of scope, since the library would otherwise keep a
    // pointer to it for later errors.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    EXPECT_NE(std::find(codes.begin(), codes.end(), 1543), codes.end());
    // The parser may return a tree or null after refusing the subset. Both are accepted, and the
    // tree is checked only when there is one.
    if (d) {
        EXPECT_EQ(d->extSubset, nullptr);
        text = xmlNodeGetContent(xmlDocGetRootElement(d));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(text)).find("http subset"), std::string::npos);
        xmlFree(text);
        xmlFreeDoc(d);
    }
    xmlResetLastError();
}

// Saving a document to an http URL uploads it through the output handler.
TEST_F(Http, DocumentSavedToAnHttpUrlArrivesOnTheServer) {
    xmlDocPtr d = xmlNewDoc(BAD_CAST "1.0");
    xmlDocSetRootElement(d, xmlNewDocNode(d, nullptr, BAD_CAST "saved", BAD_CAST "over http"));
    // The return value is the number of bytes written, or -1 on failure, so anything above 0 means
    // the save went through.
    EXPECT_GT(xmlSaveFile(url("/store/doc").c_str(), d), 0);
    xmlFreeDoc(d);
    std::string head = get(url("/stored/doc/head")).value_or("");
    std::string body = get(url("/stored/doc/body")).value_or("");
    // Either upload method is accepted; what matters is that the serialized element arrived.
    EXPECT_TRUE(head.rfind("PUT ", 0) == 0 || head.rfind("POST ", 0) == 0) << head;
    EXPECT_NE(body.find("<saved>over http</saved>"), std::string::npos) << body;
}

// ---------------------------------------------------------------------------
// GET

TEST_F(Http, GetSendsTheDocumentedHeadAndReadsTheBody) {
    // An address that cannot be read, so a client that used or freed the incoming value would
    // crash instead of passing by luck.
    char *type = reinterpret_cast<char *>(1);  // Open clears it first
    void *ctx = xmlNanoHTTPOpen(url("/echo/p?q=1").c_str(), &type);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(xmlNanoHTTPReturnCode(ctx), 200);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type, "text/plain");
    EXPECT_STREQ(xmlNanoHTTPMimeType(ctx), "text/plain");
    EXPECT_EQ(xmlNanoHTTPEncoding(ctx), nullptr);
    EXPECT_EQ(xmlNanoHTTPRedir(ctx), nullptr);
    // The echo body is the server's name followed by the request head as it arrived. This one
    // comparison fixes the request line, the order of the headers and the absence of any others.
    std::string expected = "server=origin\nGET /echo/p?q=1 HTTP/1.0\r\n" + hostHeader() +
                           "\r\nAccept-Encoding: gzip\r\n\r\n";
    EXPECT_EQ(xmlNanoHTTPContentLength(ctx), static_cast<int>(expected.size()));
    // Seven bytes at a time is far less than the body, so the text has to be put together
    // correctly from many small reads.
    EXPECT_EQ(readAll(ctx, 7), expected);
    // The type string serves as a spare buffer here: "text/plain" with its terminator takes 11
    // bytes, so a read of up to 10 would fit.
    EXPECT_EQ(xmlNanoHTTPRead(ctx, type, 10), 0);  // the end stays the end
    xmlNanoHTTPClose(ctx);
    // The type string belongs to the caller and is still valid after the context is closed.
    xmlFree(type);
}

TEST_F(Http, ContentTypeGivesMimeTypeAndCharset) {
    char *type = nullptr;
    void *ctx = xmlNanoHTTPOpen(url("/hello").c_str(), &type);
    ASSERT_NE(ctx, nullptr);
    // The caller gets the whole header value, while the context splits it into the bare type and
    // the charset.
    EXPECT_STREQ(type, "text/xml; charset=ISO-8859-1");
    EXPECT_STREQ(xmlNanoHTTPMimeType(ctx), "text/xml");
    EXPECT_STREQ(xmlNanoHTTPEncoding(ctx), "ISO-8859-1");
    EXPECT_EQ(readAll(ctx, 4096), "<doc>hello</doc>");
    xmlNanoHTTPClose(ctx);
    xmlFree(type);
}

// A context is opened for an error status too, so callers have to look at the return code
// themselves.
TEST_F(Http, NotFoundIsAResponseNotAFailure) {
    int status = 0;
    EXPECT_EQ(get(url("/missing"), &status), "not found");
    EXPECT_EQ(status, 404);
}

TEST_F(Http, StatusLineWithoutBlankLineEndsTheHead) {
    void *ctx = xmlNanoHTTPOpen(url("/raw/status11").c_str(), nullptr);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(xmlNanoHTTPReturnCode(ctx), 404);
    EXPECT_EQ(static_cast<HttpCtxt *>(ctx)->version, 11);
    xmlNanoHTTPClose(ctx);
    // A head cut off by the end of the connection: no body start.
    ctx = xmlNanoHTTPOpen(url("/raw/noblank").c_str(), nullptr);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(xmlNanoHTTPReturnCode(ctx), 200);
    EXPECT_STREQ(xmlNanoHTTPMimeType(ctx), "text/xml");
    // Without a blank line there is no start of a body, yet the headers received so far are kept.
    // Reading then gives a plain end, not an error.
    EXPECT_EQ(static_cast<HttpCtxt *>(ctx)->content, nullptr);
    EXPECT_EQ(readAll(ctx, 100), "");
    xmlNanoHTTPClose(ctx);
}

TEST_F(Http, LargeBodyReadsAcrossBufferGrowthAndFetchSavesIt) {
    const std::string doc = testDocument();
    void *ctx = xmlNanoHTTPOpen(url("/big").c_str(), nullptr);
    ASSERT_NE(ctx, nullptr);
    // 777 does not divide the 528,890 bytes, so the last read is a short one and the chunk borders
    // keep shifting against round buffer sizes.
    EXPECT_EQ(readAll(ctx, 777), doc);
    xmlNanoHTTPClose(ctx);

    std::string file = std::string(OSTREL_BINARY_DIR) + "/http_fetch.out";
    char *type = nullptr;
    EXPECT_EQ(xmlNanoHTTPFetch(url("/big").c_str(), file.c_str(), &type), 0);
    EXPECT_STREQ(type, "text/plain");
    xmlFree(type);
    EXPECT_EQ(readFile(file), doc);
    std::remove(file.c_str());
}

TEST_F(Http, GzipBodyIsInflatedByReadAndSavedAsReceived) {
    const std::string doc = testDocument();
    void *ctx = xmlNanoHTTPOpen(url("/gzip").c_str(), nullptr);
    ASSERT_NE(ctx, nullptr);
    // The flag comes from the response header and is already set when the open call returns,
    // before any of the body is read.
    EXPECT_EQ(static_cast<HttpCtxt *>(ctx)->usesGzip, 1);
    EXPECT_EQ(readAll(ctx, 1000), doc);
    xmlNanoHTTPClose(ctx);

    std::string file = std::string(OSTREL_BINARY_DIR) + "/http_save.out";
    ctx = xmlNanoHTTPOpen(url("/gzip").c_str(), nullptr);
    ASSERT_NE(ctx, nullptr);
    // No close follows, because saving also releases the context, whether it succeeds or fails.
    EXPECT_EQ(xmlNanoHTTPSave(ctx, file.c_str()), 0);
    std::string saved = readFile(file);
    std::remove(file.c_str());
    // Guards the two index accesses below; a failed save would leave the string empty.
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(saved[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(saved[1]), 0x8b);
    EXPECT_EQ(gunzip(saved), doc);
}

TEST_F(Http, NullArgumentsGiveTheFailureValues) {
    char buf[4];
    EXPECT_EQ(xmlNanoHTTPOpen(nullptr, nullptr), nullptr);
    EXPECT_EQ(xmlNanoHTTPRead(nullptr, buf, 4), -1);
    EXPECT_EQ(xmlNanoHTTPSave(nullptr, "x"), -1);
    EXPECT_EQ(xmlNanoHTTPFetch(url("/hello").c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(xmlNanoHTTPReturnCode(nullptr), -1);
    EXPECT_EQ(xmlNanoHTTPContentLength(nullptr), -1);
    EXPECT_EQ(xmlNanoHTTPAuthHeader(nullptr), nullptr);
    EXPECT_EQ(xmlNanoHTTPRedir(nullptr), nullptr);
    EXPECT_EQ(xmlNanoHTTPEncoding(nullptr), nullptr);
    EXPECT_EQ(xmlNanoHTTPMimeType(nullptr), nullptr);
    // Closing null does nothing. The allocation test at the end depends on this, since it closes
    // contexts that may never have been opened.
    xmlNanoHTTPClose(nullptr);
    void *ctx = xmlNanoHTTPOpen(url("/hello").c_str(), nullptr);
    ASSERT_NE(ctx, nullptr);
    // A missing buffer is an error, while a length of 0 with a valid buffer is not: it returns 0,
    // the same value as the end of the body.
    EXPECT_EQ(xmlNanoHTTPRead(ctx, nullptr, 4), -1);
    EXPECT_EQ(xmlNanoHTTPRead(ctx, buf, 0), 0);
    EXPECT_EQ(xmlNanoHTTPSave(ctx, "/nonexistent-dir/x"), -1);  // closes ctx
}

TEST_F(Http, DistinctContextsWorkOnDifferentThreads) {
    xmlNanoHTTPInit();  // process-wide set-up first, as documented
    // The threads only count successes and the check comes after the joins: 4 threads with 5
    // requests each must give 20. Every request has its own context, so nothing is shared between
    // threads except the process-wide state.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i)
                if (get(url("/hello")) == std::optional<std::string>("<doc>hello</doc>")) ++good;
        });
    for (auto &th : threads) th.join();
    EXPECT_EQ(good.load(), 20);
}

// ---------------------------------------------------------------------------
// Redirects

TEST_F(Http, RedirectChainOfTenIsFollowedAndTheEleventhFails) {
    char *redir = nullptr;
    // Ten redirects mean eleven requests, from /redir/10 down to /redir/0. The address handed back
    // is the last one in absolute form, and the caller frees it.
    void *ctx = xmlNanoHTTPOpenRedir(url("/redir/10").c_str(), nullptr, &redir);
    ASSERT_NE(ctx, nullptr);
    // The relative Location keeps the server's port.
    ASSERT_NE(redir, nullptr);
    EXPECT_EQ(std::string(redir), url("/redir/0"));
    EXPECT_STREQ(xmlNanoHTTPRedir(ctx), redir);
    EXPECT_EQ(xmlNanoHTTPReturnCode(ctx), 200);
    EXPECT_EQ(readAll(ctx, 100), "done");
    xmlNanoHTTPClose(ctx);
    xmlFree(redir);

    gReports.clear();
    EXPECT_EQ(xmlNanoHTTPOpen(url("/redir/11").c_str(), nullptr), nullptr);
    // Giving up on too many redirects is silent: the caller gets null and the observer hears
    // nothing. The list is cleared above so that this can be checked.
    EXPECT_TRUE(gReports.empty());
}

TEST_F(Http, RedirectLoopStopsAfterTenRedirects) {
    int before = count("loop");
    EXPECT_EQ(xmlNanoHTTPOpen(url("/loop").c_str(), nullptr), nullptr);
    // Eleven requests are the first one plus the ten redirects that are followed, the same limit
    // as in the chain test.
    EXPECT_EQ(count("loop") - before, 11);
}

TEST_F(Http, OnlyGetFollowsRedirects) {
    int before = count("redir");
    char *type = nullptr;
    // A PUT returns the 302 itself, with the target already made absolute for the caller. The
    // counter rising by just one shows that no second request went out.
    void *ctx = xmlNanoHTTPMethod(url("/redir/1").c_str(), "PUT", "x", &type, nullptr, 1);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(xmlNanoHTTPReturnCode(ctx), 302);
    EXPECT_EQ(std::string(xmlNanoHTTPRedir(ctx)), url("/redir/0"));
    xmlNanoHTTPClose(ctx);
    xmlFree(type);
    EXPECT_EQ(count("redir") - before, 1);
}

TEST_F(Http, ExtraHeadersStayWithTheFirstServer) {
    const char *secret = "X-Secret: 1\r\n";
    char *type = nullptr;
    void *ctx = xmlNanoHTTPMethod(url("/same").c_str(), nullptr, nullptr, &type, secret, 0);
    ASSERT_NE(ctx, nullptr);
    // The echoed request after a redirect within the same server still holds the extra header.
    EXPECT_NE(readAll(ctx, 4096).find(secret), std::string::npos);
    xmlNanoHTTPClose(ctx);
    xmlFree(type);

    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    // The servers are reached over IPv4, so the name must resolve to such an address for the
    // second half to work. The first half has already been checked when this skips.
    if (getaddrinfo("localhost", nullptr, &hints, &res) != 0) GTEST_SKIP() << "no localhost";
    freeaddrinfo(res);
    ctx = xmlNanoHTTPMethod(url("/cross").c_str(), nullptr, nullptr, nullptr, secret, 0);
    ASSERT_NE(ctx, nullptr);
    std::string body = readAll(ctx, 4096);
    // The Host line proves the redirect was followed to the other name, so the missing header
    // below means it was dropped and not that the request stayed put.
    EXPECT_NE(body.find("Host: localhost:"), std::string::npos) << body;
    EXPECT_EQ(body.find(secret), std::string::npos) << body;
    xmlNanoHTTPClose(ctx);
}

// ---------------------------------------------------------------------------
// Uploads

TEST_F(Http, MethodSendsBodyContentTypeAndHeaders) {
    // This argument works both ways: it carries the request's type in and the response's type out.
    // The literal passed in is never freed; only the string that replaces it is.
    char *type = const_cast<char *>("text/xml");
    void *ctx = xmlNanoHTTPMethod(url("/echo").c_str(), "PUT", "<a/>", &type, "X-Test: 1\r\n", 4);
    ASSERT_NE(ctx, nullptr);
    EXPECT_STREQ(type, "text/plain");  // overwritten with the response's
    EXPECT_EQ(readAll(ctx, 4096), "server=origin\nPUT /echo HTTP/1.0\r\n" + hostHeader() +
                                      "\r\nAccept-Encoding: gzip\r\nContent-Type: text/xml\r\n"
                                      "X-Test: 1\r\nContent-Length: 4\r\n\r\n<a/>");
    xmlNanoHTTPClose(ctx);
    xmlFree(type);
}

TEST_F(Http, UploadCollectorSendsRawOrGzipBodies) {
    const std::string doc = testDocument();
    struct Case {
        int compression;
        const char *method;
    } cases[] = {{0, "PUT"}, {6, "POST"}, {1, "PUT"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.compression);
        std::string name = "doc" + std::to_string(c.compression);
        // The level becomes part of the name, so each case has its own stored document and cannot
        // be satisfied by an earlier one.
        ostrel::HttpUpload *upl = ostrel::httpUploadOpen(url("/store/" + name).c_str(), c.compression);
        ASSERT_NE(upl, nullptr);
        // Uneven pieces, one of them larger than the initial area.
        size_t cuts[] = {0, 10, 50000, 50001, doc.size()};
        for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
            int len = static_cast<int>(cuts[i + 1] - cuts[i]);
            EXPECT_EQ(ostrel::httpUploadWrite(upl, doc.data() + cuts[i], len), len);
        }
        // The method is named only at close, so the request cannot be sent before then; the writes
        // merely collect data. Close returns 0 when the upload succeeded and ends the handle's
        // life.
        EXPECT_EQ(ostrel::httpUploadClose(upl, c.method), 0);

        std::string head = get(url("/stored/" + name + "/head")).value_or("");
        std::string body = get(url("/stored/" + name + "/body")).value_or("");
        // rfind with position 0 tests for a prefix, because a match can then start only at the
        // beginning.
        EXPECT_EQ(head.rfind(std::string(c.method) + " /store/" + name + " HTTP/1.0\r\n", 0), 0u)
            << head;
        EXPECT_NE(head.find("Content-Type: text/xml\r\n"), std::string::npos);
        bool gz = head.find("Content-Encoding: gzip\r\n") != std::string::npos;
        EXPECT_EQ(gz, c.compression != 0);
        if (c.compression) {
            EXPECT_LT(body.size(), doc.size());
            // The explicit length is needed because the expected bytes contain zeros, at which a
            // plain C string would end. The same ten bytes are expected for levels 1 and 6.
            EXPECT_EQ(body.substr(0, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10));
            EXPECT_EQ(gunzip(body), doc);  // also checks the CRC-32 and length
        } else {
            EXPECT_EQ(body, doc);
        }
    }
}

TEST_F(Http, UploadReportsAFailedStatusAndAnEmptyDocument) {
    ostrel::HttpUpload *upl = ostrel::httpUploadOpen(url("/status/500").c_str(), 0);
    ASSERT_NE(upl, nullptr);
    // The write succeeds even though the server will refuse the document, since the failure can
    // only show up at close.
    EXPECT_EQ(ostrel::httpUploadWrite(upl, "<a/>", 4), 4);
    EXPECT_EQ(ostrel::httpUploadClose(upl, "PUT"), -1);
    int code = 0;
    EXPECT_TRUE(hasReport("failed.  HTTP return code: 500", nullptr, &code));
    EXPECT_EQ(code, 1546);

    upl = ostrel::httpUploadOpen(url("/store/empty").c_str(), 0);
    ASSERT_NE(upl, nullptr);
    // Nothing was written, so close fails with its own report. The handle is still released by
    // that call.
    EXPECT_EQ(ostrel::httpUploadClose(upl, "POST"), -1);
    EXPECT_TRUE(hasReport("Error retrieving content."));
}

TEST_F(Http, SendToAClosedPeerFailsWithoutSigpipe) {
    // 8,388,608 bytes are meant to exceed what the socket buffers take, so the client is still
    // sending when the server closes the connection.
    std::string big(8 << 20, 'x');
    void *ctx = xmlNanoHTTPMethod(url("/refuse").c_str(), "PUT", big.data(), nullptr, nullptr,
                                  static_cast<int>(big.size()));
    // Whether the early answer survives the reset depends on timing; the
    // process surviving does not.
    if (ctx) {
        int status = xmlNanoHTTPReturnCode(ctx);
        EXPECT_TRUE(status == 413 || status == 0) << status;
        xmlNanoHTTPClose(ctx);
    } else {
        EXPECT_TRUE(hasReport("send failed"));
    }
}

// ---------------------------------------------------------------------------
// Proxy

TEST_F(Http, ProxyGetsTheAbsoluteUrl) {
    // No cleanup is needed after this, because SetUp has just done one and no request has been
    // made since.
    setenv("http_proxy", url("/", proxy.port).c_str(), 1);
    // The host names end in .invalid, which is reserved and never resolves, so an answer can come
    // only by way of the proxy. A URL without a path is sent with "/", and the Host line shows a
    // port only if the URL had one.
    struct Case {
        const char *url, *requestLine, *host;
    } cases[] = {
        {"http://example.invalid/p?q=1", "GET http://example.invalid/p?q=1 HTTP/1.0", "example.invalid"},
        {"http://example.invalid:8080", "GET http://example.invalid:8080/ HTTP/1.0",
         "example.invalid:8080"},
    };
    for (const auto &c : cases) {
        auto body = get(c.url);
        ASSERT_TRUE(body);
        EXPECT_EQ(*body, std::string("server=proxy\n") + c.requestLine + "\r\nHost: " + c.host +
                             "\r\nAccept-Encoding: gzip\r\n\r\n");
    }
}

TEST_F(Http, EnvironmentChoosesTheProxy) {
    const std::string p = url("/", proxy.port);
    struct Case {
        std::map<std::string, std::string> env;
        const char *server;
    } cases[] = {
        {{{"http_proxy", p}}, "proxy"},
        {{{"http_proxy", p}, {"no_proxy", "*"}}, "origin"},
        {{{"http_proxy", p}, {"no_proxy", "example.org, 127.0.0.1"}}, "origin"},
        {{{"http_proxy", p}, {"no_proxy", ".0.0.1"}}, "origin"},
        {{{"http_proxy", p}, {"no_proxy", "example.org,27.0.0.1"}}, "proxy"},
        {{{"HTTP_PROXY", p}}, "proxy"},
        {{{"HTTP_PROXY", p}, {"REQUEST_METHOD", "GET"}}, "origin"},  // CGI: client-controlled
        {{{"http_proxy", p}, {"REQUEST_METHOD", "GET"}}, "proxy"},
    };
    for (const auto &c : cases) {
        for (const char *v : kEnvVars) unsetenv(v);
        std::string trace;
        for (const auto &[k, v] : c.env) {
            setenv(k.c_str(), v.c_str(), 1);
            trace += k + "=" + v + " ";
        }
        SCOPED_TRACE(trace);
        // The client keeps the proxy it found, so without this each row would still use the
        // environment of the row before.
        xmlNanoHTTPCleanup();
        auto body = get(url("/echo"));
        ASSERT_TRUE(body);
        // The first line of the echo names the server that answered, which tells a direct request
        // from one through the proxy.
        EXPECT_EQ(body->rfind(std::string("server=") + c.server + "\n", 0), 0u) << *body;
    }
}

TEST_F(Http, ScanProxyTakesHostAndPort) {
    // The ftp row follows a row that set a host, so its null host also shows that a rejected URL
    // drops the previous proxy. A null URL clears the proxy as well, but without a report.
    struct Case {
        const char *url, *host;
        int port;
        bool error;
    } cases[] = {
        {"http://127.0.0.1:3128/", "127.0.0.1", 3128, false},
        {"http://proxy.example", "proxy.example", 80, false},  // no port: the HTTP port
        {"ftp://proxy.example/", nullptr, 0, true},
        {"proxy.example:3128", nullptr, 0, true},
        {"http:///", nullptr, 0, true},
        {nullptr, nullptr, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url ? c.url : "NULL");
        gReports.clear();
        xmlNanoHTTPScanProxy(c.url);
        if (c.host)
            EXPECT_STREQ(ostrel::detail::httpProxyHost(), c.host);
        else
            EXPECT_EQ(ostrel::detail::httpProxyHost(), nullptr);
        EXPECT_EQ(ostrel::detail::httpProxyPort(), c.port);
        int code = 0;
        // Compares in both directions: a report must be there for a bad URL and must be absent for
        // a good or null one.
        EXPECT_EQ(hasReport("Syntax Error\n", nullptr, &code), c.error);
        if (c.error) {
            EXPECT_EQ(code, 2020);
        }
    }
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(Http, StalledServerTimesOut) {
    // With a wait of 200 ms the call has to return well within the three seconds below, which
    // leave room for a slow machine.
    ostrel::detail::httpSetTimeoutMs(200);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(xmlNanoHTTPOpen(url("/stall").c_str(), nullptr), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    int err = 0;
    EXPECT_TRUE(hasReport("recv timed out", &err));
    EXPECT_EQ(err, ETIMEDOUT);
}

TEST_F(Http, RefusedConnectionIsReported) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    // The port in the address is still 0, so the system picks a free one, and getsockname then
    // tells which. Closing the socket leaves a port number that very likely nobody listens on.
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr *>(&a), &len), 0);
    int port = ntohs(a.sin_port);
    close(s);  // bound, never listening: nobody there
    EXPECT_EQ(xmlNanoHTTPOpen(url("/", port).c_str(), nullptr), nullptr);
    int err = 0;
    EXPECT_TRUE(hasReport("Error connecting to remote host", &err));
    EXPECT_EQ(err, ECONNREFUSED);
}

TEST_F(Http, UrlsThatAreNotHttpAreRefused) {
    // The rows cover other schemes, a relative path, a missing host and a port above the limit of
    // 65535. All of them share one message and code.
    struct Case {
        const char *url, *text;
        int code;
    } cases[] = {
        {"https://127.0.0.1/", "Not a valid HTTP URI", 2020},
        {"ftp://127.0.0.1/", "Not a valid HTTP URI", 2020},
        {"relative/path", "Not a valid HTTP URI", 2020},
        {"http:///p", "Not a valid HTTP URI", 2020},
        {"http://127.0.0.1:99999/", "Not a valid HTTP URI", 2020},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        gReports.clear();
        EXPECT_EQ(xmlNanoHTTPOpen(c.url, nullptr), nullptr);
        int code = 0;
        EXPECT_TRUE(hasReport(c.text, nullptr, &code));
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(Http, HeaderInjectionIsRefusedBeforeConnecting) {
    // The base ends right after the port, so each row can attach its own path, with or without
    // forbidden characters.
    const std::string base = url("");
    struct Case {
        std::string url;
        const char *method;
        const char *type;
    } cases[] = {
        {base + "/echo x", nullptr, nullptr},
        {base + "/echo?a\r\nX-Evil: 1", nullptr, nullptr},
        {base + "/echo\x7f", nullptr, nullptr},
        {base + "/echo\t", nullptr, nullptr},
        {"http://127.0.0.1\r\nX-Evil:1/", nullptr, nullptr},
        {base + "/echo", "GET /x", nullptr},
        {base + "/echo", "", nullptr},
        {base + "/echo", "PUT", "text/xml\r\nX-Evil: 1"},
    };
    // Taken before the loop and compared after it: an equal count shows that none of the refused
    // requests reached the echo path.
    int before = count("echo");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        gReports.clear();
        // Rows without a type pass a pointer to null, which means no Content-Type, and not a null
        // pointer argument.
        char *type = const_cast<char *>(c.type);
        EXPECT_EQ(xmlNanoHTTPMethod(c.url.c_str(), c.method, nullptr, &type, nullptr, 0), nullptr);
        // A strict URL parser may already refuse the URL as such.
        int code = 0;
        EXPECT_TRUE(hasReport("Invalid character in HTTP request", nullptr, &code) ||
                    hasReport("Not a valid HTTP URI", nullptr, &code));
        EXPECT_EQ(code, 2020);
    }
    EXPECT_EQ(count("echo"), before);
    // Escaped bytes are fine: they reach the server as they are.
    auto body = get(base + "/echo?a%0D%0AX-Evil:%201");
    ASSERT_TRUE(body);
    EXPECT_NE(body->find("GET /echo?a%0D%0AX-Evil:%201 HTTP/1.0\r\n"), std::string::npos);

    // A server's Location is checked the same way.
    gReports.clear();
    EXPECT_EQ(xmlNanoHTTPOpen(url("/badloc").c_str(), nullptr), nullptr);
    EXPECT_TRUE(hasReport("Invalid character in HTTP request") ||
                hasReport("Not a valid HTTP URI"));
}

// ---------------------------------------------------------------------------
// Response header lines

struct Parsed {
    // Owned by this object and closed in the destructor, so a Parsed must not be copied, or the
    // context would be closed twice.
    HttpCtxt *c;
    // Creates a context that is never connected and gives it the lines in order, as if a server
    // had sent them. The order counts, because later lines can replace or be ignored in favour of
    // earlier ones.
    explicit Parsed(const char *url, std::initializer_list<const char *> lines)
        : c(ostrel::detail::httpNewContext(url)) {
        for (const char *l : lines) ostrel::detail::httpParseHeaderLine(c, l);
    }
    ~Parsed() { xmlNanoHTTPClose(c); }
};

TEST(HttpHeaders, StatusLines) {
    // The version is the major number times ten plus the first minor digit: 1.1 gives 11, 2 gives
    // 20, and 1.12 also gives 11 as its second digit is dropped. A dot without a digit leaves just
    // 1. A line that does not match, including one in lower case, leaves both fields at 0.
    struct Case {
        const char *line;
        int status, version;
    } cases[] = {
        {"HTTP/1.1 404 Not Found", 404, 11},
        {"HTTP/1.0 200 OK", 200, 10},
        {"HTTP/1.0\t301", 301, 10},
        {"HTTP/2 201 Created", 201, 20},
        {"HTTP/1.12 200", 200, 11},
        {"HTTP/1. 200", 200, 1},
        {"HTTP/1.0 200x", 0, 0},
        {"HTTP/1.0200", 0, 0},
        {"HTTP/1.0 OK", 0, 0},
        {"http/1.0 200", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        Parsed p("http://h/", {c.line});
        EXPECT_EQ(p.c->returnValue, c.status);
        EXPECT_EQ(p.c->version, c.version);
    }
}

TEST(HttpHeaders, ContentTypeAndCharset) {
    // A repeated Content-Type replaces the earlier one together with its charset, so "e/f" ends up
    // with no encoding. The spelling without a hyphen is only a fallback and does not replace a
    // type already known. The charset loses its quotes and stops at a comma.
    struct Case {
        std::initializer_list<const char *> lines;
        const char *type, *mime, *encoding;
    } cases[] = {
        {{"Content-Type: text/xml; charset=ISO-8859-1"}, "text/xml; charset=ISO-8859-1", "text/xml",
         "ISO-8859-1"},
        {{"content-type:\t text/html"}, "text/html", "text/html", nullptr},
        {{"Content-Type: application/xml;charset=\"utf-8\""}, "application/xml;charset=\"utf-8\"",
         "application/xml", "utf-8"},
        {{"Content-Type: a/b; charset=x, c"}, "a/b; charset=x, c", "a/b", "x"},
        {{"ContentType: a/b"}, "a/b", "a/b", nullptr},
        {{"Content-Type: c/d", "ContentType: a/b"}, "c/d", "c/d", nullptr},
        {{"Content-Type: c/d; charset=x", "Content-Type: e/f"}, "e/f", "e/f", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(*c.lines.begin());
        Parsed p("http://h/", c.lines);
        EXPECT_STREQ(p.c->contentType, c.type);
        EXPECT_STREQ(p.c->mimeType, c.mime);
        if (c.encoding)
            EXPECT_STREQ(p.c->encoding, c.encoding);
        else
            EXPECT_EQ(p.c->encoding, nullptr);
    }
}

TEST(HttpHeaders, LocationAuthLengthAndEncoding) {
    {
        Parsed p("http://h/p", {"Location: /other"});
        EXPECT_STREQ(p.c->location, "http://h/other");
    }
    {
        // The explicit port 8080 is carried into the absolute address, and a header the client
        // does not know leaves the result alone.
        Parsed p("http://h:8080/p", {"Location: /other", "X-Unknown: 1"});
        EXPECT_STREQ(p.c->location, "http://h:8080/other");
    }
    {
        Parsed p("http://h/p", {"location: http://x/y"});
        EXPECT_STREQ(p.c->location, "http://x/y");
    }
    {
        Parsed p("http://h/p", {"WWW-Authenticate: Basic realm=\"r\""});
        EXPECT_STREQ(p.c->authHeader, "Basic realm=\"r\"");
    }
    {
        // Both headers fill the same field, and the later line wins.
        Parsed p("http://h/p", {"WWW-Authenticate: Basic", "Proxy-Authenticate: Digest"});
        EXPECT_STREQ(p.c->authHeader, "Digest");
    }
    {
        Parsed p("http://h/p", {"Content-Length: 42"});
        EXPECT_EQ(p.c->contentLength, 42);
    }
    {
        // The value is matched without regard to case and may be repeated. The inflate stream
        // exists as soon as the header is seen, before any body arrives.
        Parsed p("http://h/p", {"Content-Encoding: GZIP", "Content-Encoding: gzip"});
        EXPECT_EQ(p.c->usesGzip, 1);
        EXPECT_NE(p.c->strm, nullptr);
    }
    {
        Parsed p("http://h/p", {"Content-Encoding: deflate"});
        EXPECT_EQ(p.c->usesGzip, 0);
    }
}

TEST(HttpHeaders, ContextTakesTheUrlParts) {
    // User info and fragment are dropped, the brackets of an IPv6 address are removed, and escapes
    // in the path stay as written. "/p?" gives an empty query, which differs from the null of a
    // URL without a question mark. Port 80 is also the value when the URL cannot be used.
    struct Case {
        const char *url, *protocol, *host;
        int port;
        const char *path, *query;
    } cases[] = {
        {"http://h/p?q=1", "http", "h", 80, "/p", "q=1"},
        {"http://u:pw@h:8080", "http", "h", 8080, "/", nullptr},
        {"http://[::1]:81/a%20b#frag", "http", "::1", 81, "/a%20b", nullptr},
        {"http://h/p?", "http", "h", 80, "/p", ""},
        // An empty port is not URI syntax: the context takes no parts.
        {"http://h:/p?", nullptr, nullptr, 80, nullptr, nullptr},
        {"/relative", nullptr, nullptr, 80, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        Parsed p(c.url, {});
        ASSERT_NE(p.c, nullptr);
        // Two nulls are equal and a null never equals a string, so strcmp is called only with two
        // real strings.
        auto eq = [](const char *a, const char *b) { return a && b ? std::strcmp(a, b) == 0 : a == b; };
        EXPECT_TRUE(eq(p.c->protocol, c.protocol));
        EXPECT_TRUE(eq(p.c->hostname, c.host));
        EXPECT_EQ(p.c->port, c.port);
        EXPECT_TRUE(eq(p.c->path, c.path));
        EXPECT_TRUE(eq(p.c->query, c.query));
        // Minus one means no socket yet and no length announced; 0 would be a valid value for
        // either.
        EXPECT_EQ(p.c->fd, -1);
        EXPECT_EQ(p.c->contentLength, -1);
    }
}

// ---------------------------------------------------------------------------
// Allocation failures

TEST_F(Http, AllocationFailuresFailCleanly) {
    // Built once outside the sweep, so its own allocations are not part of the runs being tested.
    const std::string doc = testDocument();
    // The bodies hold no expectations, since any call may fail in any run. They must, however,
    // release whatever they received, or the sweep would count it as a leak.
    struct Case {
        const char *name;
        std::function<void()> body;
    } cases[] = {
        {"get",
         [&] {
             char *type = nullptr;
             void *ctx = xmlNanoHTTPOpen(url("/hello").c_str(), &type);
             if (ctx) readAll(ctx, 5);
             xmlNanoHTTPClose(ctx);
             if (type) xmlFree(type);
         }},
        {"redirects",
         [&] {
             char *redir = nullptr;
             void *ctx = xmlNanoHTTPOpenRedir(url("/redir/2").c_str(), nullptr, &redir);
             xmlNanoHTTPClose(ctx);
             if (redir) xmlFree(redir);
         }},
        {"gzip",
         [&] {
             void *ctx = xmlNanoHTTPOpen(url("/gzip").c_str(), nullptr);
             char buf[1000];
             if (ctx) xmlNanoHTTPRead(ctx, buf, sizeof(buf));
             xmlNanoHTTPClose(ctx);
         }},
        {"upload",
         [&] {
             ostrel::HttpUpload *upl = ostrel::httpUploadOpen(url("/store/af").c_str(), 6);
             if (!upl) return;
             // Only the first 100,000 bytes are written, enough for the compressing path without
             // repeating the full document in every run.
             ostrel::httpUploadWrite(upl, doc.data(), 100000);
             ostrel::httpUploadClose(upl, "PUT");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto res = ostrel::test::allocFailSweep([&](size_t) { c.body(); });
        // More than three runs shows that the sweep really met allocations, so a count of zero
        // leaks is not just the result of an empty test.
        EXPECT_GT(res.runs, 3u);
        EXPECT_EQ(res.leakyRuns, 0u) << "first leak at allocation " << res.firstLeak;
    }
}

}  // namespace
