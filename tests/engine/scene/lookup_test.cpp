#include <utility>

#include "engine/scene/object.h"
#include "tests/engine/support/scene_test.h"

namespace Corvendale::Engine {
namespace {

class Plain : public Component {};

class Base : public Component {};
class Derived : public Base {};
class FurtherDerived : public Derived {};

// Interfaces with state of their own, so that they do not share an address with the component.
class Named {
 public:
  virtual ~Named() = default;
  int name = 1;
};
class Counted {
 public:
  virtual ~Counted() = default;
  int count = 2;
};

class NamedBase : public Base, public Named {};
// The component part of it is not at its start.
class CountedFirst : public Counted, public Component {};

class LookupTest : public Testing::SceneTest {};

TEST_F(LookupTest, ALookupFindsTheFirstComponentOfTheTypeWhateverItsClassAndAtTheRightAddress) {
  Object& object = AddObject();
  Plain& plain = object.Add<Plain>();
  NamedBase& namedBase = object.Add<NamedBase>();
  CountedFirst& countedFirst = object.Add<CountedFirst>();
  FurtherDerived& further = object.Add<FurtherDerived>();
  Derived& derived = object.Add<Derived>();

  // Twice, since the first lookup of each type learns which classes are not it.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(object.Get<Plain>(), &plain);
    EXPECT_EQ(object.Get<Component>(), &plain);
    EXPECT_EQ(object.Get<Base>(), &namedBase);
    EXPECT_EQ(object.Get<Named>(), static_cast<Named*>(&namedBase));
    EXPECT_EQ(object.Get<NamedBase>(), &namedBase);
    EXPECT_EQ(object.Get<Counted>(), static_cast<Counted*>(&countedFirst));
    EXPECT_EQ(object.Get<CountedFirst>(), &countedFirst);
    EXPECT_EQ(object.Get<Derived>(), &further);
    EXPECT_EQ(object.Get<FurtherDerived>(), &further);
    EXPECT_THAT(object.AllInChildren<Derived>(), testing::ElementsAre(&further, &derived));
    EXPECT_EQ(object.Get<Named>()->name, 1);
    EXPECT_EQ(object.Get<Counted>()->count, 2);
  }

  // A class passed over by one type's lookup is still found by another's, and the classes passed over before are
  // found where they are what is sought.
  Object& other = AddObject();
  EXPECT_EQ(other.Get<Base>(), nullptr);
  EXPECT_EQ(other.Get<Named>(), nullptr);
  Derived& alone = other.Add<Derived>();
  EXPECT_EQ(other.Get<Base>(), &alone);
  EXPECT_EQ(other.Get<Named>(), nullptr);
  EXPECT_EQ(other.Get<Plain>(), nullptr);
}

TEST_F(LookupTest, LookupsReachUpAndDownTheTreeAndPassOverWhatIsDestroyed) {
  Object& top = AddObject("top");
  Object& middle = top.AddChild("middle");
  Object& bottom = middle.AddChild("bottom");
  Object& side = top.AddChild("side");
  Base& topBase = top.Add<Base>();
  bottom.Add<Plain>();
  Derived& bottomDerived = bottom.Add<Derived>();
  NamedBase& sideNamed = side.Add<NamedBase>();
  middle.Add<Plain>();

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(bottom.GetInParents<Base>(), &bottomDerived);
    EXPECT_EQ(middle.GetInParents<Base>(), &topBase);
    EXPECT_EQ(middle.GetInParents<Named>(), nullptr);
    EXPECT_EQ(middle.GetInChildren<Derived>(), &bottomDerived);
    EXPECT_EQ(top.GetInChildren<Named>(), static_cast<Named*>(&sideNamed));
    EXPECT_THAT(top.AllInChildren<Base>(), testing::ElementsAre(&topBase, &bottomDerived, &sideNamed));
    std::vector<Named*> named;
    top.ForEachInChildren<Named>([&](Named& each) { named.push_back(&each); });
    EXPECT_THAT(named, testing::ElementsAre(static_cast<Named*>(&sideNamed)));
  }

  bottomDerived.Destroy();
  EXPECT_EQ(bottom.GetInParents<Base>(), &topBase);
  EXPECT_EQ(middle.GetInChildren<Base>(), nullptr);
  EXPECT_THAT(top.AllInChildren<Base>(), testing::ElementsAre(&topBase, &sideNamed));
}

// More types than the lookups remember what each class is not: those beyond are still found, or not, by casting.
template <int N>
class Numbered : public Component {};

template <int... N>
void ExpectEachNumberedFoundOnlyOnItsOwn(Object& holder, std::integer_sequence<int, N...> /*numbers*/) {
  const auto expect = [&]<int Each>() {
    auto& own = holder.AddChild().Add<Numbered<Each>>();
    EXPECT_EQ(holder.Get<Numbered<Each>>(), nullptr) << Each;
    EXPECT_EQ(own.Owner().template Get<Numbered<Each>>(), &own) << Each;
    EXPECT_EQ(holder.GetInChildren<Numbered<Each>>(), &own) << Each;
  };
  (expect.template operator()<N>(), ...);
}

TEST_F(LookupTest, LookupsOfMoreTypesThanAreRememberedStillFindTheirOwn) {
  Object& holder = AddObject();
  holder.Add<Plain>();
  holder.Add<Derived>();
  ExpectEachNumberedFoundOnlyOnItsOwn(holder, std::make_integer_sequence<int, 600>());
  EXPECT_NE(holder.Get<Base>(), nullptr);
}

}  // namespace
}  // namespace Corvendale::Engine
