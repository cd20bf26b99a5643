// A sound output that plays nothing and records what it is asked: every
// player and buffer call as one line "<name>.<call> <arguments>" in order.
// Players are p1, p2, ... and buffers b1, b2, ... in creation order.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "LibDx/SoundOutput.h"

namespace fake {

class SoundOutputLog;

class Buffer : public SoundBuffer {
 public:
  Buffer(SoundOutputLog* log, std::string name) : log(log), name(std::move(name)) {}
  bool Stop() override;
  bool SetVolume(i32 attenuation) override;
  bool SetPan(i32 pan) override;
  bool PlayOnce() override;
  bool IsPlaying() override { return playing; }
  bool Rewind() override;
  bool DuplicateFrom(SoundBuffer& source) override;
  void Release() override;

  SoundOutputLog* log;
  std::string name;
  class Player* player = nullptr;  // the stream player this buffer belongs to
  bool playing = false;
  i32 volume = 0;
  i32 pan = 0;
  u32 plays = 0;
};

class Player : public StreamPlayer {
 public:
  Player(SoundOutputLog* log, std::string name);
  ~Player() override;
  SoundBuffer& Buffer() override { return buffer; }
  void SetLoop(u32 loop) override { this->loop = loop; }
  i32 Open(const char* packPath, u32 entry) override;
  i32 Play() override;
  void Close() override;
  bool IsStreamRunning() override { return running; }
  void WaitStreamEnd() override;

  SoundOutputLog* log;
  std::string name;
  fake::Buffer buffer;
  u32 loop = 0;
  bool open = false;
  bool running = false;
  std::string openedPath;
  u32 openedEntry = 0;
  u32 openedLoop = 0;
};

class SoundOutputLog : public SoundOutput {
 public:
  ~SoundOutputLog() override;
  std::unique_ptr<StreamPlayer> CreatePlayer() override;
  std::unique_ptr<SoundBuffer> CreateBuffer() override;

  void Record(const std::string& line) { calls.push_back(line); }
  // Lines that contain text, in order.
  std::vector<std::string> Matching(const std::string& text) const;
  size_t Count(const std::string& text) const { return Matching(text).size(); }
  // The player whose last open was this pack entry (path ends with suffix), or null.
  Player* FindPlaying(const std::string& pathSuffix, u32 entry) const;
  // The stream of every running player ends, as when a one-shot sound is over.
  void EndStreams();

  std::vector<std::string> calls;
  std::vector<Player*> players;  // alive ones
  std::set<std::string> failOpen;  // path suffixes whose open fails
  bool failPlay = false;
  bool failDuplicate = false;
  u32 playerCount = 0;
  u32 bufferCount = 0;
};

}  // namespace fake
