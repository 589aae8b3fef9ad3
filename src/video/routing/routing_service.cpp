/*
 * Passes the pictures of video sources on to receivers, by a mapping between their integer ids.
 * Sources, receivers and mapping entries may come and go in any order; each change works out which
 * receivers are affected and feeds them the full state of their source, or resets them. Between
 * such changes, the signals of a connected source carry single updates to whatever receivers are
 * mapped at that moment. The mapping is kept in two directions, which its own methods change
 * together.
 */
#include "video/routing/routing_service.h"

#include <algorithm>
#include <utility>

#include "core/logging/logger.h"

namespace Corvendale::Video {

namespace {

const Logger kLog("VideoRoutingService");

// A null source resets the receivers.
void Feed(const std::vector<IVideoReceiver*>& receivers, const IVideoSource* source) {
  for (IVideoReceiver* receiver : receivers) {
    // Orientation has no signal of its own, so this is the only place where a receiver learns it.
    receiver->SetVideoTextureUpsideDown(source ? std::optional(source->VideoTextureIsUpsideDown()) : std::nullopt);
    receiver->SetAspectRatio(source ? source->CurrentAspectRatio() : std::nullopt);
    receiver->SetVideoLive(source == nullptr || source->IsLive());
    // The texture goes last, so that a receiver already has the orientation, ratio and live state
    // that belong to it.
    receiver->SetVideoTexture(source ? source->CurrentVideoTexture() : nullptr);
  }
}

}  // namespace

void VideoSourceData::SetCurrentVideoTexture(const Engine::TexturePtr& texture) {
  // The new texture is stored before the signal goes out, so a listener that asks the source gets
  // the new one. Setting the same texture again is silent and leaves the ratio alone.
  if (std::exchange(currentTexture, texture) == texture) return;
  VideoTextureEvent.Send(id, texture);
  const bool hasArea = texture && texture->Width() > 0 && texture->Height() > 0;
  // A 1920 by 1080 texture gives about 1.78; the cast keeps this from being an integer division,
  // which would give 1. No texture, or one without area, gives no ratio instead of a division by
  // zero.
  SetCurrentAspectRatio(hasArea ? AspectRatio(static_cast<float>(texture->Width()) / texture->Height()) : std::nullopt);
}

void VideoSourceData::SetCurrentAspectRatio(AspectRatio ratio) {
  if (std::exchange(currentRatio, ratio) != ratio) AspectRatioEvent.Send(id, ratio);
}

void VideoSourceData::SetLive(bool isLive) {
  if (std::exchange(live, isLive) != isLive) LiveEvent.Send(id, isLive);
}

std::optional<int> VideoRoutingService::Mapping::SourceIdOf(int receiverId) const {
  const auto found = receiverToSourceMapping.find(receiverId);
  return found != receiverToSourceMapping.end() ? std::optional(found->second) : std::nullopt;
}

const std::set<int>& VideoRoutingService::Mapping::ReceiverIdsOf(int sourceId) const {
  // Lets an unknown id return a reference too, without adding an entry to the map.
  static const std::set<int> kNone;
  const auto found = sourceToReceiversMapping.find(sourceId);
  return found != sourceToReceiversMapping.end() ? found->second : kNone;
}

void VideoRoutingService::Mapping::SetConnection(int sourceId, int receiverId) {
  // Frees the receiver from its old source first, or it would stay in two sets. With 10 mapped to
  // source 1, setting it to 2 leaves {{1:None},{2:10}}.
  RemoveConnectionToReceiverId(receiverId);
  receiverToSourceMapping[receiverId] = sourceId;
  sourceToReceiversMapping[sourceId].insert(receiverId);
}

void VideoRoutingService::Mapping::RemoveConnectionToReceiverId(int receiverId) {
  // The receiver's own entry tells which set it is in, so that entry can only be erased
  // afterwards. An unmapped receiver changes nothing.
  if (const auto sourceId = SourceIdOf(receiverId)) sourceToReceiversMapping[*sourceId].erase(receiverId);
  receiverToSourceMapping.erase(receiverId);
}

void VideoRoutingService::Mapping::RemoveConnectionsForSourceId(int sourceId) {
  // Loops over a copy, because each removal erases from the very set that ReceiverIdsOf refers to.
  for (const int receiverId : std::set(ReceiverIdsOf(sourceId))) RemoveConnectionToReceiverId(receiverId);
}

void VideoRoutingService::Mapping::Clear() {
  // Only the sets are emptied; the source ids stay as keys and print as "None".
  for (auto& [sourceId, receiverIds] : sourceToReceiversMapping) receiverIds.clear();
  receiverToSourceMapping.clear();
}

std::string VideoRoutingService::Mapping::ToString() const {
  std::vector<std::string> entries;
  for (const auto& [sourceId, receiverIds] : sourceToReceiversMapping) {
    const std::string list = receiverIds.empty() ? "None" : fmt::format("{}", fmt::join(receiverIds, ","));
    // Doubled braces stand for a single printed one, so source 2 without receivers becomes
    // {2:None}.
    entries.push_back(fmt::format("{{{}:{}}}", sourceId, list));
  }
  return fmt::format("{{{}}}", fmt::join(entries, ","));
}

bool VideoRoutingService::Mapping::DebugMappingValidity() const {
  kLog.Debug("Checking mapping validity...");
  bool valid = true;
  for (const auto& [sourceId, receiverIds] : sourceToReceiversMapping) {
    for (const int receiverId : receiverIds) {
      const auto registered = SourceIdOf(receiverId);
      // An unregistered receiver holds no value, which never equals an id, so it falls through to
      // the errors as well.
      if (registered == sourceId) continue;
      valid = false;
      if (registered) {
        kLog.Error(
            "Source ID {0} is mapped to receiver ID {1} in sourceToReceiversMapping, but in receiverToSourceMapping, "
            "receiver ID {1} was registered as mapped to source ID {2}.",
            sourceId, receiverId, *registered);
      } else {
        kLog.Error(
            "Source ID {0} is mapped to receiver ID {1} in sourceToReceiversMapping,  but {1} is not found as key in "
            "receiverToSourceMapping.",
            sourceId, receiverId);
      }
    }
  }
  // The second pass finds entries that the first cannot reach: receivers that name a source whose
  // set lacks them. When both directions hold conflicting entries for one receiver, each pass may
  // log its own side.
  for (const auto& [receiverId, sourceId] : receiverToSourceMapping) {
    if (ReceiverIdsOf(sourceId).contains(receiverId)) continue;
    valid = false;
    if (ReceiverIdsOf(sourceId).empty()) {
      kLog.Error(
          "Receiver ID {0} is mapped to source ID {1} in receiverToSourceMapping, but no receivers are registered for "
          "source ID {1} in sourceToReceiversMapping.",
          receiverId, sourceId);
    } else {
      kLog.Error(
          "Receiver ID {0} is mapped to source ID {1} in receiverToSourceMapping, but source ID {1} was not mapped to "
          "receiver ID {0} in sourceToReceiversMapping.",
          receiverId, sourceId);
    }
  }
  if (valid) {
    kLog.Debug("Mapping seems valid.");
  } else {
    kLog.Error("One or more errors were found when checking mapping validity. See above.");
  }
  return valid;
}

VideoRoutingService::VideoRoutingService() { kLog.Debug("Creating ..."); }

void VideoRoutingService::ConnectSource(IVideoSource& source) {
  const int id = source.VideoSourceId();
  kLog.Debug("Connecting source with ID {}", id);
  if (const auto found = connectedSources.find(id); found != connectedSources.end()) {
    // Connecting the same object twice is harmless and leaves its subscriptions single. A
    // different object under a taken id is refused, and the first one stays connected.
    if (found->second.source == &source) return;
    kLog.Error(
        "Could not connect source, because another source with ID {} is already connected. Ensure unique source IDs at "
        "any given time, and make sure to disconnect sources before connecting again.",
        id);
    return;
  }
  // The signals report changes only, so receivers that were mapped earlier need the present state
  // once, here.
  Feed(ReceiversOfSource(id), &source);
  ConnectedSource& connected = connectedSources[id];
  connected.source = &source;
  connected.changes += source.VideoTextureEvent.Subscribe([this](int sourceId, const Engine::TexturePtr& texture) {
    // Receivers are looked up at each signal, not when subscribing, so mapping changes need no new
    // subscriptions.
    for (IVideoReceiver* receiver : ReceiversOfSource(sourceId)) receiver->SetVideoTexture(texture);
  });
  connected.changes += source.AspectRatioEvent.Subscribe([this](int sourceId, AspectRatio ratio) {
    for (IVideoReceiver* receiver : ReceiversOfSource(sourceId)) receiver->SetAspectRatio(ratio);
  });
  connected.changes += source.LiveEvent.Subscribe([this](int sourceId, bool isLive) {
    for (IVideoReceiver* receiver : ReceiversOfSource(sourceId)) receiver->SetVideoLive(isLive);
  });
}

void VideoRoutingService::DisconnectSource(IVideoSource& source) {
  const int id = source.VideoSourceId();
  kLog.Debug("Disonnecting source with ID {}", id);
  const auto found = connectedSources.find(id);
  if (found == connectedSources.end()) {
    kLog.Debug("Has no source currently connected with ID {}. Nothing to do.", id);
  } else if (found->second.source != &source) {
    kLog.Debug("Has another source, than the one trying to disconnect, connected with ID {}. Nothing to do.", id);
  } else {
    // The entry goes first, and its subscriptions with it; the receivers are then reset. The
    // mapping stays, so a later source with this id feeds the same receivers.
    connectedSources.erase(found);
    Feed(ReceiversOfSource(id), nullptr);
  }
}

void VideoRoutingService::ConnectReceiver(IVideoReceiver& receiver) {
  const int id = receiver.VideoReceiverId();
  kLog.Debug("Connecting receiver with ID {}", id);
  Receivers& receivers = connectedReceivers[id];
  // Several receivers may share an id, but each object is listed once and so gets each update
  // once.
  if (std::ranges::count(receivers, &receiver) > 0) return kLog.Debug("Receiver was already connected, nothing to do");
  receivers.push_back(&receiver);
  if (const IVideoSource* source = SourceOfReceiver(id)) Feed({&receiver}, source);
}

void VideoRoutingService::DisconnectReceiver(IVideoReceiver& receiver) {
  const int id = receiver.VideoReceiverId();
  kLog.Debug("Disconnecting a receiver with ID {}", id);
  const auto found = connectedReceivers.find(id);
  if (found == connectedReceivers.end()) {
    kLog.Debug("Did not find any receivers currently connected with ID {}", id);
  } else if (std::erase(found->second, &receiver) == 0) {
    kLog.Debug("Did not find the particular receiver in the set of receivers connected with ID {}", id);
  }
  // Done in every case, so a receiver ends up reset even if it was never connected.
  Feed({&receiver}, nullptr);
}

void VideoRoutingService::SetMappingConnection(int sourceId, int receiverId) {
  if (mapping.MappingExists(sourceId, receiverId)) return;
  // Comparing connected sources, not ids, avoids needless calls. Moving receiver 10 from a
  // connected source 1 to an unconnected 2 resets it; moving it between two unconnected ids sends
  // nothing.
  const IVideoSource* before = SourceOfReceiver(receiverId);
  mapping.SetConnection(sourceId, receiverId);
  const IVideoSource* now = SourceOfReceiver(receiverId);
  if (now != before) Feed(ReceiversWithId(receiverId), now);
  kLog.Debug("Set up mapping connection between source ID {} and receiver ID {}. Current mapping state: {}", sourceId,
             receiverId, mapping.ToString());
}

void VideoRoutingService::SetMappingConnection(int sourceId, std::span<const int> receiverIds) {
  for (const int receiverId : receiverIds) SetMappingConnection(sourceId, receiverId);
}

void VideoRoutingService::RemoveMappingConnection(int sourceId, int receiverId) {
  // The pair has to match: with receiver 10 mapped to source 1, removing 2 and 10 does nothing.
  if (!mapping.MappingExists(sourceId, receiverId)) return;
  // Without a connected source, the receivers have nothing to be reset from.
  if (connectedSources.contains(sourceId)) Feed(ReceiversWithId(receiverId), nullptr);
  mapping.RemoveConnectionToReceiverId(receiverId);
  kLog.Debug("Removed mapping connection between source ID {} and receiver ID {}. Current mapping state: {}", sourceId,
             receiverId, mapping.ToString());
}

void VideoRoutingService::RemoveMappingConnection(int sourceId, std::span<const int> receiverIds) {
  for (const int receiverId : receiverIds) RemoveMappingConnection(sourceId, receiverId);
}

void VideoRoutingService::RemoveMappingConnectionsForSource(int sourceId) {
  // Has to come before the removal, since ReceiversOfSource finds the receivers through the
  // mapping.
  if (connectedSources.contains(sourceId)) Feed(ReceiversOfSource(sourceId), nullptr);
  mapping.RemoveConnectionsForSourceId(sourceId);
  kLog.Debug("Removed all mapping connections from source ID {}. Current mapping state: {}", sourceId,
             mapping.ToString());
}

void VideoRoutingService::RemoveMappingConnectionToReceiverId(int receiverId) {
  if (const auto sourceId = mapping.SourceIdOf(receiverId)) RemoveMappingConnection(*sourceId, receiverId);
  kLog.Debug("Removed all mapping connections to receiver ID {}. Current mapping state: {}", receiverId,
             mapping.ToString());
}

void VideoRoutingService::ClearAllMapping() {
  kLog.Debug("Clearing all mapping connections");
  for (const auto& [receiverId, receivers] : connectedReceivers) {
    // Also needs the mapping intact, so it is cleared only after the loop.
    if (SourceOfReceiver(receiverId) != nullptr) Feed(receivers, nullptr);
  }
  mapping.Clear();
}

VideoRoutingService::Receivers VideoRoutingService::ReceiversOfSource(int sourceId) const {
  Receivers all;
  // Mapped ids without a connected receiver add nothing: with ids 10 and 11 mapped and two
  // receivers under 10 alone, the result has two entries.
  for (const int receiverId : mapping.ReceiverIdsOf(sourceId)) {
    for (IVideoReceiver* receiver : ReceiversWithId(receiverId)) all.push_back(receiver);
  }
  return all;
}

VideoRoutingService::Receivers VideoRoutingService::ReceiversWithId(int receiverId) const {
  const auto found = connectedReceivers.find(receiverId);
  // Returns a copy of the list, or an empty one for an unknown id.
  return found != connectedReceivers.end() ? found->second : Receivers();
}

const IVideoSource* VideoRoutingService::SourceOfReceiver(int receiverId) const {
  const auto sourceId = mapping.SourceIdOf(receiverId);
  const auto found = sourceId ? connectedSources.find(*sourceId) : connectedSources.end();
  // Null has two meanings here: the receiver is unmapped, or its source is not connected. Callers
  // treat both as nothing to show.
  return found != connectedSources.end() ? found->second.source : nullptr;
}

}  // namespace Corvendale::Video
