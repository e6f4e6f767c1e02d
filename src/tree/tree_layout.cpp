// The tree records' layouts, pinned: callers read and write the fields
// directly, so their order and widths are part of the interface.  The
// offsets are those of an LP64 target (the only one this library builds
// for); the nine-field node header shared by every record is checked in
// core/layout.cpp.
#include <ostrel/tree.h>

#include <cstddef>

#include <ostrel/entities.h>

#include "tree/tree_seams.hpp"

namespace {

constexpr size_t P = sizeof(void *);
static_assert(P == 8 && sizeof(int) == 4, "the pinned layouts are those of LP64");
static_assert(sizeof(xmlElementType) == 4);

static_assert(offsetof(xmlNs, next) == 0);
static_assert(offsetof(xmlNs, type) == P);
static_assert(offsetof(xmlNs, href) == 2 * P);
static_assert(offsetof(xmlNs, prefix) == 3 * P);
static_assert(offsetof(xmlNs, userData) == 4 * P);
static_assert(offsetof(xmlNs, context) == 5 * P);
static_assert(sizeof(xmlNs) == 6 * P);

// Header: userData, type, name, children, last, parent, next, prev, doc.
static_assert(offsetof(xmlNode, type) == P && offsetof(xmlNode, name) == 2 * P);
static_assert(offsetof(xmlNode, doc) == 8 * P);
static_assert(offsetof(xmlNode, ns) == 9 * P);
static_assert(offsetof(xmlNode, content) == 10 * P);
static_assert(offsetof(xmlNode, properties) == 11 * P);
static_assert(offsetof(xmlNode, nsDefs) == 12 * P);
static_assert(offsetof(xmlNode, psvi) == 13 * P);
static_assert(offsetof(xmlNode, line) == 14 * P && sizeof(xmlNode::line) == 2);
static_assert(offsetof(xmlNode, extra) == 14 * P + 2 && sizeof(xmlNode::extra) == 2);
static_assert(sizeof(xmlNode) == 15 * P);
// Compact text lives in properties and nsDefs: two adjacent pointers.
static_assert(offsetof(xmlNode, nsDefs) == offsetof(xmlNode, properties) + P);

static_assert(offsetof(xmlAttr, ns) == 9 * P);
static_assert(offsetof(xmlAttr, attrType) == 10 * P);
static_assert(offsetof(xmlAttr, psvi) == 11 * P);
static_assert(sizeof(xmlAttr) == 12 * P);

static_assert(offsetof(xmlDoc, compression) == 9 * P);
static_assert(offsetof(xmlDoc, standalone) == 9 * P + 4);
static_assert(offsetof(xmlDoc, intSubset) == 10 * P);
static_assert(offsetof(xmlDoc, extSubset) == 11 * P);
static_assert(offsetof(xmlDoc, xmlNamespace) == 12 * P);
static_assert(offsetof(xmlDoc, version) == 13 * P);
static_assert(offsetof(xmlDoc, encoding) == 14 * P);
static_assert(offsetof(xmlDoc, ids) == 15 * P);
static_assert(offsetof(xmlDoc, refs) == 16 * P);
static_assert(offsetof(xmlDoc, url) == 17 * P);
static_assert(offsetof(xmlDoc, charset) == 18 * P);
static_assert(offsetof(xmlDoc, dict) == 19 * P);
static_assert(offsetof(xmlDoc, psvi) == 20 * P);
static_assert(offsetof(xmlDoc, parseFlags) == 21 * P);
static_assert(offsetof(xmlDoc, docProperties) == 21 * P + 4);
static_assert(sizeof(xmlDoc) == 22 * P);

static_assert(offsetof(xmlDtd, notations) == 9 * P);
static_assert(offsetof(xmlDtd, elements) == 10 * P);
static_assert(offsetof(xmlDtd, attributes) == 11 * P);
static_assert(offsetof(xmlDtd, entities) == 12 * P);
static_assert(offsetof(xmlDtd, externalId) == 13 * P);
static_assert(offsetof(xmlDtd, systemId) == 14 * P);
static_assert(offsetof(xmlDtd, paramEntities) == 15 * P);
static_assert(sizeof(xmlDtd) == 16 * P);

// The entity record the tree reads: node header, then orig and content
// where a node has ns and content.
static_assert(offsetof(xmlEntity, doc) == offsetof(xmlNode, doc));
static_assert(offsetof(xmlEntity, children) == offsetof(xmlNode, children));
static_assert(offsetof(xmlEntity, content) == offsetof(xmlNode, content));
static_assert(offsetof(xmlEntity, length) == 11 * P);
static_assert(offsetof(xmlEntity, entityType) == 11 * P + 4);
static_assert(offsetof(xmlEntity, owner) == 16 * P);

}  // namespace
