/*
 * Builds small object trees in a scene, runs them frame by frame, and checks which notices
 * components get, in what order they update, when waits end, which render nodes an object lists as
 * running, and where its world transform lies. Probes append their notices to one string held by
 * the fixture, and a test empties that string before the part it looks at. Start notices and
 * updates come with a frame, so most tests run one after setting up. The render node and transform
 * tests work out the expected value afresh, from the components or the local transforms, and
 * compare it with what the object reports.
 */
#include <cmath>
#include <random>
#include <stdexcept>

#include "engine/render/renderers.h"
#include "tests/engine/support/scene_test.h"

namespace Corvendale::Engine {
namespace {

using Testing::IsNear;

// Writes each notice into a shared trace.
class Probe : public Component {
 public:
  Probe(std::string& trace, std::string name) : trace(trace), name(std::move(name)) {}

  // Takes the text by value because a coroutine copies its parameters into its own frame. A
  // reference could point to a string that is gone by the time the wait ends.
  Task<> Note(std::string what, double afterSeconds) {
    co_await WaitSeconds(afterSeconds);
    Write(what);
  }

  // Work to do at each update; when empty, an update does nothing.
  std::function<void()> onUpdate;

 private:
  void Write(const std::string& what) { trace += name + "." + what + " "; }
  void OnCreated() override { Write("created"); }
  void OnEnabled() override { Write("on"); }
  void Start() override { Write("start"); }
  // Writes nothing to the trace itself, so the expected traces do not depend on how many frames
  // were run.
  void Update() override {
    if (onUpdate) onUpdate();
  }
  void OnDisabled() override { Write("off"); }
  void OnDestroyed() override { Write("destroyed"); }
  void OnQuit() override { Write("quit"); }

  // A reference, so that probes given the same string write into one sequence, which shows the
  // order between probes as well as within one.
  std::string& trace;
  std::string name;
};

class LifeCycleTest : public Testing::SceneTest {
 public:
  // The object and its probe share the name, so the prefix in the trace is also what Find looks
  // for.
  Probe& AddProbe(Object& parent, const std::string& name) { return parent.AddChild(name).Add<Probe>(trace, name); }
  // Leaves the trace empty, so the next check sees only what was written since this one.
  std::string TakeTrace() { return std::exchange(trace, {}); }

  std::string trace;
};

TEST_F(LifeCycleTest, AllAreCreatedBeforeAnyStartsAndInactiveOnesWait) {
  // Nothing is told to the probes while the callback is still building the group. Their created
  // and enabled notices come once it returns, before any frame has run, and the start notices wait
  // for the next frame.
  Object& group = Instantiate(scene.Root(), "Group", [&](Object& object) {
    AddProbe(object, "a");
    AddProbe(object, "hidden").Owner().SetActive(false);
    AddProbe(object, "b");
    EXPECT_EQ(trace, "");
  });
  EXPECT_EQ(TakeTrace(), "a.created a.on b.created b.on ");
  RunFrames();
  EXPECT_EQ(TakeTrace(), "a.start b.start ");

  // The hidden probe has had no notice at all up to here, so its first activation brings the full
  // sequence, not just the enabled one.
  group.Find("hidden")->SetActive(true);
  RunFrames();
  EXPECT_EQ(TakeTrace(), "hidden.created hidden.on hidden.start ");
}

TEST_F(LifeCycleTest, AnOlderObjectFirstActivatedInsideATemplateIsCreatedWithIt) {
  // Switched off before a frame has run, so this probe has not been created yet when the template
  // below activates it.
  Object& older = AddProbe(scene.Root(), "older").Owner();
  older.SetActive(false);
  RunFrames();

  // The activated object is not part of the group being built, yet its notices are held back in
  // the same way, and each must come exactly once.
  Instantiate(scene.Root(), "Group", [&](Object&) {
    older.SetActive(true);
    EXPECT_EQ(trace, "");
  });
  RunFrames();

  EXPECT_EQ(trace, "older.created older.on older.start ");
}

TEST_F(LifeCycleTest, DeactivationStopsUpdatesAndRoutinesButNotTasks) {
  Probe& probe = AddProbe(scene.Root(), "a");
  int updates = 0;
  probe.onUpdate = [&] { ++updates; };
  RunFrames();
  // Both waits are 0.1 s and would end well within the second that the object spends inactive, so
  // only the way they were started decides which one writes.
  probe.StartRoutine(probe.Note("routine", 0.1));
  probe.StartTask(probe.Note("task", 0.1));
  trace.clear();

  probe.Owner().SetActive(false);
  RunFor(1s);
  probe.Owner().SetActive(true);
  RunFrames();

  // There is no "a.routine" even after reactivation, so a stopped routine is dropped, not paused.
  // Nor is there a second "a.start".
  EXPECT_EQ(trace, "a.off a.task a.on ");
  // One update before deactivation and one after activation; the second in between adds none.
  EXPECT_EQ(updates, 2);
}

TEST_F(LifeCycleTest, WhatRunsWhenAnUpdateEndsKeepsItsTurnAndWhatStoppedComesBackLast) {
  Probe& a = AddProbe(scene.Root(), "a");
  Probe& b = AddProbe(scene.Root(), "b");
  std::string order;
  a.onUpdate = [&] { order += "a"; };
  // Swaps what b does after adding its letter. It is called only between frames, since replacing
  // the function while it runs would destroy the captures it is using.
  const auto bThen = [&](std::function<void()> also) {
    b.onUpdate = [&order, also = std::move(also)] {
      order += "b";
      if (also) also();
    };
  };
  bThen({});
  RunFrames();
  EXPECT_EQ(std::exchange(order, {}), "ab");

  // Off at its turn, on again before the update ends.
  a.SetEnabled(false);
  bThen([&] { a.SetEnabled(true); });
  RunFrames();
  bThen({});
  RunFrames();
  // The first frame gives "b", as a is off at its turn. By the end of that update a is on again
  // and has kept its place before b, so the second frame gives "ab".
  EXPECT_EQ(std::exchange(order, {}), "bab");

  // On at its turn, off before the update ends.
  bThen([&] { a.SetEnabled(false); });
  RunFrames();
  bThen({});
  a.SetEnabled(true);
  RunFrames();
  // The first frame gives "ab" and leaves a off at its end, so a loses its place. Enabled again,
  // it is put behind b, and the second frame gives "ba".
  EXPECT_EQ(std::exchange(order, {}), "abba");
}

TEST_F(LifeCycleTest, ANamedRoutineRunsOnceAtATimeAndAgainWhenItHasEnded) {
  Probe& probe = AddProbe(scene.Root(), "a");
  Routine routine(probe);
  RunFrames();
  trace.clear();

  // Stopping a routine that was never started must do nothing.
  routine.Stop();
  routine.Start(probe.Note("first", 0.5));
  // Starting again replaces the routine under way, so "first" never gets to write although its
  // time passes.
  routine.Start(probe.Note("second", 0.5));
  EXPECT_TRUE(routine.IsRunning());
  RunFor(1s);
  EXPECT_EQ(TakeTrace(), "a.second ");
  EXPECT_FALSE(routine.IsRunning());

  routine.Start(probe.Note("third", 0.1));
  routine.Stop();
  routine.Stop();
  RunFor(1s);
  // The same Routine can be used again after being stopped twice, and a wait of zero ends within
  // the next frame.
  routine.Start(probe.Note("fourth", 0));
  RunFrames();
  EXPECT_EQ(TakeTrace(), "a.fourth ");
}

TEST_F(LifeCycleTest, WaitsResumeOnTimeAndInRequestOrder) {
  Probe& probe = AddProbe(scene.Root(), "a");
  RunFrames();
  trace.clear();
  probe.StartRoutine(probe.Note("first", 1));
  probe.StartRoutine(probe.Note("second", 0.995));
  // After 71 frames neither wait is over, and the 72nd ends both. The shorter wait was asked for
  // second and still writes second: within one frame the order of the requests counts, not the
  // exact times.
  RunFrames(71);
  EXPECT_EQ(trace, "");
  RunFrames();
  EXPECT_EQ(trace, "a.first a.second ");
}

TEST_F(LifeCycleTest, ComponentMayDestroyItsOwnBranchAndFailWithoutStoppingOthers) {
  // Held as Refs because the test asks about both probes after their objects are destroyed, when a
  // plain reference could no longer be used.
  const Ref<Probe> parent = AddProbe(scene.Root(), "parent");
  const Ref<Probe> child = AddProbe(parent->Owner(), "child");
  bool otherRan = false;
  AddProbe(scene.Root(), "other").onUpdate = [&] { otherRan = true; };
  child->onUpdate = [&] {
    trace.clear();
    child->StartTask(child->Note("task", 0));
    // The child goes first, then the parent that holds it, all from within the child's own update.
    // The child's Ref turns false at once, while the parent's owner can still be reached until the
    // update is over.
    child->Owner().Destroy();
    parent->Owner().Destroy();
    EXPECT_FALSE(child);
    EXPECT_EQ(parent->Owner().Name(), "parent");
    throw std::runtime_error("broken");
  };

  // The exception must not come out of this call, nor keep the other probe from updating.
  RunFrames(2);

  // There is no "child.task": unlike deactivation, destruction ends a task before it can resume.
  EXPECT_EQ(trace, "child.off parent.off child.destroyed parent.destroyed ");
  EXPECT_TRUE(otherRan);
  EXPECT_EQ(scene.Root().Find("parent"), nullptr);
  EXPECT_THROW(parent->Owner(), std::logic_error);
}

TEST_F(LifeCycleTest, QuitReachesAllBeforeTheFirstCreatedIsDestroyedLast) {
  AddProbe(scene.Root(), "main");
  AddProbe(scene.Root(), "b");
  RunFrames();
  trace.clear();
  scene.Shutdown();
  // Quit goes out in order of creation, before anything is switched off. Disabling and destroying
  // then run in reverse, each as a full round, so b is off and main is off before b is destroyed.
  EXPECT_EQ(trace, "main.quit b.quit b.off main.off b.destroyed main.destroyed ");
}

// What the walk that draws must call on an object, found afresh among its components.
std::vector<const RenderNode*> RunningNodesOf(const Object& object) {
  std::vector<const RenderNode*> nodes;
  // One pass for each role, inheriting nodes first, with component order kept within a pass. The
  // caller joins the object's two lists in the same order, and its comparison depends on that.
  for (const RenderNode::Role role : {RenderNode::Role::Inherits, RenderNode::Role::Draws}) {
    for (const auto& component : object.Components()) {
      const RenderNode* node = component->AsRenderNode();
      if (node != nullptr && node->IsActiveAndEnabled() && node->NodeRole() == role) nodes.push_back(node);
    }
  }
  return nodes;
}

// Also counts the drawing nodes in the object's tree, and gives that count.
std::size_t ExpectRunningNodesKept(const Object& object, const std::string& step) {
  std::vector<const RenderNode*> kept(object.InheritingNodes().begin(), object.InheritingNodes().end());
  kept.insert(kept.end(), object.DrawingNodes().begin(), object.DrawingNodes().end());
  EXPECT_EQ(kept, RunningNodesOf(object)) << "\"" << object.Name() << "\" after " << step;
  // The sum uses the counts found by the recursion, not the children's own DrawingNodesInTree, so
  // a wrong count in a child does not spoil what is expected of its parent.
  std::size_t drawing = object.DrawingNodes().size();
  for (const Object& child : object.Children()) drawing += ExpectRunningNodesKept(child, step);
  EXPECT_EQ(object.DrawingNodesInTree(), drawing) << "\"" << object.Name() << "\" after " << step;
  return drawing;
}

TEST_F(LifeCycleTest, AnObjectKeepsTrackOfItsRunningRenderNodes) {
  Object& panel = AddObject("Panel");
  Shape& backing = panel.Add<Shape>(Vec2(1));
  AlphaGroup& fade = panel.Add<AlphaGroup>();
  Image& icon = panel.Add<Image>();
  const SortingGroup& sorting = panel.Add<SortingGroup>();
  Object& row = panel.AddChild("Row");
  Shape& pill = row.Add<Shape>(Vec2(1));
  row.Add<ClipGroup>();
  Object& shelf = AddObject("Shelf");
  shelf.SetActive(false);
  shelf.Add<Shape>(Vec2(1));
  // Nodes count only once they are running, and before the first frame none are, though the
  // components have been added.
  EXPECT_TRUE(panel.InheritingNodes().empty() && panel.DrawingNodes().empty());
  RunFrames();
  // The components were added alternately as drawing and inheriting; each list holds one role, in
  // the order of adding.
  EXPECT_THAT(panel.InheritingNodes(), testing::ElementsAre(&fade, &sorting));
  EXPECT_THAT(panel.DrawingNodes(), testing::ElementsAre(&backing, &icon));

  // The steps build on one another and must stay in this order. Moving back needs the row under
  // the shelf, for example, and the steps that destroy something come after the last use of it.
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"disabling a renderer", [&] { icon.SetEnabled(false); }},
      {"disabling a group", [&] { fade.SetEnabled(false); }},
      {"enabling them again",
       [&] {
         fade.SetEnabled(true);
         icon.SetEnabled(true);
       }},
      {"deactivating the parent", [&] { panel.SetActive(false); }},
      {"disabling while inactive", [&] { pill.SetEnabled(false); }},
      {"activating the parent", [&] { panel.SetActive(true); }},
      {"enabling while active", [&] { pill.SetEnabled(true); }},
      {"moving under an inactive parent", [&] { row.SetParent(shelf); }},
      {"activating that parent", [&] { shelf.SetActive(true); }},
      {"moving back", [&] { row.SetParent(panel, Keep::Local); }},
      {"moving among its siblings", [&] { row.SetSiblingIndex(0); }},
      {"moving a branch that draws nothing of its own",
       [&] {
         // The holder has no render nodes, but its branch has the row's. Moving it must still take
         // the row's count from the shelf and add it to the panel.
         Object& holder = shelf.AddChild("Holder");
         row.SetParent(holder);
         holder.SetParent(panel);
       }},
      {"adding to an active object", [&] { row.Add<Image>(); }},
      {"destroying a renderer", [&] { backing.Destroy(); }},
      {"building a template",
       [&] {
         Instantiate(panel, "Built", [](Object& object) {
           // Disabled before it ever runs, so only the second shape may appear among the drawing
           // nodes.
           object.Add<Shape>(Vec2(1)).SetEnabled(false);
           object.Add<AlphaGroup>();
           object.Add<Shape>(Vec2(1));
         });
       }},
      {"destroying an object", [&] { row.Destroy(); }},
      {"destroying a branch", [&] { panel.Destroy(); }},
  };
  // Checked twice, because the lists must be right as soon as the change is made and a frame must
  // not upset them.
  for (const auto& [step, act] : steps) {
    act();
    ExpectRunningNodesKept(scene.Root(), step);
    RunFrames();
    ExpectRunningNodesKept(scene.Root(), step + " and a frame");
  }
}

TEST_F(LifeCycleTest, TransformsFollowTheirParentsAndSurviveReparenting) {
  Object& parent = scene.Root().AddChild("Parent", {10, 0, 0});
  Object& child = parent.AddChild("Child", {0, 0, 1});
  EXPECT_THAT(child.Position(), IsNear({10, 0, 1}));

  parent.SetLocalRotation(Euler(0, 90, 0));
  parent.SetLocalScale(2);
  // A position with a NaN in it is refused and the old one, {10, 0, 0}, stays; otherwise the
  // child's position below would be NaN too.
  parent.SetLocalPosition({NAN, 0, 0});
  // The child's {0, 0, 1} is doubled to {0, 0, 2}, turned by 90° to {2, 0, 0} and moved by 10 to
  // {12, 0, 0}.
  EXPECT_THAT(child.Position(), IsNear({12, 0, 0}));
  EXPECT_THAT(child.InverseTransformPoint({14, 2, 0}), IsNear({0, 1, 1}));

  // Without Keep::Local the world transform is kept: the child stays at {12, 0, 0}, turned and
  // doubled, so one step forward still reaches {14, 0, 0}.
  child.SetParent(scene.Root());
  EXPECT_THAT(child.TransformPoint(kForward), IsNear({14, 0, 0}));
  child.SetParent(parent, Keep::Local);
  // The child's local {12, 0, 0} is now read in the parent's space: doubled to {24, 0, 0}, turned
  // to {0, 0, -24}, then moved by 10 along x.
  EXPECT_THAT(child.Position(), IsNear({10, 0, -24}));
  // An object cannot go under its own child, as that would close the tree into a loop.
  EXPECT_THROW(parent.SetParent(child), std::logic_error);
}

// Undoing a world transform, and setting a world pose, under turned parents and even, uneven, mirrored and vanishing
// scales: what the world matrix itself says.
TEST_F(LifeCycleTest, WorldPositionsAreUndoneUnderEveryKindOfParent) {
  struct Level {
    Vec3 position;
    Vec3 eulerDeg;
    Vec3 scale;
  };
  struct Case {
    const char* name;
    std::vector<Level> chain;  // from the root down; the last is the parent
    // Where a point comes back to from its parent's space, if not to itself: a vanishing axis comes back as 0.
    std::function<Vec3(const Vec3&)> flattened;
  };
  // An uneven scale above a turned level shears what is below, so one position, rotation and scale
  // cannot stand for such a chain. That is why the expected values come from the full matrix.
  const Case cases[] = {
      {"turned", {{{10, 0, 0}, {0, 90, 0}, kOne}, {{0, 2, 1}, {30, 0, 10}, kOne}}},
      {"evenly scaled", {{{10, 0, 0}, {0, 90, 0}, Vec3(2)}, {{0, 2, 1}, {30, 0, 10}, Vec3(0.25F)}}},
      {"mirrored", {{{1, 2, 3}, {0, 45, 0}, Vec3(-2)}, {{0, 1, 0}, {10, 20, 30}, kOne}}},
      {"unevenly scaled, turned below", {{{1, 0, 0}, {0, 0, 0}, {2, 1, 3}}, {{0, 2, 1}, {30, 40, 10}, Vec3(1.5F)}}},
      {"unevenly scaled in between",
       {{{10, 0, 0}, {0, 90, 0}, Vec3(2)}, {{0, 1, 0}, {20, 0, 0}, {1, 4, 0.5F}}, {{1, 1, 1}, {0, 60, 30}, Vec3(3)}}},
      {"flattened", {{{0, 5, 0}, {0, 30, 0}, {1, 0, 1}}}, [](const Vec3& point) { return WithY(point, 5); }},
      {"vanished", {{{0, 5, 0}, {0, 30, 0}, Vec3(0)}}, [](const Vec3&) { return Vec3(0, 5, 0); }},
  };
  const Vec3 points[] = {kZero, {3, -2, 7}, {-40, 15, 2.5F}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* parent = &scene.Root();
    for (const Level& level : c.chain) {
      parent = &parent->AddChild("Level", level.position);
      parent->SetLocalRotation(Euler(level.eulerDeg));
      parent->SetLocalScale(level.scale);
    }
    Object& child = parent->AddChild("Child");
    // A scale of 0 leaves the matrix without an inverse, so flattened cases get an unused identity
    // and are checked by going to local space and back.
    const Mat4 toLocal = c.flattened ? Mat4(1) : glm::inverse(parent->LocalToWorld());
    for (const Vec3& point : points) {
      const Vec3 local = parent->InverseTransformPoint(point);
      if (c.flattened) {
        EXPECT_THAT(parent->TransformPoint(local), IsNear(c.flattened(point)));
      } else {
        EXPECT_THAT(local, IsNear(toLocal * Vec4(point, 1)));
        child.SetWorldPose({point, Euler(0, 20, 0)});
        EXPECT_THAT(child.Position(), IsNear(point));
      }
    }
  }
}

// Every level's world transform against the product of the local ones, for chains that mix turned levels with ones that
// are only placed or scaled, so that each way of working a transform out has a turned, a scaled and a mirrored parent.
TEST_F(LifeCycleTest, WorldTransformsAreTheProductOfTheLocalOnes) {
  struct Level {
    Vec3 position;
    Vec3 eulerDeg;
    Vec3 scale;
  };
  const std::vector<std::vector<Level>> chains = {
      {{{10, 0, 0}, {0, 90, 0}, kOne}, {{0, 2, 1}, kZero, kOne}, {{3, -1, 2}, kZero, Vec3(2)}},
      {{{1, 2, 3}, {20, 30, 40}, {2, 1, 3}}, {{0, 1, 0}, kZero, {1, 4, 0.5F}}, {{1, 1, 1}, {0, 60, 30}, Vec3(3)}},
      {{{0, 5, 0}, {0, 45, 0}, Vec3(-2)}, {{4, 0, 1}, kZero, {-1, 1, 1}}, {{0, 0, 2}, kZero, kOne}},
  };
  for (std::size_t c = 0; c < chains.size(); ++c) {
    SCOPED_TRACE(c);
    Object* object = &scene.Root();
    Mat4 product(1);
    Quat turn = kIdentity;
    Vec3 scale = kOne;
    for (const Level& level : chains[c]) {
      object = &object->AddChild("Level", level.position);
      object->SetLocalRotation(Euler(level.eulerDeg));
      object->SetLocalScale(level.scale);
      // The usual order of translation, rotation and scale, with each level multiplied on the
      // right of its parent's product.
      product = product * glm::translate(Mat4(1), level.position) * glm::mat4_cast(Euler(level.eulerDeg)) *
                glm::scale(Mat4(1), level.scale);
      // Turns and scales are also gathered apart from the matrix, since they cannot be read back
      // from it under a mirror or shear. In the last chain the scales -2 and {-1, 1, 1} give {2,
      // -2, -2}, while the forward direction follows the turns alone.
      turn = turn * Euler(level.eulerDeg);
      scale *= level.scale;
      for (int column = 0; column < 4; ++column)
        EXPECT_THAT(Vec3(object->LocalToWorld()[column]), IsNear(product[column]));
      EXPECT_THAT(object->Forward(), IsNear(turn * kForward));
      EXPECT_THAT(object->WorldScale(), IsNear(scale));
      const Vec3 point(3, -7, 11);
      EXPECT_THAT(object->InverseTransformPoint(object->TransformPoint(point)), IsNear(point));
    }
  }
}

// A moved object tells only the children whose transforms were worked out since they were last invalidated. Mixed
// moves, reads, moves to other parents and places among the siblings, hiding and destroying, against the product of
// the local transforms, catch any child that a moved ancestor failed to tell.
TEST_F(LifeCycleTest, TransformsStayRightThroughMovesReadsAndReparenting) {
  std::vector<Object*> objects{&scene.Root()};
  for (int i = 1; i < 14; ++i) {
    // Gives each object up to three children: 1 to 3 go under the root, 4 to 6 under object 1, and
    // 13 under object 4.
    Object& object = objects[static_cast<std::size_t>(i - 1) / 3]->AddChild("Object", {1, 0, 0});
    // What draws goes along with its object, whose branch counts it.
    if (i % 2 == 0) object.Add<Shape>(Vec2(1));
    objects.push_back(&object);
  }
  RunFrames();
  const auto expected = [](const Object& object) {
    Mat4 product(1);
    // Walks up from the object to the root, so each level's matrix goes on the left of what has
    // been gathered.
    for (const Object* level = &object; level != nullptr; level = level->Parent()) {
      product = glm::translate(Mat4(1), level->LocalPosition()) * glm::mat4_cast(level->LocalRotation()) *
                glm::scale(Mat4(1), level->LocalScale()) * product;
    }
    return product;
  };
  // A fixed seed makes the same sequence on every run, so a failing step can be repeated.
  std::minstd_rand random(7);
  // Skips the root, at index 0, unless asked to start from 0, as is done when picking a new
  // parent.
  const auto pick = [&](std::size_t from = 1) { return objects[from + random() % (objects.size() - from)]; };
  // Gives -2.5 to 2.475 in steps of 0.025; a remainder of 100 gives 0, so scales may be mirrored
  // or vanish.
  const auto number = [&] { return static_cast<float>(random() % 200) / 40 - 2.5F; };
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE(step);
    Object& object = *pick();
    switch (random() % 9) {
      case 0:
        object.SetLocalPosition({number(), number(), number()});
        break;
      case 1:
        object.SetLocalRotation(random() % 4 == 0 ? kIdentity : Euler(number() * 30, number() * 30, 0));
        break;
      case 2:
        object.SetLocalScale(random() % 4 == 0   ? kOne
                             : random() % 2 == 0 ? Vec3(number())
                                                 : Vec3(number(), 1, number()));
        break;
      case 3: {
        Object& newParent = *pick(0);
        // The picked parent may be the object itself or lie below it, which SetParent would refuse
        // with an exception.
        if (!newParent.IsSelfOrDescendantOf(object)) object.SetParent(newParent, Keep::Local);
        break;
      }
      case 4:
        object.SetSiblingIndex(random() % 3);
        break;
      case 5:
        object.SetActive(!object.IsActiveSelf());
        break;
      case 6:
        ExpectRunningNodesKept(scene.Root(), "step " + std::to_string(step));
        break;
      // Takes 7 and 8, so two steps in nine read a transform. Only the object read is asked for,
      // which leaves a changing mix of transforms that are worked out and ones that are not.
      default: {
        const Object& read = *pick();
        const Mat4 world = read.LocalToWorld();
        const Mat4 product = expected(read);
        for (int column = 0; column < 4; ++column) {
          ASSERT_THAT(Vec3(world[column]), IsNear(product[column], 1e-2F)) << "column " << column;
        }
      }
    }
  }
  // Only a childless object will do: destroying one with children would take them along and leave
  // dangling pointers in the list.
  const auto leaf = std::ranges::find_if(objects, [](const Object* object) { return object->ChildCount() == 0; });
  (*leaf)->Destroy();
  RunFrames();
  objects.erase(leaf);
  ExpectRunningNodesKept(scene.Root(), "the moves");
  // Moves each remaining object, the root included, and reads it straight away, so what the random
  // steps left behind is tested once more throughout the tree.
  for (Object* object : objects) {
    object->SetLocalPosition(object->LocalPosition() + kUp);
    for (int column = 0; column < 4; ++column) {
      EXPECT_THAT(Vec3(object->LocalToWorld()[column]), IsNear(expected(*object)[column], 1e-2F));
    }
  }
}

TEST_F(LifeCycleTest, APositionIsTheSameBeforeAndAfterItsTransformIsWorkedOut) {
  Object& parent = scene.Root().AddChild("Parent", {1234.567F, -89.01F, 0.3F});
  parent.SetLocalRotation(Euler(13, 57, 91));
  parent.SetLocalScale({0.37F, 1.9F, 2.3F});
  Object& child = parent.AddChild("Child");
  for (const Vec3& place : {Vec3(0.1F, 0.2F, 0.3F), Vec3(-17.3F, 4.4F, 1e3F), Vec3(1e-3F, 7.7F, -0.9F)}) {
    child.SetLocalPosition(place);
    // Must be read before LocalToWorld, which works the transform out. The comparison is exact, so
    // both ways of getting the position must round alike.
    const Vec3 early = child.Position();
    EXPECT_EQ(early, Vec3(child.LocalToWorld()[3]));
  }
}

// What sets an object to the place or turn that it already has, as near as a float can tell, leaves its subtree's
// transforms as they were worked out; a turn that can be seen still reaches every level below.
TEST_F(LifeCycleTest, ASetThatChangesNothingLeavesTheSubtreeAlone) {
  Object& turned = scene.Root().AddChild("Turned", {1234.5F, -8.9F, 0.3F});
  turned.SetLocalRotation(Euler(13, 57, 91));
  turned.SetLocalScale(0.37F);
  Object& moved = turned.AddChild("Moved", {0.1F, 2, -3});
  moved.SetLocalRotation(Euler(-20, 110, 5));
  // Refers to the deeper of the two objects, so a change to the moved one has to pass through a
  // level in between to reach it.
  Object& leaf = moved.AddChild("Leaf", {0, 0, 1}).AddChild("Deeper", {0, 1, 0});
  // Shifts one component by 1e-7 and normalises, a difference no larger than rounding.
  const Quat noise = glm::normalize(moved.LocalRotation() + Quat(1e-7F, 0, 0, 0));
  const struct {
    const char* name;
    std::function<void()> set;
  } noOps[] = {
      {"the same world position", [&] { moved.SetPosition(moved.Position()); }},
      {"the same world rotation", [&] { moved.SetRotation(moved.Rotation()); }},
      {"the same world pose", [&] { moved.SetWorldPose(moved.WorldPose()); }},
      {"the same local rotation, negated", [&] { moved.SetLocalRotation(-moved.LocalRotation()); }},
      {"a local rotation a bit away", [&] { moved.SetLocalRotation(noise); }},
  };
  // Going to world space and back through the turned, scaled parent may change the last bits, so
  // these sets count as no change only if small differences are ignored. A negated quaternion is
  // the same rotation.
  for (const auto& noOp : noOps) {
    SCOPED_TRACE(noOp.name);
    // Reading the matrix first makes sure the leaf is worked out, so that an invalidation would
    // show in its version.
    const Mat4 before = leaf.LocalToWorld();
    const std::uint32_t version = leaf.TransformVersion();
    noOp.set();
    EXPECT_EQ(leaf.TransformVersion(), version);
    EXPECT_EQ(leaf.LocalToWorld(), before);
  }
  // However often the levels above it move before it is read again, it is worked out once.
  const std::uint32_t version = leaf.TransformVersion();
  // A hundredth of a degree is small but must not be taken for rounding. The leaf is not read
  // between this and the next two changes, so its version may rise by only one.
  moved.SetRotation(moved.Rotation() * Euler(0, 0.01F, 0));
  turned.SetLocalPosition(turned.LocalPosition() + kUp);
  moved.SetLocalScale(2);
  EXPECT_EQ(leaf.TransformVersion(), version + 1);
  // In the moved object's space the leaf lies at {0, 0, 1} plus {0, 1, 0}, as neither level below
  // is turned or scaled.
  EXPECT_THAT(leaf.Position(), IsNear(moved.TransformPoint({0, 1, 1})));
}

}  // namespace
}  // namespace Corvendale::Engine
