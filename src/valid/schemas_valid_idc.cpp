// Identity constraints (unique, key, keyref) while validating: selectors
// and fields run as streaming patterns over the element events, key
// sequences collect in the table of the constraint's matcher, and the
// tables of keys that a keyref higher up still needs move up to the
// parent as elements end ("bubbles"), where the keyref looks its
// sequences up.
#include "valid/schemas_valid.hpp"

#include "text/xstr.hpp"

#include <cstdio>
#include <cstring>

namespace ostrel::xsd {

namespace {

// Passing a null pointer to a %s conversion is undefined, so messages get a visible placeholder
// instead.
const char *S(const xmlChar *s) { return s ? cs(s) : "(NULL)"; }

// Owns both members. When val is set, comparison goes by the typed value; text serves untyped
// nodes and messages.
struct Key {
    xmlSchemaValPtr val;
    xmlChar *text;
};

// One key sequence with the element it was found on.
struct KeySeq {
    // Number of entries in keys, equal to the field count of the constraint. The sequence owns
    // keys, but the two names are borrowed pointers and have to outlive it.
    int n;
    int line;
    const xmlChar *localName;
    const xmlChar *nsName;
    Key *keys;
};

// One active constraint on one open element. It is created when that element starts and freed when
// it ends, and it owns the sequences still in its table.
struct Matcher {
    xmlSchemaIdentityConstraintPtr idc;
    int depth;  // depth of the element that owns the constraint
    xmlStreamCtxtPtr selector;
    Vec<KeySeq *> table;
};

// A node the selector chose, waiting for its fields.
struct Selection {
    Matcher *matcher;
    int nf;  // number of fields
    int depth;
    int line;
    const xmlChar *localName;
    const xmlChar *nsName;
    Key *keys;
    // How many nodes each field has matched so far: 0 leaves the selection incomplete, 1 is a
    // usable key, and more than 1 is an error.
    int *counts;
};

// Owns the stream but only borrows sel, so these entries have to be dropped before the selection
// they point to is freed.
struct FieldStream {
    xmlStreamCtxtPtr stream;
    Selection *sel;
    int field;
    int depth;        // depth of the selected element (first push)
    // Only one element is open at a given depth, so the depth alone is enough to recognise the
    // awaited element when it ends.
    int targetDepth;  // element whose value the field waits for, or -1
};

// A key table detached from its matcher, so that it can outlive the element that owned the
// constraint. The depth is lowered as the table climbs towards the keyref.
struct Bubble {
    xmlSchemaIdentityConstraintPtr idc;
    int depth;
    Vec<KeySeq *> table;
};

void freeKeys(Key *k, int n) {
    if (!k) return;
    for (int i = 0; i < n; i++) {
        xmlSchemaFreeValue(k[i].val);
        if (k[i].text) xmlFree(k[i].text);
    }
    xmlFree(k);
}

void freeSeq(KeySeq *s) {
    if (!s) return;
    freeKeys(s->keys, s->n);
    xmlFree(s);
}

// The vector holds raw pointers, so the sequences have to be freed one by one before its storage
// is released. Tables whose sequences were handed on are cleared first to avoid a double free.
void freeTable(Vec<KeySeq *> &t) {
    for (KeySeq *s : t) freeSeq(s);
    t.reset();
}

}  // namespace

// Pointers run from fields to sels to matchers, and depth ties each entry to an open element. At
// an element's end the lists are therefore emptied in that same order.
struct IdcState {
    Vec<Matcher *> matchers;
    Vec<Selection *> sels;
    Vec<FieldStream> fields;
    Vec<Bubble *> bubbles;
};

namespace {

// Created on first use, so documents without constraints cost nothing. The memory is raw, so
// placement new has to construct the vectors. Returns null after reporting a failed allocation.
IdcState *state(xmlSchemaValidCtxtPtr c) {
    if (!c->idc) {
        c->idc = allocZeroed<IdcState>();
        if (c->idc) new (c->idc) IdcState();
        else vMemory(c, "allocating an IDC matcher");
    }
    return c->idc;
}

const char *kindText(const xmlSchemaIdentityConstraint *idc) {
    return idc->type == XML_XSD_KIND_IDC_KEY ? "key" : idc->type == XML_XSD_KIND_IDC_KEYREF ? "keyref" : "unique";
}

// Gives, for example, "key identity-constraint '{urn:a}k'", or just 'k' without a target
// namespace. Text longer than the buffer is cut off by snprintf.
void idcName(char *buf, size_t n, const xmlSchemaIdentityConstraint *idc) {
    if (idc->targetNamespace)
        std::snprintf(buf, n, "%s identity-constraint '{%s}%s'", kindText(idc), S(idc->targetNamespace), S(idc->name));
    else
        std::snprintf(buf, n, "%s identity-constraint '%s'", kindText(idc), S(idc->name));
}

// Formats a sequence such as ['a', 'b'] for messages. Needs n of at least 1, as a terminator is
// stored before anything is added.
void seqText(char *buf, size_t n, const Key *keys, int count) {
    size_t len = 0;
    auto add = [&](const char *s) {
        size_t l = std::strlen(s);
        // Clips each piece to the room left and keeps one byte for the terminator: with n = 600
        // and len = 598 just one more character fits, and later pieces add nothing.
        if (l > n - 1 - len) l = n - 1 - len;
        std::memcpy(buf + len, s, l);
        len += l;
        buf[len] = 0;
    };
    buf[0] = 0;
    add("[");
    for (int i = 0; i < count; i++) {
        if (i) add(", ");
        add("'");
        const xmlChar *canon = nullptr;
        // The canonical form is preferred, then the text as found, then a placeholder. The
        // canonical string is allocated for the caller and has to be freed here.
        if (keys[i].val && xmlSchemaGetCanonValue(keys[i].val, &canon) == 0 && canon) {
            add(S(canon));
            xmlFree(const_cast<xmlChar *>(canon));
        } else if (keys[i].text) {
            add(S(keys[i].text));
        } else {
            add("???");
        }
        add("'");
    }
    add("]");
}

bool sameKey(const Key &a, const Key &b) {
    if (a.val && b.val) {
        int r = xmlSchemaCompareValues(a.val, b.val);
        // Results 2 and -2 do not establish equality, so such keys count as different; otherwise
        // only 0 means equal. Typed values can thus match even when their texts differ.
        if (r != 2 && r != -2) return r == 0;
        return false;
    }
    // A typed value never equals an untyped (string) one.
    if (a.val || b.val) return false;
    return xmlStrEqual(a.text, b.text);
}

bool sameSeq(const KeySeq *a, const Key *b, int n) {
    if (a->n != n) return false;
    for (int i = 0; i < n; i++)
        if (!sameKey(a->keys[i], b[i])) return false;
    return true;
}

// Null means either that there is no compiled path, which is not reported, or that the allocation
// failed, which is. Callers skip a null stream: such a selector selects nothing and such a field
// keeps its count at 0.
xmlStreamCtxtPtr newStream(xmlSchemaValidCtxtPtr c, xmlSchemaIDCSelectPtr sel) {
    if (!sel || !sel->xpathComp) return nullptr;
    xmlStreamCtxtPtr s = xmlPatternGetStreamCtxt(static_cast<xmlPatternPtr>(sel->xpathComp));
    if (!s) vMemory(c, "allocating an IDC state object");
    return s;
}

// Looks only at constraints active right now, so the answer changes as matchers are released.
// idcEndElement asks once before and once after releasing those of the ending element.
bool neededByKeyref(IdcState *st, xmlSchemaIdentityConstraintPtr idc) {
    for (Matcher *m : st->matchers)
        if (m->idc->type == XML_XSD_KIND_IDC_KEYREF && m->idc->refer == idc) return true;
    return false;
}

// With create false, null means there is no such table; with create true, it means that memory ran
// out, which the caller reports.
Bubble *bubbleAt(IdcState *st, xmlSchemaIdentityConstraintPtr idc, int depth, bool create) {
    for (Bubble *b : st->bubbles)
        if (b->idc == idc && b->depth == depth) return b;
    if (!create) return nullptr;
    auto *b = allocZeroed<Bubble>();
    if (!b) return nullptr;
    new (b) Bubble();
    b->idc = idc;
    b->depth = depth;
    if (!st->bubbles.push(b)) {
        b->~Bubble();
        xmlFree(b);
        return nullptr;
    }
    return b;
}

void freeBubble(Bubble *b) {
    freeTable(b->table);
    b->~Bubble();
    xmlFree(b);
}

// Matcher was built with placement new in allocated memory, so the destructor is called by hand
// before xmlFree. The same holds for Bubble and IdcState.
void freeMatcher(Matcher *m) {
    if (m->selector) xmlFreeStreamCtxt(m->selector);
    freeTable(m->table);
    m->~Matcher();
    xmlFree(m);
}

void freeSelection(Selection *s) {
    freeKeys(s->keys, s->nf);
    if (s->counts) xmlFree(s->counts);
    xmlFree(s);
}

// A field matched a node: an attribute value now, or an element's value at
// its end.
void fieldMatched(xmlSchemaValidCtxtPtr c, ElemInfo *e, FieldStream &f, xmlSchemaValPtr val, const xmlChar *text) {
    Selection *s = f.sel;
    int i = f.field;
    if (++s->counts[i] > 1) {
        char name[400];
        idcName(name, sizeof(name), s->matcher->idc);
        xmlSchemaIDCSelectPtr fs = s->matcher->idc->fields;
        // Fields form a linked list, so the field's XPath is reached by walking i steps from the
        // head.
        for (int k = 0; fs && k < i; k++) fs = fs->next;
        vError(c, 1877, e, nullptr, "The XPath '%s' of a field of %s evaluates to a node-set with more than one member",
               fs ? S(fs->xpath) : "", name);
        return;
    }
    // Copies are taken because the key lives on in tables after the attribute or element that
    // supplied it is gone.
    s->keys[i].val = val ? xmlSchemaCopyValue(val) : nullptr;
    s->keys[i].text = text ? xmlStrdup(text) : nullptr;
}

// Pushes an element into every running stream.
void pushElement(xmlSchemaValidCtxtPtr c, IdcState *st, ElemInfo *e) {
    int depth = c->depth;
    for (Matcher *m : st->matchers) {
        if (!m->selector) continue;
        int r = xmlStreamPush(m->selector, e->localName, e->nsName);
        // Only 1 is a match. The push itself must happen for non-matching elements too, since the
        // stream tracks the path and idcEndElement pops it once per element.
        if (r != 1) continue;
        int nf = m->idc->nbFields;
        auto *s = allocZeroed<Selection>();
        if (s) {
            // At least one entry is requested, because malloc of zero bytes may return null and
            // would be taken for a failure.
            s->keys = static_cast<Key *>(xmlMalloc(sizeof(Key) * static_cast<size_t>(nf > 0 ? nf : 1)));
            s->counts = static_cast<int *>(xmlMalloc(sizeof(int) * static_cast<size_t>(nf > 0 ? nf : 1)));
        }
        // The push into sels is tested last, so on failure the selection is in no list yet and can
        // be freed here without leaving a dangling pointer.
        if (!s || !s->keys || !s->counts || !st->sels.push(s)) {
            if (s) {
                if (s->keys) xmlFree(s->keys);
                if (s->counts) xmlFree(s->counts);
                xmlFree(s);
            }
            vMemory(c, "allocating an IDC state object");
            return;
        }
        std::memset(s->keys, 0, sizeof(Key) * static_cast<size_t>(nf > 0 ? nf : 1));
        std::memset(s->counts, 0, sizeof(int) * static_cast<size_t>(nf > 0 ? nf : 1));
        s->matcher = m;
        s->nf = nf;
        s->depth = depth;
        s->line = e->line;
        s->localName = e->localName;
        s->nsName = e->nsName;
        int i = 0;
        // Every field gets a fresh stream per selection, since its path is relative to the
        // selected element. Three selected rows with two fields each therefore use six streams
        // over time.
        for (xmlSchemaIDCSelectPtr fs = m->idc->fields; fs && i < nf; fs = fs->next, i++) {
            FieldStream f{};
            f.stream = newStream(c, fs);
            if (!f.stream) continue;
            f.sel = s;
            f.field = i;
            f.depth = depth;
            f.targetDepth = -1;
            if (!st->fields.push(f)) {
                xmlFreeStreamCtxt(f.stream);
                vMemory(c, "allocating an IDC state object");
                return;
            }
        }
    }
    // Fields: the selected element itself is pushed first.
    for (FieldStream &f : st->fields) {
        int r = xmlStreamPush(f.stream, e->localName, e->nsName);
        if (r == 1) {
            if (f.targetDepth >= 0 || f.sel->counts[f.field] > 0) {
                fieldMatched(c, e, f, nullptr, nullptr);  // reports the second node
                continue;
            }
            // The element's value is not known at its start, so only the depth is noted; step 1 of
            // idcEndElement fetches the value when the element at this depth ends.
            f.targetDepth = depth;
            e->flags |= kElemFieldTarget;
        }
    }
}

}  // namespace

bool idcActive(xmlSchemaValidCtxtPtr c) { return c->idc && !c->idc->matchers.empty(); }

bool idcStartElement(xmlSchemaValidCtxtPtr c, ElemInfo *e, xmlSchemaElementDeclPtr decl) {
    auto *first = decl ? static_cast<xmlSchemaIdentityConstraintPtr>(decl->idcs) : nullptr;
    // Without the pushed flag, idcEndElement skips this element as well, which keeps pushes and
    // pops balanced. Once any constraint is active, every element below has to go through the
    // streams, even if it declares none.
    if (!first && !idcActive(c)) return true;
    IdcState *st = state(c);
    if (!st) return false;
    // Taken before the new matchers are added, so this element's own constraints are those from
    // idcBase onwards.
    e->idcBase = st->matchers.size();
    e->flags |= kElemIdcPushed;
    // New matchers get the owner element as their selector's first push
    // (so that "." selects the owner itself).
    for (xmlSchemaIdentityConstraintPtr idc = first; idc; idc = idc->next) {
        auto *m = allocZeroed<Matcher>();
        if (!m) {
            vMemory(c, "allocating an IDC matcher");
            return false;
        }
        new (m) Matcher();
        m->idc = idc;
        m->depth = c->depth;
        m->selector = newStream(c, idc->selector);
        if (!st->matchers.push(m)) {
            freeMatcher(m);
            vMemory(c, "allocating an IDC matcher");
            return false;
        }
    }
    pushElement(c, st, e);
    // pushElement returns nothing, so its outcome is read from the context's failure state.
    return !c->internalFailure;
}

// Has to run after idcStartElement for the same element, because attribute steps are matched
// relative to the elements already pushed.
void idcAttribute(xmlSchemaValidCtxtPtr c, ElemInfo *e, AttrInfo *a) {
    IdcState *st = c->idc;
    if (!st || st->fields.empty()) return;
    for (FieldStream &f : st->fields) {
        int r = xmlStreamPushAttr(f.stream, a->localName, a->nsName);
        if (r == 1) fieldMatched(c, e, f, a->val, a->value);
        // Popped whether or not it matched: an attribute has no end event, and the next attribute
        // must start again from the element's level.
        xmlStreamPop(f.stream);
    }
}

// Expects c->depth to be the same as at the element's start. The steps depend on their order:
// values fill the keys, streams are dropped before their selections, and sequences reach the
// tables before keyrefs are checked.
void idcEndElement(xmlSchemaValidCtxtPtr c, ElemInfo *e) {
    IdcState *st = c->idc;
    if (!st || !(e->flags & kElemIdcPushed)) return;
    int depth = c->depth;
    // 1. Fields waiting for this element's value.
    for (FieldStream &f : st->fields) {
        if (f.targetDepth != depth) continue;
        f.targetDepth = -1;
        xmlSchemaTypePtr t = e->type;
        // A complex type with simple content has a value too, so it is accepted next to real
        // simple types.
        bool simple = t && (isSimpleType(t) || (t->type == XML_XSD_KIND_COMPLEX && t->contentType == XML_XSD_CONTENT_SIMPLE));
        if (!simple) {
            char name[400];
            idcName(name, sizeof(name), f.sel->matcher->idc);
            xmlSchemaIDCSelectPtr fs = f.sel->matcher->idc->fields;
            for (int k = 0; fs && k < f.field; k++) fs = fs->next;
            vError(c, 1877, e, nullptr, "The XPath '%s' of a field of %s does evaluate to a node of non-simple type",
                   fs ? S(fs->xpath) : "", name);
            // The count stays as it was, so a field with no other match leaves the selection
            // incomplete and step 3 drops it.
            continue;
        }
        fieldMatched(c, e, f, e->val, e->value ? e->value : ux(""));
    }
    // 2. Pop every stream this element was pushed into.
    for (Matcher *m : st->matchers)
        if (m->selector && m->depth <= depth) xmlStreamPop(m->selector);
    {
        size_t w = 0;
        for (size_t i = 0; i < st->fields.size(); i++) {
            FieldStream f = st->fields[i];
            // This stream began with the ending element and has no further use, so it is freed
            // rather than popped. Older streams lose one level and are kept, packed to the front
            // of the vector.
            if (f.depth == depth) {
                xmlFreeStreamCtxt(f.stream);
                continue;
            }
            xmlStreamPop(f.stream);
            st->fields[w++] = f;
        }
        (void)st->fields.resize(w);
    }
    // 3. Selections of this element become key sequences.
    {
        size_t w = 0;
        for (size_t i = 0; i < st->sels.size(); i++) {
            Selection *s = st->sels[i];
            if (s->depth != depth) {
                st->sels[w++] = s;
                continue;
            }
            Matcher *m = s->matcher;
            int nf = m->idc->nbFields;
            bool complete = true;
            for (int k = 0; k < nf; k++)
                if (s->counts[k] == 0) complete = false;
            char name[400];
            // An incomplete selection is an error only for a key. For unique and keyref it is
            // dropped silently, so it takes no part in comparisons.
            if (!complete) {
                if (m->idc->type == XML_XSD_KIND_IDC_KEY) {
                    idcName(name, sizeof(name), m->idc);
                    vError(c, 1877, e, nullptr, "Not all fields of %s evaluate to a node", name);
                }
                freeSelection(s);
                continue;
            }
            bool dup = false;
            // Several references may carry the same sequence, so keyrefs skip this test. For key
            // and unique the first occurrence stays in the table and repeats are reported and
            // discarded.
            if (m->idc->type != XML_XSD_KIND_IDC_KEYREF) {
                for (KeySeq *q : m->table)
                    if (sameSeq(q, s->keys, nf)) dup = true;
            }
            if (dup) {
                char seq[600];
                seqText(seq, sizeof(seq), s->keys, nf);
                idcName(name, sizeof(name), m->idc);
                vError(c, 1877, e, nullptr, "Duplicate key-sequence %s in %s", seq, name);
                freeSelection(s);
                continue;
            }
            auto *q = allocZeroed<KeySeq>();
            if (!q || !m->table.push(q)) {
                if (q) xmlFree(q);
                freeSelection(s);
                vMemory(c, "adding a key sequence");
                continue;
            }
            q->n = nf;
            q->keys = s->keys;
            q->line = s->line;
            q->localName = s->localName;
            q->nsName = s->nsName;
            // The keys now belong to the sequence; clearing the pointer stops freeSelection from
            // freeing them.
            s->keys = nullptr;
            freeSelection(s);
        }
        (void)st->sels.resize(w);
    }
    // 4. Constraints owned by this element: keys and uniques first, then
    // the keyrefs look up their sequences.
    size_t base = e->idcBase;
    // Two passes make declaration order irrelevant: a keyref listed before the key it refers to
    // would otherwise look for a table that has not been published yet.
    for (int pass = 0; pass < 2; pass++) {
        for (size_t i = base; i < st->matchers.size(); i++) {
            Matcher *m = st->matchers[i];
            if (m->depth != depth) continue;
            bool keyref = m->idc->type == XML_XSD_KIND_IDC_KEYREF;
            if (pass == 0 && !keyref) {
                // A table no active keyref refers to is left in the matcher and freed with it
                // below.
                if (!neededByKeyref(st, m->idc)) continue;
                Bubble *b = bubbleAt(st, m->idc, depth, true);
                if (!b) {
                    vMemory(c, "allocating an IDC node table");
                    continue;
                }
                for (KeySeq *q : m->table) {
                    if (!b->table.push(q)) {
                        freeSeq(q);
                        vMemory(c, "allocating an IDC node table");
                    }
                }
                // The sequences now belong to the bubble, or were freed when the push failed, so
                // the matcher must forget them before it is released.
                m->table.clear();
            } else if (pass == 1 && keyref) {
                // Finds keys of this same element, published in pass 0, and keys of descendants
                // that were moved up as those ended. With no such table, each sequence of the
                // keyref is reported as unmatched.
                Bubble *b = m->idc->refer ? bubbleAt(st, m->idc->refer, depth, false) : nullptr;
                for (KeySeq *q : m->table) {
                    // Counts matches instead of stopping at the first. If two sibling elements
                    // each brought up a key 'a', a reference to 'a' finds 2 and is reported as
                    // ambiguous.
                    int found = 0;
                    if (b)
                        for (KeySeq *k : b->table)
                            if (sameSeq(k, q->keys, q->n)) found++;
                    if (found == 1) continue;
                    char seq[600];
                    seqText(seq, sizeof(seq), q->keys, q->n);
                    ElemInfo at{};
                    at.localName = q->localName;
                    at.nsName = q->nsName;
                    at.line = q->line;
                    vError(c, 1877, &at, nullptr,
                           found == 0 ? "No match found for key-sequence %s of keyref '%s'"
                                      : "More than one match found for key-sequence %s of keyref '%s'",
                           seq, S(m->idc->name));
                }
            }
        }
    }
    // Release the matchers of this element.
    {
        size_t w = 0;
        for (size_t i = 0; i < st->matchers.size(); i++) {
            Matcher *m = st->matchers[i];
            if (m->depth == depth) freeMatcher(m);
            else st->matchers[w++] = m;
        }
        (void)st->matchers.resize(w);
    }
    // 5. Key tables move up to the parent while a keyref needs them.
    {
        size_t w = 0;
        for (size_t i = 0; i < st->bubbles.size(); i++) {
            Bubble *b = st->bubbles[i];
            if (b->depth != depth) {
                st->bubbles[w++] = b;
                continue;
            }
            // This element's matchers are already gone, so only keyrefs on ancestors still count
            // here. At depth 0 there is no parent to move to.
            if (depth == 0 || !neededByKeyref(st, b->idc)) {
                freeBubble(b);
                continue;
            }
            Bubble *up = nullptr;
            for (size_t j = 0; j < st->bubbles.size(); j++)
                if (st->bubbles[j]->idc == b->idc && st->bubbles[j]->depth == depth - 1) up = st->bubbles[j];
            if (!up) {
                // Moving up is just a relabelling: a key table from depth 2 becomes one of depth 1
                // and is looked at again when the parent ends.
                b->depth = depth - 1;
                st->bubbles[w++] = b;
                continue;
            }
            for (KeySeq *q : b->table)
                if (!up->table.push(q)) freeSeq(q);
            b->table.clear();
            freeBubble(b);
        }
        (void)st->bubbles.resize(w);
    }
}

// Also serves a validation that stopped midway, when elements are still open and the lists are not
// empty. Resetting the pointer lets state() build a new one for the next run.
void idcFree(xmlSchemaValidCtxtPtr c) {
    IdcState *st = c->idc;
    if (!st) return;
    for (Selection *s : st->sels) freeSelection(s);
    for (Matcher *m : st->matchers) freeMatcher(m);
    for (FieldStream &f : st->fields) xmlFreeStreamCtxt(f.stream);
    for (Bubble *b : st->bubbles) freeBubble(b);
    st->~IdcState();
    xmlFree(st);
    c->idc = nullptr;
}

}  // namespace ostrel::xsd
