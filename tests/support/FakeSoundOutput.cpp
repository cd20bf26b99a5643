/*
 * Stands in for real sound output by keeping state flags and a call log. SoundOutputLog creates
 * players and buffers, which write their calls into it and obey its failure switches. A player and
 * its own buffer point at each other, so stopping the buffer also closes the running player.
 */
#include "support/FakeSoundOutput.h"

#include <algorithm>

namespace fake {

namespace {
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

bool Buffer::Stop() {
  log->Record(name + ".stop");
  playing = false;
  // A stopped stream's thread ends and closes its player.
  if (player && player->running) player->Close();
  return true;
}

bool Buffer::SetVolume(i32 attenuation) {
  // A value out of range is refused without a log line and leaves the old volume.
  if (attenuation < -10000 || attenuation > 0) return false;
  log->Record(name + ".volume " + std::to_string(attenuation));
  volume = attenuation;
  return true;
}

bool Buffer::SetPan(i32 p) {
  pan = p;
  return true;
}

bool Buffer::PlayOnce() {
  log->Record(name + ".playonce");
  playing = true;
  ++plays;
  return true;
}

bool Buffer::Rewind() {
  log->Record(name + ".rewind");
  playing = false;
  return true;
}

bool Buffer::DuplicateFrom(SoundBuffer& source) {
  if (log->failDuplicate) return false;
  // The cast is unchecked, so the source must be one of these fake buffers.
  log->Record(name + ".duplicate " + static_cast<Buffer&>(source).name);
  return true;
}

void Buffer::Release() { log->Record(name + ".release"); }

Player::Player(SoundOutputLog* l, std::string n) : log(l), name(n), buffer(l, n) {
  buffer.player = this;
  log->players.push_back(this);
}

// The log holds plain pointers, so it must outlive its players, and each one takes itself out
// here.
Player::~Player() { log->players.erase(std::find(log->players.begin(), log->players.end(), this)); }

i32 Player::Open(const char* packPath, u32 entry) {
  std::string path = packPath;
  // Recorded before the failure test, so refused opens show up in the log too.
  log->Record(name + ".open " + path + ":" + std::to_string(entry) + (loop ? " loop" : ""));
  for (const std::string& suffix : log->failOpen)
    if (EndsWith(path, suffix)) return -1;
  open = true;
  openedPath = path;
  openedEntry = entry;
  openedLoop = loop;
  return 0;
}

i32 Player::Play() {
  if (log->failPlay || !open) {
    log->Record(name + ".play failed");
    return -1;
  }
  log->Record(name + ".play");
  running = true;
  buffer.playing = true;
  return 0;
}

void Player::Close() {
  // Closing twice records one line. Stopping a running p1 records "p1.stop" and then "p1.close",
  // as its buffer shares the name.
  if (open) log->Record(name + ".close");
  open = false;
  running = false;
  buffer.playing = false;
}

void Player::WaitStreamEnd() {}

SoundOutputLog::~SoundOutputLog() = default;

std::unique_ptr<StreamPlayer> SoundOutputLog::CreatePlayer() {
  return std::make_unique<Player>(this, "p" + std::to_string(++playerCount));
}

std::unique_ptr<SoundBuffer> SoundOutputLog::CreateBuffer() {
  return std::make_unique<Buffer>(this, "b" + std::to_string(++bufferCount));
}

std::vector<std::string> SoundOutputLog::Matching(const std::string& text) const {
  std::vector<std::string> out;
  for (const std::string& line : calls)
    if (line.find(text) != std::string::npos) out.push_back(line);
  return out;
}

// A player counts from its successful Open, even before Play; the first match in creation order
// wins.
Player* SoundOutputLog::FindPlaying(const std::string& pathSuffix, u32 entry) const {
  for (Player* p : players)
    if (p->open && EndsWith(p->openedPath, pathSuffix) && p->openedEntry == entry) return p;
  return nullptr;
}

void SoundOutputLog::EndStreams() {
  // Close leaves the players list unchanged, so the loop may call it. Players opened but not
  // running stay open.
  for (Player* p : players)
    if (p->running) p->Close();
}

}  // namespace fake
