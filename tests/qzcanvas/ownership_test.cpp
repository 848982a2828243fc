// Who frees what: the display list of a vector image, the current list of
// the recording canvas and the image of an image record. Each was a raw
// pointer with an ownership flag beside it, so reassigning one leaked the
// old object or freed a lent one; an own object is now freed exactly once,
// when it is replaced or its holder goes, and a lent one never.

#include <gtest/gtest.h>

#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metarecords.h"
#include "replaycanvas.h"

using namespace qz;
using namespace qz::test;

namespace {

// A record that counts its own end, to see when its list is freed.
class TFreedRec final : public TQzMetaCanvasRec {
public:
    explicit TFreedRec(int& AFreed)
        : FFreed(AFreed)
    {
    }
    ~TFreedRec() override { ++FFreed; }
    void Draw(TQzCanvas&, float) override { }

private:
    int& FFreed;
};

std::unique_ptr<TQzMetaList> CountedList(int& Freed)
{
    auto list = std::make_unique<TQzMetaList>(true);
    list->Add(std::make_unique<TFreedRec>(Freed));
    return list;
}

class TFreedImage final : public TQzImage {
public:
    explicit TFreedImage(int& AFreed)
        : FFreed(AFreed)
    {
    }
    ~TFreedImage() override { ++FFreed; }

private:
    int& FFreed;
};

TEST(Ownership, AVectorImageFreesItsOwnListAndNeverALentOne)
{
    int freed = 0;
    TQzMetaList lent(true);
    lent.Add(std::make_unique<TFreedRec>(freed));
    {
        TQzImage image;
        image.SetMetaList(CountedList(freed));
        image.SetMetaList(CountedList(freed));
        EXPECT_EQ(freed, 1);
        image.ShareMetaList(&lent);
        EXPECT_EQ(freed, 2);
        EXPECT_TRUE(image.SharedList());
        EXPECT_EQ(image.MetaList(), &lent);
        image.SetMetaList(CountedList(freed));
        EXPECT_FALSE(image.SharedList());
        image.ShareMetaList(&lent);
    }
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(lent.Count(), 1);
}

TEST(Ownership, TheRecordingCanvasFreesTheListItMadeUnlessTaken)
{
    QzMeasureCanvasClass = ReplayCanvasClass();
    int freed = 0;
    {
        std::unique_ptr<TQzCanvas> canvas = TQzMetaCanvas::Class()->Create();
        auto& m = static_cast<TQzMetaCanvas&>(*canvas);
        TQzCanvasScene scene;
        scene.Init(plat::TRect(0, 0, 10, 10), nullptr);
        m.BeginScene(scene);
        m.Meta()->Add(std::make_unique<TFreedRec>(freed));
        m.EndScene();
        // Another list in its place: the canvas's own goes.
        TQzMetaList lent(true);
        m.SetMeta(&lent);
        EXPECT_EQ(freed, 1);
        m.SetMeta(nullptr);
        // The list of a new scene, taken, is the caller's.
        m.BeginScene(scene);
        m.Meta()->Add(std::make_unique<TFreedRec>(freed));
        m.EndScene();
        std::unique_ptr<TQzMetaList> taken = m.TakeMeta();
        EXPECT_EQ(m.Meta(), nullptr);
        ASSERT_NE(taken, nullptr);
        m.BeginScene(scene);
        m.Meta()->Add(std::make_unique<TFreedRec>(freed));
        m.EndScene();
        EXPECT_EQ(freed, 1);
        // Paging replaces the canvas's own list by the pages' lists.
        m.BeginPaging(210, 297, 96);
        m.NewPage(TCSSOrientation::coPortrait);
        EXPECT_EQ(freed, 2);
        m.EndPaging();
        EXPECT_EQ(m.TakeMeta(), nullptr);
        taken.reset();
        EXPECT_EQ(freed, 3);
    }
    EXPECT_EQ(freed, 3);
    QzMeasureCanvasClass = nullptr;
}

TEST(Ownership, AnImageRecordFreesOnlyTheImageItMade)
{
    int freed = 0;
    TQzImage lent;
    {
        TQzMetaImageRec rec(nullptr, plat::TRectF(0, 0, 1, 1), 1);
        rec.SetOwnImage(std::make_unique<TFreedImage>(freed));
        rec.SetOwnImage(std::make_unique<TFreedImage>(freed));
        EXPECT_EQ(freed, 1);
        // Drawing another image leaves the own one to the record.
        rec.Image = &lent;
        EXPECT_EQ(freed, 1);
    }
    EXPECT_EQ(freed, 2);
    TQzMetaImageRec unified(nullptr, plat::TRectF(0, 0, 1, 1), 1);
    unified.SetOwnImage(std::make_unique<TFreedImage>(freed));
    unified.Unify();
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(unified.Image, nullptr);
}

} // namespace
