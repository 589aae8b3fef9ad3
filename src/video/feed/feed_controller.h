#pragma once

#include <vector>

#include "engine/scene/object.h"
#include "video/feed/developer_launchers.h"

namespace Corvendale::Video {

// Owns the launchers: starts, retries and stops them for the state machine, and turns their reports into its inputs
// and into events. Creating it starts the MAVLink and TAK sources. Main thread.
class FeedController final : public IFeedController {
 public:
  // Without the world root, the pilot's location stays unknown.
  FeedController(InputActions& inputActions, Engine::Ref<Engine::Object> worldRoot);

  void NewWorldOrigin(const Location& origin) { worldOriginMercator = origin.ToMercator(); }
  void UpdatePeerInfo(const PeerInfo& info) { peerInfo = info; }

  void StopTestPipeline() override;
  void SetRCLocationToCameraLocation() override;
  void NotifyAboutConnect() override { inputActions.push_back(InputAction::VehicleConnected); }

  void RetryParrotPipeline() override { Start(*parrotLauncher); }
  void StopParrotPing() override;
  void AcceptParrotConnection() override;
  void StartParrotAi() override;

  void StartMavic3Rtsp() override;
  // At most once a second: an early attempt waits.
  void TryMavic3Rtsp() override;
  void ResetMavic3RtspRetryCount() override { rtspRetryCount = kMaxRetryCount; }
  void NotifyAboutMavic3Disconnect() override { NotifyAboutDisconnect(*mavic3Launcher); }
  void GiveUpMavic3Rtsp() override { SetLauncherInactive(*mavic3Launcher); }
  void StartMavic2Rtp() override;
  void NotifyAboutMavic2Disconnect() override { NotifyAboutDisconnect(*mavic2Launcher); }

  void StartVendor(Vendor vendor) override;
  void StopVendor(Vendor vendor) override;

  State HandleRemoteControl(State currentState, State nextState) override;

 private:
  static constexpr int kMaxRetryCount = 3;

  template <class T>
  LauncherPtr<T> MakeReporting(InputAction connected, InputAction disconnected);
  void AddDeveloperLaunchers(bool useTestPipeline, bool useRemoteLauncher);
  void OnVendorController(Vendor vendor, bool connected);
  Launcher& LauncherOf(Vendor vendor) const { return *vendorLaunchers.at(static_cast<std::size_t>(vendor)); }

  void Start(Launcher& launcher);
  void SetLauncherInactive(Launcher& launcher);
  void NotifyAboutDisconnect(Launcher& launcher);
  Task<> AttemptMavic3Rtsp();
  std::optional<Location> OperatorLocation() const;

  InputActions& inputActions;
  Engine::Ref<Engine::Object> worldRoot;
  std::optional<LocationMercator> worldOriginMercator;
  std::optional<PeerInfo> peerInfo;  // the latest found, also after its loss
  bool parrotEnabled = true;

  LauncherPtr<Mavic2Launcher> mavic2Launcher;
  LauncherPtr<Mavic3Launcher> mavic3Launcher;
  LauncherPtr<ParrotLauncher> parrotLauncher;
  LauncherPtr<ParrotAiLauncher> parrotAiLauncher;
  std::vector<LauncherPtr<VendorLauncher>> vendorLaunchers;  // by Vendor
  LauncherPtr<TestLauncher> testLauncher;                    // these two only if the settings ask
  LauncherPtr<RemoteLauncher> remoteLauncher;
  Launcher* currentLauncher = nullptr;  // the last one started, even if it was refused

  bool previousConnected = false;  // of any vendor's controller
  int rtspRetryCount = kMaxRetryCount;
  Instant nextRtspAttemptAt;
  bool remoteControlled = false;
  bool wantRemoteControl = false;
  MainState stateBeforeRemoteControl{};

  Subscriptions reports;
  TaskScope rtspAttempt;
};

}  // namespace Corvendale::Video
