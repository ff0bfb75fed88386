#pragma once

namespace kv {

// The sound output. The mixer built on it arrives with the sound subsystem;
// for now the engine only asks whether any output exists and opens it.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Whether the machine has any sound output at all.
  virtual bool HasOutput() = 0;
  // Opens the output; false leaves a silent engine that still runs.
  virtual bool Open() = 0;
  virtual void Close() = 0;
};

}  // namespace kv
