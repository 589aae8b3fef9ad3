#pragma once

#include <optional>

#include "core/async/signal.h"
#include "engine/input/input_state.h"
#include "engine/scene/object.h"

namespace Corvendale::Engine {

// Moves its object, late in every frame, towards a pose that a subclass works out from a tracked object.
class Solver : public Component {
 public:
  Ref<Object> tracked;      // the head, unless set
  Vec3 additionalRotation;  // Euler angles by which the tracked pose is turned first
  bool solving = true;      // off: nothing is worked out and the object stays
  bool computeOnly = false;
  bool smoothing = true;
  float smoothSeconds = 0.1F;  // to cover about two thirds of the way

  const Pose& Goal() const { return goal; }

 protected:
  void LateUpdate() override;

 private:
  virtual Pose Solve(const Pose& trackedPose) = 0;

  Pose goal;
};

// Keeps a panel within a cone and a range of distances before the user, and facing them. Within those it stays put.
class RadialView : public Solver {
 public:
  float minDistance = 0.6F;
  float maxDistance = 0.9F;
  float maxViewDegrees = 30;                   // from the centre of the view
  std::optional<float> fixedVerticalPosition;  // above the head; the panel then follows the heading alone

 private:
  Pose Solve(const Pose& trackedPose) override;
};

// Keeps a menu beside whichever palm is turned to the face.
class PalmUpConstraint : public Solver {
 public:
  float facingDegrees = 60;  // how far the palm may turn away
  float sideOffset = 0.12F;  // towards the body's middle

  Signal<> OnHandDetected;  // the first of the two
  Signal<> OnHandLost;      // the last
  Signal<> OnActivated;
  Signal<> OnDeactivated;

 private:
  void Update() override;
  Pose Solve(const Pose& trackedPose) override;
  bool FacesUser(Handedness hand) const;

  bool anyHandTracked = false;
  std::optional<Handedness> activeHand;
};

// Turns `object`, which stands at `position`, so that its front, the side that text is read from, faces `eye`: about
// the vertical alone if `keepUpright`. Where the two meet it stays as it is.
void TurnFrontTo(Object& object, const Vec3& position, const Vec3& eye, bool keepUpright = false);
// The world rotation that TurnFrontTo gives, if any.
std::optional<Quat> FrontTurn(const Vec3& position, const Vec3& eye, bool keepUpright = false);

// Turns its object's front to the head.
class Billboard : public Component {
 public:
  explicit Billboard(bool keepUpright = false) : keepUpright(keepUpright) {}

  bool keepUpright;  // turn about the vertical alone

 private:
  void BeforeRender() override;
};

}  // namespace Corvendale::Engine
