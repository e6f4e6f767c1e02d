// ostrel: the toolkit from a shell.  Uses only the public C API.
#include <ostrel/ostrel.h>

#include <cstdio>
#include <cstring>

namespace {

int usage(FILE *out) {
    std::fputs("Usage: ostrel --version\n", out);
    return out == stdout ? 0 : 2;
}

int printVersion() {
    std::printf("ostrel %s\n", OSTREL_DOTTED_VERSION);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage(stderr);
    if (!std::strcmp(argv[1], "--version")) return printVersion();
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) return usage(stdout);
    std::fprintf(stderr, "ostrel: unknown command '%s'\n", argv[1]);
    return usage(stderr);
}
