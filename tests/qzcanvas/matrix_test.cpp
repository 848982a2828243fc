/*
 * Checks a 2D matrix type: its kind flags, its point and rectangle transforms, products, inverse
 * and CSS text, and the stack that saves and restores a current matrix. Products, inverses, point
 * transforms and the in-place operations are compared with cairo over a shared set of samples,
 * with products tried for every pair. The other tests use values worked out by hand, because
 * flags, text and the treatment of singular matrices are this library's own rules.
 */
#include <cairo.h>
#include <cmath>
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "qzcanvas/path/matrix.h"

using namespace qz;
using plat::TPointF;
using plat::TRectF;
using F = TQzMatrixFlag;

namespace {

TQzMatrixData M(float a, float b, float c, float d, float e, float f)
{
    TQzMatrixData m;
    m.Init(a, b, c, d, e, f);
    return m;
}

// Our value order (m11, m12, m21, m22, dx, dy) is cairo's (xx, yx, xy, yy, x0, y0).
cairo_matrix_t ToCairo(const TQzMatrixData& m)
{
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
    return c;
}

::testing::AssertionResult Close(double ours, double ref)
{
    // The tolerance is absolute below 1 and relative above it: a reference of 0.005 allows an
    // error of 1e-6, one of 2500 allows 0.0025. The matrices hold floats, so a fixed tolerance
    // would fail on the large samples.
    if (std::fabs(ours - ref) <= 1e-6 * std::max(1.0, std::fabs(ref)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ours << " vs " << ref;
}

void ExpectSame(const TQzMatrixData& m, const cairo_matrix_t& c)
{
    EXPECT_TRUE(Close(m.m11, c.xx));
    EXPECT_TRUE(Close(m.m12, c.yx));
    EXPECT_TRUE(Close(m.m21, c.xy));
    EXPECT_TRUE(Close(m.m22, c.yy));
    EXPECT_TRUE(Close(m.dx, c.x0));
    EXPECT_TRUE(Close(m.dy, c.y0));
}

// The list must hold six values in the order m11, m12, m21, m22, dx, dy, since they are read by
// pointer with no length check. The tolerance is absolute, so callers expecting large numbers pass
// a wider one.
void ExpectValues(const TQzMatrixData& m, std::initializer_list<double> v, double tol = 1e-6)
{
    const double* e = v.begin();
    EXPECT_NEAR(m.m11, e[0], tol);
    EXPECT_NEAR(m.m12, e[1], tol);
    EXPECT_NEAR(m.m21, e[2], tol);
    EXPECT_NEAR(m.m22, e[3], tol);
    EXPECT_NEAR(m.dx, e[4], tol);
    EXPECT_NEAR(m.dy, e[5], tol);
}

TQzMatrixData Rotation(float deg)
{
    TQzMatrixData r;
    r.CreateRotation(deg);
    return r;
}

// Rotations, shears, mirrors, tiny and large scales, with and without offsets.
const TQzMatrixData& Sample(int i)
{
    // Each sample must be invertible, because the cairo comparison asserts that its inversion
    // succeeds. Singular matrices have their own test.
    static const TQzMatrixData samples[] = {
        M(1, 0, 0, 1, 0, 0),
        M(1, 0, 0, 1, 12.5f, -7.25f),
        M(2, 0, 0, 3, 0, 0),
        M(-1.5f, 0, 0, 0.75f, 4, 9),
        M(0.005f, 0, 0, 0.005f, 1, 2),
        M(0.866025f, 0.5f, -0.5f, 0.866025f, 30, -40),
        M(1, 0.25f, 0.6f, 1, -3, 5),
        M(0.01f, 0.003f, -0.002f, 0.02f, 100, 200),
        M(250, -10, 3, 180, -1000, 2500),
    };
    return samples[i];
}
// Must equal the number of entries in samples: the loops run up to it and Sample does not check
// its index.
constexpr int kSamples = 9;

} // namespace

// The cases pin the tolerances from both sides: an offset of 0.00005 still counts as none while
// 0.001 is a translation. An all-zero matrix is a plain scale, as zero is not negative, and a half
// turn is a negative scale because it only puts -1 on the diagonal.
TEST(Matrix, FlagsFollowTheValues)
{
    struct Case {
        TQzMatrixData m;
        F flag;
    } cases[] = {
        { M(1, 0, 0, 1, 0.00005f, 0), F::mfIdentity },
        { M(1, 0, 0, 1, 0.001f, 0), F::mfTranslation },
        { M(1.00005f, 0, 0, 0.99995f, 0, 0), F::mfIdentity },
        { M(2, 0, 0, 2, 10, 5), F::mfScale },
        { M(0, 0, 0, 0, 0, 0), F::mfScale },
        { M(-1, 0, 0, 1, 0, 0), F::mfNegativeScale },
        { M(1, 0, 0, -2, 3, 3), F::mfNegativeScale },
        { M(1, 0, 0.5f, 1, 0, 0), F::mfRotation }, // a shear counts as rotation
        { M(1, 0.0000005f, 0, 1, 0, 0), F::mfIdentity },
        { Rotation(90), F::mfRotation },
        { Rotation(180), F::mfNegativeScale },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.m.Flags, c.flag) << c.m.m11 << "," << c.m.m12 << "," << c.m.m21 << "," << c.m.m22 << "," << c.m.dx
                                     << "," << c.m.dy;
}

// The result must stay ordered when the matrix mirrors: with m11 = -1, x from 0 to 10 maps to 0
// and -10, and the smaller one has to become Left.
TEST(Matrix, TransformRectByKind)
{
    struct Case {
        TQzMatrixData m;
        TRectF in, out;
    } cases[] = {
        { M(1, 0, 0, 1, 0, 0), { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        { M(1, 0, 0, 1, 5, -5), { 0, 0, 10, 10 }, { 5, -5, 15, 5 } },
        { M(2, 0, 0, 3, 1, 1), { 0, 0, 10, 10 }, { 1, 1, 21, 31 } },
        { M(-1, 0, 0, 1, 0, 0), { 0, 0, 10, 10 }, { -10, 0, 0, 10 } },
        { Rotation(90), { 0, 0, 10, 20 }, { -20, 0, 0, 10 } },
        // 45 degrees: the box of the turned square is wider than the two
        // corners alone give.
        { Rotation(45), { 0, 0, 10, 10 }, { -7.0710678f, 0, 7.0710678f, 14.142136f } },
    };
    // For the 45 degree case, corners (10,0) and (0,10) land at x = 7.07 and -7.07, while (0,0)
    // and (10,10) both land at x = 0. Using those last two alone would give a box of no width.
    for (const Case& c : cases) {
        const TRectF r = c.m.TransformRect(c.in);
        EXPECT_NEAR(r.Left, c.out.Left, 1e-5);
        EXPECT_NEAR(r.Top, c.out.Top, 1e-5);
        EXPECT_NEAR(r.Right, c.out.Right, 1e-5);
        EXPECT_NEAR(r.Bottom, c.out.Bottom, 1e-5);
    }
    // Fixes the direction of turning: a positive angle takes the x axis towards the y axis, as in
    // cairo.
    const TPointF p = Rotation(90).TransformPoint(TPointF { 1, 0 });
    EXPECT_NEAR(p.X, 0, 1e-6);
    EXPECT_NEAR(p.Y, 1, 1e-6);
    // Integer points round halves to even.
    EXPECT_EQ(M(0.5f, 0, 0, 0.5f, 0, 0).TransformPoint(plat::TPoint { 5, 3 }), (plat::TPoint { 2, 2 }));
}

TEST(Matrix, MultiplyKeepsFlagsAndOffsets)
{
    // The argument acts first, so the point is scaled and then moved, and the offset stays 10,5.
    TQzMatrixData t = M(1, 0, 0, 1, 10, 5);
    t.Multiply(M(2, 0, 0, 2, 0, 0));
    EXPECT_EQ(t.Flags, F::mfScale);
    ExpectValues(t, { 2, 0, 0, 2, 10, 5 });

    // The other way round, the offset is added first and then doubled to 20,10.
    TQzMatrixData s = M(2, 0, 0, 2, 0, 0);
    s.Multiply(M(1, 0, 0, 1, 10, 5));
    EXPECT_EQ(s.Flags, F::mfScale);
    ExpectValues(s, { 2, 0, 0, 2, 20, 10 });

    TQzMatrixData i;
    i.Multiply(M(1, 0, 0, 1, 3, 4));
    EXPECT_EQ(i.Flags, F::mfTranslation);
    i.Multiply(M(-1, 0, 0, 1, 0, 0));
    EXPECT_EQ(i.Flags, F::mfNegativeScale);

    // Translate raises an identity but never lowers a flag.
    TQzMatrixData back;
    back.Translate(5, 0);
    back.Translate(-5, 0);
    // The offset is back at 0, yet the flag still says translation. A flag may thus claim more
    // than the values need, so it can't be used to test for an exact identity after Translate.
    EXPECT_EQ(back.Flags, F::mfTranslation);
}

TEST(Matrix, ArithmeticAgreesWithCairo)
{
    for (int a = 0; a < kSamples; ++a) {
        SCOPED_TRACE(a);
        const TQzMatrixData& A = Sample(a);
        const cairo_matrix_t ca = ToCairo(A);
        for (int b = 0; b < kSamples; ++b) {
            SCOPED_TRACE(b);
            // Multiply applies its argument first: cairo's (argument, self).
            TQzMatrixData prod = A;
            prod.Multiply(Sample(b));
            const cairo_matrix_t cb = ToCairo(Sample(b));
            cairo_matrix_t cp;
            cairo_matrix_multiply(&cp, &cb, &ca);
            ExpectSame(prod, cp);
        }

        TQzMatrixData inv = A;
        inv.Inverse();
        cairo_matrix_t ci = ca;
        ASSERT_EQ(cairo_matrix_invert(&ci), CAIRO_STATUS_SUCCESS);
        ExpectSame(inv, ci);

        for (TPointF p : { TPointF { 0, 0 }, TPointF { 3.5f, -2 }, TPointF { -120, 640.25f } }) {
            const TPointF q = A.TransformPoint(p);
            // Cairo transforms the doubles in place, so they start as copies of the float point.
            double x = p.X, y = p.Y;
            cairo_matrix_transform_point(&ca, &x, &y);
            EXPECT_TRUE(Close(q.X, x));
            EXPECT_TRUE(Close(q.Y, y));
        }

        // Translate, Scale and Rotate apply after the matrix.
        TQzMatrixData t = A, s = A, r = A;
        t.Translate(7, -3);
        s.Scale(1.5f, -0.5f);
        r.Rotate(30);
        cairo_matrix_t op, res;
        cairo_matrix_init_translate(&op, 7, -3);
        cairo_matrix_multiply(&res, &ca, &op);
        ExpectSame(t, res);
        cairo_matrix_init_scale(&op, 1.5, -0.5);
        cairo_matrix_multiply(&res, &ca, &op);
        ExpectSame(s, res);
        // Cairo takes radians where Rotate takes degrees.
        cairo_matrix_init_rotate(&op, 30 * M_PI / 180);
        cairo_matrix_multiply(&res, &ca, &op);
        ExpectSame(r, res);
    }
}

TEST(Matrix, InverseOfSmallAndSingularMatrices)
{
    TQzMatrixData m = M(2, 0, 0, 4, 6, 8);
    EXPECT_TRUE(m.Inverse());
    // x' = 2x + 6 turns into x = 0.5x' - 3, and y' = 4y + 8 into y = 0.25y' - 2.
    ExpectValues(m, { 0.5, 0, 0, 0.25, -3, -2 });

    // A small scale is not singular: it must not collapse into the identity.
    TQzMatrixData small = M(0.005f, 0, 0, 0.005f, 1, 2);
    EXPECT_TRUE(small.Inverse());
    // 1 / 0.005 is 200, and the offsets become -1 * 200 and -2 * 200. The wider tolerance covers
    // 0.005 not being exact as a float.
    ExpectValues(small, { 200, 0, 0, 200, -200, -400 }, 1e-3);
    EXPECT_EQ(small.Flags, F::mfScale);

    // A zero determinant, such as 1 * 4 - 2 * 2, resets the whole matrix to the identity, offset
    // included. Inverse still returns true, so its result does not tell callers that the matrix
    // was singular.
    for (TQzMatrixData singular : { M(0, 0, 0, 0, 5, 5), M(1, 2, 2, 4, 1, 1), M(3, 0, 0, 0, 0, 0) }) {
        EXPECT_TRUE(singular.Inverse());
        EXPECT_EQ(singular.Flags, F::mfIdentity);
        ExpectValues(singular, { 1, 0, 0, 1, 0, 0 });
    }
}

TEST(Matrix, CssText)
{
    // The record and the object wrapper write a scale with an offset differently: one matrix()
    // against separate translate and scale. The leading spaces are part of the expected text,
    // numbers lose their leading zero and are rounded to four decimals, and an identity gives an
    // empty text.
    struct Case {
        TQzMatrixData m;
        bool px;
        const char16_t *record, *object;
    } cases[] = {
        { M(2, 0, 0, 2, 10, 5), false, u"matrix(2,0,0,2,10,5)", u" translate(10,5) scale(2,2)" },
        { M(1, 0, 0, 1, 3.5f, -2), true, u"translate(3.5px,-2px)", u" translate(3.5px,-2px)" },
        { M(2, 0, 0, 3, 0, 0), false, u" scale(2,3)", u" scale(2,3)" },
        { M(1, 0, 0, 1, 0, 0), true, u"", u"" },
        { M(0.5f, 0.25f, -0.25f, 0.5f, 1.23456f, 0), false, u"matrix(.5,.25,-.25,.5,1.2346,0)",
            u"matrix(.5,.25,-.25,.5,1.2346,0)" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.m.AsString(c.px), c.record);
        EXPECT_EQ(TQzCustomMatrix(c.m).AsString(c.px), c.object);
    }
    // The offset of 9,9 must not show up: it is written as 0,0 inside matrix() and left out of the
    // shorter forms.
    EXPECT_EQ(M(0.5f, 0.25f, -0.25f, 0.5f, 9, 9).AsStringScaleRotate(), u"matrix(.5,.25,-.25,.5,0,0)");
    EXPECT_EQ(M(2, 0, 0, 3, 9, 9).AsStringScaleRotate(), u" scale(2,3)");
    EXPECT_EQ(M(1, 0, 0, 1, 9, 9).AsStringScaleRotate(), u"");
}

TEST(MatrixStack, SaveMultiplyRestore)
{
    TQzCustomMatrixStack stack;
    stack.Multiply(M(1, 0, 0, 1, 5, 5));
    const TQzMatrixData before = stack.CurrentMatrix().Matrix;
    stack.SaveState();
    stack.Multiply(M(3, 0, 0, 3, 0, 0));
    EXPECT_EQ(stack.CurrentMatrix().Matrix.Flags, F::mfScale);
    stack.RestoreState();
    ExpectValues(stack.CurrentMatrix().Matrix, { 1, 0, 0, 1, 5, 5 });
    EXPECT_EQ(stack.CurrentMatrix().Matrix.Flags, before.Flags);
    // Count is the number of saved states; the current matrix is not among them.
    EXPECT_EQ(stack.Count(), 0);

    try {
        stack.RestoreState();
        FAIL() << "restoring an empty stack must raise";
    } catch (const plat::EAssertionFailed& e) {
        // Only the start of the message is compared, because a line number follows it. rfind with
        // position 0 matches at the very beginning or not at all.
        EXPECT_EQ(e.Message().rfind(u"Assertion failure (Source\\qzcanvas, line ", 0), 0u);
    }
    // Nothing changed, and the stack still works.
    ExpectValues(stack.CurrentMatrix().Matrix, { 1, 0, 0, 1, 5, 5 });
    stack.SaveState();
    stack.SaveState();
    stack.RestoreState();
    EXPECT_EQ(stack.Count(), 1);
}
