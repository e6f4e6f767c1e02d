// Default settings and their accessors.
//
// Provisional body: every thread shares the process-wide variables.  The
// per-thread records replace it.
#include <ostrel/runtime.h>

#define OSTREL_SETTINGS(X)                                                   \
    X(const char *, xmlParserVersion, "21003")                               \
    X(xmlBufferAllocationScheme, xmlBufferAllocScheme, XML_BUFFER_SCHEME_EXACT) \
    X(int, xmlDefaultBufferSize, 4096)                                       \
    X(int, xmlGetWarningsDefaultValue, 1)                                    \
    X(int, xmlKeepBlanksDefaultValue, 1)                                     \
    X(int, xmlIndentTreeOutput, 1)                                           \
    X(const char *, xmlTreeIndentString, "  ")                               \
    X(int, xmlDoValidityCheckingDefaultValue, 0)                             \
    X(int, xmlLoadExtDtdDefaultValue, 0)                                     \
    X(int, xmlSubstituteEntitiesDefaultValue, 0)                             \
    X(int, xmlPedanticParserDefaultValue, 0)                                 \
    X(int, xmlLineNumbersDefaultValue, 0)                                    \
    X(int, xmlParserDebugEntities, 0)                                        \
    X(int, xmlSaveNoEmptyTags, 0)                                            \
    X(int, oldXMLWDcompatibility, 0)

extern "C" {

#define OSTREL_DEFINE(type, name, init) \
    type name = init;                   \
    type *__##name(void) { return &name; }
OSTREL_SETTINGS(OSTREL_DEFINE)
#undef OSTREL_DEFINE

int xmlParserMaxDepth = 256;

}  // extern "C"
