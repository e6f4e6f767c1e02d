// XPath from C++: one compiled query run over several documents, with a
// namespace prefix and a variable bound from C++ values.
//
//     cpp_xpath EXPR FILE...      ($min is bound to 15, dc: to Dublin Core)
#include <ostrel/ostrel.hpp>

#include <iostream>

int main(int argc, char **argv) {
    if (argc < 3) {
        std::cerr << "usage: cpp_xpath EXPR FILE...\n";
        return 2;
    }
    auto query = ostrel::xpath_query::compile(argv[1]);
    if (!query) {
        std::cerr << "cannot compile: " << query.error().message;
        return 2;
    }
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        auto doc = ostrel::parse_file(argv[i]);
        if (!doc) {
            status = 1;
            continue;
        }
        ostrel::xpath_context ctx = doc->context();
        ctx.register_namespace("dc", "http://purl.org/dc/elements/1.1/");
        ctx.set_variable("min", 15.0);
        auto nodes = ctx.select(*query);
        if (nodes) {
            for (ostrel::node n : *nodes) std::cout << argv[i] << ": " << n.path() << " = " << n.content() << "\n";
        } else if (auto value = ctx.evaluate_string(*query)) {
            std::cout << argv[i] << ": " << *value << "\n";
        } else {
            std::cerr << argv[i] << ": " << value.error().message;
            status = 1;
        }
    }
    return status;
}
