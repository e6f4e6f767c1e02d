// Parser input windows over an xmlBuf: the input reads the buffer's
// content in place, and is re-pointed after the buffer's block moved.
#include "text/buf_input.hpp"

using namespace ostrel;

extern "C" {

int xmlBufResetInput(xmlBuf *buf, struct _xmlParserInput *input) {
    if (!input) return -1;
    return bufResetWindow(buf, detail::inputWindow(input));
}

size_t xmlBufGetInputBase(xmlBuf *buf, struct _xmlParserInput *input) {
    if (!input) return static_cast<size_t>(-1);
    return bufWindowBase(buf, input->base);
}

int xmlBufSetInputBaseCur(xmlBuf *buf, struct _xmlParserInput *input, size_t base, size_t cur) {
    if (!input) return -1;
    return bufSetWindow(buf, detail::inputWindow(input), base, cur);
}

}  // extern "C"
