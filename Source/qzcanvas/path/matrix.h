#pragma once
// The 2-D affine matrix of the drawing model. A point (x, y) maps to
// (x·m11 + y·m21 + dx, x·m12 + y·m22 + dy) (row vectors). Beside its six
// values the record carries a kind flag so that consumers take shortcuts:
// identities are skipped, translations add offsets, pure scales map two
// corners of a rectangle. Arithmetic runs in double precision and the
// results are stored as Singles.

#include <cstdint>
#include <memory>

#include "platform/graphics/geometry.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzutils/objectlist.h"

namespace qz {

// Kept consistent by every operation, except that Translate never lowers the
// flag (offsets moved back to 0 may leave mfTranslation). mfRotation stands
// for any matrix with a non-zero m12 or m21, shears included.
enum class TQzMatrixFlag : uint8_t { mfIdentity, mfTranslation, mfScale, mfNegativeScale, mfRotation };

// Sine and cosine of an angle in radians, computed in double precision.
void SinCos(double radians, float& sinValue, float& cosValue);

struct TQzMatrixData {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    TQzMatrixFlag Flags = TQzMatrixFlag::mfIdentity;

    void Init(float a11, float a12, float a21, float a22, float a31, float a32);
    void Reset();
    // The rotation by `angle` degrees (clockwise on screen, y down).
    void CreateRotation(float angle);
    void UpdateFlags();

    // Translation, scale and rotation applied after the matrix.
    void Translate(float ADx, float ADy);
    void Scale(float scaleX, float scaleY);
    void Rotate(float angle);
    // Self := M followed by Self (M is applied first).
    void Multiply(const TQzMatrixData& M);
    void Adjoint();
    // Inverts in place; a singular matrix becomes the identity. Always true.
    bool Inverse();

    plat::TPointF TransformPoint(const plat::TPointF& P) const;
    // Each coordinate rounded, halves to even.
    plat::TPoint TransformPoint(const plat::TPoint& P) const;
    // The bounding box of the mapped rectangle.
    plat::TRectF TransformRect(const plat::TRectF& R) const;

    float XScale() const; // |m11| + |m12|
    float YScale() const; // |m21| + |m22|
    float ScaleFactor() const; // √(m11² + m12²)
    bool HasRotation() const { return Flags == TQzMatrixFlag::mfRotation; }
    // m11, m12, m21 and m22 equal within 1e-6 each; offsets are not compared.
    bool SameScaleRotate(const TQzMatrixData* M) const;
    float Determinant() const;

    // CSS transform text: "matrix(…)" for rotations and shifted scales,
    // otherwise "translate(…)" (with "px" units when asked) and " scale(…)";
    // empty for an identity.
    plat::String AsString(bool UsePX) const;
    // "matrix(m11,m12,m21,m22,0,0)", " scale(m11,m22)" or empty.
    plat::String AsStringScaleRotate() const;
};
static_assert(sizeof(TQzMatrixData) == 28, "the display list stores the matrix as 28 bytes");

using PQzMatrixData = TQzMatrixData*;

// A matrix on the heap, for code that keeps matrices as objects.
class TQzCustomMatrix : public plat::TObject {
public:
    TQzCustomMatrix() = default;
    TQzCustomMatrix(float m11, float m12, float m21, float m22, float dx, float dy);
    explicit TQzCustomMatrix(const TQzMatrixData& data)
        : Matrix(data)
    {
    }
    static std::unique_ptr<TQzCustomMatrix> CreateScaled(float scaleX, float scaleY);
    static std::unique_ptr<TQzCustomMatrix> CreateRotation(float angle);

    TQzMatrixData Matrix;

    void Reset() { Matrix.Reset(); }
    void Translate(float dx, float dy) { Matrix.Translate(dx, dy); }
    void Scale(float scaleX, float scaleY) { Matrix.Scale(scaleX, scaleY); }
    void Rotate(float angle) { Matrix.Rotate(angle); }
    bool Inverse() { return Matrix.Inverse(); }
    plat::TPointF TransformPoint(const plat::TPointF& P) const { return Matrix.TransformPoint(P); }
    plat::TRectF TransformRect(const plat::TRectF& R) const { return Matrix.TransformRect(R); }
    float Determinant() const { return Matrix.Determinant(); }
    bool IsIdentity() const { return Matrix.Flags == TQzMatrixFlag::mfIdentity; }
    bool HasRotation() const { return Matrix.HasRotation(); }
    std::unique_ptr<TQzCustomMatrix> Clone() const { return std::make_unique<TQzCustomMatrix>(Matrix); }
    void Multiply(const TQzCustomMatrix& M) { Matrix.Multiply(M.Matrix); }
    void MultiplyData(const TQzMatrixData& data) { Matrix.Multiply(data); }
    void Assign(const TQzCustomMatrix& M) { Matrix = M.Matrix; }
    void GetMatrixData(TQzMatrixData& data) const { data = Matrix; }

    // "matrix(…)" with the six values for rotations; otherwise
    // " translate(…)" when shifted and " scale(…)" when scaled, each with its
    // leading blank.
    plat::String AsString(bool UsePX) const;
    plat::String AsStringScaleRotate() const { return Matrix.AsStringScaleRotate(); }
};

// Save/restore stack of matrices: the list holds the saved ones, the most
// recent last.
class TQzCustomMatrixStack : public TQzObjectListOf<TQzCustomMatrix> {
public:
    explicit TQzCustomMatrixStack(bool AOwnsObjects = true);

    TQzCustomMatrix& CurrentMatrix() { return *FCurrentMatrix; }
    const TQzCustomMatrix& CurrentMatrix() const { return *FCurrentMatrix; }

    // Saves the current matrix and goes on with a copy of it.
    void SaveState();
    // Makes the last saved matrix current again; with nothing saved
    // EAssertionFailed is raised and nothing changes.
    void RestoreState();
    void Multiply(const TQzMatrixData& M) { FCurrentMatrix->Matrix.Multiply(M); }

private:
    std::unique_ptr<TQzCustomMatrix> FCurrentMatrix;
};

} // namespace qz
