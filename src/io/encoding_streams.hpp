// The stream conversion drivers, written against the few fields of the
// input and output stream records they use, so that this module needs no
// I/O header.  The I/O layer's exported xmlCharEncInput,
// xmlCharEncFirstLineInput and xmlCharEncOutput fill a view from their
// record and call these; the parser's xmlByteConsumed calls byteConsumed.
#pragma once

#include <ostrel/buffer.h>
#include <ostrel/encoding.h>

namespace ostrel::enc {

// An input stream: raw holds undecoded bytes, buffer the UTF-8 text.
struct InputStreamView {
    xmlCharEncodingHandler *encoder;
    xmlBuf *raw;
    xmlBuf *buffer;
};

// An output stream: buffer holds UTF-8 text, conv the encoded bytes.
struct OutputStreamView {
    xmlCharEncodingHandler *encoder;
    xmlBuf *buffer;
    xmlBuf *conv;
};

// Converts pending raw bytes into the UTF-8 buffer: at most 65536 of them
// into at most 131072 bytes per call unless flush.  Returns the bytes
// written if any, else 0 (nothing to do, or an incomplete sequence waiting
// for more data), -2 after a conversion error (raised as 6003; the bad
// bytes stay in raw), -1 for a missing field or a failed growth.
int charEncInput(const InputStreamView &in, int flush);

// At the end of the input: bytes still undecoded in raw (an odd byte of
// UTF-16, a cut multi-byte sequence or surrogate pair) can never become a
// character, so they are the conversion error (raised as 6003), -2; 0 when
// nothing is left.
int charEncInputEnd(const InputStreamView &in);

// The same for the first chunk: at most len raw bytes (180 when len is
// negative) into at most 360 bytes, so that the encoding declaration can
// be read before the rest is converted.
int charEncFirstLineInput(const InputStreamView &in, int len);

// Converts pending UTF-8 into conv (init non-zero: writes the encoder's
// prologue and returns its length).  Characters the encoding cannot
// represent are written as "&#N;".  Returns the bytes written, or when
// none: 0, -1 (missing field, no output function, failed growth), -2
// (malformed UTF-8) or the converter's negative result.
int charEncOutput(const OutputStreamView &out, int init);

// Bytes of raw input consumed so far, given the stream's rawConsumed
// counter and the UTF-8 text not yet consumed [cur, end): that text is
// converted back with the encoder and its length subtracted.  -1 when the
// encoder cannot convert it back or the count exceeds rawConsumed.
long byteConsumed(xmlCharEncodingHandler *encoder, const xmlChar *cur, const xmlChar *end,
                  unsigned long rawConsumed);

}  // namespace ostrel::enc
