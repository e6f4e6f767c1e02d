// The C++ layer: ownership across moves and failures, null-safe handles,
// every range, XPath results and errors, saving, SAX events and the result
// type's error path with the library's own errors.  Built as C++20 and as
// C++17.
#include <ostrel/ostrel.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const char kDoc[] =
    "<?xml version='1.0'?>\n"
    "<lib xmlns:x='urn:x'>\n"
    "  <book id='b1' lang='en'><title>Markup</title><price>12.5</price></book>\n"
    "  <!-- between -->\n"
    "  <book id='b2' x:note='n'><title>Trees</title><price>20</price></book>\n"
    "  <?sort by=price?>\n"
    "</lib>\n";

ostrel::document load(const char *text = kDoc) {
    auto r = ostrel::parse_memory(text, ostrel::parse::drop_blanks, "lib.xml");
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_TRUE(r.ok()) << r.error().message;
    return std::move(r).value();
}

// A failure holds the last error the library raised for the call.
TEST(Cpp, ParseErrorsCarryTheLibrarysRecord) {
    auto r = ostrel::parse_memory("<a>\n<b></a>", ostrel::parse::no_errors, "bad.xml");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().domain, XML_DOMAIN_PARSER);
    EXPECT_EQ(r.error().code, 77);  // the tag mismatch, then this
    EXPECT_EQ(r.error().level, 3);
    EXPECT_EQ(r.error().line, 2);
    EXPECT_EQ(r.error().file, "bad.xml");
    EXPECT_NE(r.error().message.find("Premature end of data in tag a line 1"), std::string::npos);

    auto missing = ostrel::parse_file("/nonexistent/file.xml", ostrel::parse::no_errors);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().code, 0);
    // value_or on a failure gives the fallback.
    ostrel::document none = ostrel::parse_memory("<", ostrel::parse::no_errors).value_or(ostrel::document());
    EXPECT_FALSE(none);
}

TEST(Cpp, OwnershipMovesAndFrees) {
    ostrel::document a = load();
    // Kept to show that a move hands over the same tree instead of copying it. It dangles once a
    // is reset below, so it must not be used after that.
    xmlDocPtr raw = a.raw();
    ostrel::document b = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(b.raw(), raw);
    a = std::move(b);  // back again; the moved-from handle frees nothing
    EXPECT_EQ(a.raw(), raw);
    a = ostrel::document();  // frees the tree
    EXPECT_FALSE(a);

    ostrel::string s(xmlStrdup(reinterpret_cast<const xmlChar *>("text")));
    ostrel::string t = std::move(s);
    EXPECT_TRUE(s.null());
    EXPECT_EQ(t, "text");
    t = ostrel::string();
    EXPECT_TRUE(t.empty());
    // An empty handle gives a real empty string, so callers can pass c_str() on without a null
    // check.
    EXPECT_STREQ(t.c_str(), "");

    // Results own what they hold; dropping one early frees it.
    for (int i = 0; i < 3; ++i) {
        auto r = ostrel::parse_memory("<r/>");
        if (i == 1) continue;
        ASSERT_TRUE(r);
    }
    std::vector<ostrel::document> many;
    // Growing the vector hands the documents already in it to new storage, so each must arrive
    // with its tree and be freed once.
    for (int i = 0; i < 10; ++i) many.push_back(load());
    EXPECT_EQ(many.back().root().name(), "lib");
}

TEST(Cpp, NullHandlesAnswerEmpty) {
    ostrel::node n;
    EXPECT_FALSE(n);
    EXPECT_EQ(n.name(), "");
    EXPECT_EQ(n.text(), "");
    EXPECT_TRUE(n.content().empty());
    EXPECT_FALSE(n.parent());
    // Each step on a null handle gives another null handle, so a chain needs one check at its end.
    EXPECT_FALSE(n.first_child().next().previous().child("x"));
    EXPECT_FALSE(n.attribute("id"));
    EXPECT_TRUE(n.children().empty());
    EXPECT_TRUE(n.elements().empty());
    EXPECT_TRUE(n.descendants().empty());
    EXPECT_TRUE(n.attributes().empty());
    ostrel::attribute a;
    EXPECT_EQ(a.name(), "");
    EXPECT_TRUE(a.value().empty());
    EXPECT_FALSE(a.parent());
    ostrel::document d;
    EXPECT_FALSE(d.root());
    EXPECT_FALSE(d.select("/").ok());
    EXPECT_FALSE(d.save().ok());
}

TEST(Cpp, NodesAndRanges) {
    ostrel::document doc = load();
    ostrel::node lib = doc.root();
    EXPECT_EQ(lib.name(), "lib");
    EXPECT_EQ(lib.parent(), doc.as_node());
    EXPECT_EQ(doc.url(), "lib.xml");

    std::vector<std::string> kids;
    // Each child is noted as type:name, with 1 for an element, 8 for a comment and 7 for a
    // processing instruction. No 3 for text shows up, because load drops the blanks.
    for (ostrel::node c : lib.children()) kids.push_back(std::to_string(c.type()) + ":" + std::string(c.name()));
    EXPECT_EQ(kids, (std::vector<std::string>{"1:book", "8:comment", "1:book", "7:sort"}));

    std::vector<std::string> ids;
    for (ostrel::node b : lib.elements()) ids.emplace_back(b.attribute("id").value_view());
    EXPECT_EQ(ids, (std::vector<std::string>{"b1", "b2"}));

    std::string walk;
    // Document order, each parent before its children and without lib itself. The two conditions
    // leave out the comment and the processing instruction.
    for (ostrel::node d : lib.descendants())
        if (d.is_element()) walk += std::string(d.name()) + " ";
        else if (d.is_text()) walk += "'" + std::string(d.text()) + "' ";
    EXPECT_EQ(walk, "book title 'Markup' price '12.5' book title 'Trees' price '20' ");
    // A subtree's walk stops at its own end.
    size_t inFirst = 0;
    // Adds 1 for an element and 0 for other nodes: title and price make 2, their texts nothing.
    for (ostrel::node d : lib.child("book").descendants()) inFirst += d.is_element();
    EXPECT_EQ(inFirst, 2u);

    ostrel::node b2 = lib.child("book").next_element("book");
    std::vector<std::string> attrs;
    for (ostrel::attribute a : b2.attributes())
        attrs.push_back(std::string(a.prefix()) + "|" + std::string(a.name()) + "|" + a.value().str());
    EXPECT_EQ(attrs, (std::vector<std::string>{"|id|b2", "x|note|n"}));
    EXPECT_EQ(b2.attribute("note", "urn:x").value(), "n");
    // Without a namespace argument, an attribute that has a namespace is not found, even if its
    // local name matches.
    EXPECT_FALSE(b2.attribute("note"));
    EXPECT_EQ(b2.attribute("id").parent(), b2);
    EXPECT_EQ(b2.child("title").text(), "Trees");
    EXPECT_EQ(b2.content(), "Trees20");
    // The index counts siblings of the same name, so the comment in between does not matter.
    EXPECT_EQ(b2.path(), "/lib/book[2]");
    EXPECT_EQ(b2.line(), 5);
    EXPECT_EQ(lib.last_child().name(), "sort");
    EXPECT_EQ(lib.last_child().text(), "by=price");
    EXPECT_EQ(lib.first_child().next().text(), " between ");
}

TEST(Cpp, XPathResultsAndErrors) {
    ostrel::document doc = load();
    auto books = doc.select("//book[price > 15]");
    ASSERT_TRUE(books) << books.error().message;
    ASSERT_EQ(books->size(), 1u);
    EXPECT_EQ(books->first().attribute("id").value(), "b2");
    EXPECT_FALSE((*books)[5]);

    EXPECT_EQ(doc.evaluate_number("sum(//price)").value_or(0), 32.5);
    // string() of a node-set takes its first node in document order, hence Markup and not Trees.
    EXPECT_EQ(doc.evaluate_string("string(//title)").value_or(""), "Markup");
    EXPECT_TRUE(doc.evaluate_boolean("count(//book) = 2").value_or(false));

    auto bad = doc.select("//book[");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().domain, XML_DOMAIN_XPATH);
    // The expression is valid but yields a number, and select wants a node-set.
    auto notNodes = doc.select("1 + 1");
    EXPECT_FALSE(notNodes);
    // A prefix in a query has to be registered with the context. Here y is not, although the
    // document binds x to the URI that y gets below.
    auto unbound = doc.select("//y:book");
    ASSERT_FALSE(unbound);
    EXPECT_EQ(unbound.error().domain, XML_DOMAIN_XPATH);

    ostrel::xpath_context ctx = doc.context();
    ASSERT_TRUE(ctx.register_namespace("y", "urn:x"));
    ASSERT_TRUE(ctx.set_variable("limit", 15.0));
    ASSERT_TRUE(ctx.set_variable("who", "b1"));
    ASSERT_TRUE(ctx.set_variable("yes", true));
    // Names match by URI, not by prefix: y:note finds the attribute written as x:note.
    EXPECT_EQ(ctx.select("//book[@y:note]")->size(), 1u);
    EXPECT_EQ(ctx.evaluate_string("string(//book[price < $limit]/@id)").value_or(""), "b1");
    // Also shows that who was stored as a string. As a boolean it would equal true for any book
    // with an id, and the size would be 2.
    EXPECT_EQ(ctx.select("//book[@id = $who and $yes]")->size(), 1u);
    // Relative to a context node.
    ostrel::node b2 = doc.root().child("book").next_element();
    EXPECT_EQ(ctx.evaluate_string("string(title)", b2).value_or(""), "Trees");

    // A compiled query serves other documents too.
    auto q = ostrel::xpath_query::compile("count(//title)");
    ASSERT_TRUE(q);
    ostrel::document other = load("<r><title/><title/><title/></r>");
    EXPECT_EQ(doc.context().evaluate_number(*q).value_or(0), 2);
    EXPECT_EQ(other.context().evaluate_number(*q).value_or(0), 3);
    EXPECT_FALSE(ostrel::xpath_query::compile("]]"));

    // Node-sets are random-access ranges.
    auto titles = doc.select("//title");
    std::vector<std::string> names;
    for (ostrel::node t : *titles) names.emplace_back(t.text());
    EXPECT_EQ(names, (std::vector<std::string>{"Markup", "Trees"}));
    EXPECT_EQ(titles->end() - titles->begin(), 2);
    ostrel::node_set moved = std::move(titles).value();
    EXPECT_EQ(moved.size(), 2u);
}

// A stream buffer that refuses all output: overflow rejects single characters and xsputn reports
// that none of a block was written. An ostream over it enters an error state, which save has to
// turn into a failure.
struct FailingBuf : std::streambuf {
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(const char *, std::streamsize) override { return 0; }
};

TEST(Cpp, SaveToStringAndStream) {
    // The bytes C3 A9 are one character in UTF-8, code point E9. The hex escape ends at the next
    // character because that is no hex digit; a digit or a letter from a to f put there would
    // become part of the escape.
    ostrel::document doc = load("<r><a x='1'/>\xC3\xA9</r>");
    auto text = doc.save();
    ASSERT_TRUE(text);
    // Without an encoding, what is not ASCII goes out as references.
    EXPECT_EQ(*text, "<?xml version=\"1.0\"?>\n<r><a x=\"1\"/>&#xE9;</r>\n");
    EXPECT_EQ(doc.save(ostrel::save::no_declaration, "UTF-8").value_or(""), "<r><a x=\"1\"/>\xC3\xA9</r>\n");
    auto latin = doc.save(ostrel::save::no_declaration, "ISO-8859-1");
    ASSERT_TRUE(latin);
    EXPECT_EQ(*latin, "<r><a x=\"1\"/>\xE9</r>\n");
    ostrel::document nested = load("<r><a><b/></a></r>");
    auto indented = nested.save(ostrel::save::indent | ostrel::save::no_declaration);
    EXPECT_EQ(indented.value_or(""), "<r>\n  <a>\n    <b/>\n  </a>\n</r>\n");
    EXPECT_FALSE(doc.save(ostrel::save::none, "no-such-encoding"));

    std::ostringstream os;
    EXPECT_TRUE(doc.save(os));
    EXPECT_EQ(os.str(), *text);
    FailingBuf fb;
    std::ostream broken(&fb);
    EXPECT_FALSE(doc.save(broken));
}

// Writes the events into one string, so a test can check their order across kinds with a single
// comparison. Errors are counted apart and leave no mark in the log.
struct Recorder : ostrel::sax_handler {
    std::string log;
    int errors = 0;
    void start_document() override { log += "[doc "; }
    void end_document() override { log += "doc]"; }
    void start_element(std::string_view local, std::string_view prefix, std::string_view uri,
                       const ostrel::sax_attribute *attrs, size_t n) override {
        // For local a, prefix p and URI urn:p the name part comes out as p:a{urn:p}; an empty
        // prefix also drops the colon.
        log += "<" + std::string(prefix) + (prefix.empty() ? "" : ":") + std::string(local) + "{" + std::string(uri) + "}";
        for (size_t i = 0; i < n; ++i) log += " " + std::string(attrs[i].local_name) + "=" + std::string(attrs[i].value);
        log += ">";
    }
    void end_element(std::string_view local, std::string_view, std::string_view) override {
        log += "</" + std::string(local) + ">";
    }
    void characters(std::string_view t) override { log += std::string(t); }
    void comment(std::string_view t) override { log += "#" + std::string(t); }
    void processing_instruction(std::string_view t, std::string_view d) override {
        log += "?" + std::string(t) + "=" + std::string(d);
    }
    void error(const ostrel::error &) override { ++errors; }
};

TEST(Cpp, SaxEvents) {
    Recorder r;
    // The log shows what the handler receives: the entity e arrives as the plain text E, the
    // DOCTYPE adds nothing, and xmlns:p is not listed among the attributes but appears as the
    // element's URI.
    auto ok = ostrel::parse_sax(r, "<!DOCTYPE p [<!ENTITY e 'E'>]><p:a xmlns:p='urn:p' k='v'>t&e;<!--c--><?pi d?></p:a>");
    ASSERT_TRUE(ok) << ok.error().message;
    EXPECT_EQ(r.log, "[doc <p:a{urn:p} k=v>tE#c?pi=d</a>doc]");
    EXPECT_EQ(r.errors, 0);

    // Many attributes take the heap path.
    std::string many = "<a";
    for (int i = 0; i < 40; ++i) many += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    many += "/>";
    Recorder big;
    ASSERT_TRUE(ostrel::parse_sax(big, many));
    EXPECT_NE(big.log.find(" a39=39>"), std::string::npos);

    Recorder broken;
    auto bad = ostrel::parse_sax(broken, "<a><b></a>");
    ASSERT_FALSE(bad);
    // The returned failure holds the last error, while the handler was told of both.
    EXPECT_EQ(bad.error().code, 77);
    EXPECT_EQ(broken.errors, 2);  // the mismatch, then the premature end
}

// Has the signature of a generic error handler and drops the message, so the expected validity
// error does not clutter the test output.
void quiet(void *, const char *, ...) {}

TEST(Cpp, DtdValidation) {
    const char valid[] = "<!DOCTYPE r [<!ELEMENT r (a)><!ELEMENT a EMPTY>]><r><a/></r>";
    // Well-formed, so load succeeds; but r must contain an a, and b is not declared, so validation
    // fails.
    const char invalid[] = "<!DOCTYPE r [<!ELEMENT r (a)><!ELEMENT a EMPTY>]><r><b/></r>";
    ostrel::valid_context v;
    EXPECT_TRUE(v.validate(load(valid)));
    xmlSetGenericErrorFunc(nullptr, quiet);
    auto r = v.validate(load(invalid));
    // Put back before the ASSERT, which could leave the test early with the quiet handler still
    // installed.
    xmlSetGenericErrorFunc(nullptr, nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().domain, XML_DOMAIN_VALID);
}

TEST(Cpp, OptionsCombine) {
    ostrel::parse_options o = ostrel::parse::recover | ostrel::parse::huge;
    EXPECT_TRUE(o.has(ostrel::parse::huge));
    EXPECT_FALSE(o.has(ostrel::parse::no_network));
    EXPECT_EQ(o.bits(), XML_PARSE_RECOVER | XML_PARSE_HUGE);
    o |= ostrel::parse::no_network;
    EXPECT_TRUE(o.has(ostrel::parse::no_network | ostrel::parse::recover));
    auto r = ostrel::parse_memory("<a><b></a>", ostrel::parse::recover | ostrel::parse::no_errors);
    ASSERT_TRUE(r);  // recovery keeps the document
    EXPECT_EQ(r->root().name(), "a");
}

TEST(Cpp, HtmlPages) {
    auto page = ostrel::parse_html("<title>T</title><p>one<p>two <a href='x.html'>link</a>",
                                   ostrel::html::no_errors | ostrel::html::no_warnings);
    ASSERT_TRUE(page) << page.error().message;
    EXPECT_EQ(page->root().name(), "html");  // implied, as browsers build it
    EXPECT_EQ(page->evaluate_string("string(//a/@href)").value_or(""), "x.html");
    // Neither p is closed in the text, yet both become elements.
    EXPECT_EQ(page->select("//p")->size(), 2u);
    EXPECT_FALSE(ostrel::parse_html_file("/nonexistent/page.html", ostrel::html::no_errors));
}

TEST(Cpp, ReaderAndWriter) {
    auto r = ostrel::text_reader::open_memory("<r><a x='1'>t</a><b/></r>");
    ASSERT_TRUE(r);
    std::string seen;
    // read() returns false at the end and also on an error, so failed() has to tell them apart.
    while (r->read()) {
        seen += std::to_string(r->node_type()) + ":" + std::string(r->name());
        if (r->node_type() == 3) seen += "=" + std::string(r->value());
        seen += " ";
    }
    EXPECT_FALSE(r->failed());
    // 15 marks an end tag. The empty b has a 1 but no 15, so code that pairs starts with ends has
    // to allow for that.
    EXPECT_EQ(seen, "1:r 1:a 3:#text=t 15:a 1:b 15:r ");
    auto bad = ostrel::text_reader::open_memory("<r><a></r>", ostrel::parse::no_errors);
    // Opening succeeds on broken text, since the error turns up while reading.
    ASSERT_TRUE(bad);
    while (bad->read()) {
    }
    EXPECT_TRUE(bad->failed());
    EXPECT_NE(bad->last_error().code, 0);

    // Made without a target, it collects its output in memory for str(). Calls follow document
    // order: attributes come after start_element and before any content, and start_element is
    // matched by end_element.
    ostrel::text_writer w;
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.start_document());
    EXPECT_TRUE(w.start_element("r"));
    EXPECT_TRUE(w.attribute("k", "a<b"));
    EXPECT_TRUE(w.text("x & y"));
    EXPECT_TRUE(w.end_element());
    EXPECT_TRUE(w.end_document());
    std::string out = w.str();
    EXPECT_EQ(out, "<?xml version=\"1.0\"?>\n<r k=\"a&lt;b\">x &amp; y</r>\n");
    EXPECT_TRUE(ostrel::parse_memory(out));  // what was written parses back
}

TEST(Cpp, ParserContextReuse) {
    ostrel::parser_context ctx;
    ASSERT_TRUE(ctx);
    for (int i = 0; i < 3; ++i) {
        // Each round has its own n, so a document left over from the round before would show.
        auto d = ctx.read_memory("<r n='" + std::to_string(i) + "'/>");
        ASSERT_TRUE(d);
        EXPECT_EQ(d->root().attribute("n").value(), std::to_string(i));
    }
    auto bad = ctx.read_memory("<r>", ostrel::parse::no_errors);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().domain, XML_DOMAIN_PARSER);
    EXPECT_TRUE(ctx.read_memory("<again/>"));  // usable after a failure
}

}  // namespace
