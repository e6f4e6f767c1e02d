// Ordered doubly linked lists.
//
// The list is circular through a sentinel link whose data is NULL, so no
// operation needs a special case for the ends.  Only the functions that
// add an element allocate: sorting, merging and copying relink or prepare
// their links first, so they either complete or leave every list as it
// was.
#include <ostrel/list.h>
#include <ostrel/runtime.h>

#include <cstdio>

#include "core/error.hpp"

struct _xmlLink {
    xmlLink *next;
    xmlLink *prev;
    void *data;
};

struct _xmlList {
    xmlLink *sentinel;
    xmlListDeallocator linkDeallocator;
    xmlListDataCompare linkCompare;
};

namespace {

int compareAddresses(const void *a, const void *b) {
    if (a == b) return 0;
    return a < b ? -1 : 1;
}

xmlLink *newLink(void *data) {
    auto *lk = static_cast<xmlLink *>(xmlMalloc(sizeof(xmlLink)));
    if (!lk) {
        ostrel::genericPrintf("%s", "Cannot initialize memory for new link");
        return nullptr;
    }
    lk->next = lk->prev = nullptr;
    lk->data = data;
    return lk;
}

// Links lk in after pos.
void linkAfter(xmlLink *pos, xmlLink *lk) {
    lk->prev = pos;
    lk->next = pos->next;
    pos->next->prev = lk;
    pos->next = lk;
}

void unlink(xmlLink *lk) {
    lk->prev->next = lk->next;
    lk->next->prev = lk->prev;
}

// Unlinks, runs the deallocator, frees.
void removeLink(xmlList *l, xmlLink *lk) {
    unlink(lk);
    if (l->linkDeallocator) l->linkDeallocator(lk);
    xmlFree(lk);
}

// Ordered insertion before the first element not less than the new one.
void insertOrdered(xmlList *l, xmlLink *lk) {
    xmlLink *s = l->sentinel;
    xmlLink *pos = s->next;
    while (pos != s && l->linkCompare(pos->data, lk->data) < 0) pos = pos->next;
    linkAfter(pos->prev, lk);
}

// Ordered insertion after the last element not greater than the new one.
void appendOrdered(xmlList *l, xmlLink *lk) {
    xmlLink *s = l->sentinel;
    xmlLink *pos = s->prev;
    while (pos != s && l->linkCompare(pos->data, lk->data) > 0) pos = pos->prev;
    linkAfter(pos, lk);
}

// Forward search: the first link not less than data, if it is equal.
xmlLink *searchForward(xmlList *l, const void *data) {
    xmlLink *s = l->sentinel;
    xmlLink *lk = s->next;
    while (lk != s && l->linkCompare(lk->data, data) < 0) lk = lk->next;
    return (lk != s && l->linkCompare(lk->data, data) == 0) ? lk : nullptr;
}

// Backward search: the last link not greater than data, if it is equal.
xmlLink *searchBackward(xmlList *l, const void *data) {
    xmlLink *s = l->sentinel;
    xmlLink *lk = s->prev;
    while (lk != s && l->linkCompare(lk->data, data) > 0) lk = lk->prev;
    return (lk != s && l->linkCompare(lk->data, data) == 0) ? lk : nullptr;
}

// Stable merge sort of a NULL-terminated chain through next.
xmlLink *mergeSort(xmlLink *head, xmlListDataCompare cmp) {
    if (!head || !head->next) return head;
    xmlLink *slow = head, *fast = head->next;
    while (fast && fast->next) {
        slow = slow->next;
        fast = fast->next->next;
    }
    xmlLink *right = slow->next;
    slow->next = nullptr;
    xmlLink *a = mergeSort(head, cmp);
    xmlLink *b = mergeSort(right, cmp);
    xmlLink out{nullptr, nullptr, nullptr};
    xmlLink *tail = &out;
    while (a && b) {
        // Ties take from the left run, which keeps equal elements in order.
        if (cmp(b->data, a->data) < 0) {
            tail->next = b;
            b = b->next;
        } else {
            tail->next = a;
            a = a->next;
        }
        tail = tail->next;
    }
    tail->next = a ? a : b;
    return out.next;
}

}  // namespace

extern "C" {

xmlListPtr xmlListCreate(xmlListDeallocator deallocator, xmlListDataCompare compare) {
    auto *l = static_cast<xmlList *>(xmlMalloc(sizeof(xmlList)));
    if (!l) {
        ostrel::genericPrintf("%s", "Cannot initialize memory for list");
        return nullptr;
    }
    l->sentinel = static_cast<xmlLink *>(xmlMalloc(sizeof(xmlLink)));
    if (!l->sentinel) {
        ostrel::genericPrintf("%s", "Cannot initialize memory for sentinel");
        xmlFree(l);
        return nullptr;
    }
    l->sentinel->next = l->sentinel->prev = l->sentinel;
    l->sentinel->data = nullptr;
    l->linkDeallocator = deallocator;
    l->linkCompare = compare ? compare : compareAddresses;
    return l;
}

void xmlListDelete(xmlListPtr l) {
    if (!l) return;
    xmlListClear(l);
    xmlFree(l->sentinel);
    xmlFree(l);
}

void xmlListClear(xmlListPtr l) {
    if (!l) return;
    xmlLink *s = l->sentinel;
    while (s->next != s) removeLink(l, s->next);
}

int xmlListInsert(xmlListPtr l, void *data) {
    if (!l) return 1;
    xmlLink *lk = newLink(data);
    if (!lk) return 1;
    insertOrdered(l, lk);
    return 0;
}

int xmlListAppend(xmlListPtr l, void *data) {
    if (!l) return 1;
    xmlLink *lk = newLink(data);
    if (!lk) return 1;
    appendOrdered(l, lk);
    return 0;
}

int xmlListPushFront(xmlListPtr l, void *data) {
    if (!l) return 0;
    xmlLink *lk = newLink(data);
    if (!lk) return 0;
    linkAfter(l->sentinel, lk);
    return 1;
}

int xmlListPushBack(xmlListPtr l, void *data) {
    if (!l) return 0;
    xmlLink *lk = newLink(data);
    if (!lk) return 0;
    linkAfter(l->sentinel->prev, lk);
    return 1;
}

void *xmlListSearch(xmlListPtr l, void *data) {
    if (!l) return nullptr;
    xmlLink *lk = searchForward(l, data);
    return lk ? lk->data : nullptr;
}

void *xmlListReverseSearch(xmlListPtr l, void *data) {
    if (!l) return nullptr;
    xmlLink *lk = searchBackward(l, data);
    return lk ? lk->data : nullptr;
}

int xmlListRemoveFirst(xmlListPtr l, void *data) {
    if (!l) return 0;
    xmlLink *lk = searchForward(l, data);
    if (!lk) return 0;
    removeLink(l, lk);
    return 1;
}

int xmlListRemoveLast(xmlListPtr l, void *data) {
    if (!l) return 0;
    xmlLink *lk = searchBackward(l, data);
    if (!lk) return 0;
    removeLink(l, lk);
    return 1;
}

int xmlListRemoveAll(xmlListPtr l, void *data) {
    if (!l) return 0;
    int count = 0;
    while (xmlListRemoveFirst(l, data)) ++count;
    return count;
}

void xmlListPopFront(xmlListPtr l) {
    if (l && l->sentinel->next != l->sentinel) removeLink(l, l->sentinel->next);
}

void xmlListPopBack(xmlListPtr l) {
    if (l && l->sentinel->prev != l->sentinel) removeLink(l, l->sentinel->prev);
}

int xmlListEmpty(xmlListPtr l) {
    if (!l) return -1;
    return l->sentinel->next == l->sentinel;
}

int xmlListSize(xmlListPtr l) {
    if (!l) return -1;
    int count = 0;
    for (xmlLink *lk = l->sentinel->next; lk != l->sentinel; lk = lk->next) ++count;
    return count;
}

xmlLinkPtr xmlListFront(xmlListPtr l) { return l ? l->sentinel->next : nullptr; }

xmlLinkPtr xmlListEnd(xmlListPtr l) { return l ? l->sentinel->prev : nullptr; }

void *xmlLinkGetData(xmlLinkPtr lk) { return lk ? lk->data : nullptr; }

void xmlListReverse(xmlListPtr l) {
    if (!l) return;
    xmlLink *lk = l->sentinel;
    do {
        xmlLink *next = lk->next;
        lk->next = lk->prev;
        lk->prev = next;
        lk = next;
    } while (lk != l->sentinel);
}

void xmlListSort(xmlListPtr l) {
    if (!l) return;
    xmlLink *s = l->sentinel;
    if (s->next == s || s->next->next == s) return;
    s->prev->next = nullptr;
    xmlLink *head = mergeSort(s->next, l->linkCompare);
    // Rebuild the backward links and close the circle.
    xmlLink *prev = s;
    for (xmlLink *lk = head; lk; lk = lk->next) {
        prev->next = lk;
        lk->prev = prev;
        prev = lk;
    }
    prev->next = s;
    s->prev = prev;
}

void xmlListWalk(xmlListPtr l, xmlListWalker walker, void *user) {
    if (!l || !walker) return;
    for (xmlLink *lk = l->sentinel->next; lk != l->sentinel; lk = lk->next)
        if (walker(lk->data, user) == 0) break;
}

void xmlListReverseWalk(xmlListPtr l, xmlListWalker walker, void *user) {
    if (!l || !walker) return;
    for (xmlLink *lk = l->sentinel->prev; lk != l->sentinel; lk = lk->prev)
        if (walker(lk->data, user) == 0) break;
}

int xmlListCopy(xmlListPtr cur, const xmlListPtr old) {
    if (!cur || !old) return 1;
    // Take every link first, chained through next, so a failure leaves cur
    // untouched (and still the caller's) instead of half-filled.
    xmlLink *chain = nullptr, **tail = &chain;
    for (xmlLink *lk = old->sentinel->next; lk != old->sentinel; lk = lk->next) {
        xmlLink *copy = newLink(lk->data);
        if (!copy) {
            while (chain) {
                xmlLink *next = chain->next;
                xmlFree(chain);
                chain = next;
            }
            return 1;
        }
        *tail = copy;
        tail = &copy->next;
    }
    while (chain) {
        xmlLink *next = chain->next;
        insertOrdered(cur, chain);
        chain = next;
    }
    return 0;
}

xmlListPtr xmlListDup(const xmlListPtr old) {
    if (!old) return nullptr;
    xmlListPtr l = xmlListCreate(nullptr, old->linkCompare);
    if (!l) return nullptr;
    if (xmlListCopy(l, old) != 0) {
        xmlListDelete(l);
        return nullptr;
    }
    return l;
}

void xmlListMerge(xmlListPtr l1, xmlListPtr l2) {
    if (!l1 || !l2 || l1 == l2) return;
    // The links themselves move, in l2's order, so nothing is allocated
    // and l2's deallocator never sees the elements l1 now holds.
    xmlLink *s = l2->sentinel;
    while (s->next != s) {
        xmlLink *lk = s->next;
        unlink(lk);
        insertOrdered(l1, lk);
    }
}

}  // extern "C"
