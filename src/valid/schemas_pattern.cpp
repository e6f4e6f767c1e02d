// The grammar XML Schema gives its pattern facets, checked before a pattern
// is compiled.  The regular-expression compiler reads a wider language (a
// brace where an atom is expected is an ordinary character, \u escapes, a
// hyphen anywhere in a class, any block name after Is); a schema's pattern
// must keep to the narrower one.
#include <ostrel/unicode.h>

#include <cstring>

#include "valid/schemas_internal.hpp"

namespace ostrel::xsd {
namespace {

class PatternCheck {
public:
    explicit PatternCheck(const xmlChar *p) : p_(p) {}

    bool run() { return regExp() && *p_ == 0; }

private:
    // regExp ::= branch ('|' branch)*
    bool regExp() {
        if (!branch()) return false;
        while (*p_ == '|') {
            ++p_;
            if (!branch()) return false;
        }
        return true;
    }

    // branch ::= piece*; piece ::= atom quantifier?
    bool branch() {
        while (*p_ && *p_ != '|' && *p_ != ')') {
            if (!atom()) return false;
            if (!quantifier()) return false;
        }
        return true;
    }

    bool quantifier() {
        if (*p_ == '?' || *p_ == '*' || *p_ == '+') {
            ++p_;
        } else if (*p_ == '{') {
            ++p_;
            long min = 0, max = -1;
            if (!number(min)) return false;
            if (*p_ == ',') {
                ++p_;
                if (*p_ != '}' && !number(max)) return false;
                if (max >= 0 && max < min) return false;  // {n,m} needs m >= n
            }
            if (*p_ != '}') return false;
            ++p_;
        } else {
            return true;
        }
        // One quantifier a piece: another one (or a brace) cannot follow.
        return !(*p_ == '?' || *p_ == '*' || *p_ == '+' || *p_ == '{');
    }

    bool number(long &out) {
        if (*p_ < '0' || *p_ > '9') return false;
        out = 0;
        while (*p_ >= '0' && *p_ <= '9') {
            if (out < 100000000) out = out * 10 + (*p_ - '0');
            ++p_;
        }
        return true;
    }

    // atom ::= Char | charClass | '(' regExp ')'
    bool atom() {
        switch (*p_) {
            case '(':
                ++p_;
                if (!regExp() || *p_ != ')') return false;
                ++p_;
                return true;
            case '[':
                return charClassExpr();
            case '\\':
                return escape(false);
            case '.':
                ++p_;
                return true;
            case '?': case '*': case '+': case '{': case '}': case ']':
                return false;  // a quantifier or bracket where an atom belongs
            default:
                ++p_;
                return true;
        }
    }

    // Escapes: single-character ones, multi-character ones and categories
    // (\p{..}, \P{..}; only those outside a class when `inClass` is false).
    bool escape(bool inClass) {
        ++p_;
        xmlChar c = *p_;
        if (!c) return false;
        if (std::strchr("nrt\\|.?*+(){}-[]^", c)) {
            ++p_;
            return true;
        }
        if (std::strchr("sSiIcCdDwW", c)) {
            ++p_;
            return true;
        }
        if (c == 'p' || c == 'P') {
            ++p_;
            if (*p_ != '{') return false;
            const xmlChar *start = ++p_;
            while (*p_ && *p_ != '}') ++p_;
            if (*p_ != '}') return false;
            size_t n = static_cast<size_t>(p_ - start);
            ++p_;
            if (n >= 2 && start[0] == 'I' && start[1] == 's') {
                // A block name: one the Unicode block table knows.
                char name[128];
                if (n - 2 == 0 || n - 2 >= sizeof name) return false;
                std::memcpy(name, start + 2, n - 2);
                name[n - 2] = 0;
                return xmlUCSIsBlock(0, name) != -1;
            }
            return n > 0;
        }
        (void)inClass;
        return false;  // \u and every other letter
    }

    // charClassExpr ::= '[' charGroup ']', charGroup with an optional '^',
    // ranges and single characters, then an optional subtraction.
    bool charClassExpr() {
        ++p_;  // '['
        if (*p_ == '^') ++p_;
        bool first = true;
        for (;;) {
            xmlChar c = *p_;
            if (!c) return false;
            if (c == ']') {
                if (first) return false;  // an empty group
                ++p_;
                return true;
            }
            if (c == '-') {
                if (p_[1] == '[') {  // subtraction, then the group's end
                    if (first) return false;
                    ++p_;
                    if (!charClassExpr()) return false;
                    if (*p_ != ']') return false;
                    ++p_;
                    return true;
                }
                // '-' stands for itself only first or last in the group
                // (last also before a subtraction: "[a-z--[b-z]]").
                if (!first && p_[1] != ']' && !(p_[1] == '-' && p_[2] == '[')) return false;
                ++p_;
                first = false;
                continue;
            }
            if (c == '[') return false;
            // One character or escape, perhaps the start of a range.
            bool single = true;
            if (c == '\\') {
                xmlChar e = p_[1];
                single = e && std::strchr("nrt\\|.?*+(){}-[]^", e);
                if (!escape(true)) return false;
            } else {
                ++p_;
            }
            if (*p_ == '-' && p_[1] != ']' && p_[1] != '[') {
                if (!single) return false;  // a multi-character escape cannot bound a range
                ++p_;
                xmlChar e = *p_;
                if (e == '[' || e == ']' || e == '-') return false;
                if (e == '\\') {
                    xmlChar x = p_[1];
                    if (!x || !std::strchr("nrt\\|.?*+(){}-[]^", x)) return false;
                    p_ += 2;
                } else {
                    p_ += 1;
                    while ((*p_ & 0xC0) == 0x80) ++p_;  // the rest of a UTF-8 character
                }
                // After a range only ']' or a subtraction may follow a '-'.
                if (*p_ == '-' && p_[1] != '[' && p_[1] != ']' && !(p_[1] == '-' && p_[2] == '['))
                    return false;
            } else {
                while ((*p_ & 0xC0) == 0x80) ++p_;
            }
            first = false;
        }
    }

    const xmlChar *p_;
};

}  // namespace

bool patternSyntaxOk(const xmlChar *pattern) { return pattern && PatternCheck(pattern).run(); }

}  // namespace ostrel::xsd
