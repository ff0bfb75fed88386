#pragma once

#include <string>

namespace kv {

// SDL's global state: initialised first, shut down after everything else.
class SdlSession {
 public:
  SdlSession() = default;
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
  ~SdlSession();

  bool Start(std::string* error);

  // See SdlBackend::DisplayAvailable. Starts and stops SDL's video.
  static bool DisplayAvailable(std::string* error);

  bool AudioReady() const { return audioReady_; }

 private:
  bool started_ = false;
  bool audioReady_ = false;
};

}  // namespace kv
