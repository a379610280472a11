// Drawable objects and the plain object list: order, ownership and geometry of the rectangle.

#include "app/TObject.h"
#include "app/TObjectInfo.h"
#include "app/TObjectList.h"

#include <gtest/gtest.h>

namespace {

// Counts its own destruction.
class CountedObject : public TObject {
public:
  explicit CountedObject(int* deletions) : mDeletions(deletions) {}
  ~CountedObject() override { ++*mDeletions; }

private:
  int* mDeletions;
};

}  // namespace

TEST(ObjectList, OrderOfAPlainList) {
  // Declared before the list, so the counter still exists when the list's destructor deletes a and
  // b and they count themselves.
  int deletions = 0;
  TObjectList list;
  auto* a = new CountedObject(&deletions);
  auto* b = new CountedObject(&deletions);
  auto* c = new CountedObject(&deletions);
  list.AddObject(a);
  list.AddObject(b);
  list.AddObject(c);
  // GetObject counts from the oldest object, starting at 0, and gives null past the end.
  EXPECT_EQ(list.GetObject(0), a);
  EXPECT_EQ(list.GetObject(2), c);
  EXPECT_EQ(list.GetObject(3), nullptr);
  EXPECT_EQ(list.GetFirstObject(), c);
  EXPECT_EQ(list.GetLastObject(), c);
  EXPECT_EQ(a->mObjectList, &list);
  list.RemoveObject(0);  // counted from the newest: removes c
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_FALSE(list.FindObject(c));
}

TEST(ObjectList, OwnedObjectsAreDeletedExactlyOnce) {
  int deletions = 0;
  auto list = std::make_unique<TObjectList>();
  auto* owned = new CountedObject(&deletions);
  auto* kept = new CountedObject(&deletions);
  // An object that the list does not own is dropped without being deleted, so the test has to
  // delete it itself.
  kept->mOwnedByList = false;
  auto* direct = new CountedObject(&deletions);
  list->AddObject(owned);
  list->AddObject(kept);
  list->AddObject(direct);
  delete direct;  // takes itself out of the list first
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(list->Count(), 2);
  list->RemoveObject(kept);
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(kept->mObjectList, nullptr);
  // Of the three objects only owned is still in the list, and deleting it raises the count from 1
  // to 2.
  list.reset();
  EXPECT_EQ(deletions, 2);
  delete kept;
}

TEST(ObjectList, LookupByPointTypeAndSelection) {
  TObjectList list;
  auto* back = new TObject();
  back->SetObjectRect(0, 0, 100, 100);
  auto* front = new TObject();
  front->SetObjectRect(10, 10, 20, 20);
  front->mObjectType = platform::FourChar("mask");
  list.AddObject(back);
  list.AddObject(front);
  // Both rectangles hold (15, 15) and the object added later wins; (50, 50) lies in the first
  // alone.
  EXPECT_EQ(list.GetObject(platform::Point{15, 15}), front);
  EXPECT_EQ(list.GetObject(platform::Point{50, 50}), back);
  EXPECT_EQ(list.GetObject(platform::FourChar("mask")), front);
  EXPECT_EQ(list.GetObject(platform::FourChar("latt")), nullptr);
  EXPECT_EQ(list.GetSelectedObject(), nullptr);
  back->Select(true);
  EXPECT_EQ(list.GetSelectedObject(), back);
}

TEST(ObjectList, RectangleGeometry) {
  TObject object;
  object.SetObjectRect(0, 0, 10, 10);
  object.Size(5, 5);
  // Resizing keeps the centre at 5, with the half size rounded down: 5 - 5/2 = 5 - 2 = 3, and 3 +
  // 5 = 8.
  EXPECT_EQ(object.mObjectRect, platform::MakeRect(3, 3, 8, 8));
  object.PositionTopLeft(10, 20);
  // The first argument, 10, lands in the second place of MakeRect here, whereas Shift below adds
  // its first argument to the first and third places.
  EXPECT_EQ(object.mObjectRect, platform::MakeRect(20, 10, 25, 15));
  object.PositionCenter(0, 0);
  EXPECT_EQ(object.mObjectRect, platform::MakeRect(-2, -2, 3, 3));
  object.Shift(2, 1);
  EXPECT_EQ(object.mObjectRect, platform::MakeRect(0, -1, 5, 4));
  // The object spans 0 to 5 and -1 to 4, so the two overlap; a rectangle that starts at 5 merely
  // touches it and does not count.
  EXPECT_TRUE(object.InRect(platform::MakeRect(4, 3, 9, 9)));
  EXPECT_FALSE(object.InRect(platform::MakeRect(5, 0, 9, 9)));
}

TEST(ObjectList, CopyAndAssignmentOfObjects) {
  TObject source;
  source.SetObjectRect(1, 2, 3, 4);
  source.SetInfo("described");
  source.mMagnification = 2;
  const std::unique_ptr<TObject> copy(new TObject(&source));
  EXPECT_EQ(copy->mMagnification, 2);
  EXPECT_EQ(copy->GetObjectInfoText(), "described");
  EXPECT_EQ(copy->mInfo->mObject, nullptr);  // not attached yet
  TObject target;
  target.mMagnification = 3;
  target = source;
  // Assignment leaves the target's magnification alone, unlike the copy constructor, but takes the
  // rectangle and attaches the info to the target.
  EXPECT_EQ(target.mMagnification, 3);
  EXPECT_EQ(target.mObjectRect, source.mObjectRect);
  EXPECT_EQ(target.mInfo->mObject, &target);
}
