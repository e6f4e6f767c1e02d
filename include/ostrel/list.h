/** @file
 * Ordered doubly linked lists of untyped pointers.  One thread at a time
 * uses a given list. */
#ifndef OSTREL_LIST_H
#define OSTREL_LIST_H

#include <ostrel/version.h>

OSTREL_BEGIN_DECLS

/** A link of a list (opaque).  A list keeps its elements in ascending order
 * of its comparison when they are added with xmlListInsert or
 * xmlListAppend; the push functions add at either end regardless of order.
 * The elements are not owned by the list: the optional deallocator runs on
 * each link as it is removed. */
typedef struct _xmlLink xmlLink;
/** Pointer to a link. */
typedef xmlLink *xmlLinkPtr;
/** A list (opaque). */
typedef struct _xmlList xmlList;
/** Pointer to a list. */
typedef xmlList *xmlListPtr;

/** Called with each link as it is removed. */
typedef void (*xmlListDeallocator)(xmlLinkPtr lk);
/** Negative, 0 or positive as data0 sorts before, with or after data1. */
typedef int (*xmlListDataCompare)(const void *data0, const void *data1);
/** Called for each element; returns 0 to stop the walk. */
typedef int (*xmlListWalker)(const void *data, void *user);

/** A new empty list; NULL compare orders elements by address.  The caller
 * frees it with xmlListDelete; NULL on failure. */
XMLPUBFUN xmlListPtr xmlListCreate(xmlListDeallocator deallocator, xmlListDataCompare compare);
/** Removes every element (running the deallocator) and frees the list. */
XMLPUBFUN void xmlListDelete(xmlListPtr l);
/** Removes every element, running the deallocator. */
XMLPUBFUN void xmlListClear(xmlListPtr l);

/** Ordered insertion: before the first equal element (Insert) or after the
 * last one (Append).  0 on success, 1 on failure. @{ */
XMLPUBFUN int xmlListInsert(xmlListPtr l, void *data);
XMLPUBFUN int xmlListAppend(xmlListPtr l, void *data);
/** @} */
/** Unordered insertion at the head or tail.  1 on success, 0 on failure. @{ */
XMLPUBFUN int xmlListPushFront(xmlListPtr l, void *data);
XMLPUBFUN int xmlListPushBack(xmlListPtr l, void *data);
/** @} */

/** The first (or last) element equal to data, or NULL. @{ */
XMLPUBFUN void *xmlListSearch(xmlListPtr l, void *data);
XMLPUBFUN void *xmlListReverseSearch(xmlListPtr l, void *data);
/** @} */
/** 1 when the first (or last) element equal to data was removed, else 0. @{ */
XMLPUBFUN int xmlListRemoveFirst(xmlListPtr l, void *data);
XMLPUBFUN int xmlListRemoveLast(xmlListPtr l, void *data);
/** @} */
/** The number of elements equal to data removed. */
XMLPUBFUN int xmlListRemoveAll(xmlListPtr l, void *data);
/** Remove the first or last element. @{ */
XMLPUBFUN void xmlListPopFront(xmlListPtr l);
XMLPUBFUN void xmlListPopBack(xmlListPtr l);
/** @} */

/** 1 when empty, 0 when not, -1 for NULL. */
XMLPUBFUN int xmlListEmpty(xmlListPtr l);
/** The number of elements, -1 for NULL. */
XMLPUBFUN int xmlListSize(xmlListPtr l);
/** First and last links; an empty list answers its sentinel, whose data is
 * NULL. @{ */
XMLPUBFUN xmlLinkPtr xmlListFront(xmlListPtr l);
XMLPUBFUN xmlLinkPtr xmlListEnd(xmlListPtr l);
/** @} */
/** The element held by a link, or NULL. */
XMLPUBFUN void *xmlLinkGetData(xmlLinkPtr lk);

/** Reverses the order of the elements. */
XMLPUBFUN void xmlListReverse(xmlListPtr l);
/** Stable sort by the list's comparison. */
XMLPUBFUN void xmlListSort(xmlListPtr l);
/** Call walker on each element, first to last (or last to first), until it
 * returns 0. @{ */
XMLPUBFUN void xmlListWalk(xmlListPtr l, xmlListWalker walker, void *user);
XMLPUBFUN void xmlListReverseWalk(xmlListPtr l, xmlListWalker walker, void *user);
/** @} */

/** Inserts the elements of old into cur in order.  0 on success; 1 on
 * failure, leaving cur as it was. */
XMLPUBFUN int xmlListCopy(xmlListPtr cur, const xmlListPtr old);
/** A new list with the same comparison, no deallocator, same elements; the
 * caller frees it with xmlListDelete; NULL on failure. */
XMLPUBFUN xmlListPtr xmlListDup(const xmlListPtr old);
/** Moves every element of l2 into l1 in order, leaving l2 empty; l2's
 * deallocator does not run on the elements moved. */
XMLPUBFUN void xmlListMerge(xmlListPtr l1, xmlListPtr l2);

OSTREL_END_DECLS

#endif /* OSTREL_LIST_H */
