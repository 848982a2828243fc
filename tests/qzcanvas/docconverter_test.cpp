// The document-converter registry: lookups by file type, the formats that
// file extensions name, and the format qualifier for streams.

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "qzcanvas/export/docconverter.h"

using namespace qz;

namespace {

// Empty types whose type ids serve as document classes, so that a test can unregister one group of
// converters and keep the other.
struct TDocA { };
struct TDocB { };

// Answers every call with its name and what it was given.
class TNamedConverter : public plat::TInterfacedObject, public IQzDocumentConverter {
public:
    TNamedConverter(std::string AName, TQzDocumentClass AClass)
        : FName(std::move(AName))
        , FClass(AClass)
    {
    }
    plat::String ConvertFileToHTML(const plat::String& AFileName, const TQzConvertEvent& AEvent) override
    {
        return Say("file " + plat::StringToUTF8(AFileName), AEvent);
    }
    plat::String ConvertStreamToHTML(plat::TStream& AStream, const TQzConvertEvent& AEvent) override
    {
        return Say("stream " + AStream.ReadAll(), AEvent);
    }
    // Hands the callback one piece, "x", before reading the stream. " more" in the answer means
    // that the callback was there and returned true; an empty one is not called.
    plat::String ConvertStreamToText(
        plat::TStream& AStream, const TQzConvertEvent& AEvent, const TQzTextCallback& AOnText) override
    {
        TFastString piece(16);
        piece.AddChar(u'x');
        const bool more = AOnText && AOnText(nullptr, piece);
        return Say("text " + AStream.ReadAll() + (more ? " more" : ""), AEvent);
    }
    // Registration is given no class, so the converter itself has to tell which one it serves.
    TQzDocumentClass DocumentClass() override { return FClass; }

private:
    // Builds answers such as "docx2: stream body", which show the converter, the method and the
    // input in one comparison. " event" is added only when an event was passed.
    plat::String Say(const std::string& what, const TQzConvertEvent& AEvent)
    {
        return plat::UTF8ToString(FName + ": " + what + (AEvent ? " event" : ""));
    }
    std::string FName;
    TQzDocumentClass FClass;
};

// Everything belongs to TDocA unless a test says otherwise, so unregistering TDocB leaves the rest
// alone.
IQzDocumentConverterPtr Named(const std::string& name, TQzDocumentClass cls = &typeid(TDocA))
{
    return IQzDocumentConverterPtr(new TNamedConverter(name, cls));
}

// Recognises streams that start with "ZZ" as "ZED".
class TQualifier : public plat::TInterfacedObject, public IQzDocumentFormatQualifier {
public:
    plat::String GetDocumentFormat(plat::TStream& AStream) override
    {
        // The zeros make a stream shorter than two bytes compare as unknown.
        char b[2] = {};
        AStream.Read(b, 2);
        // Goes back to the start so that the converter chosen next reads the whole content, the
        // two tested bytes included.
        AStream.SetPosition(0);
        return b[0] == 'Z' && b[1] == 'Z' ? u"ZED" : u"";
    }
};

struct TConverters : ::testing::Test {
    std::string Dir = ::testing::TempDir();
    plat::String File(const std::string& name, const std::string& content)
    {
        plat::WriteFileBytes(plat::UTF8ToString(Dir + name), content);
        return plat::UTF8ToString(Dir + name);
    }
};

TEST_F(TConverters, RegistryLookups)
{
    EXPECT_EQ(TQzDocumentConverter::ImageConverter().get(), nullptr);
    // The registry is shared by the whole process, so counts are compared with the number found
    // here.
    const int32_t before = TQzDocumentConverter::ConverterCount();
    TQzDocumentConverter::RegisterConverter(u"DOCX", u".docx", u"Word", Named("docx"));
    // The same type again replaces the entry: the count grows by one only, and "docx2" answers
    // below.
    TQzDocumentConverter::RegisterConverter(u"DOCX", u".docx", u"Word", Named("docx2"));
    EXPECT_EQ(TQzDocumentConverter::ConverterCount(), before + 1);
    plat::TMemoryStream st(std::string("body"));
    // The lookup ignores case: at this point only "DOCX" is registered.
    EXPECT_EQ(TQzDocumentConverter::GetConverter(u"docx")->ConvertStreamToHTML(st, {}), u"docx2: stream body");
    // Registration does tell case apart, so "docx" becomes an entry of its own, added at the end.
    TQzDocumentConverter::RegisterConverter(u"docx", u".docx", u"Word", Named("lower", &typeid(TDocB)));
    EXPECT_EQ(TQzDocumentConverter::ConverterCount(), before + 2);
    EXPECT_EQ(TQzDocumentConverter::Converters(before + 1)->FileType, u"docx");
    // Indexes start at 0, so before + 2 is the first one past the end.
    EXPECT_THROW(TQzDocumentConverter::Converters(before + 2), plat::EListError);
    TQzDocumentConverter::UnRegisterConverter(&typeid(TDocB));
    EXPECT_EQ(TQzDocumentConverter::ConverterCount(), before + 1);
    EXPECT_EQ(TQzDocumentConverter::GetConverter(u"nothing").get(), nullptr);
}

TEST_F(TConverters, FormatsFromExtensionsAndContent)
{
    TQzDocumentConverter::RegisterConverter(u"HTML", u".html", u"HTML", Named("html"));
    TQzDocumentConverter::RegisterConverter(u"ZED", u".zed", u"Zed", Named("zed"));
    TQzDocumentConverter::RegisterConverter(u"qqq", u".qqq", u"Q", Named("qqq"));
    TQzDocumentConverter::RegisterConverter(u"PDF", u".pdf", u"PDF", Named("pdf"));
    // ".htm" names the format without the file being read (it does not exist).
    EXPECT_EQ(TQzDocumentConverter::FiletoHTML(u"/no/such/dir/a.Htm"), u"html: file /no/such/dir/a.Htm");
    // An extension that names no format and no qualifier: the extension's text.
    EXPECT_EQ(TQzDocumentConverter::FiletoHTML(u"/no/such/dir/b.QQQ"), u"qqq: file /no/such/dir/b.QQQ");
    // Without an extension there is no format, and the result is empty text, not an exception.
    EXPECT_EQ(TQzDocumentConverter::FiletoHTML(u"/no/such/dir/noext"), u"");
    EXPECT_EQ(TQzDocumentConverter::FiletoText(u"/no/such/dir/b.unknown", {}), u"");
    // This file has to exist: text conversion hands the converter a stream, as "text PDFBYTES"
    // shows.
    const plat::String pdf = File("conv.pdf", "PDFBYTES");
    // Returns true only if the piece arrives as "x", so " more" proves both the text passed in and
    // the result passed back.
    auto onText = [](plat::TObject*, const TFastString& t) { return t.AsString() == u"x"; };
    EXPECT_EQ(TQzDocumentConverter::FiletoText(pdf, onText), u"pdf: text PDFBYTES more");

    // Content decides once a qualifier is registered.
    const plat::String zed = File("conv.bin", "ZZdata");
    // The ZED converter is registered, but neither ".bin" nor, without a qualifier, the content
    // leads to it.
    EXPECT_EQ(TQzDocumentConverter::FiletoHTML(zed), u"");
    // The temporary pointer is gone after this statement; the calls below rely on the registry
    // holding its own reference.
    TQzDocumentConverter::RegisterFormatQualifier(plat::MakeIPtr<TQualifier>().get());
    EXPECT_EQ(TQzDocumentConverter::GetFileFormat(zed), u"ZED");
    // A file that cannot be read has no format, and again nothing is thrown.
    EXPECT_EQ(TQzDocumentConverter::GetFileFormat(u"/no/such/file"), u"");
    EXPECT_EQ(TQzDocumentConverter::FiletoHTML(zed), u"zed: file " + zed);
    plat::TMemoryStream st(std::string("ZZbody"));
    // An empty type leaves the choice to the qualifier.
    EXPECT_EQ(TQzDocumentConverter::StreamtoHTML(st, u""), u"zed: stream ZZbody");
    // The conversion read to the end. Without this the qualifier would find no bytes and name no
    // format.
    st.SetPosition(0);
    EXPECT_EQ(TQzDocumentConverter::StreamtoText(st, {}), u"zed: text ZZbody");
    plat::TMemoryStream other(std::string("plain"));
    // The type given decides, in either case, for content that the qualifier does not know.
    EXPECT_EQ(TQzDocumentConverter::StreamtoHTML(other, u"html"), u"html: stream plain");
    other.SetPosition(0);
    // There is no type argument here, so unrecognised content gives empty text.
    EXPECT_EQ(TQzDocumentConverter::StreamtoText(other, {}), u"");
    // The qualifier would outlast this test and change how later ones find formats.
    TQzDocumentConverter::RegisterFormatQualifier(nullptr);
}

} // namespace
