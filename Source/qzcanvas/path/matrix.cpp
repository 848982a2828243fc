/*
 * Does the arithmetic of 2-D affine matrices, maps points and rectangles through them, writes them
 * as CSS transform text and keeps a save/restore stack of them. Changes to the six values are
 * followed by a new classification in Flags where the kind can change, and mapping, multiplying
 * and text output choose their formula from that kind. Code that writes the fields directly must
 * therefore call UpdateFlags before using those operations. The heap object wraps the same record,
 * and the stack moves such objects between its list and the current slot.
 */
#include "qzcanvas/path/matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/exceptions.h"
#include "qzcanvas/canvas/drawtypes.h"
#include "qzutils/faststring.h"
#include "qzutils/numutils.h"

namespace qz {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// False for NaN, so UpdateFlags puts a matrix with a NaN in m12 or m21 under mfRotation, where the
// full formula is used.
bool NearZero(double x)
{
    return std::fabs(x) <= 1e-6;
}

void Write(TFastString& fs, double v)
{
    fs.Add(v, 4);
}

// Shared by the record and the object forms.
void WriteScale(TFastString& fs, const TQzMatrixData& m)
{
    fs.Add(u" scale(");
    Write(fs, m.m11);
    fs.AddChar(u',');
    Write(fs, m.m22);
    fs.AddChar(u')');
}

void WriteTranslate(TFastString& fs, const TQzMatrixData& m, bool usePX)
{
    fs.Add(u"translate(");
    Write(fs, m.dx);
    fs.Add(usePX ? u"px," : u",");
    Write(fs, m.dy);
    fs.Add(usePX ? u"px)" : u")");
}

plat::String Digits4(double v)
{
    return FloatToStrDigits(v, 4);
}

} // namespace

void SinCos(double radians, float& sinValue, float& cosValue)
{
    sinValue = float(std::sin(radians));
    cosValue = float(std::cos(radians));
}

void TQzMatrixData::Init(float a11, float a12, float a21, float a22, float a31, float a32)
{
    m11 = a11;
    m12 = a12;
    m21 = a21;
    m22 = a22;
    dx = a31;
    dy = a32;
    UpdateFlags();
}

void TQzMatrixData::Reset()
{
    *this = TQzMatrixData();
}

// The sine goes into m12 because points are row vectors: at 90 degrees (1, 0) maps to about (0,
// 1).
void TQzMatrixData::CreateRotation(float angle)
{
    float s, c;
    SinCos(double(angle) * kDegToRad, s, c);
    Init(c, s, -s, c, 0, 0);
}

// Classifies from the most general kind down. Offsets are only looked at when both factors are 1,
// so a scale flag says nothing about dx and dy, and consumers of mfScale must still add them.
void TQzMatrixData::UpdateFlags()
{
    if (NearZero(m12) && NearZero(m21)) {
        // Tested before the comparison with 1, and one negative factor is enough: mirrored axes
        // swap the edges of a rectangle, so TransformRect must not treat them as a plain scale.
        if (m11 < -1e-7f || m22 < -1e-7f)
            Flags = TQzMatrixFlag::mfNegativeScale;
        else if (SameSingle(m11, 1) && SameSingle(m22, 1))
            Flags = SameSingle(dx, 0) && SameSingle(dy, 0) ? TQzMatrixFlag::mfIdentity : TQzMatrixFlag::mfTranslation;
        else
            Flags = TQzMatrixFlag::mfScale;
    } else
        Flags = TQzMatrixFlag::mfRotation;
}

void TQzMatrixData::Translate(float ADx, float ADy)
{
    dx = float(double(dx) + ADx);
    dy = float(double(dy) + ADy);
    // Only an identity needs a new flag here, as the formulas for all the other kinds already add
    // the offsets.
    if (Flags == TQzMatrixFlag::mfIdentity && !(SameSingle(ADx, 0) && SameSingle(ADy, 0)))
        Flags = TQzMatrixFlag::mfTranslation;
}

// Multiplies whole columns, offsets included, since the scale acts on already mapped points: after
// a shift of (5, 0), Scale(2, 1) leaves dx at 10.
void TQzMatrixData::Scale(float scaleX, float scaleY)
{
    m11 = float(double(m11) * scaleX);
    m21 = float(double(m21) * scaleX);
    dx = float(double(dx) * scaleX);
    m12 = float(double(m12) * scaleY);
    m22 = float(double(m22) * scaleY);
    dy = float(double(dy) * scaleY);
    UpdateFlags();
}

// Multiply applies its argument first, so the rotation is built separately and receives the old
// matrix. A shift of (10, 0) rotated by 90 degrees ends up at about (0, 10).
void TQzMatrixData::Rotate(float angle)
{
    TQzMatrixData r;
    r.CreateRotation(angle);
    r.Multiply(*this);
    *this = r;
}

// M must be another object, because its fields are still read after those of this matrix have been
// overwritten. Its Flags must be current too: the identity and translation shortcuts ignore its
// other values.
void TQzMatrixData::Multiply(const TQzMatrixData& M)
{
    if (M.Flags == TQzMatrixFlag::mfIdentity)
        return;
    const double a11 = m11, a12 = m12, a21 = m21, a22 = m22;
    // The offset of M passes through the old linear part before dx and dy are added: a shift of
    // (3, 0) put before a scale by 2 adds 6 to dx.
    const double ndx = dx + M.dx * a11 + M.dy * a21;
    const double ndy = dy + M.dx * a12 + M.dy * a22;
    if (M.Flags == TQzMatrixFlag::mfTranslation) {
        dx = float(ndx);
        dy = float(ndy);
        if (Flags == TQzMatrixFlag::mfIdentity)
            Flags = TQzMatrixFlag::mfTranslation;
        return;
    }
    const TQzMatrixFlag before = Flags;
    m11 = float(M.m11 * a11 + M.m12 * a21);
    m12 = float(M.m11 * a12 + M.m12 * a22);
    m21 = float(M.m21 * a11 + M.m22 * a21);
    m22 = float(M.m21 * a12 + M.m22 * a22);
    dx = float(ndx);
    dy = float(ndy);
    // With no earlier scale or rotation the signs of the factors settle the kind. Other pairs need
    // the full test, as a scale by 2 with one by 0.5 gives an identity again.
    if ((M.Flags == TQzMatrixFlag::mfScale || M.Flags == TQzMatrixFlag::mfNegativeScale)
        && (before == TQzMatrixFlag::mfIdentity || before == TQzMatrixFlag::mfTranslation))
        Flags = m11 < -1e-8f || m22 < -1e-8f ? TQzMatrixFlag::mfNegativeScale : TQzMatrixFlag::mfScale;
    else
        UpdateFlags();
}

// The inverse without the division by the determinant. Flags can stay: swapping m11 with m22 and
// changing the signs of the other values leaves the kind as it was.
void TQzMatrixData::Adjoint()
{
    const double a11 = m11, a12 = m12, a21 = m21, a22 = m22, a31 = dx, a32 = dy;
    m11 = float(a22);
    m12 = float(-a12);
    m21 = float(-a21);
    m22 = float(a11);
    dx = float(a21 * a32 - a22 * a31);
    dy = float(a12 * a31 - a11 * a32);
}

bool TQzMatrixData::Inverse()
{
    // Products of Singles are exact in double precision, so the determinant
    // is only as uncertain as the values it comes from: a matrix counts as
    // singular when it is below that noise, whatever the overall scale. A
    // fixed limit would turn every small scale (0.005 has a determinant of
    // 2.5e-5) into the identity.
    const double a11 = m11, a12 = m12, a21 = m21, a22 = m22, a31 = dx, a32 = dy;
    const double det = a11 * a22 - a12 * a21;
    const double magnitude = std::fabs(a11 * a22) + std::fabs(a12 * a21);
    // Written as a negated comparison so that NaN and an all-zero matrix also count as singular.
    // For the values 1, 2, 2, 4 the determinant is 0 against a magnitude of 8.
    if (!(std::fabs(det) > 1e-6 * magnitude) || !std::isfinite(det)) {
        Reset();
        return true;
    }
    const double r = 1.0 / det;
    const double v[6]
        = { a22 * r, -a12 * r, -a21 * r, a11 * r, (a21 * a32 - a22 * a31) * r, (a12 * a31 - a11 * a32) * r };
    // A tiny scale can pass the determinant test and still have an inverse too large for a Single.
    // All six values are checked before the first is stored, so no half-written matrix results.
    for (double x : v)
        if (!std::isfinite(float(x))) {
            Reset();
            return true;
        }
    m11 = float(v[0]);
    m12 = float(v[1]);
    m21 = float(v[2]);
    m22 = float(v[3]);
    dx = float(v[4]);
    dy = float(v[5]);
    UpdateFlags();
    return true;
}

plat::TPointF TQzMatrixData::TransformPoint(const plat::TPointF& P) const
{
    switch (Flags) {
    case TQzMatrixFlag::mfIdentity: return P;
    case TQzMatrixFlag::mfTranslation: return { float(double(P.X) + dx), float(double(P.Y) + dy) };
    default:
        return { float(double(P.X) * m11 + double(P.Y) * m21 + dx), float(double(P.X) * m12 + double(P.Y) * m22 + dy) };
    }
}

// Uses the full formula whatever Flags says. The mapped coordinates must fit in 32 bits, as the
// conversion to int32_t is undefined beyond that.
plat::TPoint TQzMatrixData::TransformPoint(const plat::TPoint& P) const
{
    const double x = double(P.X) * m11 + double(P.Y) * m21 + dx;
    const double y = double(P.X) * m12 + double(P.Y) * m22 + dy;
    return { int32_t(std::nearbyint(x)), int32_t(std::nearbyint(y)) };
}

plat::TRectF TQzMatrixData::TransformRect(const plat::TRectF& R) const
{
    switch (Flags) {
    case TQzMatrixFlag::mfIdentity: return R;
    case TQzMatrixFlag::mfTranslation:
        return { float(double(R.Left) + dx), float(double(R.Top) + dy), float(double(R.Right) + dx),
            float(double(R.Bottom) + dy) };
    // Positive factors keep the order of the edges, so no minimum or maximum is needed.
    case TQzMatrixFlag::mfScale:
        return { float(double(R.Left) * m11 + dx), float(double(R.Top) * m22 + dy), float(double(R.Right) * m11 + dx),
            float(double(R.Bottom) * m22 + dy) };
    default: break;
    }
    // Reached by mirrored and rotated matrices. Two opposite corners are enough for a mirror: with
    // m11 = -1, edges 10 and 30 map to -10 and -30, and the minimum and maximum put them back in
    // order.
    const plat::TPointF a = TransformPoint(plat::TPointF { R.Left, R.Top });
    const plat::TPointF b = TransformPoint(plat::TPointF { R.Right, R.Bottom });
    plat::TRectF res { std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y) };
    if (SameSingle(m12, 0) && SameSingle(m21, 0))
        return res;
    // Under a rotation or shear the other two corners can lie outside the box of the first two, so
    // they widen it.
    for (const plat::TPointF& p :
        { TransformPoint(plat::TPointF { R.Left, R.Bottom }), TransformPoint(plat::TPointF { R.Right, R.Top }) }) {
        res.Left = std::min(res.Left, p.X);
        res.Top = std::min(res.Top, p.Y);
        res.Right = std::max(res.Right, p.X);
        res.Bottom = std::max(res.Bottom, p.Y);
    }
    return res;
}

float TQzMatrixData::XScale() const
{
    return std::fabs(m11) + std::fabs(m12);
}

float TQzMatrixData::YScale() const
{
    return std::fabs(m21) + std::fabs(m22);
}

// The length of the mapped unit x vector, which a rotation leaves unchanged: at 45 degrees this
// gives 1, while XScale gives about 1.414.
float TQzMatrixData::ScaleFactor() const
{
    return float(std::sqrt(double(m11) * m11 + double(m12) * m12));
}

bool TQzMatrixData::SameScaleRotate(const TQzMatrixData* M) const
{
    auto same = [](float a, float b) { return std::fabs(double(a) - b) <= 1e-6; };
    return same(m11, M->m11) && same(m12, M->m12) && same(m21, M->m21) && same(m22, M->m22);
}

float TQzMatrixData::Determinant() const
{
    return float(double(m11) * m22 - double(m12) * m21);
}

plat::String TQzMatrixData::AsString(bool UsePX) const
{
    TFastString fs(64);
    const bool scaled = Flags == TQzMatrixFlag::mfScale || Flags == TQzMatrixFlag::mfNegativeScale;
    // Compares the offsets exactly with 0, so a scale that gets past this branch has none, and the
    // text below holds either a translation or a scale. UsePX has no effect on the matrix form.
    if (Flags == TQzMatrixFlag::mfRotation || (scaled && (dx != 0 || dy != 0))) {
        fs.Add(u"matrix(");
        const float v[6] = { m11, m12, m21, m22, dx, dy };
        for (int i = 0; i < 6; ++i) {
            if (i)
                fs.AddChar(u',');
            Write(fs, v[i]);
        }
        fs.AddChar(u')');
        return fs.AsString();
    }
    if (!(SameSingle(dx, 0) && SameSingle(dy, 0)))
        WriteTranslate(fs, *this, UsePX);
    if (scaled)
        WriteScale(fs, *this);
    return fs.AsString();
}

plat::String TQzMatrixData::AsStringScaleRotate() const
{
    if (Flags == TQzMatrixFlag::mfRotation)
        return plat::Format(u"matrix(%s,%s,%s,%s,0,0)", { Digits4(m11), Digits4(m12), Digits4(m21), Digits4(m22) });
    if (!(SameSingle(m11, 1) && SameSingle(m22, 1)))
        return plat::Format(u" scale(%s,%s)", { Digits4(m11), Digits4(m22) });
    return {};
}

TQzCustomMatrix::TQzCustomMatrix(float m11, float m12, float m21, float m22, float dx, float dy)
{
    Matrix.Init(m11, m12, m21, m22, dx, dy);
}

// The constructor classifies the values, so factors of 1 and 1 give an identity.
std::unique_ptr<TQzCustomMatrix> TQzCustomMatrix::CreateScaled(float scaleX, float scaleY)
{
    return std::make_unique<TQzCustomMatrix>(scaleX, 0.0f, 0.0f, scaleY, 0.0f, 0.0f);
}

std::unique_ptr<TQzCustomMatrix> TQzCustomMatrix::CreateRotation(float angle)
{
    float s, c;
    SinCos(double(angle) * kDegToRad, s, c);
    return std::make_unique<TQzCustomMatrix>(c, s, -s, c, 0.0f, 0.0f);
}

// Unlike the record's version, a shifted scale stays two functions. CSS applies the rightmost
// first, so the translation is written before the scale: with scale 2 and shift 5, x = 3 maps to
// 11, as in TransformPoint.
plat::String TQzCustomMatrix::AsString(bool UsePX) const
{
    const TQzMatrixData& m = Matrix;
    if (HasRotation())
        return plat::Format(u"matrix(%s,%s,%s,%s,%s,%s)",
            { Digits4(m.m11), Digits4(m.m12), Digits4(m.m21), Digits4(m.m22), Digits4(m.dx), Digits4(m.dy) });
    plat::String s;
    if (!(SameSingle(m.dx, 0) && SameSingle(m.dy, 0)))
        s = plat::Format(UsePX ? u" translate(%spx,%spx)" : u" translate(%s,%s)", { Digits4(m.dx), Digits4(m.dy) });
    if (!(SameSingle(m.m11, 1) && SameSingle(m.m22, 1)))
        s += plat::Format(u" scale(%s,%s)", { Digits4(m.m11), Digits4(m.m22) });
    return s;
}

TQzCustomMatrixStack::TQzCustomMatrixStack(bool AOwnsObjects)
    : TQzObjectListOf<TQzCustomMatrix>(AOwnsObjects)
    , FCurrentMatrix(std::make_unique<TQzCustomMatrix>())
{
}

// The existing object goes into the list and the copy becomes current, so a reference taken
// earlier from CurrentMatrix now refers to the saved matrix.
void TQzCustomMatrixStack::SaveState()
{
    auto copy = FCurrentMatrix->Clone();
    Add(FCurrentMatrix.get());
    // Released only after Add has returned, so the matrix keeps its owner if Add throws.
    FCurrentMatrix.release();
    FCurrentMatrix = std::move(copy);
}

void TQzCustomMatrixStack::RestoreState()
{
    if (Count() == 0)
        plat::AssertFailure(u"Source\\qzcanvas", __LINE__);
    TQzCustomMatrix* saved = Last();
    // Taken out of the list before FCurrentMatrix becomes its owner, so that it has one owner; the
    // reset then destroys the matrix that was current.
    Extract(saved);
    FCurrentMatrix.reset(saved);
}

} // namespace qz
