#pragma once
// Paged exporters: classes that turn a sequence of recorded pages (display
// lists) into a document such as a PDF file, registered by format name. The
// library declares the base and the registry only; an exporter is added by
// an application, which registers it ("PDF" serves the recording canvas's
// SavetoPDF).
//
// An exporter returns its format from FileFormat, prepares an empty document
// in BeginDocument, draws each page in RenderPage after calling the base
// operation (so that Page and the page size are current), completes the
// document in EndDocument (called also when rendering failed) and writes it
// in SavetoStream.

#include <cstdint>
#include <memory>

#include "platform/core/object.h"
#include "platform/core/streams.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/classhandle.h"

namespace qz {

class TQzMetaList;
class TQzPagedExporter;

// The handle of an exporter class: its format and its virtual constructor.
// Of<T>() names T, which has a default constructor and a static
// FileFormat().
class TQzPagedExporterClassType : public TQzClassHandle<TQzPagedExporterClassType, TQzPagedExporter> {
public:
    virtual plat::String FileFormat() const = 0;
    virtual std::unique_ptr<TQzPagedExporter> Create() const = 0;

    template <class T> class TFor;

protected:
    ~TQzPagedExporterClassType() = default;
};
using TQzPagedExporterClass = const TQzPagedExporterClassType*;

class TQzPagedExporter : public plat::TObject {
public:
    TQzPagedExporter();

    TQzPagedExporterClass ClassType() const { return FClassType; }

    virtual void BeginDocument() = 0;
    virtual void EndDocument() = 0;
    // Moves to the next page of the given pixel size and returns true; a
    // subclass then renders AMeta as that page, and returns false to stop
    // the export.
    virtual bool RenderPage(TQzMetaList& AMeta, float APageWidthPixels, float APageHeightPixels);
    virtual void SavetoStream(plat::TStream& AStream) = 0;
    // Writes the document into a new file (replacing an existing one). The
    // document is complete before the file is touched, so a failure leaves
    // no broken file behind.
    virtual void SavetoFile(const plat::String& AFileName);

    // -1 until the first page, then the zero-based page being rendered.
    int32_t Page() const { return fPage; }
    float PageWidthPixels() const { return FPageWidthPixels; }
    float PageHeightPixels() const { return FPageHeightPixels; }

    // Adds the class under AFormat, or replaces the class registered under
    // that exact name.
    static void RegisterExporter(const plat::String& AFormat, TQzPagedExporterClass AExporterClass);
    // The class registered under exactly AFormat; null when there is none.
    static TQzPagedExporterClass FindExporter(plat::StringView AFormat);

protected:
    int32_t fPage = -1;
    float FPageWidthPixels = 0, FPageHeightPixels = 0;

private:
    friend class TQzClassHandle<TQzPagedExporterClassType, TQzPagedExporter>;
    TQzPagedExporterClass FClassType = nullptr;
};

template <class T> class TQzPagedExporterClassType::TFor final : public TQzPagedExporterClassType {
public:
    plat::String FileFormat() const override { return T::FileFormat(); }
    std::unique_ptr<TQzPagedExporter> Create() const override { return Stamp(std::make_unique<T>()); }
};

namespace detail {
// Frees the exporter registry (the drawing unit's shutdown).
void FreeExporters();
} // namespace detail

} // namespace qz
