#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/objhandle.h"
#include "platform/platform.h"

namespace outer::inner {
struct TSample : plat::TObject { };
template <class T> struct THolder : plat::TObject {
};
} // namespace outer::inner

TEST(Object, ClassNameIsTheDynamicClassWithoutNamespaces)
{
    outer::inner::TSample sample;
    const plat::TObject& asBase = sample;
    EXPECT_EQ(asBase.ClassName(), u"TSample");
    EXPECT_EQ(plat::TObject().ClassName(), u"TObject");
    // Namespaces inside template arguments stay.
    EXPECT_EQ(outer::inner::THolder<outer::inner::TSample>().ClassName(), u"THolder<outer::inner::TSample>");
}

// Handles are read without the table's lock while other threads make and
// withdraw them (slots reused, the table growing by new chunks): a live
// object's handle keeps resolving to it, a stale one to nothing.
TEST(Object, HandlesResolveWhileOtherThreadsMakeAndWithdrawThem)
{
    using plat::TObjectHandles;
    plat::TObject kept;
    const uint64_t live = TObjectHandles::HandleOf(&kept);
    uint64_t stale;
    {
        plat::TObject gone;
        stale = TObjectHandles::HandleOf(&gone);
    }
    std::atomic<bool> stop { false };
    std::vector<std::thread> churn;
    for (int k = 0; k < 2; ++k)
        churn.emplace_back([&] {
            // More objects than one chunk of slots holds, so that the table grows.
            std::vector<std::unique_ptr<plat::TObject>> objs;
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < 5000; ++i) {
                    objs.push_back(std::make_unique<plat::TObject>());
                    EXPECT_EQ(TObjectHandles::Resolve(TObjectHandles::HandleOf(objs.back().get())), objs.back().get());
                }
                objs.clear();
            }
        });
    int wrong = 0;
    std::thread reader([&] {
        while (!stop.load()) {
            wrong += TObjectHandles::Resolve(live) != &kept;
            bool alive = true;
            wrong += TObjectHandles::Resolve(stale, &alive) != nullptr || alive;
        }
    });
    for (auto& t : churn)
        t.join();
    stop = true;
    reader.join();
    EXPECT_EQ(wrong, 0);
}

namespace {
enum class TColourBit { cbRed, cbGreen, cbBlue, cbLast = 63 };
}

TEST(EnumSet, SetOperations)
{
    using S = plat::TEnumSet<TColourBit>;
    S a { TColourBit::cbRed, TColourBit::cbLast };
    EXPECT_TRUE(a.Contains(TColourBit::cbLast));
    EXPECT_FALSE(a.Contains(TColourBit::cbGreen));
    S b { TColourBit::cbGreen, TColourBit::cbLast };
    EXPECT_EQ(a + b, (S { TColourBit::cbRed, TColourBit::cbGreen, TColourBit::cbLast }));
    EXPECT_EQ(a - b, S { TColourBit::cbRed });
    EXPECT_EQ(a * b, S { TColourBit::cbLast });
    EXPECT_TRUE(S().Empty());
    EXPECT_TRUE(S { TColourBit::cbLast }.SubsetOf(b));
    EXPECT_FALSE(b.SubsetOf(S { TColourBit::cbLast }));
    EXPECT_TRUE(a.Exclude(TColourBit::cbRed).Exclude(TColourBit::cbLast).Empty());
}

namespace {
enum class TSmallBit { sbFirst, sbTop = 31 };
}

TEST(EnumSet, NarrowStorageHoldsItsTopBit)
{
    using S = plat::TEnumSet<TSmallBit, uint32_t>;
    static_assert(sizeof(S) == 4);
    S s { TSmallBit::sbTop };
    EXPECT_EQ(s.Bits(), 0x80000000u);
    EXPECT_EQ((s + S { TSmallBit::sbFirst }).Bits(), 0x80000001u);
    EXPECT_TRUE(s.Exclude(TSmallBit::sbTop).Empty());
}

TEST(EnumSet, AtomicSetLosesNoUpdateOfAnotherThread)
{
    plat::TAtomicEnumSet<TSmallBit, uint32_t> flags;
    // Each thread toggles its own bit many times; a plain read-modify-write
    // would lose the other thread's bit now and then.
    auto toggle = [&flags](TSmallBit bit) {
        for (int i = 0; i < 20000; ++i) {
            flags.Include(bit);
            flags.Exclude(bit);
        }
        flags.Include(bit);
    };
    std::thread a(toggle, TSmallBit::sbFirst);
    std::thread b(toggle, TSmallBit::sbTop);
    a.join();
    b.join();
    EXPECT_EQ(flags.Bits(), 0x80000001u);
    EXPECT_EQ(flags.Load(), (plat::TEnumSet<TSmallBit, uint32_t> { TSmallBit::sbFirst, TSmallBit::sbTop }));
}
