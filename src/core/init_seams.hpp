// Seams between the runtime frame and the modules it starts and stops.
//
// xmlInitParser, xmlCleanupParser, the thread records and the error path
// call into modules built on top of the frame (dictionary, encodings, SAX
// tables, I/O, HTML, XPath, catalogs, schema types, tree queries).  Each
// call goes through one of the internal functions below.  init_seams.cpp
// gives every one a weak definition with the minimal behaviour; the module
// that owns the real work adds an ordinary (strong) definition of the same
// function in its own source file, and the linker takes it in place of the
// weak one.  Nothing in the frame changes when a module arrives.
//
// The public functions of those modules (xmlInitCharEncodingHandlers,
// xmlDictCleanup, ...) are exported by their own modules; the frame never
// names them, so it links and runs before they exist.
#pragma once

#include <ostrel/runtime.h>

namespace ostrel::seam {

// The debug allocator: xmlInitMemory / xmlCleanupMemory.
void initMemory();
void cleanupMemory();

// The dictionary module: __xmlInitializeDict (from the threads
// once-initialization), xmlInitializeDict (from xmlInitParser) and
// xmlDictCleanup.
void initDictOnce();
void initDict();
void cleanupDict();

// Encodings: xmlInitCharEncodingHandlers / xmlCleanupCharEncodingHandlers.
void initEncodings();
void cleanupEncodings();

// SAX tables: xmlDefaultSAXHandlerInit, htmlDefaultSAXHandlerInit, and the
// four SAX2 position callbacks that a new thread record's locator holds.
void initDefaultSaxHandler();
void initHtmlDefaultSaxHandler();
void fillDefaultLocator(xmlSAXLocator *loc);

// I/O: xmlRegisterDefaultInputCallbacks, xmlRegisterDefaultOutputCallbacks,
// xmlCleanupInputCallbacks, xmlCleanupOutputCallbacks, and the built-in
// file-name constructors __xmlParserInputBufferCreateFilename and
// __xmlOutputBufferCreateFilename.
void registerDefaultInputCallbacks();
void registerDefaultOutputCallbacks();
void cleanupInputCallbacks();
void cleanupOutputCallbacks();
xmlParserInputBufferCreateFilenameFunc builtinInputBufferCreateFilename();
xmlOutputBufferCreateFilenameFunc builtinOutputBufferCreateFilename();

// HTML: htmlInitAutoClose.
void initHtmlAutoClose();

// XPath: xmlXPathInit.
void initXPath();

// Catalogs and schema types: xmlCatalogCleanup, xmlSchemaCleanupTypes,
// xmlRelaxNGCleanupTypes.
void cleanupCatalogs();
void cleanupSchemaTypes();
void cleanupRelaxNGTypes();

// Tree queries the error path needs: xmlGetLineNo and xmlGetProp.  The
// weak forms read the node record directly (stored line; a plain
// attribute's single text child).
long nodeLine(const xmlNode *node);
xmlChar *nodeProp(const xmlNode *node, const char *name);

}  // namespace ostrel::seam
