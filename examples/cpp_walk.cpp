// Parse a file with the C++ layer and walk it: every element with its
// depth and attributes, and the text directly inside it.
//
//     cpp_walk FILE
#include <ostrel/ostrel.hpp>

#include <iostream>

namespace {

void walk(ostrel::node element, int depth) {
    std::cout << std::string(size_t(depth) * 2, ' ') << element.name();
    for (ostrel::attribute a : element.attributes()) std::cout << " @" << a.name() << "=" << a.value();
    if (std::string_view text = element.text(); !text.empty() && element.child().null())
        std::cout << " \"" << text << "\"";
    std::cout << "\n";
    for (ostrel::node child : element.elements()) walk(child, depth + 1);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: cpp_walk FILE\n";
        return 2;
    }
    // The document frees itself; a failure says why in the library's terms.
    auto doc = ostrel::parse_file(argv[1], ostrel::parse::drop_blanks | ostrel::parse::no_errors);
    if (!doc) {
        const ostrel::error &e = doc.error();
        std::cerr << e.file << ":" << e.line << ": " << e.message;
        return 1;
    }
    walk(doc->root(), 0);
    return 0;
}
