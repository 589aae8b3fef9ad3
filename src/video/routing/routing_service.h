#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "video/routing/video_source.h"

namespace Corvendale::Video {

// Keeps every receiver in step with the source that is mapped to its id. Ids may be mapped before anything is
// connected under them. It owns neither sources nor receivers, and they must not call it from inside its calls.
class VideoRoutingService {
 public:
  // Which source id feeds which receiver ids; a receiver id has one source at most.
  class Mapping {
   public:
    bool MappingExists(int sourceId, int receiverId) const { return SourceIdOf(receiverId) == sourceId; }
    std::optional<int> SourceIdOf(int receiverId) const;
    const std::set<int>& ReceiverIdsOf(int sourceId) const;

    void SetConnection(int sourceId, int receiverId);
    void RemoveConnectionToReceiverId(int receiverId);
    void RemoveConnectionsForSourceId(int sourceId);
    void Clear();

    // "{{1:10,11},{2:None}}"
    std::string ToString() const;
    // Logs every disagreement between the two directions.
    bool DebugMappingValidity() const;

   private:
    std::map<int, std::set<int>> sourceToReceiversMapping;  // an emptied entry stays
    std::map<int, int> receiverToSourceMapping;
  };

  VideoRoutingService();

  void ConnectSource(IVideoSource& source);
  void DisconnectSource(IVideoSource& source);
  void ConnectReceiver(IVideoReceiver& receiver);
  void DisconnectReceiver(IVideoReceiver& receiver);

  void SetMappingConnection(int sourceId, int receiverId);
  void SetMappingConnection(int sourceId, std::span<const int> receiverIds);
  void RemoveMappingConnection(int sourceId, int receiverId);
  void RemoveMappingConnection(int sourceId, std::span<const int> receiverIds);
  void RemoveMappingConnectionsForSource(int sourceId);
  void RemoveMappingConnectionToReceiverId(int receiverId);
  void ClearAllMapping();

  std::string GetRouterMappingString() const { return mapping.ToString(); }
  bool DebugMappingValidity() const { return mapping.DebugMappingValidity(); }

 private:
  struct ConnectedSource {
    IVideoSource* source;
    Subscriptions changes;
  };
  using Receivers = std::vector<IVideoReceiver*>;

  Receivers ReceiversOfSource(int sourceId) const;
  Receivers ReceiversWithId(int receiverId) const;
  const IVideoSource* SourceOfReceiver(int receiverId) const;

  std::map<int, ConnectedSource> connectedSources;
  std::map<int, Receivers> connectedReceivers;
  Mapping mapping;
};

}  // namespace Corvendale::Video
