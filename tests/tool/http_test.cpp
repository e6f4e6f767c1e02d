// http:// inputs, served from a one-shot server on the loopback address.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "run_tool.hpp"

namespace ostrel::test {
namespace {

// Answers one request with `response`, then closes; gives up after five
// seconds without a client.
class OneShotServer {
public:
    // The socket is bound to port 0, so the system picks a free port, and getsockname reads it
    // back. It already listens when the constructor returns, so a client can connect before serve
    // reaches accept.
    explicit OneShotServer(std::string response) : response_(std::move(response)) {
        // SOCK_CLOEXEC keeps the listening socket out of the tool processes the tests spawn.
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // A failed step leaves port_ at 0 and starts no thread; the tests check the port before
        // using it.
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&addr), len) || listen(fd_, 1) ||
            getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len))
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~OneShotServer() {
        // The thread uses fd_ and response_, so it has to finish before the socket is closed.
        // Without a client this waits until poll times out.
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    int port() const { return port_; }

private:
    void serve() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return;
        int client = accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        // Read the request head, then answer.
        std::string request;
        char buf[1024];
        // The head may arrive in pieces, so the search covers everything received so far. After a
        // timeout or a closed connection the response is sent anyway.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd c{client, POLLIN, 0};
            if (poll(&c, 1, 5000) != 1) break;
            ssize_t n = read(client, buf, sizeof buf);
            if (n <= 0) break;
            request.append(buf, size_t(n));
        }
        // write may accept only part of the data, so the loop goes on from where it stopped.
        for (size_t at = 0; at < response_.size();) {
            ssize_t n = write(client, response_.data() + at, response_.size() - at);
            if (n <= 0) break;
            at += size_t(n);
        }
        // The responses carry no Content-Length, so closing the connection marks the end of the
        // body.
        close(client);
    }

    std::string response_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

std::string url(const OneShotServer &s) { return "http://127.0.0.1:" + std::to_string(s.port()) + "/doc.xml"; }

TEST(ToolHttp, FetchesWithNet) {
    OneShotServer server("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<doc><item>served</item></doc>\n");
    ASSERT_NE(server.port(), 0);
    ToolRun run = runTool({"query", "--net", "--value", "//item", url(server)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "served\n");
}

TEST(ToolHttp, ServerErrorIsUnreadable) {
    OneShotServer server("HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\n\r\nno such thing\n");
    ASSERT_NE(server.port(), 0);
    ToolRun run = runTool({"check", "--net", url(server)});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.firstErrLine(), "ostrel: " + url(server) + ": the server answered 404");
}

}  // namespace
}  // namespace ostrel::test
