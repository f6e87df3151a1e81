/*
 * Checks that the object is deleted exactly when its last reference goes, using a counter that
 * Tracked raises in its destructor.
 */
#include "rtc_base/ref_count.h"
#include "api/scoped_refptr.h"
#include "gtest/gtest.h"
#include "rtc_base/ref_counted_object.h"

namespace rtc {
namespace {

class Tracked : public RefCountInterface {
 public:
  explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
  ~Tracked() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(RefCountTest, LastReleaseDeletes) {
  int destroyed = 0;
  {
    scoped_refptr<RefCountedObject<Tracked>> a(
        new RefCountedObject<Tracked>(&destroyed));
    EXPECT_TRUE(a->HasOneRef());
    scoped_refptr<Tracked> b = a;
    EXPECT_FALSE(a->HasOneRef());
    scoped_refptr<Tracked> c = std::move(b);
    EXPECT_EQ(b.get(), nullptr);
    // Drops c's reference by hand, from 2 to 1, so the AddRef below must restore it; otherwise c
    // would later release a reference it no longer has.
    EXPECT_EQ(c->Release(), RefCountReleaseStatus::kOtherRefsRemained);
    c->AddRef();
    a = nullptr;
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(RefCountTest, ReleaseHandsOverTheReference) {
  int destroyed = 0;
  scoped_refptr<Tracked> a(new RefCountedObject<Tracked>(&destroyed));
  Tracked* raw = a.release();
  EXPECT_EQ(a.get(), nullptr);
  EXPECT_EQ(destroyed, 0);
  // release() left the count at 1 without an owner, so this call must drop it or the object leaks.
  EXPECT_EQ(raw->Release(), RefCountReleaseStatus::kDroppedLastRef);
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace rtc
