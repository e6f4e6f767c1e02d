// Weak stand-ins for the subsystems the reader drives but that live in
// other modules (see the seam declarations in reader_internal.hpp).  Each
// reports the subsystem as not available and fails, so the reader's
// validation and XInclude calls return their failure values.  A module
// that implements one defines the strong functions in its own source and
// deletes the matching stand-ins here.
#include "stream/reader_internal.hpp"

#define OSTREL_WEAK __attribute__((weak))

namespace ostrel::seam::reader {

namespace {

void unavailable(const char *what) {
    ostrel::reader::genericMessage(what);
}

}  // namespace

OSTREL_WEAK xmlSchemaPtr parseSchema(const char *, const Relays *) {
    unavailable("XML Schema validation is not available in this build\n");
    return nullptr;
}
OSTREL_WEAK void freeSchema(xmlSchemaPtr) {}
OSTREL_WEAK xmlSchemaValidCtxtPtr newSchemaValidation(xmlSchemaPtr, const Relays *) {
    unavailable("XML Schema validation is not available in this build\n");
    return nullptr;
}
OSTREL_WEAK void freeSchemaValidation(xmlSchemaValidCtxtPtr) {}
OSTREL_WEAK void *plugSchema(xmlSchemaValidCtxtPtr, xmlSAXHandlerPtr *, void **,
                             int (*)(void *, const char **, unsigned long *), void *) {
    return nullptr;
}
OSTREL_WEAK void unplugSchema(void *) {}
OSTREL_WEAK int schemaIsValid(xmlSchemaValidCtxtPtr) { return 0; }


}  // namespace ostrel::seam::reader
