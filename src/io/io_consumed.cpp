// xmlByteConsumed: how far a parser has read its current input, counted in
// the input's own bytes.
#include <ostrel/encoding.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>

#include <algorithm>
#include <climits>
#include <cstddef>

extern "C" {

long xmlByteConsumed(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return -1;
    xmlParserInputPtr in = ctxt->input;
    xmlParserInputBufferPtr buf = in->buffer;
    if (!buf || !buf->encoder) return static_cast<long>(in->consumed + static_cast<unsigned long>(in->cur - in->base));
    // Encode what the parser has not consumed yet back into the input's
    // encoding and take its size from the raw bytes converted so far.
    xmlCharEncodingOutputFunc output = buf->encoder->output;
    if (!output) return -1;
    unsigned char scratch[32000];
    const unsigned char *p = in->cur;
    const unsigned char *end = in->end;
    unsigned long unused = 0;
    while (p < end) {
        int outlen = sizeof scratch;
        int inlen = static_cast<int>(std::min<ptrdiff_t>(end - p, INT_MAX / 4));
        output(scratch, &outlen, p, &inlen);
        if (inlen <= 0) return -1;  // a chunk that converts nothing
        unused += static_cast<unsigned long>(std::max(outlen, 0));
        p += inlen;
    }
    if (unused > buf->rawConsumed) return -1;
    return static_cast<long>(buf->rawConsumed - unused);
}

}  // extern "C"
