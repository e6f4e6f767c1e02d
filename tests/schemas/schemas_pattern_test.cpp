// Pattern facets keep to XML Schema's regular-expression grammar, which is
// narrower than what the regular-expression compiler reads.
#include <gtest/gtest.h>

#include "valid/schemas_internal.hpp"

namespace {

// Passes each pattern to patternSyntaxOk and compares the verdict with the row's flag. Only syntax
// is judged, so no text is matched against a pattern.
TEST(SchemaPatterns, XmlSchemaGrammar) {
    // The quantifier "a{2,3}" is accepted, while "a{1,0}" is rejected because its minimum exceeds
    // its maximum, and "a**" because a quantifier cannot follow another.
    const struct {
        const char *pattern;
        bool ok;
    } cases[] = {
        {"a{2,3}", true},        {"x{0,}", true},           {"(ab)*c|d", true},     {"[a-z]", true},
        {"[-a]", true},          {"[a-]", true},            {"[^a-z]", true},       {"[a-z--[b-y]]", true},
        {"[a-z-[aeiou]]", true}, {"\\p{IsBasicLatin}+", true}, {"\\p{Lu}\\d\\s\\.", true}, {"^a$", true},
        {"{5", false},           {"{1}a", false},           {"a**", false},         {"[abc]*{0,5}", false},
        {"a{1,0}", false},       {"a{", false},             {"(ab", false},         {"ab)", false},
        {"[a-d-b-c]", false},    {"[a-a-x-x]+", false},     {"[]", false},          {"\\u0041", false},
        {"[X-\\u00C0]", false},  {"\\p{Is}", false},        {"\\p{IsaA0-a9}", false}, {"a]", false},
    };
    // EXPECT lets the loop go on after a wrong row, and the streamed pattern names it.
    for (const auto &c : cases)
        EXPECT_EQ(ostrel::xsd::patternSyntaxOk(reinterpret_cast<const xmlChar *>(c.pattern)), c.ok) << c.pattern;
}

}  // namespace
