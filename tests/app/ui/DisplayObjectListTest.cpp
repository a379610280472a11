/*
 * Checks the front-to-back order a TDisplayObjectList keeps and what a copied object takes along
 * from its original. The fixture gives each test a new list holding three objects, whose Draw
 * calls append to one shared string, so the drawing order can be compared as text. Order() gives
 * the same kind of text for the list itself, read from index 0, the front.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TDisplayObjectList.h"
#include "app/TObject.h"
#include "platform/ui/OffscreenWorld.h"

namespace {

// Writes its name into a journal when drawn.
class TNamedObject : public TObject {
public:
  TNamedObject(std::string name, std::string* journal) : mName(std::move(name)), mJournal(journal) {
    SetObjectRect(0, 0, 50, 50);
  }
  void Draw(platform::TPort&, bool) override { *mJournal += mName; }

private:
  std::string mName;
  std::string* mJournal;
};

class DisplayList : public ::testing::Test {
protected:
  DisplayList() {
    for (TObject* object : {a, b, c}) list.AddObject(object);
  }
  // Front to back.
  std::string Order() const {
    std::string order;
    for (int i = 0; i < list.Count(); ++i)
      order += list.GetObject(i) == a ? "A" : list.GetObject(i) == b ? "B" : "C";
    return order;
  }

  // Declared before the objects that keep its address and before the list, so it is destroyed
  // after the list.
  std::string drawn;
  TNamedObject* a = new TNamedObject("A", &drawn);
  TNamedObject* b = new TNamedObject("B", &drawn);
  TNamedObject* c = new TNamedObject("C", &drawn);
  TDisplayObjectList list;
};

TEST_F(DisplayList, NewestIsInFrontDrawnLastAndHitFirst) {
  EXPECT_EQ(Order(), "CBA");
  EXPECT_EQ(list.GetFirstObject(), a);  // the back object
  EXPECT_EQ(list.GetObject(3), nullptr);
  // All three objects have the same rectangle, so this point lies in each of them and only the
  // search order decides.
  EXPECT_EQ(list.GetObject(platform::Point{10, 10}), c);
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 8, 8), 32);
  list.DrawObjects(world.Port());
  EXPECT_EQ(drawn, "ABC");
}

TEST_F(DisplayList, ZOrderOperationsExchangePlaces) {
  struct Case {
    void (TDisplayObjectList::*operation)(TObject*);
    char object;
    const char* expected;
  };
  // From CBA, BringToFront on A swaps it with C and leaves B in the middle, giving ABC; sliding A
  // past both would give ACB. The last four rows act on an object already at that end and change
  // nothing.
  const Case cases[] = {
      {&TDisplayObjectList::BringToFront, 'A', "ABC"}, {&TDisplayObjectList::BringForward, 'A', "CAB"},
      {&TDisplayObjectList::SendBackward, 'C', "BCA"}, {&TDisplayObjectList::SendToBack, 'C', "ABC"},
      {&TDisplayObjectList::SendToBack, 'A', "CBA"},   {&TDisplayObjectList::BringToFront, 'C', "CBA"},
      {&TDisplayObjectList::BringForward, 'C', "CBA"}, {&TDisplayObjectList::SendBackward, 'A', "CBA"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(1, k.object) + " -> " + k.expected);
    // Back to the starting order C, B, A.
    list.RemoveObject(a);
    list.RemoveObject(b);
    list.RemoveObject(c);
    // Order() compares addresses, so the members must point at the objects now in the list.
    a = new TNamedObject("A", &drawn);
    b = new TNamedObject("B", &drawn);
    c = new TNamedObject("C", &drawn);
    for (TObject* object : {a, b, c}) list.AddObject(object);
    (list.*k.operation)(k.object == 'A' ? a : k.object == 'B' ? b : c);
    EXPECT_EQ(Order(), k.expected);
  }
  TObject stranger;
  list.BringToFront(&stranger);
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(DisplayList, ACopyBelongsToNoListAndNoWindow) {
  a->SetInfo("spot 3");
  a->SetMagnification(2.0f);
  TObject* copy = a->Copy();
  EXPECT_EQ(copy->mObjectList, nullptr);
  EXPECT_EQ(copy->GetWindow(), nullptr);
  EXPECT_EQ(copy->GetObjectRect(), a->GetObjectRect());
  EXPECT_EQ(copy->GetObjectInfoText(), "spot 3");
  // The magnification of 2 stays with the original, unlike the rectangle and the info text.
  EXPECT_FLOAT_EQ(copy->mMagnification, 1.0f);
  delete copy;  // must not touch the list that holds the original
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.FindObject(a));
}

}  // namespace
