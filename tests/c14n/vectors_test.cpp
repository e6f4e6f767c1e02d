// The W3C recommendations' examples (../shared/testdata/c14n): every case
// through its own input kind, and again through the node-set path, byte
// for byte.
#include <gtest/gtest.h>
#include <ostrel/ostrel.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "c14n_support.hpp"

namespace {

// Just enough JSON for the manifest: objects, arrays, strings, booleans.
struct Json {
    enum Kind { Null, Bool, String, Array, Object } kind = Null;
    bool b = false;
    std::string s;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // A missing key gives nullptr, and so does a lookup on a value that is not an object, since
    // its fields stay empty. The pointer leads into this Json and is good only while it lives.
    const Json *get(const std::string &k) const {
        auto it = fields.find(k);
        return it == fields.end() ? nullptr : &it->second;
    }
    // A missing key and a value of another kind both come back as the empty string, so optional
    // manifest entries need no check by the caller.
    std::string str(const std::string &k) const {
        const Json *j = get(k);
        return j && j->kind == String ? j->s : std::string();
    }
};

// A recursive descent reader around one cursor, i_: value() starts at or before a value and leaves
// the cursor just past it, which lets the array and object loops call it for their members. It
// reports no errors and expects a well-formed manifest.
class JsonReader {
public:
    explicit JsonReader(const std::string &t) : t_(t) {}
    Json value() {
        ws();
        Json j;
        if (peek() == '{') {
            j.kind = Json::Object;
            ++i_;
            // Whitespace is skipped before the test for the closing brace, so an empty object ends
            // the loop at once.
            for (ws(); peek() != '}'; ws()) {
                std::string k = string();
                ws(), ++i_;  // ':'
                j.fields[k] = value();
                ws();
                if (peek() == ',') ++i_;
            }
            ++i_;
        } else if (peek() == '[') {
            j.kind = Json::Array;
            ++i_;
            for (ws(); peek() != ']'; ws()) {
                j.items.push_back(value());
                ws();
                if (peek() == ',') ++i_;
            }
            ++i_;
        } else if (peek() == '"') {
            j.kind = Json::String;
            j.s = string();
        } else if (t_.compare(i_, 4, "true") == 0) {
            j.kind = Json::Bool, j.b = true, i_ += 4;
        } else if (t_.compare(i_, 5, "false") == 0) {
            j.kind = Json::Bool, i_ += 5;
        } else {
            // Text that matches none of the forms above is taken for null: four characters are
            // passed over and j keeps its default kind.
            i_ += 4;  // null
        }
        return j;
    }

private:
    char peek() const { return i_ < t_.size() ? t_[i_] : 0; }
    void ws() {
        while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_]))) ++i_;
    }
    // Enters with the cursor on the opening quote and leaves it after the closing one. The result
    // is UTF-8.
    std::string string() {
        std::string out;
        ++i_;
        while (i_ < t_.size() && t_[i_] != '"') {
            char c = t_[i_++];
            if (c == '\\') {
                char e = t_[i_++];
                switch (e) {
                    case 'n': out += '\n'; break;
                    case 't': out += '\t'; break;
                    case 'u': {
                        unsigned v = std::stoul(t_.substr(i_, 4), nullptr, 16);
                        i_ += 4;
                        if (v < 0x80) {
                            out += static_cast<char>(v);
                        } else if (v < 0x800) {
                            out += static_cast<char>(0xC0 | (v >> 6));
                            out += static_cast<char>(0x80 | (v & 0x3F));
                        } else {
                            out += static_cast<char>(0xE0 | (v >> 12));
                            out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
                            out += static_cast<char>(0x80 | (v & 0x3F));
                        }
                        break;
                    }
                    // An escaped quote, backslash or slash stands for itself.
                    default: out += e;
                }
            } else {
                out += c;
            }
        }
        ++i_;
        return out;
    }
    // A reference, not a copy: the text must outlive the reader, as the local string in loadCases
    // does.
    const std::string &t_;
    size_t i_ = 0;
};

const std::string kDir = std::string(OSTREL_TESTDATA_DIR) + "/c14n/";

struct Case {
    std::string id, input, algorithm, kind, apex, nodeset, expected;
    std::vector<std::pair<std::string, std::string>> namespaces;
    std::vector<std::string> inclusive;
    // hasInclusive tells an empty prefix list from an absent one; the test passes the library an
    // array for the first and a null pointer for the second.
    bool hasInclusive = false, expectError = false;
};

// Runs while the suite is being instantiated, outside a test body, so a missing manifest is
// answered with an empty list and not with an assertion.
std::vector<Case> loadCases() {
    std::string text;
    if (!c14ntest::readFile(kDir + "manifest.json", text)) return {};
    Json root = JsonReader(text).value();
    std::vector<Case> out;
    const Json *cases = root.get("cases");
    if (!cases) return out;
    for (const Json &j : cases->items) {
        Case c;
        c.id = j.str("id"), c.input = j.str("input"), c.algorithm = j.str("algorithm");
        c.kind = j.str("input_kind"), c.apex = j.str("apex"), c.nodeset = j.str("nodeset");
        c.expected = j.str("expected");
        if (const Json *ns = j.get("namespaces"))
            for (auto &kv : ns->fields) c.namespaces.emplace_back(kv.first, kv.second.s);
        if (const Json *inc = j.get("inclusive_prefixes")) {
            c.hasInclusive = true;
            for (const Json &p : inc->items) c.inclusive.push_back(p.s);
        }
        if (const Json *e = j.get("expect_error")) c.expectError = e->b;
        out.push_back(c);
    }
    return out;
}

// Subtree input: the apex and its descendants, attributes and namespace
// declarations of those elements included.
struct Subtree {
    xmlNodePtr apex;
};
// Visibility callback: climbs from the node towards the root and answers 1 on meeting the apex.
// With apex b in <a><b><c/></b></a>, c climbs to b and is visible, while a climbs past the
// document to null and is not.
int subtreeVisible(void *user, xmlNodePtr node, xmlNodePtr parent) {
    xmlNodePtr apex = static_cast<Subtree *>(user)->apex;
    xmlNodePtr n = node;
    // A namespace declaration is an xmlNs behind a cast and has no parent field, so the climb has
    // to start from the element handed in as parent.
    if (node->type == XML_NAMESPACE_DECL || node->type == XML_ATTRIBUTE_NODE) n = parent;
    for (; n; n = n->parent)
        if (n == apex) return 1;
    return 0;
}

struct Out {
    // Starts as a failure, so a kind that neither branch of the test handles shows up in
    // EXPECT_GE.
    int ret = -1;
    std::string bytes;
};

class Vectors : public ::testing::TestWithParam<Case> {};

// Picks the mode by substring: an identifier holding "exc-c14n" and "WithComments" gives the
// exclusive mode with comments on, and one with neither version mark falls through to 1.0.
int modeOf(const std::string &alg, bool *comments) {
    *comments = alg.find("WithComments") != std::string::npos;
    if (alg.find("exc-c14n") != std::string::npos) return XML_C14N_EXCLUSIVE_1_0;
    if (alg.find("c14n11") != std::string::npos) return XML_C14N_1_1;
    return XML_C14N_1_0;
}

TEST_P(Vectors, ExpectedBytesThroughBothPaths) {
    const Case &c = GetParam();
    if (c.id.empty()) GTEST_SKIP() << "no c14n vectors under " << kDir;
    xmlDocPtr doc = xmlReadFile((kDir + c.input).c_str(), nullptr,
                                XML_PARSE_LOAD_DTD | XML_PARSE_DEFAULT_ATTRS | XML_PARSE_SUBST_ENTITIES | XML_PARSE_NO_WARNINGS);
    ASSERT_NE(doc, nullptr) << c.input;
    // Frees the document on the early returns of the ASSERT macros too.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> hold(doc, xmlFreeDoc);

    bool comments = false;
    int mode = modeOf(c.algorithm, &comments);
    std::vector<xmlChar *> prefixes;
    for (const std::string &p : c.inclusive) prefixes.push_back(BAD_CAST p.c_str());
    // The library finds the end of the list by this null. The entries point into the strings of
    // c.inclusive, which outlive the calls.
    prefixes.push_back(nullptr);
    xmlChar **incl = c.hasInclusive ? prefixes.data() : nullptr;

    xmlXPathContextPtr xp = xmlXPathNewContext(doc);
    ASSERT_NE(xp, nullptr);
    for (auto &ns : c.namespaces)
        xmlXPathRegisterNs(xp, BAD_CAST ns.first.c_str(), BAD_CAST ns.second.c_str());
    auto eval = [&](const std::string &expr) {
        // Set anew for each evaluation, so that a relative expression starts at the document
        // whatever ran before.
        xp->node = reinterpret_cast<xmlNodePtr>(doc);
        return xmlXPathEvalExpression(BAD_CAST expr.c_str(), xp);
    };

    std::string expected;
    if (!c.expectError) {
        ASSERT_TRUE(c14ntest::readFile(kDir + c.expected, expected)) << c.expected;
    }

    // Its own input kind.
    Out own;
    if (c.kind == "document") {
        own.bytes = c14ntest::dump(doc, nullptr, mode, incl, comments, &own.ret);
    } else if (c.kind == "subtree") {
        xmlXPathObjectPtr apex = eval(c.apex);
        ASSERT_TRUE(apex && apex->nodeSet && apex->nodeSet->nodeCount > 0) << c.apex;
        Subtree st{apex->nodeSet->nodes[0]};
        own.bytes = c14ntest::execute(doc, subtreeVisible, &st, mode, incl, comments, &own.ret);
        xmlXPathFreeObject(apex);
    }
    // The node-set path.
    Out set;
    // Evaluated for each input kind, so a manifest entry needs a node-set expression even when its
    // own kind is document or subtree.
    xmlXPathObjectPtr sel = eval(c.nodeset);
    ASSERT_TRUE(sel && sel->type == XML_XPATH_NODESET) << c.nodeset;
    set.bytes = c14ntest::dump(doc, sel->nodeSet, mode, incl, comments, &set.ret);
    xmlXPathFreeObject(sel);
    xmlXPathFreeContext(xp);

    if (c.expectError) {
        EXPECT_LT(set.ret, 0);
        if (c.kind != "nodeset") {
            EXPECT_LT(own.ret, 0);
        }
        return;
    }
    if (c.kind != "nodeset") {
        EXPECT_GE(own.ret, 0);
        EXPECT_EQ(own.bytes, expected) << "own input kind";
    }
    EXPECT_GE(set.ret, 0);
    EXPECT_EQ(set.bytes, expected) << "node-set path";
    // Two empty strings would compare equal, so an empty expected file must not count as a pass.
    EXPECT_FALSE(expected.empty());
}

std::vector<Case> casesOrPlaceholder() {
    std::vector<Case> cases = loadCases();
    // With no values at all there would be no test to report the skip. The blank id is what the
    // test body recognises.
    if (cases.empty()) cases.push_back(Case{});  // reported as skipped
    return cases;
}

INSTANTIATE_TEST_SUITE_P(W3C, Vectors, ::testing::ValuesIn(casesOrPlaceholder()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             // Test names may hold only letters, digits and underscores, so an id
                             // such as "a-1.2" becomes "a_1_2". Ids that differ only in
                             // punctuation would collide.
                             std::string n = info.param.id.empty() ? "absent" : info.param.id;
                             for (char &ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
