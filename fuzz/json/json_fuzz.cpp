// Feeds arbitrary text to the JSON tokenizer and the document reader: every
// input must either read or raise EQzJSONParserException, with the events
// balanced and the nesting counter back at 0 after a successful read. Text
// given as UTF-8 also goes to the UTF-8 reader, which must give the events
// of the decoded reading or give up, and give up wherever that one raises;
// and to the XML import of UTF-8, which must build the tree, or raise the
// message, that the import of the decoded text does.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "htmlpars/htmlpars.h"
#include "htmlpars/json/jsonutf8reader.h"
#include "qzxml/qzxml.h"

namespace {

class TCheckingHandler : public qz::TQzJSONHandler {
public:
    int Open = 0;
    void StartContainer(bool, const plat::String*) override { ++Open; }
    void EndContainer() override
    {
        if (--Open < 0)
            std::abort();
    }
    void Scalar(qz::TQzJSONToken& Token, plat::String*) override
    {
        if (Token.Kind != qz::jtString && Token.Kind != qz::jtNumber && Token.Kind != qz::jtValue
            && Token.Kind != qz::jtIdent)
            std::abort();
    }
};

// Every event as text, for comparing the two readers.
class TRecordingHandler : public qz::TQzJSONHandler {
public:
    plat::String Log;
    void StartContainer(bool IsArray, const plat::String* Name) override
    {
        Log += IsArray ? u"[" : u"{";
        if (Name)
            Log += *Name + u"\u0001";
    }
    void EndContainer() override { Log += u"}"; }
    void Scalar(qz::TQzJSONToken& Token, plat::String* Name) override
    {
        Log += u"=";
        if (Name)
            Log += *Name + u"\u0001";
        Log += Token.Text + u"\u0001";
    }
    // The UTF-8 reader's forms.
    void StartContainer(bool IsArray, const qz::TQzJSONName* Name)
    {
        const plat::String name = Name ? plat::String(Name->View()) : plat::String();
        StartContainer(IsArray, Name ? &name : nullptr);
    }
    template <class F> void Scalar(const qz::TQzJSONName* Name, F&& Fill)
    {
        Log += u"=";
        if (Name)
            Log += plat::String(Name->View()) + u"\u0001";
        plat::String text;
        Fill(text);
        Log += text + u"\u0001";
    }
};

void CompareUTF8Reading(std::string_view bytes, const plat::String& text)
{
    TRecordingHandler decoded, direct;
    bool raised = false, gaveUp = false;
    try {
        qz::TQzJSONParser parser(text);
        decoded.NumberValues = false;
        parser.Parse(decoded);
    } catch (const qz::EQzJSONParserException&) {
        raised = true;
    }
    try {
        qz::TQzJSONUTF8Reader reader(bytes);
        reader.Read(direct);
    } catch (const qz::TQzJSONUTF8Reader::TGiveUp&) {
        gaveUp = true;
    }
    if (raised ? !gaveUp : !gaveUp && direct.Log != decoded.Log)
        std::abort();
}

// The import of UTF-8 takes shortcuts of its own (objects expected to repeat
// the members of the one before), which the decoded import never takes.
void CompareUTF8Import(std::string_view bytes, const plat::String& text)
{
    auto read = [](auto&& make, plat::String& tree, plat::String& error) {
        try {
            tree = make()->Code();
        } catch (const plat::Exception& e) {
            error = e.Message();
        }
    };
    plat::String decodedTree, decodedError, directTree, directError;
    read([&] { return qz::TQzXMLNode::CreatefromJSON(text); }, decodedTree, decodedError);
    read([&] { return qz::TQzXMLNode::CreatefromUTF8JSON(bytes); }, directTree, directError);
    if (decodedTree != directTree || decodedError != directError)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses how the rest becomes text: UTF-8, or raw UTF-16
    // code units (lone surrogates, U+0000 and units above U+00FF included).
    plat::String text;
    if (data[0] & 1) {
        text.resize((size - 1) / 2);
        if (!text.empty())
            std::memcpy(text.data(), data + 1, text.size() * 2);
    } else {
        const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
        text = plat::UTF8ToString(bytes);
        CompareUTF8Reading(bytes, text);
        CompareUTF8Import(bytes, text);
    }

    try {
        qz::TQzJSONTokenizer t(text);
        int32_t last = -1;
        while (t.NextToken()) {
            if (t.Token.StartPos <= last || t.Token.EndPos <= t.Token.StartPos)
                std::abort();
            last = t.Token.StartPos;
        }
    } catch (const qz::EQzJSONParserException& e) {
        if (e.Position() < 1 || size_t(e.Position()) > text.size() + 1)
            std::abort();
    }

    qz::TQzJSONParser parser(text);
    TCheckingHandler h;
    try {
        parser.Parse(h);
        if (h.Open != 0 || parser.Depth != 0)
            std::abort();
    } catch (const qz::EQzJSONParserException& e) {
        if (e.Position() < 1 || size_t(e.Position()) > text.size() + 1)
            std::abort();
    }
    return 0;
}
