#pragma once

#include <set>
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
  // At most once a second, or every ten seconds while the camera refuses the account: an early attempt waits.
  void TryMavic3Rtsp() override;
  void ResetMavic3RtspRetryCount() override { rtspRetryCount = kMaxRetryCount; }
  void NotifyAboutMavic3Disconnect() override { NotifyAboutDisconnect(*mavic3Launcher); }
  void GiveUpMavic3Rtsp() override { SetLauncherInactive(*mavic3Launcher); }
  void StartMavic2Rtp() override;
  // While the fallback shows nothing, the camera is tried once more at the pace of the attempts.
  void FallBackToMavic2Rtp() override;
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
  // Tells the HUD of changes only.
  void ShowVideo(bool connected);
  void LaunchMavic3Rtsp();
  Instant NextRtspAttemptAt() const;
  Task<> AttemptMavic3Rtsp();
  Task<> WatchFallback();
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

  std::set<Vendor> connectedControllers;
  bool videoConnected = false;  // as last told
  int rtspRetryCount = kMaxRetryCount;
  Instant lastRtspAttemptAt;
  bool remoteControlled = false;
  bool wantRemoteControl = false;
  MainState stateBeforeRemoteControl{};

  Subscriptions reports;
  TaskScope rtspAttempt;
};

}  // namespace Corvendale::Video
