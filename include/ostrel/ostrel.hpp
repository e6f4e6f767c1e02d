/* ostrel for C++: a thin, header-only layer over the C interface.
 *
 * Owning handles (document, xpath_context, xpath_query, node_set, string,
 * parser and validation contexts) are move-only and free what they hold
 * with the library's own functions.  Node and attribute handles are
 * non-owning and null-safe: a null handle answers every query with an
 * empty result.  Nothing throws: operations that can fail return a
 * result<T> holding either the value or the library's structured error.
 *
 * Every member is a short inline call over the C functions or the tree's
 * own fields, so walking and querying cost what the C calls cost.
 *
 * Works from C++17 on; include it instead of <ostrel/ostrel.h>. */
#ifndef OSTREL_OSTREL_HPP
#define OSTREL_OSTREL_HPP

#include <ostrel/ostrel.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ostrel {

/* --- errors and results ------------------------------------------------ */

/* A copy of one structured error record of the library. */
struct error {
    int domain = 0;
    int code = 0;
    int level = 0; /* 1 warning, 2 error, 3 fatal */
    std::string message;
    std::string file;
    int line = 0;
    int column = 0;

    /* A copy of `e`, or an empty error (code 0) for null. */
    static error from(const xmlError *e) {
        error out;
        if (!e) return out;
        out.domain = e->domain;
        out.code = e->code;
        out.level = static_cast<int>(e->level);
        if (e->message) out.message = e->message;
        if (e->file) out.file = e->file;
        out.line = e->line;
        out.column = e->column;
        return out;
    }
    /* The calling thread's last error. */
    static error last() { return from(xmlGetLastError()); }
    /* An error of the caller's own making (domain 0). */
    static error make(int code, std::string message) {
        error out;
        out.code = code;
        out.level = 2;
        out.message = std::move(message);
        return out;
    }
};

/* Either a value or an error; test with `ok()` or in a boolean context. */
template <class T>
class result {
public:
    result(T value) : ok_(true) { new (&value_) T(std::move(value)); }
    result(ostrel::error err) : ok_(false), error_(std::move(err)) {}
    result(result &&o) noexcept(std::is_nothrow_move_constructible_v<T>) : ok_(o.ok_), error_(std::move(o.error_)) {
        if (ok_) new (&value_) T(std::move(o.value_));
    }
    result &operator=(result &&o) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (this != &o) {
            reset();
            ok_ = o.ok_;
            error_ = std::move(o.error_);
            if (ok_) new (&value_) T(std::move(o.value_));
        }
        return *this;
    }
    result(const result &) = delete;
    result &operator=(const result &) = delete;
    ~result() { reset(); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    /* The value; only when ok(). */
    T &value() & { return value_; }
    const T &value() const & { return value_; }
    T &&value() && { return std::move(value_); }
    T *operator->() { return &value_; }
    const T *operator->() const { return &value_; }
    T &operator*() & { return value_; }
    /* The value, or `fallback` when this holds an error. */
    T value_or(T fallback) && { return ok_ ? std::move(value_) : std::move(fallback); }
    T value_or(T fallback) const & { return ok_ ? value_ : std::move(fallback); }
    /* The error; meaningful only when !ok(). */
    const ostrel::error &error() const { return error_; }

private:
    void reset() {
        if (ok_) value_.~T();
        ok_ = false;
    }
    bool ok_;
    union {
        T value_;
    };
    ostrel::error error_;
};

/* A result without a value. */
template <>
class result<void> {
public:
    result() = default;
    result(ostrel::error err) : ok_(false), error_(std::move(err)) {}
    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const ostrel::error &error() const { return error_; }

private:
    bool ok_ = true;
    ostrel::error error_;
};

/* --- strings ------------------------------------------------------------- */

namespace detail {
inline const xmlChar *xc(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
inline std::string_view view(const xmlChar *s) {
    return s ? std::string_view(reinterpret_cast<const char *>(s)) : std::string_view();
}
/* Sole ownership of a record the library frees with `Free`. */
template <class T, void (*Free)(T *)>
class owned {
public:
    owned() = default;
    explicit owned(T *p) : p_(p) {}
    owned(owned &&o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    owned &operator=(owned &&o) noexcept {
        if (this != &o) reset(std::exchange(o.p_, nullptr));
        return *this;
    }
    owned(const owned &) = delete;
    owned &operator=(const owned &) = delete;
    ~owned() { reset(); }
    T *get() const { return p_; }
    T *release() { return std::exchange(p_, nullptr); }
    void reset(T *p = nullptr) {
        if (p_) Free(p_);
        p_ = p;
    }

private:
    T *p_ = nullptr;
};

/* The free hook is read at the moment of the call. */
inline void free_text(xmlChar *p) { xmlFree(p); }

/* A zero-terminated copy of a view for the C calls that want one. */
class cstr {
public:
    explicit cstr(std::string_view s) : s_(s) {}
    const xmlChar *get() const { return xc(s_.c_str()); }

private:
    std::string s_;
};
}  // namespace detail

/* A string the library allocated, freed with its free hook. */
class string {
public:
    string() = default;
    /* Takes ownership of `p` (which the library allocated, or null). */
    explicit string(xmlChar *p) : p_(p) {}

    bool null() const { return p_.get() == nullptr; }
    bool empty() const { return !p_.get() || !*p_.get(); }
    const char *c_str() const { return p_.get() ? reinterpret_cast<const char *>(p_.get()) : ""; }
    std::string_view view() const { return detail::view(p_.get()); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    /* Gives up ownership. */
    xmlChar *release() { return p_.release(); }

private:
    detail::owned<xmlChar, detail::free_text> p_;
};

inline bool operator==(const string &a, std::string_view b) { return a.view() == b; }
inline std::ostream &operator<<(std::ostream &os, const string &s) { return os << s.view(); }

/* --- options ------------------------------------------------------------- */

/* A set of option bits of one kind (parse or save options), combined with
 * | and tested with has(). */
template <class Tag>
class flags {
public:
    constexpr flags() = default;
    constexpr explicit flags(int bits) : bits_(bits) {}
    constexpr int bits() const { return bits_; }
    constexpr bool has(flags f) const { return (bits_ & f.bits_) == f.bits_; }
    constexpr flags operator|(flags o) const { return flags(bits_ | o.bits_); }
    constexpr flags operator&(flags o) const { return flags(bits_ & o.bits_); }
    constexpr flags operator~() const { return flags(~bits_); }
    flags &operator|=(flags o) { bits_ |= o.bits_; return *this; }
    constexpr bool operator==(flags o) const { return bits_ == o.bits_; }
    constexpr bool operator!=(flags o) const { return bits_ != o.bits_; }

private:
    int bits_ = 0;
};

struct parse_tag {};
struct save_tag {};
using parse_options = flags<parse_tag>;
using save_options = flags<save_tag>;

/* The parser's option bits by name. */
namespace parse {
inline constexpr parse_options none{0};
inline constexpr parse_options recover{XML_PARSE_RECOVER};
inline constexpr parse_options substitute_entities{XML_PARSE_SUBST_ENTITIES};
inline constexpr parse_options load_dtd{XML_PARSE_LOAD_DTD};
inline constexpr parse_options default_attributes{XML_PARSE_DEFAULT_ATTRS};
inline constexpr parse_options validate{XML_PARSE_VALIDATE};
inline constexpr parse_options no_errors{XML_PARSE_NO_ERRORS};
inline constexpr parse_options no_warnings{XML_PARSE_NO_WARNINGS};
inline constexpr parse_options pedantic{XML_PARSE_PEDANTIC};
inline constexpr parse_options drop_blanks{XML_PARSE_DROP_BLANKS};
inline constexpr parse_options sax1{XML_PARSE_SAX1};
inline constexpr parse_options xinclude{XML_PARSE_XINCLUDE};
inline constexpr parse_options no_network{XML_PARSE_NO_NETWORK};
inline constexpr parse_options no_dictionary{XML_PARSE_NO_DICT};
inline constexpr parse_options clean_namespaces{XML_PARSE_CLEAN_NS};
inline constexpr parse_options cdata_as_text{XML_PARSE_CDATA_AS_TEXT};
inline constexpr parse_options no_xinclude_markers{XML_PARSE_NO_XINCLUDE_MARKERS};
inline constexpr parse_options compact_text{XML_PARSE_COMPACT_TEXT};
inline constexpr parse_options old_name_rules{XML_PARSE_OLD_NAME_RULES};
inline constexpr parse_options no_base_fix{XML_PARSE_NO_BASE_FIX};
inline constexpr parse_options huge{XML_PARSE_HUGE};
inline constexpr parse_options old_sax{XML_PARSE_OLD_SAX};
inline constexpr parse_options ignore_encoding{XML_PARSE_IGNORE_ENCODING};
inline constexpr parse_options big_lines{XML_PARSE_BIG_LINES};
}  // namespace parse

/* The serializer's option bits by name. */
namespace save {
inline constexpr save_options none{0};
inline constexpr save_options indent{XML_SAVE_INDENT};
inline constexpr save_options no_declaration{XML_SAVE_NO_DECLARATION};
inline constexpr save_options no_empty_tags{XML_SAVE_NO_EMPTY_TAGS};
inline constexpr save_options not_xhtml{XML_SAVE_NOT_XHTML};
inline constexpr save_options force_xhtml{XML_SAVE_FORCE_XHTML};
inline constexpr save_options force_xml{XML_SAVE_FORCE_XML};
inline constexpr save_options force_html{XML_SAVE_FORCE_HTML};
inline constexpr save_options indent_in_tags{XML_SAVE_INDENT_IN_TAGS};
}  // namespace save

/* --- nodes --------------------------------------------------------------- */

class node;
class attribute;

namespace detail {
/* Forward iteration over a linked list of records; `Step` moves a record
 * pointer on, `Handle` wraps it. */
template <class Handle, class Ptr, class Step>
class list_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Handle;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Handle;

    list_iterator() = default;
    explicit list_iterator(Ptr p) : p_(p) {}
    Handle operator*() const { return Handle(p_); }
    list_iterator &operator++() {
        p_ = Step::next(p_);
        return *this;
    }
    list_iterator operator++(int) {
        list_iterator t = *this;
        ++*this;
        return t;
    }
    bool operator==(const list_iterator &o) const { return p_ == o.p_; }
    bool operator!=(const list_iterator &o) const { return p_ != o.p_; }

private:
    Ptr p_ = nullptr;
};

template <class It>
class range {
public:
    range(It b, It e) : b_(b), e_(e) {}
    It begin() const { return b_; }
    It end() const { return e_; }
    bool empty() const { return b_ == e_; }

private:
    It b_, e_;
};

struct next_sibling {
    static xmlNodePtr next(xmlNodePtr n) { return n->next; }
};
/* The next element sibling, starting at n itself. */
inline xmlNodePtr element_from(xmlNodePtr n) {
    while (n && n->type != XML_ELEMENT_NODE) n = n->next;
    return n;
}
struct next_element {
    static xmlNodePtr next(xmlNodePtr n) { return element_from(n->next); }
};
struct next_attribute {
    static xmlAttrPtr next(xmlAttrPtr a) { return a->next; }
};

/* Pre-order walk of a subtree without recursion: the descendants of
 * `root`, in document order (entity references are not entered). */
class descendant_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = node;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = node;

    descendant_iterator() = default;
    descendant_iterator(xmlNodePtr root, xmlNodePtr at) : root_(root), at_(at) {}
    inline node operator*() const;
    descendant_iterator &operator++() {
        xmlNodePtr n = at_;
        if (n->children && n->type != XML_ENTITY_REF_NODE && n->type != XML_DTD_NODE) {
            at_ = n->children;
            return *this;
        }
        while (n && n != root_) {
            if (n->next) {
                at_ = n->next;
                return *this;
            }
            n = n->parent;
        }
        at_ = nullptr;
        return *this;
    }
    descendant_iterator operator++(int) {
        descendant_iterator t = *this;
        ++*this;
        return t;
    }
    bool operator==(const descendant_iterator &o) const { return at_ == o.at_; }
    bool operator!=(const descendant_iterator &o) const { return at_ != o.at_; }

private:
    xmlNodePtr root_ = nullptr;
    xmlNodePtr at_ = nullptr;
};
}  // namespace detail

/* An attribute of an element (non-owning, null-safe). */
class attribute {
public:
    attribute() = default;
    explicit attribute(xmlAttrPtr a) : a_(a) {}

    explicit operator bool() const { return a_ != nullptr; }
    bool null() const { return a_ == nullptr; }
    xmlAttrPtr raw() const { return a_; }

    std::string_view name() const { return a_ ? detail::view(a_->name) : std::string_view(); }
    /* The namespace name (URI), empty without a namespace. */
    std::string_view ns() const { return a_ && a_->ns ? detail::view(a_->ns->href) : std::string_view(); }
    std::string_view prefix() const { return a_ && a_->ns ? detail::view(a_->ns->prefix) : std::string_view(); }
    /* The value, with entity references expanded (a copy). */
    string value() const { return a_ ? string(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a_))) : string(); }
    /* The value without a copy when it is stored as one text node (the
     * usual case); empty otherwise, where value() gives it. */
    std::string_view value_view() const {
        if (!a_ || !a_->children || a_->children->next || a_->children->type != XML_TEXT_NODE) return {};
        return detail::view(a_->children->content);
    }
    inline node parent() const;
    attribute next() const { return attribute(a_ ? a_->next : nullptr); }
    attribute previous() const { return attribute(a_ ? a_->prev : nullptr); }

    bool operator==(const attribute &o) const { return a_ == o.a_; }
    bool operator!=(const attribute &o) const { return a_ != o.a_; }

private:
    xmlAttrPtr a_ = nullptr;
};

/* A node of a tree (non-owning, null-safe): elements, text, comments, PIs,
 * CDATA sections, entity references, and the document node itself. */
class node {
public:
    using child_iterator = detail::list_iterator<node, xmlNodePtr, detail::next_sibling>;
    using element_iterator = detail::list_iterator<node, xmlNodePtr, detail::next_element>;
    using attribute_iterator = detail::list_iterator<ostrel::attribute, xmlAttrPtr, detail::next_attribute>;

    node() = default;
    explicit node(xmlNodePtr n) : n_(n) {}

    explicit operator bool() const { return n_ != nullptr; }
    bool null() const { return n_ == nullptr; }
    xmlNodePtr raw() const { return n_; }
    /* XML_ELEMENT_NODE, XML_TEXT_NODE, ...; 0 for a null handle. */
    int type() const { return n_ ? static_cast<int>(n_->type) : 0; }
    bool is_element() const { return n_ && n_->type == XML_ELEMENT_NODE; }
    bool is_text() const { return n_ && (n_->type == XML_TEXT_NODE || n_->type == XML_CDATA_SECTION_NODE); }

    /* The local name (elements, PIs), empty for nodes without one. */
    std::string_view name() const {
        if (!n_ || n_->type == XML_DOCUMENT_NODE || n_->type == XML_HTML_DOCUMENT_NODE) return {};
        return detail::view(n_->name);
    }
    /* The namespace name (URI), empty without a namespace. */
    std::string_view ns() const {
        return n_ && n_->type == XML_ELEMENT_NODE && n_->ns ? detail::view(n_->ns->href) : std::string_view();
    }
    std::string_view prefix() const {
        return n_ && n_->type == XML_ELEMENT_NODE && n_->ns ? detail::view(n_->ns->prefix) : std::string_view();
    }
    /* The stored text of a text, CDATA, comment or PI node; for an
     * element, that of its first text child (as pugixml's text() does);
     * empty otherwise.  No copy. */
    std::string_view text() const {
        if (!n_) return {};
        if (n_->type == XML_ELEMENT_NODE) {
            for (xmlNodePtr c = n_->children; c; c = c->next)
                if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) return detail::view(c->content);
            return {};
        }
        if (n_->type == XML_TEXT_NODE || n_->type == XML_CDATA_SECTION_NODE || n_->type == XML_COMMENT_NODE ||
            n_->type == XML_PI_NODE)
            return detail::view(n_->content);
        return {};
    }
    /* The string value: all the text below the node, as XPath sees it (a
     * copy). */
    string content() const { return n_ ? string(xmlNodeGetContent(n_)) : string(); }
    /* The line the node started on, 0 when unknown. */
    long line() const { return n_ ? xmlGetLineNo(n_) : 0; }
    /* A path that selects the node ("/a/b[2]"). */
    string path() const { return n_ ? string(xmlGetNodePath(n_)) : string(); }

    /* The attribute named `name` that is in no namespace, or a null
     * handle. */
    ostrel::attribute attribute(std::string_view name) const {
        if (!is_element()) return ostrel::attribute();
        return ostrel::attribute(xmlHasNsProp(n_, detail::cstr(name).get(), nullptr));
    }
    /* The attribute `name` in namespace `ns`, or a null handle. */
    ostrel::attribute attribute(std::string_view name, std::string_view ns) const {
        if (!is_element()) return ostrel::attribute();
        return ostrel::attribute(xmlHasNsProp(n_, detail::cstr(name).get(), detail::cstr(ns).get()));
    }

    node parent() const { return node(n_ ? n_->parent : nullptr); }
    node first_child() const { return node(n_ && has_children() ? n_->children : nullptr); }
    node last_child() const { return node(n_ && has_children() ? n_->last : nullptr); }
    node next() const { return node(n_ ? n_->next : nullptr); }
    node previous() const { return node(n_ ? n_->prev : nullptr); }
    /* The first child element, optionally with a given local name. */
    node child(std::string_view name = {}) const {
        for (node c : elements())
            if (name.empty() || c.name() == name) return c;
        return node();
    }
    /* The next sibling element, optionally with a given local name. */
    node next_element(std::string_view name = {}) const {
        for (xmlNodePtr s = n_ ? detail::element_from(n_->next) : nullptr; s; s = detail::element_from(s->next))
            if (name.empty() || detail::view(s->name) == name) return node(s);
        return node();
    }

    /* Every child node. */
    detail::range<child_iterator> children() const {
        return {child_iterator(n_ && has_children() ? n_->children : nullptr), child_iterator()};
    }
    /* The child elements only. */
    detail::range<element_iterator> elements() const {
        return {element_iterator(n_ && has_children() ? detail::element_from(n_->children) : nullptr),
                element_iterator()};
    }
    /* Every node below this one, in document order. */
    detail::range<detail::descendant_iterator> descendants() const {
        xmlNodePtr first = n_ && has_children() ? n_->children : nullptr;
        return {detail::descendant_iterator(n_, first), detail::descendant_iterator()};
    }
    /* The attributes of an element. */
    detail::range<attribute_iterator> attributes() const {
        return {attribute_iterator(is_element() ? n_->properties : nullptr), attribute_iterator()};
    }

    bool operator==(const node &o) const { return n_ == o.n_; }
    bool operator!=(const node &o) const { return n_ != o.n_; }

private:
    /* Attributes, entity references and DTDs keep other things under
     * `children`; only containers expose them as children here. */
    bool has_children() const {
        switch (n_->type) {
            case XML_ELEMENT_NODE:
            case XML_DOCUMENT_NODE:
            case XML_HTML_DOCUMENT_NODE:
            case XML_DOCUMENT_FRAG_NODE:
                return true;
            default:
                return false;
        }
    }
    xmlNodePtr n_ = nullptr;
};

inline node attribute::parent() const { return node(a_ ? a_->parent : nullptr); }
inline node detail::descendant_iterator::operator*() const { return node(at_); }

/* --- XPath --------------------------------------------------------------- */

/* The nodes an XPath expression selected (owning), in document order. */
class node_set {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = node;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = node;
        iterator() = default;
        explicit iterator(xmlNodePtr *p) : p_(p) {}
        node operator*() const { return node(*p_); }
        node operator[](difference_type i) const { return node(p_[i]); }
        iterator &operator++() { ++p_; return *this; }
        iterator operator++(int) { iterator t = *this; ++p_; return t; }
        iterator &operator--() { --p_; return *this; }
        iterator &operator+=(difference_type d) { p_ += d; return *this; }
        iterator operator+(difference_type d) const { return iterator(p_ + d); }
        difference_type operator-(const iterator &o) const { return p_ - o.p_; }
        bool operator==(const iterator &o) const { return p_ == o.p_; }
        bool operator!=(const iterator &o) const { return p_ != o.p_; }
        bool operator<(const iterator &o) const { return p_ < o.p_; }

    private:
        xmlNodePtr *p_ = nullptr;
    };

    node_set() = default;
    /* Takes ownership of an XPath result (of any type; only node-sets
     * have nodes). */
    explicit node_set(xmlXPathObjectPtr o) : o_(o) {}

    size_t size() const { return set() ? static_cast<size_t>(set()->nodeCount) : 0; }
    bool empty() const { return size() == 0; }
    node operator[](size_t i) const { return i < size() ? node(set()->nodes[i]) : node(); }
    node first() const { return (*this)[0]; }
    iterator begin() const { return iterator(set() ? set()->nodes : nullptr); }
    iterator end() const { return begin() + static_cast<std::ptrdiff_t>(size()); }
    xmlXPathObjectPtr raw() const { return o_.get(); }

private:
    xmlNodeSetPtr set() const {
        xmlXPathObjectPtr o = o_.get();
        return o && (o->type == XML_XPATH_NODESET || o->type == XML_XPATH_VALUE_TREE) ? o->nodeSet : nullptr;
    }
    detail::owned<xmlXPathObject, xmlXPathFreeObject> o_;
};

namespace detail {
/* The error of a failed evaluation: the thread's last error, or a
 * stand-in when the library recorded none. */
inline error xpath_error(const char *what) {
    error e = error::last();
    if (e.code == 0) e = error::make(-1, what);
    return e;
}
}  // namespace detail

/* A compiled XPath expression, reusable across documents and contexts
 * (one evaluation at a time). */
class xpath_query {
public:
    xpath_query() = default;

    /* Compiles `expr`; the error says why it does not compile. */
    static result<xpath_query> compile(std::string_view expr) {
        xmlResetLastError();
        xmlXPathCompExprPtr c = xmlXPathCompile(detail::cstr(expr).get());
        if (!c) return detail::xpath_error("the expression does not compile");
        xpath_query q;
        q.c_.reset(c);
        return q;
    }
    xmlXPathCompExprPtr raw() const { return c_.get(); }

private:
    detail::owned<xmlXPathCompExpr, xmlXPathFreeCompExpr> c_;
};

/* An XPath evaluation context over a document (owning): namespaces and
 * variables registered from C++ values, then queries against any node. */
class xpath_context {
public:
    /* A context over `doc`; over no document, one that fails every
     * evaluation. */
    explicit xpath_context(xmlDocPtr doc) : owner_(doc ? xmlXPathNewContext(doc) : nullptr) {}

    explicit operator bool() const { return c() != nullptr; }
    xmlXPathContextPtr raw() const { return c(); }

    bool register_namespace(std::string_view prefix, std::string_view uri) {
        return c() && xmlXPathRegisterNs(c(), detail::cstr(prefix).get(), detail::cstr(uri).get()) == 0;
    }
    bool set_variable(std::string_view name, double value) { return set(name, xmlXPathNewFloat(value)); }
    bool set_variable(std::string_view name, bool value) { return set(name, xmlXPathNewBoolean(value)); }
    bool set_variable(std::string_view name, std::string_view value) {
        return set(name, xmlXPathNewCString(std::string(value).c_str()));
    }
    bool set_variable(std::string_view name, const char *value) { return set_variable(name, std::string_view(value)); }

    /* Evaluates with `at` as the context node (the document when null). */
    result<node_set> select(const xpath_query &q, node at = node()) {
        xmlXPathObjectPtr o = eval(q, at);
        if (!o) return detail::xpath_error("the expression failed");
        if (o->type != XML_XPATH_NODESET && o->type != XML_XPATH_VALUE_TREE) {
            xmlXPathFreeObject(o);
            return error::make(-1, "the expression does not select nodes");
        }
        return node_set(o);
    }
    result<node_set> select(std::string_view expr, node at = node()) {
        auto q = xpath_query::compile(expr);
        if (!q) return q.error();
        return select(*q, at);
    }
    result<double> evaluate_number(const xpath_query &q, node at = node()) {
        return convert<double>(q, at, [](xmlXPathObjectPtr o) { return xmlXPathCastToNumber(o); });
    }
    result<std::string> evaluate_string(const xpath_query &q, node at = node()) {
        return convert<std::string>(q, at, [](xmlXPathObjectPtr o) {
            string s(xmlXPathCastToString(o));
            return s.str();
        });
    }
    result<bool> evaluate_boolean(const xpath_query &q, node at = node()) {
        return convert<bool>(q, at, [](xmlXPathObjectPtr o) { return xmlXPathCastToBoolean(o) != 0; });
    }
    result<double> evaluate_number(std::string_view expr, node at = node()) { return with(expr, [&](auto &q) { return evaluate_number(q, at); }); }
    result<std::string> evaluate_string(std::string_view expr, node at = node()) { return with(expr, [&](auto &q) { return evaluate_string(q, at); }); }
    result<bool> evaluate_boolean(std::string_view expr, node at = node()) { return with(expr, [&](auto &q) { return evaluate_boolean(q, at); }); }

private:
    bool set(std::string_view name, xmlXPathObjectPtr value) {
        // The context takes the value, also when registration fails.
        return c() && value && xmlXPathRegisterVariable(c(), detail::cstr(name).get(), value) == 0;
    }
    xmlXPathObjectPtr eval(const xpath_query &q, node at) {
        if (!c() || !q.raw()) {
            xmlResetLastError();
            return nullptr;
        }
        xmlResetLastError();
        c()->node = at ? at.raw() : reinterpret_cast<xmlNodePtr>(c()->doc);
        return xmlXPathCompiledEval(q.raw(), c());
    }
    template <class T, class F>
    result<T> convert(const xpath_query &q, node at, F f) {
        xmlXPathObjectPtr o = eval(q, at);
        if (!o) return detail::xpath_error("the expression failed");
        T v = f(o);
        xmlXPathFreeObject(o);
        return v;
    }
    template <class F>
    auto with(std::string_view expr, F f) -> decltype(f(std::declval<xpath_query &>())) {
        auto q = xpath_query::compile(expr);
        if (!q) return q.error();
        return f(*q);
    }
    xmlXPathContextPtr c() const { return owner_.get(); }
    detail::owned<xmlXPathContext, xmlXPathFreeContext> owner_;
};

/* --- documents ----------------------------------------------------------- */

/* A document tree (owning). */
class document {
public:
    document() = default;
    /* Takes ownership of `doc`. */
    explicit document(xmlDocPtr doc) : owner_(doc) {}

    explicit operator bool() const { return owner_.get() != nullptr; }
    xmlDocPtr raw() const { return owner_.get(); }
    xmlDocPtr release() { return owner_.release(); }
    /* The document node, parent of the root element. */
    node as_node() const { return node(reinterpret_cast<xmlNodePtr>(raw())); }
    node root() const { return node(raw() ? xmlDocGetRootElement(raw()) : nullptr); }
    std::string_view url() const { return raw() ? detail::view(raw()->url) : std::string_view(); }

    /* XPath over the document with a fresh context (register namespaces
     * or variables through an xpath_context instead). */
    result<node_set> select(std::string_view expr) const { return context().select(expr); }
    result<node_set> select(const xpath_query &q) const { return context().select(q); }
    result<double> evaluate_number(std::string_view expr) const { return context().evaluate_number(expr); }
    result<std::string> evaluate_string(std::string_view expr) const { return context().evaluate_string(expr); }
    result<bool> evaluate_boolean(std::string_view expr) const { return context().evaluate_boolean(expr); }
    xpath_context context() const { return xpath_context(raw()); }

    /* The document as text, in `encoding` (UTF-8 when empty). */
    result<std::string> save(save_options options = save::none, std::string_view encoding = {}) const {
        std::string out;
        if (auto r = write(
                [](void *ctx, const char *buf, int len) {
                    static_cast<std::string *>(ctx)->append(buf, static_cast<size_t>(len));
                    return len;
                },
                &out, options, encoding);
            !r)
            return r.error();
        return out;
    }
    /* Writes the document to a stream; fails when the stream does. */
    result<void> save(std::ostream &os, save_options options = save::none, std::string_view encoding = {}) const {
        return write(
            [](void *ctx, const char *buf, int len) {
                auto &s = *static_cast<std::ostream *>(ctx);
                s.write(buf, len);
                return s ? len : -1;
            },
            &os, options, encoding);
    }

private:
    result<void> write(xmlOutputWriteCallback cb, void *ctx, save_options options, std::string_view encoding) const {
        if (!raw()) return error::make(-1, "no document");
        xmlResetLastError();
        std::string enc(encoding);
        xmlSaveCtxtPtr s = xmlSaveToIO(cb, nullptr, ctx, enc.empty() ? nullptr : enc.c_str(), options.bits());
        if (!s) return detail::xpath_error("cannot save in that encoding");
        long n = xmlSaveDoc(s, raw());
        int closed = xmlSaveClose(s);
        if (n < 0 || closed < 0) return detail::xpath_error("the document could not be written");
        return {};
    }
    detail::owned<xmlDoc, xmlFreeDoc> owner_;
};

namespace detail {
/* The document a context's parse produced, or its error. */
inline result<document> finish_parse(xmlParserCtxtPtr ctxt, xmlDocPtr doc,
                                     const char *failure = "the document could not be parsed") {
    if (!doc) {
        error e = error::from(ctxt ? xmlCtxtGetLastError(ctxt) : nullptr);
        if (e.code == 0) e = error::last();
        if (e.code == 0) e = error::make(-1, failure);
        xmlFreeParserCtxt(ctxt);
        return e;
    }
    xmlFreeParserCtxt(ctxt);
    return document(doc);
}
}  // namespace detail

/* Parses a file (gzip and xz files too). */
inline result<document> parse_file(const char *path, parse_options options = parse::none) {
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) return error::make(2, "out of memory");
    return detail::finish_parse(ctxt, xmlCtxtReadFile(ctxt, path, nullptr, options.bits()));
}
inline result<document> parse_file(const std::string &path, parse_options options = parse::none) {
    return parse_file(path.c_str(), options);
}

/* Parses a document held in memory; `url` names it in error reports and
 * resolves its relative references. */
inline result<document> parse_memory(std::string_view text, parse_options options = parse::none,
                                     const char *url = nullptr) {
    if (text.size() > static_cast<size_t>(INT32_MAX)) return error::make(-1, "input larger than 2 GB");
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) return error::make(2, "out of memory");
    return detail::finish_parse(
        ctxt, xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), url, nullptr, options.bits()));
}

/* A parser context kept for several documents in turn (owning): each
 * read reuses the context's dictionary and buffers. */
class parser_context {
public:
    parser_context() : c_(xmlNewParserCtxt()) {}
    explicit operator bool() const { return c_.get() != nullptr; }
    xmlParserCtxtPtr raw() const { return c_.get(); }

    result<document> read_memory(std::string_view text, parse_options options = parse::none,
                                 const char *url = nullptr) {
        if (!c_.get()) return error::make(2, "out of memory");
        if (text.size() > static_cast<size_t>(INT32_MAX)) return error::make(-1, "input larger than 2 GB");
        xmlDocPtr doc =
            xmlCtxtReadMemory(c_.get(), text.data(), static_cast<int>(text.size()), url, nullptr, options.bits());
        return finish(doc);
    }
    result<document> read_file(const char *path, parse_options options = parse::none) {
        if (!c_.get()) return error::make(2, "out of memory");
        return finish(xmlCtxtReadFile(c_.get(), path, nullptr, options.bits()));
    }

private:
    result<document> finish(xmlDocPtr doc) {
        if (doc) return document(doc);
        error e = error::from(xmlCtxtGetLastError(c_.get()));
        if (e.code == 0) e = error::make(-1, "the document could not be parsed");
        return e;
    }
    detail::owned<xmlParserCtxt, xmlFreeParserCtxt> c_;
};

/* The HTML parser's option bits by name (the lenient parser of pages). */
struct html_tag {};
using html_options = flags<html_tag>;
namespace html {
inline constexpr html_options none{0};
inline constexpr html_options recover{HTML_PARSE_RECOVER};
inline constexpr html_options no_default_dtd{HTML_PARSE_NO_DEFAULT_DTD};
inline constexpr html_options no_errors{HTML_PARSE_NO_ERRORS};
inline constexpr html_options no_warnings{HTML_PARSE_NO_WARNINGS};
inline constexpr html_options pedantic{HTML_PARSE_PEDANTIC};
inline constexpr html_options drop_blanks{HTML_PARSE_DROP_BLANKS};
inline constexpr html_options no_implied{HTML_PARSE_NO_IMPLIED};
inline constexpr html_options compact_text{HTML_PARSE_COMPACT_TEXT};
inline constexpr html_options huge{HTML_PARSE_HUGE};
inline constexpr html_options ignore_encoding{HTML_PARSE_IGNORE_ENCODING};
}  // namespace html

namespace detail {
/* HTML contexts are parser contexts: the same ending, with the page named. */
inline result<document> finish_html(htmlParserCtxtPtr ctxt, xmlDocPtr doc) {
    return finish_parse(ctxt, doc, "the page could not be parsed");
}
}  // namespace detail

/* Parses an HTML page from a file or from memory: a document comes back
 * for anything readable, with implied and closed elements as browsers
 * build them. */
inline result<document> parse_html_file(const char *path, html_options options = html::none) {
    htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
    if (!ctxt) return error::make(2, "out of memory");
    return detail::finish_html(ctxt, htmlCtxtReadFile(ctxt, path, nullptr, options.bits()));
}
inline result<document> parse_html(std::string_view text, html_options options = html::none,
                                   const char *url = nullptr) {
    if (text.size() > static_cast<size_t>(INT32_MAX)) return error::make(-1, "input larger than 2 GB");
    htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
    if (!ctxt) return error::make(2, "out of memory");
    return detail::finish_html(
        ctxt, htmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), url, nullptr, options.bits()));
}

/* --- streaming ----------------------------------------------------------- */

/* A pull reader over a document of any size (owning). */
class text_reader {
public:
    text_reader() = default;
    explicit text_reader(xmlTextReaderPtr r) : r_(r) {}

    /* Over a file (gzip and xz too) or over text that stays alive while the
     * reader reads it. */
    static result<text_reader> open_file(const char *path, parse_options options = parse::none) {
        xmlResetLastError();
        xmlTextReaderPtr r = xmlReaderForFile(path, nullptr, options.bits());
        if (!r) return detail::xpath_error("the file cannot be read");
        return text_reader(r);
    }
    static result<text_reader> open_memory(std::string_view text, parse_options options = parse::none,
                                           const char *url = nullptr) {
        if (text.size() > static_cast<size_t>(INT32_MAX)) return error::make(-1, "input larger than 2 GB");
        xmlResetLastError();
        xmlTextReaderPtr r = xmlReaderForMemory(text.data(), static_cast<int>(text.size()), url, nullptr, options.bits());
        if (!r) return detail::xpath_error("the reader cannot be created");
        return text_reader(r);
    }

    explicit operator bool() const { return r_.get() != nullptr; }
    xmlTextReaderPtr raw() const { return r_.get(); }

    /* Moves to the next node: true on a node, false at the end or after an
     * error (then failed() is true and last_error() says which). */
    bool read() {
        if (!r_.get()) return false;
        int r = xmlTextReaderRead(r_.get());
        failed_ = r < 0;
        return r == 1;
    }
    bool failed() const { return failed_; }
    /* After a failed read: the library's error for it. */
    ostrel::error last_error() const {
        return failed_ ? detail::xpath_error("the document is not well-formed") : ostrel::error();
    }

    /* The current node: its kind (1 element, 3 text, 15 end of element,
     * ...), depth, names and value; the strings stay valid as the reader's
     * accessors say (names until the reader is freed, values until it
     * moves). */
    int node_type() const { return r_.get() ? xmlTextReaderNodeType(r_.get()) : 0; }
    int depth() const { return r_.get() ? xmlTextReaderDepth(r_.get()) : 0; }
    bool is_empty_element() const { return r_.get() && xmlTextReaderIsEmptyElement(r_.get()) == 1; }
    std::string_view name() const { return r_.get() ? detail::view(xmlTextReaderConstName(r_.get())) : std::string_view(); }
    std::string_view local_name() const {
        return r_.get() ? detail::view(xmlTextReaderConstLocalName(r_.get())) : std::string_view();
    }
    std::string_view ns() const {
        return r_.get() ? detail::view(xmlTextReaderConstNamespaceUri(r_.get())) : std::string_view();
    }
    std::string_view value() const { return r_.get() ? detail::view(xmlTextReaderConstValue(r_.get())) : std::string_view(); }

private:
    static void free_reader(xmlTextReader *r) { xmlFreeTextReader(r); }
    detail::owned<xmlTextReader, free_reader> r_;
    bool failed_ = false;
};

/* A streaming writer into a string (owning). */
class text_writer {
public:
    text_writer() : buf_(xmlBufferCreate()), w_(buf_.get() ? xmlNewTextWriterMemory(buf_.get()) : nullptr) {}

    explicit operator bool() const { return w_.get() != nullptr; }
    xmlTextWriterPtr raw() const { return w_.get(); }

    /* Each call is the writer's: false when it fails (the stream is then
     * in error). */
    bool start_document(const char *version = nullptr, const char *encoding = nullptr) {
        return w_.get() && xmlTextWriterStartDocument(w_.get(), version, encoding, nullptr) >= 0;
    }
    bool start_element(std::string_view name) {
        return w_.get() && xmlTextWriterStartElement(w_.get(), detail::cstr(name).get()) >= 0;
    }
    bool attribute(std::string_view name, std::string_view value) {
        return w_.get() &&
               xmlTextWriterWriteAttribute(w_.get(), detail::cstr(name).get(), detail::cstr(value).get()) >= 0;
    }
    bool text(std::string_view content) {
        return w_.get() && xmlTextWriterWriteString(w_.get(), detail::cstr(content).get()) >= 0;
    }
    bool end_element() { return w_.get() && xmlTextWriterEndElement(w_.get()) >= 0; }
    bool end_document() { return w_.get() && xmlTextWriterEndDocument(w_.get()) >= 0; }

    /* What was written so far (flushed first). */
    std::string str() {
        if (!w_.get()) return {};
        xmlTextWriterFlush(w_.get());
        return std::string(reinterpret_cast<const char *>(xmlBufferContent(buf_.get())),
                           static_cast<size_t>(xmlBufferLength(buf_.get())));
    }

private:
    static void free_buffer(xmlBuffer *b) { xmlBufferFree(b); }
    static void free_writer(xmlTextWriter *w) { xmlFreeTextWriter(w); }
    detail::owned<xmlBuffer, free_buffer> buf_;  // outlives the writer (declared first)
    detail::owned<xmlTextWriter, free_writer> w_;
};

/* --- DTD validation ------------------------------------------------------ */

/* A DTD validation context (owning). */
class valid_context {
public:
    valid_context() : v_(xmlNewValidCtxt()) {}
    xmlValidCtxtPtr raw() const { return v_.get(); }

    /* Validates against the document's own DTD; the error is the first
     * problem the validator reported. */
    result<void> validate(const document &doc) {
        if (!raw()) return error::make(2, "out of memory");
        xmlResetLastError();
        if (xmlValidateDocument(raw(), doc.raw()) == 1) return {};
        return detail::xpath_error("the document is not valid");
    }

private:
    detail::owned<xmlValidCtxt, xmlFreeValidCtxt> v_;
};

/* --- SAX ----------------------------------------------------------------- */

/* One attribute of a start-element event. */
struct sax_attribute {
    std::string_view local_name, prefix, uri, value;
};

/* Receives the parser's events: override what you need.  Errors arrive
 * through error() with the library's structured record. */
class sax_handler {
public:
    virtual ~sax_handler() = default;
    virtual void start_document() {}
    virtual void end_document() {}
    virtual void start_element(std::string_view local_name, std::string_view prefix, std::string_view uri,
                               const sax_attribute *attributes, size_t count) {
        (void)local_name, (void)prefix, (void)uri, (void)attributes, (void)count;
    }
    virtual void end_element(std::string_view local_name, std::string_view prefix, std::string_view uri) {
        (void)local_name, (void)prefix, (void)uri;
    }
    virtual void characters(std::string_view text) { (void)text; }
    virtual void comment(std::string_view text) { (void)text; }
    virtual void processing_instruction(std::string_view target, std::string_view data) {
        (void)target, (void)data;
    }
    virtual void error(const ostrel::error &e) { (void)e; }
};

namespace detail {
struct sax_glue {
    static sax_handler &h(void *ctx) { return *static_cast<sax_handler *>(static_cast<xmlParserCtxtPtr>(ctx)->appPrivate); }
    // The library's own document handlers still run, so that the DTD's
    // declarations are kept and entity references resolve.
    static void startDocument(void *ctx) {
        xmlSAX2StartDocument(ctx);
        h(ctx).start_document();
    }
    static void endDocument(void *ctx) {
        xmlSAX2EndDocument(ctx);
        h(ctx).end_document();
    }
    static void startElementNs(void *ctx, const xmlChar *local, const xmlChar *prefix, const xmlChar *uri, int,
                               const xmlChar **, int nbAttributes, int, const xmlChar **attrs) {
        // Five slots an attribute: local name, prefix, URI, value start, end.
        constexpr int kInline = 16;
        sax_attribute inline_[kInline];
        sax_attribute *list = inline_;
        if (nbAttributes > kInline) {
            // Rare: more attributes than fit on the stack.
            list = static_cast<sax_attribute *>(
                ::operator new(sizeof(sax_attribute) * static_cast<size_t>(nbAttributes), std::nothrow));
            if (!list) return;
        }
        for (int i = 0; i < nbAttributes; ++i) {
            const xmlChar **a = attrs + 5 * i;
            new (&list[i]) sax_attribute{
                view(a[0]), view(a[1]), view(a[2]),
                std::string_view(reinterpret_cast<const char *>(a[3]), static_cast<size_t>(a[4] - a[3]))};
        }
        h(ctx).start_element(view(local), view(prefix), view(uri), list, static_cast<size_t>(nbAttributes));
        if (list != inline_) ::operator delete(list);
    }
    static void endElementNs(void *ctx, const xmlChar *local, const xmlChar *prefix, const xmlChar *uri) {
        h(ctx).end_element(view(local), view(prefix), view(uri));
    }
    static void characters(void *ctx, const xmlChar *ch, int len) {
        h(ctx).characters(std::string_view(reinterpret_cast<const char *>(ch), static_cast<size_t>(len)));
    }
    static void comment(void *ctx, const xmlChar *text) { h(ctx).comment(view(text)); }
    static void pi(void *ctx, const xmlChar *target, const xmlChar *data) {
        h(ctx).processing_instruction(view(target), view(data));
    }
    static void serror(void *ctx, xmlErrorPtr e) { h(ctx).error(error::from(e)); }
};
}  // namespace detail

/* Parses `text`, delivering its events to `handler` (no tree is built).
 * The result is an error when the document is not well-formed. */
inline result<void> parse_sax(sax_handler &handler, std::string_view text, parse_options options = parse::none,
                              const char *url = nullptr) {
    if (text.size() > static_cast<size_t>(INT32_MAX)) return error::make(-1, "input larger than 2 GB");
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) return error::make(2, "out of memory");
    xmlSAXHandler *sax = ctxt->saxHandler;
    xmlSAXVersion(sax, 2);
    sax->startDocument = detail::sax_glue::startDocument;
    sax->endDocument = detail::sax_glue::endDocument;
    sax->startElementNs = detail::sax_glue::startElementNs;
    sax->endElementNs = detail::sax_glue::endElementNs;
    sax->startElement = nullptr;
    sax->endElement = nullptr;
    sax->reference = nullptr;
    sax->characters = detail::sax_glue::characters;
    sax->ignorableWhitespace = detail::sax_glue::characters;
    sax->cdataBlock = detail::sax_glue::characters;
    sax->comment = detail::sax_glue::comment;
    sax->processingInstruction = detail::sax_glue::pi;
    sax->structuredError = detail::sax_glue::serror;
    ctxt->appPrivate = &handler;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), url, nullptr, options.bits());
    bool wellFormed = ctxt->wellFormed && ctxt->nsWellFormed;
    error e = wellFormed ? error() : error::from(xmlCtxtGetLastError(ctxt));
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    if (!wellFormed) return e.code ? e : error::make(-1, "the document is not well-formed");
    return {};
}

}  // namespace ostrel

#endif /* OSTREL_OSTREL_HPP */
