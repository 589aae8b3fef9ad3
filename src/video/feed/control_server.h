#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvendale::Video {

// A TCP port with one client at a time, for polling: no call ever waits. A failing client is closed and nothing else.
class ControlServer {
 public:
  // On every local address. Throws SocketError.
  explicit ControlServer(std::uint16_t port);

  // Lets a waiting client replace the present one, sends what it can, and gives what one read brings, if anything.
  // The text lasts until the next call.
  std::string_view Poll();
  // Dropped while there is no client, or the client is far behind.
  void Write(std::string_view text);

 private:
  // An owned socket, or none.
  class Descriptor {
   public:
    explicit Descriptor(int number = -1) : number(number) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    void Reset(int replacement = -1);
    int Get() const { return number; }
    explicit operator bool() const { return number >= 0; }

   private:
    int number;
  };

  void Flush();
  void SetClient(int socket);

  Descriptor listener;
  Descriptor client;
  std::vector<char> inBuf;
  std::string unsent;
};

}  // namespace Corvendale::Video
