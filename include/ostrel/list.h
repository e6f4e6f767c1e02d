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
OSTREL_PUBFUN xmlListPtr xmlListCreate(xmlListDeallocator deallocator, xmlListDataCompare compare);
/** Removes every element (running the deallocator) and frees the list. */
OSTREL_PUBFUN void xmlListDelete(xmlListPtr l);
/** Removes every element, running the deallocator. */
OSTREL_PUBFUN void xmlListClear(xmlListPtr l);

/** Ordered insertion: before the first equal element (Insert) or after the
 * last one (Append).  0 on success, 1 on failure. @{ */
OSTREL_PUBFUN int xmlListInsert(xmlListPtr l, void *data);
OSTREL_PUBFUN int xmlListAppend(xmlListPtr l, void *data);
/** @} */
/** Unordered insertion at the head or tail.  1 on success, 0 on failure. @{ */
OSTREL_PUBFUN int xmlListPushFront(xmlListPtr l, void *data);
OSTREL_PUBFUN int xmlListPushBack(xmlListPtr l, void *data);
/** @} */

/** The first (or last) element equal to data, or NULL. @{ */
OSTREL_PUBFUN void *xmlListSearch(xmlListPtr l, void *data);
OSTREL_PUBFUN void *xmlListReverseSearch(xmlListPtr l, void *data);
/** @} */
/** 1 when the first (or last) element equal to data was removed, else 0. @{ */
OSTREL_PUBFUN int xmlListRemoveFirst(xmlListPtr l, void *data);
OSTREL_PUBFUN int xmlListRemoveLast(xmlListPtr l, void *data);
/** @} */
/** The number of elements equal to data removed. */
OSTREL_PUBFUN int xmlListRemoveAll(xmlListPtr l, void *data);
/** Remove the first or last element. @{ */
OSTREL_PUBFUN void xmlListPopFront(xmlListPtr l);
OSTREL_PUBFUN void xmlListPopBack(xmlListPtr l);
/** @} */

/** 1 when empty, 0 when not, -1 for NULL. */
OSTREL_PUBFUN int xmlListEmpty(xmlListPtr l);
/** The number of elements, -1 for NULL. */
OSTREL_PUBFUN int xmlListSize(xmlListPtr l);
/** First and last links; an empty list answers its sentinel, whose data is
 * NULL. @{ */
OSTREL_PUBFUN xmlLinkPtr xmlListFront(xmlListPtr l);
OSTREL_PUBFUN xmlLinkPtr xmlListEnd(xmlListPtr l);
/** @} */
/** The element held by a link, or NULL. */
OSTREL_PUBFUN void *xmlLinkGetData(xmlLinkPtr lk);

/** Reverses the order of the elements. */
OSTREL_PUBFUN void xmlListReverse(xmlListPtr l);
/** Stable sort by the list's comparison. */
OSTREL_PUBFUN void xmlListSort(xmlListPtr l);
/** Call walker on each element, first to last (or last to first), until it
 * returns 0. @{ */
OSTREL_PUBFUN void xmlListWalk(xmlListPtr l, xmlListWalker walker, void *user);
OSTREL_PUBFUN void xmlListReverseWalk(xmlListPtr l, xmlListWalker walker, void *user);
/** @} */

/** Inserts the elements of old into cur in order.  0 on success; 1 on
 * failure, leaving cur as it was. */
OSTREL_PUBFUN int xmlListCopy(xmlListPtr cur, const xmlListPtr old);
/** A new list with the same comparison, no deallocator, same elements; the
 * caller frees it with xmlListDelete; NULL on failure. */
OSTREL_PUBFUN xmlListPtr xmlListDup(const xmlListPtr old);
/** Moves every element of l2 into l1 in order, leaving l2 empty; l2's
 * deallocator does not run on the elements moved. */
OSTREL_PUBFUN void xmlListMerge(xmlListPtr l1, xmlListPtr l2);

OSTREL_END_DECLS

#endif /* OSTREL_LIST_H */
