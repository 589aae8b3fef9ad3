#include <cmath>
#include <stdexcept>

#include "tests/engine/support/scene_test.h"

namespace Corvendale::Engine {
namespace {

using Testing::IsNear;

// Writes each notice into a shared trace.
class Probe : public Component {
 public:
  Probe(std::string& trace, std::string name) : trace(trace), name(std::move(name)) {}

  Task<> Note(std::string what, double afterSeconds) {
    co_await WaitSeconds(afterSeconds);
    Write(what);
  }

  std::function<void()> onUpdate;

 private:
  void Write(const std::string& what) { trace += name + "." + what + " "; }
  void OnCreated() override { Write("created"); }
  void OnEnabled() override { Write("on"); }
  void Start() override { Write("start"); }
  void Update() override {
    if (onUpdate) onUpdate();
  }
  void OnDisabled() override { Write("off"); }
  void OnDestroyed() override { Write("destroyed"); }
  void OnQuit() override { Write("quit"); }

  std::string& trace;
  std::string name;
};

class LifeCycleTest : public Testing::SceneTest {
 public:
  Probe& AddProbe(Object& parent, const std::string& name) { return parent.AddChild(name).Add<Probe>(trace, name); }
  std::string TakeTrace() { return std::exchange(trace, {}); }

  std::string trace;
};

TEST_F(LifeCycleTest, AllAreCreatedBeforeAnyStartsAndInactiveOnesWait) {
  Object& group = Instantiate(scene.Root(), "Group", [&](Object& object) {
    AddProbe(object, "a");
    AddProbe(object, "hidden").Owner().SetActive(false);
    AddProbe(object, "b");
    EXPECT_EQ(trace, "");
  });
  EXPECT_EQ(TakeTrace(), "a.created a.on b.created b.on ");
  RunFrames();
  EXPECT_EQ(TakeTrace(), "a.start b.start ");

  group.Find("hidden")->SetActive(true);
  RunFrames();
  EXPECT_EQ(TakeTrace(), "hidden.created hidden.on hidden.start ");
}

TEST_F(LifeCycleTest, AnOlderObjectFirstActivatedInsideATemplateIsCreatedWithIt) {
  Object& older = AddProbe(scene.Root(), "older").Owner();
  older.SetActive(false);
  RunFrames();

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
  probe.StartRoutine(probe.Note("routine", 0.1));
  probe.StartTask(probe.Note("task", 0.1));
  trace.clear();

  probe.Owner().SetActive(false);
  RunFor(1s);
  probe.Owner().SetActive(true);
  RunFrames();

  EXPECT_EQ(trace, "a.off a.task a.on ");
  EXPECT_EQ(updates, 2);
}

TEST_F(LifeCycleTest, ANamedRoutineRunsOnceAtATimeAndAgainWhenItHasEnded) {
  Probe& probe = AddProbe(scene.Root(), "a");
  Routine routine(probe);
  RunFrames();
  trace.clear();

  routine.Stop();
  routine.Start(probe.Note("first", 0.5));
  routine.Start(probe.Note("second", 0.5));
  EXPECT_TRUE(routine.IsRunning());
  RunFor(1s);
  EXPECT_EQ(TakeTrace(), "a.second ");
  EXPECT_FALSE(routine.IsRunning());

  routine.Start(probe.Note("third", 0.1));
  routine.Stop();
  routine.Stop();
  RunFor(1s);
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
  RunFrames(71);
  EXPECT_EQ(trace, "");
  RunFrames();
  EXPECT_EQ(trace, "a.first a.second ");
}

TEST_F(LifeCycleTest, ComponentMayDestroyItsOwnBranchAndFailWithoutStoppingOthers) {
  const Ref<Probe> parent = AddProbe(scene.Root(), "parent");
  const Ref<Probe> child = AddProbe(parent->Owner(), "child");
  bool otherRan = false;
  AddProbe(scene.Root(), "other").onUpdate = [&] { otherRan = true; };
  child->onUpdate = [&] {
    trace.clear();
    child->StartTask(child->Note("task", 0));
    child->Owner().Destroy();
    parent->Owner().Destroy();
    EXPECT_FALSE(child);
    EXPECT_EQ(parent->Owner().Name(), "parent");
    throw std::runtime_error("broken");
  };

  RunFrames(2);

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
  EXPECT_EQ(trace, "main.quit b.quit b.off main.off b.destroyed main.destroyed ");
}

TEST_F(LifeCycleTest, TransformsFollowTheirParentsAndSurviveReparenting) {
  Object& parent = scene.Root().AddChild("Parent", {10, 0, 0});
  Object& child = parent.AddChild("Child", {0, 0, 1});
  EXPECT_THAT(child.Position(), IsNear({10, 0, 1}));

  parent.SetLocalRotation(Euler(0, 90, 0));
  parent.SetLocalScale(2);
  parent.SetLocalPosition({NAN, 0, 0});
  EXPECT_THAT(child.Position(), IsNear({12, 0, 0}));
  EXPECT_THAT(child.InverseTransformPoint({14, 2, 0}), IsNear({0, 1, 1}));

  child.SetParent(scene.Root());
  EXPECT_THAT(child.TransformPoint(kForward), IsNear({14, 0, 0}));
  child.SetParent(parent, Keep::Local);
  EXPECT_THAT(child.Position(), IsNear({10, 0, -24}));
  EXPECT_THROW(parent.SetParent(child), std::logic_error);
}

}  // namespace
}  // namespace Corvendale::Engine
