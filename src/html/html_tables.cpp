// The HTML 4.01 tables: elements, start-tag auto-close pairs, end-tag
// priorities, character entities, the name lists the parser consults, and
// the lookups and conformance queries over them.  Everything here is
// constant data, safe to read from any thread.
#include <ostrel/html.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/init_seams.hpp"
#include "html/html.hpp"
#include "io/encoding.hpp"
#include "save/html_seams.hpp"
#include "text/xstr.hpp"

// These checks pin the record layout that the rows of kElements are written against. Seven
// one-byte fields sit between name and description, so with 8-byte pointers the flags start at
// offset 8, inlineKind is at 14, description at 16, and the record is 64 bytes long. Reordering or
// widening a field stops the build here.
static_assert(offsetof(htmlElemDesc, name) == 0);
static_assert(offsetof(htmlElemDesc, startTagOptional) == sizeof(void *));
static_assert(offsetof(htmlElemDesc, inlineKind) == sizeof(void *) + 6);
static_assert(offsetof(htmlElemDesc, description) == 2 * sizeof(void *));
static_assert(offsetof(htmlElemDesc, allowedChildren) == 3 * sizeof(void *));
static_assert(offsetof(htmlElemDesc, defaultChild) == 4 * sizeof(void *));
static_assert(offsetof(htmlElemDesc, optionalAttributes) == 5 * sizeof(void *));
static_assert(offsetof(htmlElemDesc, deprecatedAttributes) == 6 * sizeof(void *));
static_assert(offsetof(htmlElemDesc, requiredAttributes) == 7 * sizeof(void *));
static_assert(sizeof(htmlElemDesc) == 8 * sizeof(void *));
// The entity record gets the same guard: a code point padded to pointer size, then two pointers,
// in the order the included entity rows must follow.
static_assert(offsetof(htmlEntityEntry, codePoint) == 0);
static_assert(offsetof(htmlEntityEntry, name) == sizeof(void *));
static_assert(offsetof(htmlEntityEntry, description) == 2 * sizeof(void *));

namespace ostrel::html {
namespace {

// Name lists of the element records (children, attributes), shared by
// every element that has the same list.
// clang-format off
const char *kL0[] = {"tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "embed", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button", nullptr};
// The arrays hold non-const pointers because the record fields and inList take const char **. Each
// list must end in nullptr, since inList has no length and stops only there.
const char *kL1[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "charset", "type", "name", "href", "hreflang", "rel", "rev", "accesskey", "shape", "coords", "tabindex", "onfocus", "onblur", nullptr};
const char *kL2[] = {"target", nullptr};
// The common identification, language and event attributes. Most elements carry this list in the
// optional slot; center, s, strike and u carry it in the deprecated slot, so without the legacy
// flag htmlAttrAllowed rejects even "id" on them.
const char *kL3[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", nullptr};
// The inline list kL0 with "p" added, used by address.
const char *kL4[] = {"tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "embed", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button", "p", nullptr};
// The block and inline names of kL13 plus "param", for applet and object.
const char *kL5[] = {"h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "p", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "embed", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button", "param", nullptr};
const char *kL6[] = {"id", "class", "style", "title", "codebase", "archive", "alt", "name", "height", "width", "align", "hspace", "vspace", nullptr};
const char *kL7[] = {"shape", "coords", "href", "nohref", "tabindex", "accesskey", "onfocus", "onblur", nullptr};
const char *kL8[] = {"alt", nullptr};
const char *kL9[] = {"href", nullptr};
const char *kL10[] = {"id", "size", "color", "face", nullptr};
const char *kL11[] = {"id", "class", "style", "title", "lang", "dir", nullptr};
// For bdo, "dir" stands both here, as required, and in the optional list kL11. htmlAttrAllowed
// tests the required list first, so the answer for it is HTML_STATUS_REQUIRED.
const char *kL12[] = {"dir", nullptr};
// Block-level names followed by the inline names of kL0; the general content list of containers
// such as div, td, li and blockquote. Several other lists repeat it with one or two names added,
// so a change here usually has to be made there too.
const char *kL13[] = {"h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "p", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "embed", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button", nullptr};
const char *kL14[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "cite", nullptr};
// kL13 with "ins" and "del" added, used by body.
const char *kL15[] = {"h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "p", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "embed", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button", "ins", "del", nullptr};
const char *kL16[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "onload", "onunload", nullptr};
const char *kL17[] = {"background", "bgcolor", "text", "link", "vlink", "alink", nullptr};
const char *kL18[] = {"id", "class", "style", "title", nullptr};
const char *kL19[] = {"clear", nullptr};
const char *kL20[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "name", "value", "type", "disabled", "tabindex", "accesskey", "onfocus", "onblur", nullptr};
const char *kL21[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "span", "width", "align", "char", "charoff", "valign", nullptr};
const char *kL22[] = {"col", nullptr};
const char *kL23[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "datetime", "cite", nullptr};
// The block-level part of kL13 plus "li", for dir and menu.
const char *kL24[] = {"h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "p", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "li", nullptr};
const char *kL25[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "compact", nullptr};
const char *kL26[] = {"align", nullptr};
const char *kL27[] = {"dt", "dd", nullptr};
const char *kL28[] = {"compact", nullptr};
const char *kL29[] = {"id", "class", "style", "title", "align", "alt", "border", "code", "codebase", "frameborder", "height", "hidden", "hspace", "name", "palette", "pluginspace", "pluginurl", "src", "type", "units", "vspace", "width", nullptr};
// kL13 with "legend" added, used by fieldset.
const char *kL30[] = {"h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "p", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "tt", "i", "b", "u", "s", "strike", "big", "small", "em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "a", "img", "applet", "embed", "object", "font", "basefont", "br", "script", "map", "q", "sub", "sup", "span", "bdo", "iframe", "input", "select", "textarea", "label", "button", "legend", nullptr};
const char *kL31[] = {"id", "class", "style", "title", "lang", "dir", "size", "color", "face", nullptr};
const char *kL32[] = {"the", "flow", "group", "without", "dl", "form", nullptr};
const char *kL33[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "method", "enctype", "accept", "name", "onsubmit", "onreset", "accept-charset", nullptr};
const char *kL34[] = {"action", nullptr};
const char *kL35[] = {"id", "class", "style", "title", "longdesc", "name", "src", "frameborder", "marginwidth", "marginheight", "noresize", "scrolling", nullptr};
const char *kL36[] = {"frameset", "frame", "noframes", nullptr};
const char *kL37[] = {"id", "class", "style", "title", "rows", "cols", "onload", "onunload", nullptr};
const char *kL38[] = {"title", "isindex", "base", "script", "style", "meta", "link", "object", nullptr};
const char *kL39[] = {"lang", "dir", "profile", nullptr};
const char *kL40[] = {"align", "noshade", "size", "width", nullptr};
const char *kL41[] = {"head", "body", "frameset", nullptr};
const char *kL42[] = {"lang", "dir", nullptr};
const char *kL43[] = {"version", nullptr};
const char *kL44[] = {"id", "class", "style", "title", "longdesc", "name", "src", "frameborder", "marginwidth", "marginheight", "scrolling", "align", "height", "width", nullptr};
const char *kL45[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "longdesc", "name", "height", "width", "usemap", "ismap", nullptr};
const char *kL46[] = {"src", "alt", nullptr};
const char *kL47[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "type", "name", "value", "checked", "disabled", "readonly", "size", "maxlength", "src", "alt", "usemap", "ismap", "tabindex", "accesskey", "onfocus", "onblur", "onselect", "onchange", "accept", nullptr};
const char *kL48[] = {"id", "class", "style", "title", "lang", "dir", "prompt", nullptr};
const char *kL49[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "for", "accesskey", "onfocus", "onblur", nullptr};
const char *kL50[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "accesskey", nullptr};
const char *kL51[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "charset", "href", "hreflang", "type", "rel", "rev", "media", nullptr};
// The block-level part of kL13 plus "area", for map.
const char *kL52[] = {"h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dir", "menu", "pre", "p", "dl", "div", "center", "noscript", "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address", "area", nullptr};
const char *kL53[] = {"name", nullptr};
const char *kL54[] = {"lang", "dir", "http-equiv", "name", "scheme", "charset", nullptr};
const char *kL55[] = {"content", nullptr};
const char *kL56[] = {"body", "the", "flow", "group", nullptr};
const char *kL57[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "declare", "classid", "codebase", "data", "type", "codetype", "archive", "standby", "height", "width", "usemap", "name", "tabindex", nullptr};
const char *kL58[] = {"align", "border", "hspace", "vspace", nullptr};
const char *kL59[] = {"li", nullptr};
const char *kL60[] = {"type", "compact", "start", nullptr};
const char *kL61[] = {"option", nullptr};
const char *kL62[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "disabled", nullptr};
const char *kL63[] = {"label", nullptr};
const char *kL64[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "disabled", "label", "selected", "value", nullptr};
const char *kL65[] = {"id", "value", "valuetype", "type", nullptr};
const char *kL66[] = {"em", "strong", "dfn", "code", "samp", "kbd", "var", "cite", "abbr", "acronym", "tt", "i", "b", "u", "s", "strike", "a", "br", "script", "map", "q", "span", "bdo", "iframe", nullptr};
const char *kL67[] = {"width", nullptr};
const char *kL68[] = {"charset", "src", "defer", "event", "for", nullptr};
const char *kL69[] = {"language", nullptr};
const char *kL70[] = {"type", nullptr};
const char *kL71[] = {"optgroup", "option", nullptr};
const char *kL72[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "name", "size", "multiple", "disabled", "tabindex", "onfocus", "onblur", "onchange", nullptr};
const char *kL73[] = {"lang", "dir", "media", "title", nullptr};
const char *kL74[] = {"caption", "col", "colgroup", "thead", "tfoot", "tbody", "tr", nullptr};
const char *kL75[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "summary", "width", "border", "frame", "rules", "cellspacing", "cellpadding", "datapagesize", nullptr};
const char *kL76[] = {"align", "bgcolor", nullptr};
const char *kL77[] = {"tr", nullptr};
const char *kL78[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "align", "char", "charoff", "valign", nullptr};
const char *kL79[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "abbr", "axis", "headers", "scope", "rowspan", "colspan", "align", "char", "charoff", "valign", nullptr};
const char *kL80[] = {"nowrap", "bgcolor", "width", "height", nullptr};
const char *kL81[] = {"id", "class", "style", "title", "lang", "dir", "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmouseout", "onkeypress", "onkeydown", "onkeyup", "name", "disabled", "readonly", "tabindex", "accesskey", "onfocus", "onblur", "onselect", "onchange", nullptr};
const char *kL82[] = {"rows", "cols", nullptr};
const char *kL83[] = {"th", "td", nullptr};
const char *kL84[] = {"bgcolor", nullptr};
const char *kL85[] = {"type", "compact", nullptr};

// Rows must stay in ascending name order, because htmlTagLookup searches them by bisection. A
// row's position is also its element index: "a" is 0, "div" is 25, "p" is 64. Inserting a row
// shifts the later indices, which the kIdx checks further down catch. After the name and seven
// flags come description, allowed children, default child, then the optional, deprecated and
// required attribute lists; nullptr stands for an empty list.
constexpr htmlElemDesc kElements[] = {
    {"a", 0, 0, 0, 0, 0, 0, 1, "anchor ", kL0, nullptr, kL1, kL2, nullptr},
    {"abbr", 0, 0, 0, 0, 0, 0, 1, "abbreviated form", kL0, nullptr, kL3, nullptr, nullptr},
    {"acronym", 0, 0, 0, 0, 0, 0, 1, "", kL0, nullptr, kL3, nullptr, nullptr},
    {"address", 0, 0, 0, 0, 0, 0, 0, "information on author ", kL4, nullptr, kL3, nullptr, nullptr},
    {"applet", 0, 0, 0, 0, 1, 1, 2, "java applet ", kL5, nullptr, nullptr, kL6, nullptr},
    {"area", 0, 2, 2, 1, 0, 0, 0, "client-side image map area ", nullptr, nullptr, kL7, kL2, kL8},
    {"b", 0, 3, 0, 0, 0, 0, 1, "bold text style", kL0, nullptr, kL3, nullptr, nullptr},
    {"base", 0, 2, 2, 1, 0, 0, 0, "document base uri ", nullptr, nullptr, nullptr, kL2, kL9},
    {"basefont", 0, 2, 2, 1, 1, 1, 1, "base font size ", nullptr, nullptr, nullptr, kL10, nullptr},
    {"bdo", 0, 0, 0, 0, 0, 0, 1, "i18n bidi over-ride ", kL0, nullptr, kL11, nullptr, kL12},
    {"big", 0, 3, 0, 0, 0, 0, 1, "large text style", kL0, nullptr, kL3, nullptr, nullptr},
    {"blockquote", 0, 0, 0, 0, 0, 0, 0, "long quotation ", kL13, nullptr, kL14, nullptr, nullptr},
    {"body", 1, 1, 0, 0, 0, 0, 0, "document body ", kL15, "div", kL16, kL17, nullptr},
    {"br", 0, 2, 2, 1, 0, 0, 1, "forced line break ", nullptr, nullptr, kL18, kL19, nullptr},
    {"button", 0, 0, 0, 0, 0, 0, 2, "push button ", kL13, nullptr, kL20, nullptr, nullptr},
    {"caption", 0, 0, 0, 0, 0, 0, 0, "table caption ", kL0, nullptr, kL3, nullptr, nullptr},
    {"center", 0, 3, 0, 0, 1, 1, 0, "shorthand for div align=center ", kL13, nullptr, nullptr, kL3, nullptr},
    {"cite", 0, 0, 0, 0, 0, 0, 1, "citation", kL0, nullptr, kL3, nullptr, nullptr},
    {"code", 0, 0, 0, 0, 0, 0, 1, "computer code fragment", kL0, nullptr, kL3, nullptr, nullptr},
    {"col", 0, 2, 2, 1, 0, 0, 0, "table column ", nullptr, nullptr, kL21, nullptr, nullptr},
    {"colgroup", 0, 1, 0, 0, 0, 0, 0, "table column group ", kL22, "col", kL21, nullptr, nullptr},
    {"dd", 0, 1, 0, 0, 0, 0, 0, "definition description ", kL13, nullptr, kL3, nullptr, nullptr},
    {"del", 0, 0, 0, 0, 0, 0, 2, "deleted text ", kL13, nullptr, kL23, nullptr, nullptr},
    {"dfn", 0, 0, 0, 0, 0, 0, 1, "instance definition", kL0, nullptr, kL3, nullptr, nullptr},
    {"dir", 0, 0, 0, 0, 1, 1, 0, "directory list", kL24, "li", nullptr, kL25, nullptr},
    {"div", 0, 0, 0, 0, 0, 0, 0, "generic language/style container", kL13, nullptr, kL3, kL26, nullptr},
    {"dl", 0, 0, 0, 0, 0, 0, 0, "definition list ", kL27, "dd", kL3, kL28, nullptr},
    {"dt", 0, 1, 0, 0, 0, 0, 0, "definition term ", kL0, nullptr, kL3, nullptr, nullptr},
    {"em", 0, 3, 0, 0, 0, 0, 1, "emphasis", kL0, nullptr, kL3, nullptr, nullptr},
    {"embed", 0, 1, 0, 0, 1, 1, 1, "generic embedded object ", nullptr, nullptr, kL29, nullptr, nullptr},
    {"fieldset", 0, 0, 0, 0, 0, 0, 0, "form control group ", kL30, nullptr, kL3, nullptr, nullptr},
    {"font", 0, 3, 0, 0, 1, 1, 1, "local change to font ", kL0, nullptr, nullptr, kL31, nullptr},
    {"form", 0, 0, 0, 0, 0, 0, 0, "interactive form ", kL32, "fieldset", kL33, kL2, kL34},
    {"frame", 0, 2, 2, 1, 0, 2, 0, "subwindow ", nullptr, nullptr, nullptr, kL35, nullptr},
    {"frameset", 0, 0, 0, 0, 0, 2, 0, "window subdivision", kL36, "noframes", nullptr, kL37, nullptr},
    {"h1", 0, 0, 0, 0, 0, 0, 0, "heading ", kL0, nullptr, kL3, kL26, nullptr},
    {"h2", 0, 0, 0, 0, 0, 0, 0, "heading ", kL0, nullptr, kL3, kL26, nullptr},
    {"h3", 0, 0, 0, 0, 0, 0, 0, "heading ", kL0, nullptr, kL3, kL26, nullptr},
    {"h4", 0, 0, 0, 0, 0, 0, 0, "heading ", kL0, nullptr, kL3, kL26, nullptr},
    {"h5", 0, 0, 0, 0, 0, 0, 0, "heading ", kL0, nullptr, kL3, kL26, nullptr},
    {"h6", 0, 0, 0, 0, 0, 0, 0, "heading ", kL0, nullptr, kL3, kL26, nullptr},
    {"head", 1, 1, 0, 0, 0, 0, 0, "document head ", kL38, nullptr, kL39, nullptr, nullptr},
    {"hr", 0, 2, 2, 1, 0, 0, 0, "horizontal rule ", nullptr, nullptr, kL3, kL40, nullptr},
    {"html", 1, 1, 0, 0, 0, 0, 0, "document root element ", kL41, nullptr, kL42, kL43, nullptr},
    {"i", 0, 3, 0, 0, 0, 0, 1, "italic text style", kL0, nullptr, kL3, nullptr, nullptr},
    {"iframe", 0, 0, 0, 0, 0, 1, 2, "inline subwindow ", kL13, nullptr, nullptr, kL44, nullptr},
    {"img", 0, 2, 2, 1, 0, 0, 1, "embedded image ", nullptr, nullptr, kL45, kL26, kL46},
    {"input", 0, 2, 2, 1, 0, 0, 1, "form control ", nullptr, nullptr, kL47, kL26, nullptr},
    {"ins", 0, 0, 0, 0, 0, 0, 2, "inserted text", kL13, nullptr, kL23, nullptr, nullptr},
    {"isindex", 0, 2, 2, 1, 1, 1, 0, "single line prompt ", nullptr, nullptr, nullptr, kL48, nullptr},
    {"kbd", 0, 0, 0, 0, 0, 0, 1, "text to be entered by the user", kL0, nullptr, kL3, nullptr, nullptr},
    {"label", 0, 0, 0, 0, 0, 0, 1, "form field label text ", kL0, nullptr, kL49, nullptr, nullptr},
    {"legend", 0, 0, 0, 0, 0, 0, 0, "fieldset legend ", kL0, nullptr, kL50, kL26, nullptr},
    {"li", 0, 1, 1, 0, 0, 0, 0, "list item ", kL13, nullptr, kL3, nullptr, nullptr},
    {"link", 0, 2, 2, 1, 0, 0, 0, "a media-independent link ", nullptr, nullptr, kL51, kL2, nullptr},
    {"map", 0, 0, 0, 0, 0, 0, 2, "client-side image map ", kL52, nullptr, kL3, nullptr, kL53},
    {"menu", 0, 0, 0, 0, 1, 1, 0, "menu list ", kL24, nullptr, nullptr, kL25, nullptr},
    {"meta", 0, 2, 2, 1, 0, 0, 0, "generic metainformation ", nullptr, nullptr, kL54, nullptr, kL55},
    {"noframes", 0, 0, 0, 0, 0, 2, 0, "alternate content container for non frame-based rendering ", kL56, "body", kL3, nullptr, nullptr},
    {"noscript", 0, 0, 0, 0, 0, 0, 0, "alternate content container for non script-based rendering ", kL13, "div", kL3, nullptr, nullptr},
    {"object", 0, 0, 0, 0, 0, 0, 2, "generic embedded object ", kL5, "div", kL57, kL58, nullptr},
    {"ol", 0, 0, 0, 0, 0, 0, 0, "ordered list ", kL59, "li", kL3, kL60, nullptr},
    {"optgroup", 0, 0, 0, 0, 0, 0, 0, "option group ", kL61, "option", kL62, nullptr, kL63},
    {"option", 0, 1, 0, 0, 0, 0, 0, "selectable choice ", nullptr, nullptr, kL64, nullptr, nullptr},
    {"p", 0, 1, 0, 0, 0, 0, 0, "paragraph ", kL0, nullptr, kL3, kL26, nullptr},
    {"param", 0, 2, 2, 1, 0, 0, 0, "named property value ", nullptr, nullptr, kL65, nullptr, kL53},
    {"pre", 0, 0, 0, 0, 0, 0, 0, "preformatted text ", kL66, nullptr, kL3, kL67, nullptr},
    {"q", 0, 0, 0, 0, 0, 0, 1, "short inline quotation ", kL0, nullptr, kL14, nullptr, nullptr},
    {"s", 0, 3, 0, 0, 1, 1, 1, "strike-through text style", kL0, nullptr, nullptr, kL3, nullptr},
    {"samp", 0, 0, 0, 0, 0, 0, 1, "sample program output, scripts, etc.", kL0, nullptr, kL3, nullptr, nullptr},
    {"script", 0, 0, 0, 0, 0, 0, 2, "script statements ", nullptr, nullptr, kL68, kL69, kL70},
    {"select", 0, 0, 0, 0, 0, 0, 1, "option selector ", kL71, nullptr, kL72, nullptr, nullptr},
    {"small", 0, 3, 0, 0, 0, 0, 1, "small text style", kL0, nullptr, kL3, nullptr, nullptr},
    {"span", 0, 0, 0, 0, 0, 0, 1, "generic language/style container ", kL0, nullptr, kL3, nullptr, nullptr},
    {"strike", 0, 3, 0, 0, 1, 1, 1, "strike-through text", kL0, nullptr, nullptr, kL3, nullptr},
    {"strong", 0, 3, 0, 0, 0, 0, 1, "strong emphasis", kL0, nullptr, kL3, nullptr, nullptr},
    {"style", 0, 0, 0, 0, 0, 0, 0, "style info ", nullptr, nullptr, kL73, nullptr, kL70},
    {"sub", 0, 3, 0, 0, 0, 0, 1, "subscript", kL0, nullptr, kL3, nullptr, nullptr},
    {"sup", 0, 3, 0, 0, 0, 0, 1, "superscript ", kL0, nullptr, kL3, nullptr, nullptr},
    {"table", 0, 0, 0, 0, 0, 0, 0, "", kL74, "tr", kL75, kL76, nullptr},
    {"tbody", 1, 0, 0, 0, 0, 0, 0, "table body ", kL77, "tr", kL78, nullptr, nullptr},
    {"td", 0, 0, 0, 0, 0, 0, 0, "table data cell", kL13, nullptr, kL79, kL80, nullptr},
    {"textarea", 0, 0, 0, 0, 0, 0, 1, "multi-line text field ", nullptr, nullptr, kL81, nullptr, kL82},
    {"tfoot", 0, 1, 0, 0, 0, 0, 0, "table footer ", kL77, "tr", kL78, nullptr, nullptr},
    {"th", 0, 1, 0, 0, 0, 0, 0, "table header cell", kL13, nullptr, kL79, kL80, nullptr},
    {"thead", 0, 1, 0, 0, 0, 0, 0, "table header ", kL77, "tr", kL78, nullptr, nullptr},
    {"title", 0, 0, 0, 0, 0, 0, 0, "document title ", nullptr, nullptr, kL42, nullptr, nullptr},
    {"tr", 0, 0, 0, 0, 0, 0, 0, "table row ", kL83, "td", kL78, kL84, nullptr},
    {"tt", 0, 3, 0, 0, 0, 0, 1, "teletype or monospaced text style", kL0, nullptr, kL3, nullptr, nullptr},
    {"u", 0, 3, 0, 0, 1, 1, 1, "underlined text style", kL0, nullptr, nullptr, kL3, nullptr},
    {"ul", 0, 0, 0, 0, 0, 0, 0, "unordered list ", kL59, "li", kL3, kL85, nullptr},
    {"var", 0, 0, 0, 0, 0, 0, 1, "instance of a variable or program argument", kL0, nullptr, kL3, nullptr, nullptr},
};

// clang-format on

struct ClosePair {
    // Name of the element that is open. It must be a name knownName can return, or building
    // kCloses fails at compile time.
    const char *open;
    // Name of the start tag whose arrival ends the open element. The relation has a direction:
    // {"dd", "dt"} and {"dt", "dd"} are two separate pairs.
    const char *next;
};

// (open element, start tag that closes it), sorted by both names.
constexpr ClosePair kAutoClose[] = {
    {"a", "a"}, {"a", "fieldset"}, {"a", "table"}, {"a", "td"}, {"a", "th"}, {"address", "dd"},
    {"address", "dl"}, {"address", "dt"}, {"address", "form"}, {"address", "li"}, {"address",
    "ul"}, {"b", "center"}, {"b", "p"}, {"b", "td"}, {"b", "th"}, {"big", "p"}, {"caption", "col"},
    {"caption", "colgroup"}, {"caption", "tbody"}, {"caption", "tfoot"}, {"caption", "thead"},
    {"caption", "tr"}, {"col", "col"}, {"col", "colgroup"}, {"col", "tbody"}, {"col", "tfoot"},
    {"col", "thead"}, {"col", "tr"}, {"colgroup", "colgroup"}, {"colgroup", "tbody"}, {"colgroup",
    "tfoot"}, {"colgroup", "thead"}, {"colgroup", "tr"}, {"dd", "dt"}, {"dir", "dd"}, {"dir",
    "dl"}, {"dir", "dt"}, {"dir", "form"}, {"dir", "ul"}, {"dl", "form"}, {"dl", "li"}, {"dt",
    "dd"}, {"dt", "dl"}, {"font", "center"}, {"font", "td"}, {"font", "th"}, {"form", "form"},
    {"h1", "fieldset"}, {"h1", "form"}, {"h1", "li"}, {"h1", "p"}, {"h1", "table"}, {"h2",
    "fieldset"}, {"h2", "form"}, {"h2", "li"}, {"h2", "p"}, {"h2", "table"}, {"h3", "fieldset"},
    {"h3", "form"}, {"h3", "li"}, {"h3", "p"}, {"h3", "table"}, {"h4", "fieldset"}, {"h4", "form"},
    {"h4", "li"}, {"h4", "p"}, {"h4", "table"}, {"h5", "fieldset"}, {"h5", "form"}, {"h5", "li"},
    {"h5", "p"}, {"h5", "table"}, {"h6", "fieldset"}, {"h6", "form"}, {"h6", "li"}, {"h6", "p"},
    {"h6", "table"}, {"head", "a"}, {"head", "abbr"}, {"head", "acronym"}, {"head", "address"},
    {"head", "b"}, {"head", "bdo"}, {"head", "big"}, {"head", "blockquote"}, {"head", "body"},
    {"head", "br"}, {"head", "center"}, {"head", "cite"}, {"head", "code"}, {"head", "dd"},
    {"head", "dfn"}, {"head", "dir"}, {"head", "div"}, {"head", "dl"}, {"head", "dt"}, {"head",
    "em"}, {"head", "fieldset"}, {"head", "font"}, {"head", "form"}, {"head", "frameset"}, {"head",
    "h1"}, {"head", "h2"}, {"head", "h3"}, {"head", "h4"}, {"head", "h5"}, {"head", "h6"}, {"head",
    "hr"}, {"head", "i"}, {"head", "iframe"}, {"head", "img"}, {"head", "kbd"}, {"head", "li"},
    {"head", "listing"}, {"head", "map"}, {"head", "menu"}, {"head", "ol"}, {"head", "p"}, {"head",
    "pre"}, {"head", "q"}, {"head", "s"}, {"head", "samp"}, {"head", "small"}, {"head", "span"},
    {"head", "strike"}, {"head", "strong"}, {"head", "sub"}, {"head", "sup"}, {"head", "table"},
    {"head", "tt"}, {"head", "u"}, {"head", "ul"}, {"head", "var"}, {"head", "xmp"}, {"hr",
    "form"}, {"i", "center"}, {"i", "p"}, {"i", "td"}, {"i", "th"}, {"legend", "fieldset"}, {"li",
    "li"}, {"link", "body"}, {"link", "frameset"}, {"listing", "dd"}, {"listing", "dl"},
    {"listing", "dt"}, {"listing", "fieldset"}, {"listing", "form"}, {"listing", "li"}, {"listing",
    "table"}, {"listing", "ul"}, {"menu", "dd"}, {"menu", "dl"}, {"menu", "dt"}, {"menu", "form"},
    {"menu", "ul"}, {"ol", "form"}, {"ol", "ul"}, {"option", "optgroup"}, {"option", "option"},
    {"p", "address"}, {"p", "blockquote"}, {"p", "body"}, {"p", "caption"}, {"p", "center"}, {"p",
    "col"}, {"p", "colgroup"}, {"p", "dd"}, {"p", "dir"}, {"p", "div"}, {"p", "dl"}, {"p", "dt"},
    {"p", "fieldset"}, {"p", "form"}, {"p", "frameset"}, {"p", "h1"}, {"p", "h2"}, {"p", "h3"},
    {"p", "h4"}, {"p", "h5"}, {"p", "h6"}, {"p", "head"}, {"p", "hr"}, {"p", "li"}, {"p",
    "listing"}, {"p", "menu"}, {"p", "ol"}, {"p", "p"}, {"p", "pre"}, {"p", "table"}, {"p",
    "tbody"}, {"p", "td"}, {"p", "tfoot"}, {"p", "th"}, {"p", "title"}, {"p", "tr"}, {"p", "ul"},
    {"p", "xmp"}, {"pre", "dd"}, {"pre", "dl"}, {"pre", "dt"}, {"pre", "fieldset"}, {"pre",
    "form"}, {"pre", "li"}, {"pre", "table"}, {"pre", "ul"}, {"s", "p"}, {"script", "noscript"},
    {"small", "p"}, {"span", "td"}, {"span", "th"}, {"strike", "p"}, {"style", "body"}, {"style",
    "frameset"}, {"tbody", "tbody"}, {"tbody", "tfoot"}, {"td", "tbody"}, {"td", "td"}, {"td",
    "tfoot"}, {"td", "th"}, {"td", "tr"}, {"tfoot", "tbody"}, {"th", "tbody"}, {"th", "td"}, {"th",
    "tfoot"}, {"th", "th"}, {"th", "tr"}, {"thead", "tbody"}, {"thead", "tfoot"}, {"title",
    "body"}, {"title", "frameset"}, {"tr", "tbody"}, {"tr", "tfoot"}, {"tr", "tr"}, {"tt", "p"},
    {"u", "p"}, {"u", "td"}, {"u", "th"}, {"ul", "address"}, {"ul", "form"}, {"ul", "menu"}, {"ul",
    "ol"}, {"ul", "pre"}, {"xmp", "dd"}, {"xmp", "dl"}, {"xmp", "dt"}, {"xmp", "fieldset"}, {"xmp",
    "form"}, {"xmp", "li"}, {"xmp", "table"}, {"xmp", "ul"}
};

// Rows must be in ascending code point order, since htmlEntityValueLookup stops at the first row
// that reaches the wanted value. The included text supplies just the initializer rows, so it has
// to fit inside these braces.
constexpr htmlEntityEntry kEntities[] = {
#include "html/html_entities.inc"
};

// All names here begin with "on", which htmlIsScriptAttribute relies on to turn away other
// attributes before it scans the list. The comparison there is case-sensitive, so entries stay in
// lower case.
const char *const kScriptAttrs[] = {
    "onclick", "ondblclick", "onmousedown", "onmouseup", "onmouseover", "onmousemove",
    "onmouseout", "onkeypress", "onkeydown", "onkeyup", "onload", "onunload", "onfocus",
    "onblur", "onsubmit", "onreset", "onchange", "onselect"};

// The quick filter in htmlIsBooleanAttr is derived from this list: lengths 5 ("defer", "ismap") to
// 8 ("disabled", "readonly") and the first letters c, d, i, m, n, r and s. A new name outside
// those bounds would not be found until the filter is widened too.
const char *const kBooleanAttrs[] = {"checked",  "compact", "declare",  "defer",   "disabled",
                                     "ismap",    "multiple", "nohref",  "noresize", "noshade",
                                     "nowrap",   "readonly", "selected"};

// Elements that accept text directly, sorted for binary search.
constexpr const char *kTextElements[] = {
    "a",      "abbr",   "acronym", "address", "applet", "b",      "bdo",    "big",
    "blockquote", "body", "button", "caption", "center", "cite",  "code",   "dd",
    "del",    "dfn",    "div",     "dt",      "em",     "font",   "form",   "h1",
    "h2",     "h3",     "h4",      "h5",      "h6",     "i",      "iframe", "ins",
    "kbd",    "label",  "legend",  "li",      "noframes", "noscript", "object", "p",
    "pre",    "q",      "s",       "samp",    "small",  "span",   "strike", "strong",
    "td",     "th",     "tt",      "u",       "var"};

// Binary search over a table sorted in the order that key implies. key must return the sign of
// (wanted minus entry): negative when the wanted name sorts before the entry, zero on a match.
// Passing the comparison the other way round would steer the search into the wrong half.
template <class T, size_t N, class Key>
const T *bsearchBy(const T (&tab)[N], Key key) {
    // The candidates are the half-open range [lo, hi). Looking up "TD" in the 92 elements probes
    // index 46 (img), then with lo = 47 index 69 (samp), then with lo = 70 index 81, which is td.
    size_t lo = 0, hi = N;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = key(tab[mid]);
        if (c == 0) return &tab[mid];
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    // The range has become empty, so no entry compares equal.
    return nullptr;
}

// Exact, case-sensitive search of a nullptr-terminated list. A null list counts as empty, which
// lets callers pass a record's list fields unchecked; name itself must not be null.
bool inList(const char **list, const xmlChar *name) {
    if (!list) return false;
    for (; *list; ++list)
        if (!std::strcmp(*list, reinterpret_cast<const char *>(name))) return true;
    return false;
}

}  // namespace

namespace {

// Every name with an index: the elements in table order, then the two
// names of the auto-close table that have no record.
constexpr int kElementCount = static_cast<int>(std::size(kElements));
// 92 element records plus "listing" and "xmp" make 94 known names. The two extras take the indices
// straight after the table, 92 and 93.
constexpr int kKnownCount = kElementCount + 2;
// A row of kCloses has one bit per known name in two words, so index 127 is the highest it can
// hold. Going past that needs a wider row and new limits in its builder.
static_assert(kKnownCount <= 128, "the auto-close rows are two 64-bit words");

// Any index above kElementCount yields "xmp", so the function expects i below kKnownCount. A third
// name without a record needs another branch here as well as a larger kKnownCount.
constexpr const char *knownName(int i) {
    return i < kElementCount ? kElements[i].name : i == kElementCount ? "listing" : "xmp";
}
// A string length that can be evaluated at compile time, as the standard does not make std::strlen
// constexpr.
constexpr size_t clen(const char *s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}
// Compile-time string equality, used by indexOfName.
constexpr bool ceq(const char *a, const char *b) {
    size_t i = 0;
    // The loop ends at the first difference or at the end of a. Comparing the characters at that
    // spot settles both cases: "th" against "thead" stops at i = 2 with a terminator against 'e',
    // so they differ, while two equal names stop on two terminators.
    for (; a[i] && a[i] == b[i]; i++) {
    }
    return a[i] == b[i];
}
// Linear search, acceptable because its uses here are all in constant initializers and
// static_asserts. At run time elementIndex does this job through the hash table.
constexpr int indexOfName(const char *s) {
    for (int i = 0; i < kKnownCount; i++)
        if (ceq(knownName(i), s)) return i;
    // The table builders use the result as an index without a test. There -1 is out of range
    // during constant evaluation, so a misspelled name in the source tables becomes a compile
    // error and not a wrong entry.
    return -1;
}
// FNV-1a with 32-bit arithmetic; the unsigned multiplication wraps by definition. This form takes
// a length because elementIndex may be given a name that is not terminated.
constexpr uint32_t nameHash(const unsigned char *p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
    return h;
}
// Must give the same value as the form with a length, because kSlots is filled with this one and
// probed with the other. The cast to unsigned char keeps bytes above 0x7F from being
// sign-extended, which would break that match.
constexpr uint32_t nameHash(const char *s) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; s[i]; i++) h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
    return h;
}

// A power of two, so that masking with kSlotCount - 1 does the work of a modulo. With 94 names
// most slots stay empty, which keeps probe chains short and gives the search in elementIndex a
// place to stop.
constexpr size_t kSlotCount = 512;
struct Slot {
    // Index of the known name held here, or -1 for an empty slot.
    int16_t index;
    // Length of that name, stored so that elementIndex can pass over a slot without touching its
    // string.
    uint8_t len;
};
// Open addressing over the known names: an index costs a hash of the
// name and one comparison.
constexpr std::array<Slot, kSlotCount> kSlots = [] {
    // A variable in a constexpr function has to be initialized before C++20, hence the braces,
    // although the next line overwrites the slots.
    std::array<Slot, kSlotCount> t{};
    // Zero would not do as the empty mark, because index 0 is the element "a"; left zeroed, each
    // slot would look taken and the probe below would never end.
    for (Slot &e : t) e = {-1, 0};
    for (int i = 0; i < kKnownCount; i++) {
        // Start at the home slot and step forward, wrapping from 511 to 0, until a free slot turns
        // up. elementIndex repeats exactly this sequence, so the two must change together.
        size_t h = nameHash(knownName(i)) & (kSlotCount - 1);
        while (t[h].index >= 0) h = (h + 1) & (kSlotCount - 1);
        // Both casts keep the value: indices end at 93, and the longest known name, "blockquote",
        // has 10 characters.
        t[h] = {static_cast<int16_t>(i), static_cast<uint8_t>(clen(knownName(i)))};
    }
    return t;
}();

// Row o, bit n: a start tag of known name n closes an open element o.
constexpr std::array<std::array<uint64_t, 2>, kKnownCount> kCloses = [] {
    // Starts with no bit set, so a pair missing from kAutoClose means that the tag does not close
    // the element.
    std::array<std::array<uint64_t, 2>, kKnownCount> t{};
    for (const ClosePair &p : kAutoClose) {
        // A name unknown to knownName yields -1, which as a row index or shift count is not a
        // constant expression, so the build fails.
        int o = indexOfName(p.open), n = indexOfName(p.next);
        // The pair {"p", "p"} has o = 64 and n = 64, so it sets bit 0 of word 1 in row 64. {"p",
        // "div"} has n = 25 and sets bit 25 of word 0 in the same row. Listing a pair twice
        // changes nothing.
        t[o][n / 64] |= uint64_t{1} << (n % 64);
    }
    return t;
}();

// One priority per known name, read through endPriority. The values rise outwards through table
// nesting: cells 160, rows 170, row groups 180, the table 190, then head and body 200 and html
// 220.
constexpr std::array<int16_t, kKnownCount> kPriority = [] {
    std::array<int16_t, kKnownCount> t{};
    // 100 is the value for names not set below, "p", "span" and "listing" among them. endPriority
    // returns the same 100 for an unknown name, so both places must change together.
    for (auto &v : t) v = 100;
    t[indexOfName("div")] = 150;
    t[indexOfName("td")] = t[indexOfName("th")] = 160;
    t[indexOfName("tr")] = 170;
    t[indexOfName("thead")] = t[indexOfName("tbody")] = t[indexOfName("tfoot")] = 180;
    t[indexOfName("table")] = 190;
    t[indexOfName("head")] = t[indexOfName("body")] = 200;
    t[indexOfName("html")] = 220;
    return t;
}();

// Turns the name list into one flag per known name, so acceptsText is an array read. Names absent
// from kTextElements stay false, "listing" and "xmp" included.
constexpr std::array<bool, kKnownCount> kAcceptsText = [] {
    std::array<bool, kKnownCount> t{};
    for (const char *n : kTextElements) t[indexOfName(n)] = true;
    return t;
}();

// The kIdx constants are declared apart from the table, so each one is compared with the real
// position of its name, for example 43 for html and 64 for p. When a row is added or removed,
// correct the constants until this compiles.
static_assert(indexOfName("html") == kIdxHtml && indexOfName("head") == kIdxHead &&
              indexOfName("body") == kIdxBody && indexOfName("p") == kIdxP &&
              indexOfName("script") == kIdxScript && indexOfName("style") == kIdxStyle &&
              indexOfName("meta") == kIdxMeta && indexOfName("link") == kIdxLink &&
              indexOfName("title") == kIdxTitle && indexOfName("base") == kIdxBase &&
              indexOfName("noframes") == kIdxNoframes && indexOfName("frame") == kIdxFrame &&
              indexOfName("frameset") == kIdxFrameset);

}  // namespace

// Maps a name to its index by hashing and probing kSlots, and returns -1 for a name that is not
// known. It reads exactly len bytes, so the name may be a slice of a larger buffer. The match is
// case-sensitive and the table is in lower case, so "DIV" is not found.
int elementIndex(const xmlChar *name, size_t len) {
    // The longest known name has 10 characters, so the cap of 16 loses nothing and avoids hashing
    // long unknown names.
    if (!name || len == 0 || len > 16) return -1;
    size_t h = nameHash(name, len) & (kSlotCount - 1);
    // The loop has no counter. It ends because kSlots has empty slots, and an unknown name runs
    // into one of them.
    for (;; h = (h + 1) & (kSlotCount - 1)) {
        const Slot &e = kSlots[h];
        // An empty slot proves absence, since the builder would have put the name here or earlier
        // in the chain.
        if (e.index < 0) return -1;
        // Different names can share a chain, so length and then characters decide. The equal
        // length also keeps k[i] inside the stored name.
        if (e.len == len) {
            const char *k = knownName(e.index);
            size_t i = 0;
            while (i < len && static_cast<unsigned char>(k[i]) == name[i]) i++;
            if (i == len) return e.index;
        }
    }
}

// "listing" and "xmp" have indices but no record, so 92 and 93 give nullptr, as does -1. A valid
// index is therefore no promise of a record. The pointer refers to static data and must not be
// freed.
const htmlElemDesc *elementAt(int index) {
    return index >= 0 && index < kElementCount ? &kElements[index] : nullptr;
}

// Goes through the hash table and so needs a name already in lower case; htmlTagLookup is the
// variant that ignores case.
const htmlElemDesc *findElement(const xmlChar *lowerName) {
    return elementAt(elementIndex(lowerName));
}

// Tells whether the start tag with index next ends an open element with index open. The order of
// the arguments matters, since the relation is not symmetric.
bool closesOnStart(int open, int next) {
    // -1 from elementIndex is accepted and means that nothing is closed. There is no upper check,
    // so other values must be indices below kKnownCount.
    if (open < 0 || next < 0) return false;
    // The reverse of how kCloses is filled: for next = 64 (p) it reads bit 0 of word 1, and for
    // next = 25 (div) bit 25 of word 0.
    return (kCloses[open][next / 64] >> (next % 64)) & 1;
}

bool closesOnStart(const xmlChar *open, const xmlChar *next) {
    return closesOnStart(elementIndex(open), elementIndex(next));
}

// An unknown name ranks with the ordinary elements at 100. As in closesOnStart, a non-negative
// index has to be one that elementIndex returned.
int endPriority(int index) { return index >= 0 ? kPriority[index] : 100; }
int endPriority(const xmlChar *name) { return endPriority(elementIndex(name)); }

// Unknown names answer false here, so a caller that wants to allow text inside unknown elements
// must test the index itself.
bool acceptsText(int index) { return index >= 0 && kAcceptsText[index]; }
bool acceptsText(const xmlChar *name) { return acceptsText(elementIndex(name)); }

// Finds an entity by a name of len bytes, which need not be terminated. The first byte is read
// before the lengths are compared, so name must point to at least one readable byte. Case counts,
// because HTML has pairs such as Eacute and eacute.
const htmlEntityEntry *entityByName(const xmlChar *name, size_t len) {
    // Names are short and the table small: compare length first.
    for (const htmlEntityEntry &e : kEntities)
        if (e.name[0] == name[0] && std::strlen(e.name) == len && !std::memcmp(e.name, name, len))
            return &e;
    return nullptr;
}

}  // namespace ostrel::html

using namespace ostrel::html;

namespace {

using ostrel::cs;

// Writes the reference for code point cp ("&name;" or "&#N;") at out when
// it fits in room bytes; returns its length, or 0 when it does not fit.
int writeReference(unsigned char *out, int room, unsigned cp) {
    // Room for the longest reference. A number takes at most 10 digits, 13 bytes with "&#" and
    // ";", and a named one takes its length plus 2, so an entity name in the table may have up to
    // 14 characters.
    char ref[16];
    int n = 0;
    ref[n++] = '&';
    // A name is preferred whenever the table has one for cp; the decimal form is the fallback.
    if (const htmlEntityEntry *e = htmlEntityValueLookup(cp)) {
        for (const char *q = e->name; *q; ++q) ref[n++] = *q;
    } else {
        // Ten digits hold the largest 32-bit value, 4294967295.
        char digits[10];
        int d = 0;
        // Digits come out lowest first and are copied back in reverse: 321 is stored as 1, 2, 3
        // and written as "&#321;". The test stands at the end so that 0 still gives one digit.
        do {
            digits[d++] = static_cast<char>('0' + cp % 10);
            cp /= 10;
        } while (cp);
        ref[n++] = '#';
        while (d) ref[n++] = digits[--d];
    }
    ref[n++] = ';';
    // A reference is written whole or not at all, as half of one would corrupt the output. 0 is
    // free to signal this because a reference has at least the "&" and ";" bytes.
    if (n > room) return 0;
    std::memcpy(out, ref, static_cast<size_t>(n));
    return n;
}

// The converter of UTF8ToHtml and htmlEncodeEntities.
int toHtml(unsigned char *out, int *outlen, const unsigned char *in, int *inlen, bool escape,
           int quoteChar) {
    // p moves on only after a character's output has been stored. So wherever the loop stops,
    // *inlen and *outlen describe the same run of complete characters, and a caller can resume
    // from there.
    const unsigned char *p = in, *inEnd = in + *inlen;
    unsigned char *o = out, *outEnd = out + *outlen;
    // Stays 0 when the output fills up or the input ends inside a character. The caller notices
    // either case by *inlen coming back smaller than it was.
    int ret = 0;
    while (p < inEnd) {
        unsigned c = *p;
        unsigned cp;
        int n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if (c < 0xC0 || c > 0xF7) {
            // A byte from 0x80 to 0xBF cannot start a character, and 0xF8 upwards is no lead byte.
            // The counts are still set after the loop, so *inlen is the offset of the offending
            // byte.
            ret = -2;
            break;
        } else {
            // The lead byte gives the sequence length: 0xC3 means 2 bytes, 0xE2 means 3, 0xF0
            // means 4.
            n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // This test also bounds the reads of p[i] below. A cut-off character is not an error;
            // its bytes are simply left out of *inlen.
            if (inEnd - p < n) break;  // the rest waits for the next call
            // Keeps the payload bits of the lead byte: masks 0x1F, 0x0F and 0x07 for 2, 3 and 4
            // bytes. For C3 A9 this gives 3, and the loop makes it (3 << 6) | 0x29 = 0xE9, which
            // is 233, e with an acute accent.
            cp = c & (0x7F >> n);
            bool bad = false;
            for (int i = 1; i < n; i++) {
                // A continuation byte must have the form 10xxxxxx. The flag is needed because a
                // break here would leave the inner loop only.
                if ((p[i] & 0xC0) != 0x80) bad = true;
                cp = (cp << 6) | (p[i] & 0x3F);
            }
            if (bad) {
                ret = -2;
                break;
            }
        }
        // Characters beyond ASCII become references in both modes, so the output is plain ASCII.
        // Markup characters are replaced only when escape is set, and a quoteChar of 0 means that
        // no quote is replaced.
        bool ref = cp >= 0x80 ||
                   (escape && (cp == '&' || cp == '<' || cp == '>' ||
                               (quoteChar && cp == static_cast<unsigned>(quoteChar))));
        if (!ref) {
            // The output is full. p still points at this character, so the next call starts with
            // it.
            if (o >= outEnd) break;
            *o++ = static_cast<unsigned char>(cp);
        } else {
            // The remaining room is passed along so that writeReference can refuse; 0 ends the
            // loop before the character counts as consumed.
            int w = writeReference(o, static_cast<int>(outEnd - o), cp);
            if (!w) break;
            o += w;
        }
        // Steps over the whole sequence, not one byte, so p is at a character boundary each time
        // round.
        p += n;
    }
    *outlen = static_cast<int>(o - out);
    *inlen = static_cast<int>(p - in);
    return ret;
}

}  // namespace

namespace ostrel::enc {

// The output side of the "HTML" encoding handler.
int htmlOutput(unsigned char *out, int *outlen, const unsigned char *in, int *inlen) {
    // Goes through the converter that does not escape, so "&" and "<" pass unchanged; markup that
    // is already serialized must not be escaped a second time.
    return UTF8ToHtml(out, outlen, in, inlen);
}

}  // namespace ostrel::enc

extern "C" {

// Finds an element record in any letter case by bisecting kElements, so "TD" and "td" give the
// same one. Returns nullptr for null or unknown names, including "listing" and "xmp", which have
// no record. The result is static data and is not freed.
const htmlElemDesc *htmlTagLookup(const xmlChar *tag) {
    if (!tag) return nullptr;
    // The tag goes first and the entry second, which gives the sign bsearchBy expects. The rows
    // are in lower case, so ignoring case does not disturb their order.
    return bsearchBy(kElements, [tag](const htmlElemDesc &e) {
        return xmlStrcasecmp(tag, reinterpret_cast<const xmlChar *>(e.name));
    });
}

// Exact, case-sensitive lookup of a terminated name without the "&" and ";". entityByName does the
// same for a name given with its length.
const htmlEntityEntry *htmlEntityLookup(const xmlChar *name) {
    if (!name) return nullptr;
    for (const htmlEntityEntry &e : kEntities)
        if (!std::strcmp(e.name, cs(name))) return &e;
    return nullptr;
}

const htmlEntityEntry *htmlEntityValueLookup(unsigned int value) {
    for (const htmlEntityEntry &e : kEntities) {
        // Since code points ascend, the first row at or above value decides: equal is a hit,
        // larger means that the value has no entity and the remaining rows can be skipped.
        if (e.codePoint >= value) return e.codePoint == value ? &e : nullptr;
    }
    return nullptr;
}

// The recursion of the original definition is a pre-order walk here: a
// tree of any depth costs no stack.
int htmlAutoCloseTag(htmlDocPtr, const xmlChar *name, htmlNodePtr elem) {
    // A missing element counts as closed, while a missing name on the next line closes nothing.
    // The order of the two tests decides the answer when both are null: 1.
    if (!elem) return 1;
    if (!name) return 0;
    // An element of the same name returns 0 at once, without a look at its subtree. So "p" against
    // a p element gives 0 although the pair {"p", "p"} is in kAutoClose.
    if (xmlStrEqual(name, elem->name)) return 0;
    for (xmlNodePtr cur = elem; cur;) {
        // name plays the open element and the visited node the start tag. For name "p", a div
        // anywhere in the subtree gives 1. Text and other nodes whose names are not known never
        // match, as their index is -1.
        if (cur->name && closesOnStart(name, cur->name)) return 1;
        // The children of an entity reference belong to the entity's declaration, not to this
        // subtree. Descending there would make the climb by parent pointers below miss elem, so
        // such nodes, and DTD nodes, are treated as leaves.
        if (cur->children && cur->type != XML_ENTITY_REF_NODE && cur->type != XML_DTD_NODE) {
            cur = cur->children;
            continue;
        }
        while (cur != elem && !cur->next) cur = cur->parent;
        // The climb stops at elem itself, so its own siblings are not visited. Reaching it means
        // that the whole subtree has been seen without a match.
        if (cur == elem) break;
        cur = cur->next;
    }
    return 0;
}

// Asks whether anything inside elem would have closed it. Each child's subtree is checked with
// elem's name as the open element, so a p holding a table gives 1. A null elem gives 1, as in
// htmlAutoCloseTag.
int htmlIsAutoClosed(htmlDocPtr doc, htmlNodePtr elem) {
    if (!elem) return 1;
    for (xmlNodePtr child = elem->children; child; child = child->next)
        if (htmlAutoCloseTag(doc, elem->name, child)) return 1;
    return 0;
}

int htmlIsScriptAttribute(const xmlChar *name) {
    // The tests run left to right, so name[1] is read only after name[0] proved to be 'o'; an
    // empty string therefore ends at the first byte.
    if (!name || name[0] != 'o' || name[1] != 'n') return 0;
    for (const char *a : kScriptAttrs)
        if (!std::strcmp(a, cs(name))) return 1;
    return 0;
}

// Nothing to set up: kCloses is computed at compile time, so calling this, or not calling it,
// makes no difference.
void htmlInitAutoClose(void) {}

// Looks for elt in the parent's child list. The comparison is case-sensitive, so elt should be in
// lower case, unlike a tag given to htmlTagLookup.
int htmlElementAllowedHere(const htmlElemDesc *parent, const xmlChar *elt) {
    // An element without a child list, such as br or script, allows no child elements at all.
    if (!parent || !elt || !parent->allowedChildren) return 0;
    return inList(parent->allowedChildren, elt) ? 1 : 0;
}

// Adds the deprecation check to htmlElementAllowedHere. Nesting is judged first, so a deprecated
// element in a wrong place is invalid, not deprecated. An unknown element, passed as null, is
// invalid as well.
htmlStatus htmlElementStatusHere(const htmlElemDesc *parent, const htmlElemDesc *elt) {
    if (!parent || !elt || !htmlElementAllowedHere(parent, reinterpret_cast<const xmlChar *>(elt->name)))
        return HTML_STATUS_INVALID;
    return elt->dtdFlavour ? HTML_STATUS_DEPRECATED : HTML_STATUS_VALID;
}

// Classifies an attribute by the first list that has it: required, optional, then deprecated. The
// order matters where a name is in two lists, as "dir" is for bdo.
htmlStatus htmlAttrAllowed(const htmlElemDesc *elt, const xmlChar *attr, int legacy) {
    if (!elt || !attr) return HTML_STATUS_INVALID;
    if (inList(elt->requiredAttributes, attr)) return HTML_STATUS_REQUIRED;
    if (inList(elt->optionalAttributes, attr)) return HTML_STATUS_VALID;
    // Deprecated attributes are reported as such only in legacy mode. "align" on a p is deprecated
    // with legacy set and invalid without it.
    if (legacy && inList(elt->deprecatedAttributes, attr)) return HTML_STATUS_DEPRECATED;
    return HTML_STATUS_INVALID;
}

// Dispatches on the node type: attributes are judged against the element that holds them, elements
// against their parent. It looks at this one node and does not descend.
htmlStatus htmlNodeStatus(htmlNodePtr node, int legacy) {
    if (!node) return HTML_STATUS_INVALID;
    switch (node->type) {
        case XML_ATTRIBUTE_NODE:
            // Without a parent, or with one that has no record, a null record is passed on and the
            // result is invalid.
            return htmlAttrAllowed(node->parent ? htmlTagLookup(node->parent->name) : nullptr,
                                   node->name, legacy);
        case XML_ELEMENT_NODE: {
            const htmlElemDesc *parent = node->parent ? htmlTagLookup(node->parent->name) : nullptr;
            // Legacy mode asks only whether the nesting is allowed and so never returns
            // HTML_STATUS_DEPRECATED for an element. The strict path below also needs a record for
            // the node itself and reports deprecated ones.
            if (legacy)
                return htmlElementAllowedHere(parent, node->name) ? HTML_STATUS_VALID
                                                                  : HTML_STATUS_INVALID;
            return htmlElementStatusHere(parent, htmlTagLookup(node->name));
        }
        // Text, comments and other node types have no rule in these tables.
        default:
            return HTML_STATUS_NOT_APPLICABLE;
    }
}

// Converts UTF-8 to ASCII with references, leaving markup characters alone. On entry *outlen and
// *inlen hold the buffer sizes; on return they hold the bytes written and consumed. Returns 0, -1
// for a null argument, or -2 for malformed input.
int UTF8ToHtml(unsigned char *out, int *outlen, const unsigned char *in, int *inlen) {
    if (!out || !outlen || !inlen) return -1;
    // A null input is a request to flush. toHtml keeps no state between calls, so there is nothing
    // to write and both counts become 0.
    if (!in) {
        *outlen = 0;
        *inlen = 0;
        return 0;
    }
    return toHtml(out, outlen, in, inlen, false, 0);
}

// Like UTF8ToHtml, but also replaces "&", "<", ">" and the given quote character. Pass 0 as
// quoteChar for text content, or the delimiter when the result goes inside a quoted attribute
// value.
int htmlEncodeEntities(unsigned char *out, int *outlen, const unsigned char *in, int *inlen,
                       int quoteChar) {
    // Here a null input is an error, whereas UTF8ToHtml takes it as a flush.
    if (!out || !outlen || !inlen || !in) return -1;
    // A zero or negative length is reported as nothing read and nothing written.
    if (*inlen <= 0) {
        *outlen = 0;
        *inlen = 0;
        return 0;
    }
    return toHtml(out, outlen, in, inlen, true, quoteChar);
}

// Tells whether name is an attribute that HTML defines as present or absent, ignoring case. It
// does not look at which element carries the attribute.
int htmlIsBooleanAttr(const xmlChar *name) {
    if (!name) return 0;
    // Every boolean name has 5 to 8 letters and starts with one of these.
    size_t n = std::strlen(cs(name));
    // The length test comes first for a reason: strchr would also match the terminator of its
    // string, and n >= 5 ensures that name[0] is not one. "title" fails on its first letter, while
    // "class" gets through and is turned down by the list.
    if (n < 5 || n > 8 || !std::strchr("cdimnrsCDIMNRS", name[0])) return 0;
    for (const char *a : kBooleanAttrs)
        if (!xmlStrcasecmp(name, reinterpret_cast<const xmlChar *>(a))) return 1;
    return 0;
}

}  // extern "C"

namespace ostrel::seam {

// The leading :: picks the public function. Without it the name would resolve to this wrapper,
// which would call itself without end.
int htmlIsBooleanAttr(const xmlChar *name) { return ::htmlIsBooleanAttr(name); }
// Empty for the same reason as htmlInitAutoClose: the auto-close table needs no run-time set-up.
void initHtmlAutoClose() {}

}  // namespace ostrel::seam
