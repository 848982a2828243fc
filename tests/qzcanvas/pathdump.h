#pragma once
// Records of a custom path as short text for expectations: one letter per
// record kind and its points with up to 3 fraction digits, e.g.
// "M0,0 L10,0 C1,2 3,4 5,6 A0,0 20,20 180,90 E0,0 4,4 Z".

#include <string>

#include "qzcanvas/path/custompath.h"
#include "qzutils/numutils.h"

inline std::string DumpPath(const qz::TQzCustomPath& p)
{
    using K = qz::TQzPathRecKind;
    auto num = [](float v) { return plat::StringToUTF8(qz::FloatToStrDigits(v, 3)); };
    auto pt = [&](const plat::TPointF& q) { return num(q.X) + "," + num(q.Y); };
    std::string s;
    for (int i = 0; i < p.Count(); ++i) {
        const qz::TQzPathRec& r = *p.GetRec(i);
        if (!s.empty())
            s += ' ';
        static const char letters[] = "MLCASZEQP";
        s += letters[int(r.Kind)];
        if (r.Kind == K::prMoveTo || r.Kind == K::prLineTo)
            s += pt(r.Point);
        for (size_t j = 0; j < r.Points.size(); ++j)
            s += (j ? " " : "") + pt(r.Points[j]);
    }
    return s;
}

inline std::string DumpParsed(const char* data)
{
    qz::TQzCustomPath p(false);
    p.Parse(plat::U(data));
    return DumpPath(p);
}
