// The text writer against the serializer: the same document, written
// call by call through a memory writer, and built as a tree then saved to
// memory.  Both report bytes of output per second; the tree's build time
// is not counted, only xmlDocDumpMemory.
#include <benchmark/benchmark.h>
#include <ostrel/buffer.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>
#include <ostrel/writer.h>

#include <string>
#include <vector>

namespace {

// Writes one shared list of generated records as XML in two ways and times each. The first
// benchmark creates a buffer and a writer in every pass and streams the records into it; the
// second builds one tree before its loop and dumps that tree in every pass. The two functions that
// emit the records must keep the same elements, attributes and order, or the byte rates stop being
// comparable.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

constexpr int kRecords = 50000;

struct Record {
    std::string id, kind, name, value;
};

// The list is built on the first call and handed out by reference afterwards, so both routes read
// identical strings.
const std::vector<Record> &records() {
    static const std::vector<Record> rs = [] {
        std::vector<Record> v;
        // Record 30 gets id "r30", kind "special <&>" because 30 % 3 is 0, and value "110.5" from
        // 1110 % 1000. The markup characters in kind and name make both routes escape.
        for (int i = 0; i < kRecords; ++i)
            v.push_back({"r" + std::to_string(i), i % 3 ? "plain" : "special <&>",
                         "Record number " + std::to_string(i) + " & friends",
                         std::to_string(i * 37 % 1000) + ".5"});
        return v;
    }();
    return rs;
}

const char *kNote = "Some longer text that a record carries along, to make the character "
                    "data count as it does in real documents.";

void writeWithWriter(xmlTextWriterPtr w) {
    xmlTextWriterStartDocument(w, nullptr, nullptr, nullptr);
    xmlTextWriterStartElement(w, X("records"));
    for (const Record &r : records()) {
        xmlTextWriterStartElement(w, X("record"));
        xmlTextWriterWriteAttribute(w, X("id"), X(r.id.c_str()));
        xmlTextWriterWriteAttribute(w, X("kind"), X(r.kind.c_str()));
        xmlTextWriterWriteElement(w, X("name"), X(r.name.c_str()));
        xmlTextWriterStartElement(w, X("value"));
        // The attribute has to come before the text, since writing content closes the start tag.
        xmlTextWriterWriteAttribute(w, X("unit"), X("kg"));
        xmlTextWriterWriteString(w, X(r.value.c_str()));
        xmlTextWriterEndElement(w);
        xmlTextWriterWriteElement(w, X("flag"), nullptr);
        xmlTextWriterWriteElement(w, X("note"), X(kNote));
        xmlTextWriterEndElement(w);
    }
    // Ending the document also closes "records", which the loop leaves open.
    xmlTextWriterEndDocument(w);
}

xmlDocPtr buildTree() {
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, X("records"), nullptr);
    xmlDocSetRootElement(doc, root);
    for (const Record &r : records()) {
        xmlNodePtr rec = xmlNewChild(root, nullptr, X("record"), nullptr);
        xmlNewProp(rec, X("id"), X(r.id.c_str()));
        xmlNewProp(rec, X("kind"), X(r.kind.c_str()));
        // xmlNewTextChild takes the content as raw text, so the bare ampersand in the name is
        // escaped on output and not read as the start of an entity reference.
        xmlNewTextChild(rec, nullptr, X("name"), X(r.name.c_str()));
        xmlNodePtr v = xmlNewTextChild(rec, nullptr, X("value"), X(r.value.c_str()));
        xmlNewProp(v, X("unit"), X("kg"));
        xmlNewChild(rec, nullptr, X("flag"), nullptr);
        xmlNewTextChild(rec, nullptr, X("note"), X(kNote));
    }
    return doc;
}

void BM_Writer(benchmark::State &state) {
    size_t bytes = 0;
    for (auto _ : state) {
        xmlBufferPtr buf = xmlBufferCreate();
        xmlTextWriterPtr w = xmlNewTextWriterMemory(buf);
        writeWithWriter(w);
        // Freeing the writer flushes its pending output into buf, so this must precede reading the
        // length. The buffer itself stays with the caller.
        xmlFreeTextWriter(w);
        bytes = static_cast<size_t>(xmlBufferLength(buf));
        xmlBufferFree(buf);
    }
    // Each pass yields the same size, so bytes keeps the last one and is multiplied by the number
    // of passes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Writer)->Unit(benchmark::kMillisecond);

void BM_Serializer(benchmark::State &state) {
    xmlDocPtr doc = buildTree();
    size_t bytes = 0;
    for (auto _ : state) {
        xmlChar *mem = nullptr;
        int size = 0;
        xmlDocDumpMemory(doc, &mem, &size);
        bytes = static_cast<size_t>(size);
        xmlFree(mem);
    }
    xmlFreeDoc(doc);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Serializer)->Unit(benchmark::kMillisecond);

}  // namespace
