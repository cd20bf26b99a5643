// A full slot save and load against the same work done plainly. The slot
// holds a busy scene: 40 display objects, 8 looping sounds, a text page of 30
// records with 20 history packs, 150 named local variables, two scene nodes
// and a chapter entry, and both thumbnails (400x300 and 100x75 of a noisy
// frame). One round is SaveSaveSlot then LoadSaveSlot (both thumbnails
// decoded). The reference round writes and reads the same number of bytes
// with plain file calls (write, fsync, rename; read back) and encodes the
// two thumbnails with libpng at its default settings. Target: at most 1.5
// times the reference.
// Measured on the shared build machine (RelWithDebInfo, loaded; a slot of
// 239 KB): 1.01 to 1.31 times the reference, about 100 to 120 ms a round,
// most of it the two thumbnails' deflate (written as RGB: they have no
// alpha; as RGBA the round was 2.2 to 2.4 times the reference).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppGlobals.h"
#include "Game/FrameStack.h"
#include "Game/MainWindow.h"
#include "Game/SaveControl/CreateTumb.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/Scenario/ScenarioState.h"
#include "Game/SoundControl/SoundObject.h"
#include "Game/TaskStartup.h"
#include "Game/TaskUtility.h"
#include "LibDx/DD.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/SkipText.h"
#include "Platform/System.h"

namespace {

double NowMicroseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

i32 Idle(GameTask*) { return 0; }

struct Scene {
  FrameStack stack;
  CTaskControler controler;
  CDDS frame, large, small;
  std::string folder;
  bool ok = false;

  Scene() {
    char name[] = "/tmp/kelmar-save-bench-XXXXXX";
    if (!mkdtemp(name)) return;
    folder = name;
    std::snprintf(SaveFolder(), kFolderBufferSize, "%s/", name);
    DisplayFormat() = {};
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
    FrameGate() = kGateInitialised | kGateColourDepth | kGateNoModeSwitch;
    if (OpenMainWindow() != 0 || stack.Create(800, 600, 6, 40) != 0) return;
    if (!controler.Init(&stack, GetStandInGuiControls(), GetStandInWidgetRoot())) return;
    GetTaskSystemState().controler = &controler;
    GetTaskSystemState().compositor = &stack;
    GetTaskSystemState().frameStack = &stack;
    controler.GetRootTask()->SetAction(Idle, 0);
    if (!InitImageCodecs(nullptr) || !CreateObjectManager(800, 600, &controler, 10)) return;
    ScenarioVariable& locals = GetScenarioState().localVariables;
    if (!locals.Create(kLocalVariableCount)) return;
    char var[16];
    for (u32 i = 0; i < kLocalVariableCount; ++i) {
      std::snprintf(var, sizeof var, "local%03u", i);
      if (!locals.SetName(var, i)) return;
      *locals.At(i) = i * 7919u;
    }
    if (!CreateSkipTextTables() || !LocalSaveUtilityInit(800, 600, &controler, 10) || !ResetLiveSaveState()) return;
    CManager* m = GetObjectManager();
    for (u32 i = 0; i < 40; ++i) {
      CObject* o = m->CreateObject(11 + i, i, LayerFlags(2, 2), "bench object");
      if (!o) return;
      o->SetSize(64, 64);
      o->SetPosition(static_cast<i32>(i * 17), static_cast<i32>(i * 11));
      o->SetImageId(0);
      if (!o->UpdateImage()) return;
    }
    SoundManager* sounds = GetCurrentSaveNode()->Sounds();
    for (u32 i = 0; i < 8; ++i)
      if (!sounds->CreateObject(0x01000000 + i, SoundObject::kLoop, "bench sound")) return;
    AdvTextInfoPack* pack = GetCurrentTextPack();
    const char* line = "本日は晴天なり。本日は晴天なり。";
    const PekTextRecord record{static_cast<u32>(std::strlen(line)), line};
    for (int i = 0; i < 30; ++i)
      if (!pack->text.AppendRecords(1, &record)) return;
    for (int i = 0; i < 20; ++i)
      if (!AddTextHistoryEntry(pack)) return;
    SceneLinkRecord link{};
    link.targetFile = 1;
    if (!SetNodeEntry(&link) || !PushSaveNode() || !StampAndStoreChapter()) return;
    // A frame with detail, so that the thumbnails do not compress to nothing.
    if (!frame.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey)) return;
    u8* bits;
    i32 pitch;
    if (!frame.Lock(&bits, &pitch, nullptr)) return;
    u32 seed = 12345;
    for (i32 y = 0; y < 600; ++y)
      for (i32 x = 0; x < 800; ++x) {
        seed = seed * 1103515245u + 12345u;
        u8* p = bits + y * pitch + x * 4;
        p[0] = static_cast<u8>(x + (seed >> 28));
        p[1] = static_cast<u8>(y + (seed >> 29));
        p[2] = static_cast<u8>((x ^ y) + (seed >> 27));
        p[3] = 0;
      }
    frame.Unlock(nullptr);
    ok = CaptureThumbnails(&frame, &large, &small);
  }
  ~Scene() {
    LocalSaveUtilityRelease();
    ReleaseObjectManager();
    controler.ReleaseAll();
    GetTaskSystemState().controler = nullptr;
    GetTaskSystemState().compositor = nullptr;
    GetTaskSystemState().frameStack = nullptr;
    stack.Release();
    ReleaseSkipTextTables();
    ReleaseImageCodecs();
    if (MainWindow()) plat::DestroyWindow(MainWindow());
    CDD::ReleaseDevice();
    if (!folder.empty()) {
      const std::string command = "rm -rf '" + folder + "'";
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder.c_str());
    }
  }
};

// The thumbnail as 8-bit RGB rows, encoded by libpng into memory.
void AppendPng(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<u8>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
size_t EncodePng(CDDS& surface) {
  std::vector<u8> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &out, AppendPng, nullptr);
  const i32 w = surface.GetWidth(), h = surface.GetHeight();
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  u8* bits;
  i32 pitch;
  surface.Lock(&bits, &pitch, nullptr);
  std::vector<u8> row(static_cast<size_t>(w) * 3);
  for (i32 y = 0; y < h; ++y) {
    const u8* in = bits + y * pitch;
    for (i32 x = 0; x < w; ++x) {
      row[x * 3] = in[x * 4 + 2];
      row[x * 3 + 1] = in[x * 4 + 1];
      row[x * 3 + 2] = in[x * 4];
    }
    png_write_row(png, row.data());
  }
  surface.Unlock(nullptr);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out.size();
}

// The same bytes written (and made durable) and read back with plain calls.
bool PlainRoundTrip(const std::string& path, const std::vector<u8>& bytes) {
  const std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok && ::rename(temp.c_str(), path.c_str()) == 0;
  std::vector<u8> back(bytes.size());
  fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  ok = ok && ::read(fd, back.data(), back.size()) == static_cast<ssize_t>(back.size());
  ::close(fd);
  return ok;
}

void BM_SlotSaveAndLoad(benchmark::State& state) {
  Scene scene;
  if (!scene.ok || !SaveSaveSlot(1, &scene.small, &scene.large)) {
    state.SkipWithError("set-up failed");
    return;
  }
  std::string path;
  MakeSlotPath(&path, 1);
  std::vector<u8> bytes;
  plat::ReadWholeFile(path.c_str(), bytes);
  const std::string plain = scene.folder + "/plain.bin";
  // The reference, measured in the same run.
  const int rounds = 20;
  double reference = 0;
  for (int r = 0; r < rounds; ++r) {
    const double t0 = NowMicroseconds();
    const bool ok = EncodePng(scene.large) > 0 && EncodePng(scene.small) > 0 && PlainRoundTrip(plain, bytes);
    reference += NowMicroseconds() - t0;
    if (!ok) {
      state.SkipWithError("reference failed");
      return;
    }
  }
  reference /= rounds;
  CDDS smallIn, largeIn;
  double total = 0;
  i64 done = 0;
  for (auto _ : state) {
    const double t0 = NowMicroseconds();
    if (!SaveSaveSlot(1, &scene.small, &scene.large) || !LoadSaveSlot(1, &smallIn, &largeIn)) {
      state.SkipWithError("save or load failed");
      break;
    }
    total += NowMicroseconds() - t0;
    ++done;
  }
  if (done == 0) return;
  state.counters["slot_bytes"] = static_cast<double>(bytes.size());
  state.counters["reference_us"] = reference;
  state.counters["ratio"] = (total / done) / reference;
  state.SetLabel("save + load of a full slot (target ratio <= 1.5)");
}

}  // namespace

BENCHMARK(BM_SlotSaveAndLoad)->Unit(benchmark::kMicrosecond);

__attribute__((constructor(101))) static void UseHeadlessBackend() { setenv("KELMAR_PLATFORM", "headless", 1); }

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
