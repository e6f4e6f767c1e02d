// The push parser: chunk boundaries anywhere, carriage returns split from
// line feeds, errors at the end, and context reset between documents.
#include <gtest/gtest.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

struct Push {
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr);
    ~Push() {
        if (ctxt->document) xmlFreeDoc(ctxt->document);
        xmlFreeParserCtxt(ctxt);
    }
    int feed(const std::string &s, size_t chunk, bool end = true) {
        int rc = 0;
        for (size_t i = 0; i < s.size() && rc == 0; i += chunk)
            rc = xmlParseChunk(ctxt, s.data() + i, static_cast<int>(std::min(chunk, s.size() - i)), 0);
        if (end) rc = xmlParseChunk(ctxt, nullptr, 0, 1);
        return rc;
    }
    std::string text() {
        xmlChar *c = xmlNodeGetContent(xmlDocGetRootElement(ctxt->document));
        std::string s(reinterpret_cast<char *>(c));
        xmlFree(c);
        return s;
    }
};

TEST(Push, SplitCarriageReturnLineFeedIsOneLineFeed) {
    Push p;
    ASSERT_EQ(xmlParseChunk(p.ctxt, "<r>a\r", 5, 0), 0);
    ASSERT_EQ(xmlParseChunk(p.ctxt, "\nb</r>", 6, 1), 0);
    EXPECT_EQ(p.text(), "a\nb");
}

TEST(Push, ErrorsAtTheEnd) {
    {
        Push p;
        EXPECT_EQ(p.feed("<r><a>", 1), XML_ERR_DOCUMENT_END);
    }
    {
        Push p;
        EXPECT_NE(p.feed("<r/>junk", 3), 0);
    }
    {
        Push p;
        EXPECT_EQ(p.feed("<r/><!-- ok --> ", 2), 0);
    }
}

TEST(Push, StoppedParserRefusesChunks) {
    Push p;
    ASSERT_EQ(xmlParseChunk(p.ctxt, "<r>", 3, 0), 0);
    xmlStopParser(p.ctxt);
    EXPECT_NE(xmlParseChunk(p.ctxt, "</r>", 4, 0), 0);
}

TEST(Push, LongTextAndAttributesAcrossChunks) {
    std::string big(5000, 'x');
    std::string doc = "<r a=\"" + std::string(1000, '>') + "\">" + big + "<![CDATA[" + big +
                      "]]>" + big + "</r>";
    for (size_t chunk : {size_t{1}, size_t{13}, size_t{4096}}) {
        SCOPED_TRACE(chunk);
        Push p;
        ASSERT_EQ(p.feed(doc, chunk), 0);
        EXPECT_EQ(p.text().size(), 3 * big.size());
    }
}

TEST(Push, ResetPushReusesTheContextWithNoLeftoverOptions) {
    Push p;
    xmlCtxtUseOptions(p.ctxt, XML_PARSE_HUGE);
    ASSERT_EQ(p.feed("<a>1</a>", 2), 0);
    for (int i = 0; i < 50; i++) {
        xmlFreeDoc(p.ctxt->document);
        p.ctxt->document = nullptr;
        ASSERT_EQ(xmlCtxtResetPush(p.ctxt, nullptr, 0, nullptr, nullptr), 0);
        EXPECT_EQ(p.ctxt->options & XML_PARSE_HUGE, 0);
        std::string d = "<b>" + std::to_string(i) + "</b>";
        ASSERT_EQ(p.feed(d, 1), 0);
        EXPECT_EQ(p.text(), std::to_string(i));
    }
    EXPECT_EQ(xmlCtxtResetPush(nullptr, nullptr, 0, nullptr, nullptr), 1);
}

}  // namespace

namespace {

// UTF-16 input whose pushed bytes cannot be decoded (a lone low surrogate)
// halts the parser; the document it leaves is not well-formed, whatever
// the chunk size.  Found by fuzzing: the context used to say well-formed
// about a document with no root.
TEST(Push, UndecodableChunkLeavesTheDocumentNotWellFormed) {
    const std::string doc("\xFF\xFE<\0r\0>\0a\0\x17\xDE<\0/\0r\0>\0", 20);
    for (size_t chunk : {1, 4, 7, 20}) {
        Push p;
        p.feed(doc, chunk);
        EXPECT_EQ(p.ctxt->wellFormed, 0) << chunk;
    }
}

}  // namespace

namespace {

void collectGeneric(void *ctx, const char *msg, ...) {
    char line[512];
    va_list ap;
    va_start(ap, msg);
    std::vsnprintf(line, sizeof line, msg, ap);
    va_end(ap);
    static_cast<std::string *>(ctx)->append(line);
}

// A recovering push parse that meets a bad comment (a control character)
// before or after the root, or in content, goes on where it was: the
// comment state never survives into the next chunk, which would report an
// internal error on the generic channel.
TEST(Push, RecoveredCommentErrorsLeaveNoCommentState) {
    const std::string docs[] = {"<!-- a \x01 b --><r/>", "<r/><!-- a \x01 b -->",
                                "<r><!-- a \x01 b --><x/></r>"};
    for (const std::string &doc : docs) {
        for (size_t chunk : {size_t{1}, size_t{5}, size_t{64}}) {
            SCOPED_TRACE(chunk);
            std::string generic;
            xmlSetGenericErrorFunc(&generic, collectGeneric);
            {
                Push p;
                xmlCtxtUseOptions(p.ctxt, XML_PARSE_RECOVER | XML_PARSE_NO_ERRORS);
                // Every chunk is handed over, whatever the earlier calls said.
                for (size_t i = 0; i < doc.size(); i += chunk)
                    xmlParseChunk(p.ctxt, doc.data() + i,
                                  static_cast<int>(std::min(chunk, doc.size() - i)), 0);
                xmlParseChunk(p.ctxt, nullptr, 0, 1);
            }
            xmlSetGenericErrorFunc(nullptr, nullptr);
            EXPECT_EQ(generic.find("internal error"), std::string::npos) << generic;
        }
    }
}

}  // namespace
