// Reading, writing and querying a document of a few megabytes with the XML
// node, and the same work with libxml2 in the same run. Read and write
// figures are MB/s of the document's UTF-8 size.

#include <benchmark/benchmark.h>

#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include "generated_inputs.h"
#include "qzxml/qzxml.h"

namespace {

// The text is generated on the first call and kept for the whole run. The UTF-16 copy and both
// parsed trees derive from it, so the two libraries work on the same document.
const std::string& DocumentUTF8()
{
    static const std::string doc = benchdoc::MakeXMLDocument();
    return doc;
}

const plat::String& DocumentUTF16()
{
    static const plat::String doc = plat::UTF8ToString(DocumentUTF8());
    return doc;
}

// The write benchmarks and the query share this one tree, so none of them may change it.
const qz::TQzXMLNode& OurDocument()
{
    static const qz::TQzXMLNode doc(DocumentUTF16());
    return doc;
}

// Parsed once and shared by the write and query benchmarks; callers must not free it. NONET keeps
// the parser from fetching anything over the network.
xmlDocPtr LibxmlDocument()
{
    static const xmlDocPtr doc
        = xmlReadMemory(DocumentUTF8().data(), int(DocumentUTF8().size()), "bench.xml", nullptr, XML_PARSE_NONET);
    return doc;
}

// The UTF-8 size is used even where the code reads UTF-16 or writes formatted text, so that the
// rates compare times for the same document: 4,000,000 bytes handled in 20 ms count as 200,000,000
// bytes per second in each case.
void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentUTF8().size()));
}

// The documents are made before the timing starts, so that the first
// iteration does not measure the generator.
void BM_ReadOurs(benchmark::State& state)
{
    const plat::String& text = DocumentUTF16();
    for (auto _ : state) {
        // The node goes out of scope inside the loop, so releasing the tree is timed here just as
        // xmlFreeDoc is for libxml2.
        qz::TQzXMLNode doc(text);
        benchmark::DoNotOptimize(doc.Count());
    }
    SetBytes(state);
}
BENCHMARK(BM_ReadOurs)->Unit(benchmark::kMillisecond);

void BM_ReadLibxml2(benchmark::State& state)
{
    const std::string& bytes = DocumentUTF8();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(bytes.data(), int(bytes.size()), "bench.xml", nullptr, XML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    SetBytes(state);
}
BENCHMARK(BM_ReadLibxml2)->Unit(benchmark::kMillisecond);

void BM_WriteCode(benchmark::State& state)
{
    // The result is dropped on purpose: the call builds the shared tree now, since otherwise the
    // first timed iteration could include parsing it.
    OurDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(OurDocument().Code());
    SetBytes(state);
}
BENCHMARK(BM_WriteCode)->Unit(benchmark::kMillisecond);

void BM_WriteUTF8Code(benchmark::State& state)
{
    OurDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(OurDocument().UTF8Code(true));
    SetBytes(state);
}
BENCHMARK(BM_WriteUTF8Code)->Unit(benchmark::kMillisecond);

void BM_WriteFormattedCode(benchmark::State& state)
{
    OurDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(OurDocument().FormattedCode());
    SetBytes(state);
}
BENCHMARK(BM_WriteFormattedCode)->Unit(benchmark::kMillisecond);

void BM_WriteLibxml2(benchmark::State& state)
{
    xmlDocPtr doc = LibxmlDocument();
    for (auto _ : state) {
        xmlChar* mem = nullptr;
        int size = 0;
        // The library allocates the output buffer and hands it over, so it has to be released with
        // xmlFree in every iteration.
        xmlDocDumpMemoryEnc(doc, &mem, &size, "UTF-8");
        benchmark::DoNotOptimize(mem);
        xmlFree(mem);
    }
    SetBytes(state);
}
BENCHMARK(BM_WriteLibxml2)->Unit(benchmark::kMillisecond);

// Every item of one kind, with a condition on an attribute.
void BM_XPathOurs(benchmark::State& state)
{
    // The shared tree is const but XPath is called on a non-const node. The path is relative to
    // this node, while the libxml2 one is absolute and therefore names catalog first.
    qz::TQzXMLNode& doc = const_cast<qz::TQzXMLNode&>(OurDocument());
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.XPath(u"item[@kind='special']/name")->GetCount());
}
BENCHMARK(BM_XPathOurs)->Unit(benchmark::kMillisecond);

void BM_XPathLibxml2(benchmark::State& state)
{
    // The context is made once, outside the timing, and only refers to the shared document;
    // freeing it leaves the document alone.
    xmlXPathContextPtr ctx = xmlXPathNewContext(LibxmlDocument());
    for (auto _ : state) {
        xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST "/catalog/item[@kind='special']/name", ctx);
        benchmark::DoNotOptimize(r->nodesetval->nodeNr);
        // This frees the result and its node list, but not the nodes, which belong to the
        // document.
        xmlXPathFreeObject(r);
    }
    xmlXPathFreeContext(ctx);
}
BENCHMARK(BM_XPathLibxml2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
