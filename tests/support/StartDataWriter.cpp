/*
 * Fills a folder with cursors, pictures, sound packs and an assembled story, enough for a start.
 * The fixed files are written first and the story is assembled after them, so a source that does
 * not assemble still leaves those files behind. The first step that fails ends the work and
 * supplies the reason.
 */
#include "support/StartDataWriter.h"

#include <filesystem>

#include "LibCompile/ScenarioAssembler.h"
#include "support/AniCursorWriter.h"
#include "support/SoundPackWriter.h"
#include "support/TitleArtWriter.h"
#include "support/WindowArtWriter.h"

namespace fixture {

std::string MinimalStorySource() {
  return "var rv global 0\n"
         "var flgCleared global 0\n"
         "file 0 \"scenario\\\\story.txt\"\n"
         "*start\n"
         "    Wait 100 skippable\n"
         "    Return\n";
}

// The folder must exist already, as opening a file does not create it. An empty folder means the
// current directory, so no slash is added there.
bool WriteStartSounds(const std::string& folder) {
  using testsupport::PackEntry;
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  auto tone = [](uint32_t ms, double hz, double amplitude) {
    PackEntry entry;
    // Multiplied before dividing to stay exact: 200 ms gives 8820 frames. The 32-bit product holds
    // up to about 97 seconds.
    const uint32_t frames = 44100 * ms / 1000;
    entry.stream = testsupport::EncodeVorbis(testsupport::SineTone(frames, 2, hz, amplitude), 2);
    entry.totalSamples = frames;
    return entry;
  };
  std::vector<PackEntry> music;
  // The pitch rises with the index, from 220 to 520 Hz, so the pieces can be told apart.
  for (int i = 0; i < 16; ++i) music.push_back(tone(200, 220.0 + 20.0 * i, 4000.0));
  std::vector<PackEntry> system;
  for (int i = 0; i < 6; ++i) system.push_back(tone(100, 440.0 + 110.0 * i, 6000.0));
  // Amplitude 0 gives a real stream of zero samples. The chain stops at the first pack that cannot
  // be written.
  return testsupport::WriteFileBytes(base + "silent.bin", testsupport::SoundPack({tone(500, 440.0, 0.0)})) &&
         testsupport::WriteFileBytes(base + "k0000.bin", testsupport::SoundPack(system)) &&
         testsupport::WriteFileBytes(base + "BM0000.bin", testsupport::SoundPack(music)) &&
         testsupport::WriteFileBytes(base + "title_call.bin",
                                     testsupport::SoundPack({tone(400, 523.0, 8000.0), tone(400, 392.0, 8000.0)}));
}

bool WriteStartData(const std::string& folder, std::string* error, const std::string& source) {
  std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::error_code ec;
  // The error code keeps this from throwing and is not looked at; a folder that could not be made
  // shows in the writers below.
  std::filesystem::create_directories(base, ec);
  if (!WriteProgramCursors(base) || !WriteBackgroundArt(base) || !WriteScreenArt(base) || !WriteStartSounds(base)) {
    if (error) *error = "cursor files, pictures or sound packs";
    return false;
  }
  scenario_data::AssembledData data;
  std::string why;
  if (!scenario_data::AssembleScenario(source, &data, &why)) {
    if (error) *error = why;
    return false;
  }
  if (!scenario_data::WriteAssembled(data, base)) {
    if (error) *error = "scenario files";
    return false;
  }
  return true;
}

}  // namespace fixture
