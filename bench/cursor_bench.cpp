// The cursor alone: walking a few megabytes of ASCII and of mixed UTF-8
// with the current-character and next-character functions, as the
// grammar's slow paths do.
#include <benchmark/benchmark.h>

#include <ostrel/io.h>
#include <ostrel/parser.h>

#include <string>

#include "parser/cursor.hpp"

namespace {

// Whole words are appended until the size reaches 4 MiB, so the text never ends inside a UTF-8
// sequence. The mixed cycle of five words is 29 bytes for 23 characters and has sequences of one
// to four bytes; the ASCII cycle uses just the first two words.
std::string makeText(bool mixed) {
    std::string s;
    const char *words[] = {"alpha ", "beta\n", "caf\xC3\xA9 ", "\xE2\x82\xAC" "uro ", "\xF0\x9D\x84\x9E "};
    for (size_t i = 0; s.size() < 4 * 1024 * 1024; i++) s += words[mixed ? i % 5 : i % 2];
    return s;
}

// Context, buffer and input stream are rebuilt on each pass because the walk consumes the input,
// so their setup and release count in the timing.
void walk(benchmark::State &state, bool mixed) {
    std::string text = makeText(mixed);
    for (auto _ : state) {
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        xmlParserInputBufferPtr buf = xmlParserInputBufferCreateMem(
            text.data(), static_cast<int>(text.size()), XML_CHAR_ENCODING_NONE);
        inputPush(ctxt, xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE));
        long sum = 0;
        for (;;) {
            int len = 0;
            int c = ostrel::currentChar(ctxt, &len);
            if (c == 0) break;
            sum += c;
            ostrel::nextCharLen(ctxt, c, len);
            // The text holds no zero bytes, so a zero here means the buffered data has run out.
            // More is requested before the next round could take it for the end.
            if (*ctxt->input->cur == 0) xmlParserInputGrow(ctxt->input, INPUT_CHUNK);
        }
        benchmark::DoNotOptimize(sum);
        xmlFreeParserCtxt(ctxt);
    }
    // The rate is in bytes, so mixed text decodes fewer characters than ASCII at an equal figure.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void BM_CursorAscii(benchmark::State &state) { walk(state, false); }
void BM_CursorMixedUtf8(benchmark::State &state) { walk(state, true); }

// The public pair, one call each per character.
void BM_PublicCursorMixedUtf8(benchmark::State &state) {
    std::string text = makeText(true);
    for (auto _ : state) {
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        xmlParserInputBufferPtr buf = xmlParserInputBufferCreateMem(
            text.data(), static_cast<int>(text.size()), XML_CHAR_ENCODING_NONE);
        inputPush(ctxt, xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE));
        long sum = 0;
        int len = 0;
        // Unlike walk(), this loop passes no length on and has no grow step, leaving refills to
        // the two calls.
        for (int c; (c = xmlCurrentChar(ctxt, &len)) != 0; xmlNextChar(ctxt)) sum += c;
        benchmark::DoNotOptimize(sum);
        xmlFreeParserCtxt(ctxt);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_CursorAscii);
BENCHMARK(BM_CursorMixedUtf8);
BENCHMARK(BM_PublicCursorMixedUtf8);

}  // namespace
