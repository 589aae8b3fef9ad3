#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Real senders of the test card, on this machine. They send until they are destroyed, and throw if they cannot start.

namespace Corvendale::Testing {

// Plays a pipeline description.
class PlayingPipeline {
 public:
  explicit PlayingPipeline(const std::string& description);
  virtual ~PlayingPipeline();

  // For a pipeline that ends.
  void WaitForEnd();
  // The next buffer of the appsink of this name, and the codec data of its caps, if any.
  std::string Pull(const char* sinkName, std::string* codecData = nullptr);
  // Drops every buffer of that appsink from now on and calls back for it, on GStreamer's thread.
  void OnSample(const char* sinkName, std::function<void()> callback);
  // A live pipeline sends nothing while it stalls.
  void Stall(bool stalled);

 private:
  struct State;
  std::unique_ptr<State> state;
};

// The start of a description that gives the test card as H.264.
std::string H264TestCard(int frameCount = 0);
// An MP4 file of 30 frames a second.
void WriteTestClip(const std::filesystem::path& file, int frameCount);

// H.264 over RTP.
class RtpSender : public PlayingPipeline {
 public:
  RtpSender(int port, int payloadType);
};

struct RtspStream {
  int port = 8554;
  std::string path;
  std::string user;  // with one, the server admits only this account
  std::string password;
  std::string sdpAttributes;  // whole lines
  int extensionId = 0;
  std::string extension;  // of the RTP headers, in whole 32-bit words
  std::string klv;        // with it, the stream is MPEG-TS with H.265 and this packet for every frame; else H.264
};

class RtspServer {
 public:
  explicit RtspServer(RtspStream stream);
  // Drops its clients.
  ~RtspServer();

 private:
  struct State;
  std::unique_ptr<State> state;
};

// A MISB ST 0601 packet of these items, each a tag, a length and a value. The checksum is added.
std::string Misb0601Packet(std::string_view items);

}  // namespace Corvendale::Testing
