// The staff roll's pictures: small scenes of the story's places in the
// background banks where the roll looks for them (file = id >> 6, frame =
// id & 63). The first two banks' builders call in here; banks 3 to 5 hold
// endings 1 and 2's own pictures only and are written here. Frames in
// between that no one shows are 1 x 1.
#include "DemoData.h"

namespace demo {

namespace {

// What an ending's own pictures carry in the middle of their frame: ending
// 1 the reply the two of them write, ending 2 the bird that takes the letter.
enum class Motif { kNone, kReply, kBird };
constexpr u32 kReplyColour = 0xFFF8ECD0, kBirdColour = 0xFF3050A0;

struct RollPicture {
  u32 id;
  u32 top, bottom;  // the sky's gradient
  u32 ground;
  int sunX, sunY;   // a light in the sky
  u32 sun;
  Motif motif = Motif::kNone;
};

// The shared pictures in the first two banks, and endings 1 and 2's own in
// banks 3 to 5. Ending 0's own lie in the gallery's bank or are not drawn
// (they show black).
constexpr RollPicture kRollPictures[] = {
    {36, 0xFF0A1030, 0xFF3A2C60, 0xFF182028, 120, 30, 0xFFF0E8C8},   // the last: night over the hill
    {39, 0xFF5080C0, 0xFFB0D0F0, 0xFF508040, 40, 24, 0xFFFFF0B0},    // the morning field
    {85, 0xFFE08040, 0xFFF0C080, 0xFF604030, 130, 70, 0xFFFFE0A0},   // the evening street
    {89, 0xFF203050, 0xFF406080, 0xFF303840, 30, 20, 0xFFE0E0F0},    // the river at dusk
    {98, 0xFF80B0E0, 0xFFE0F0FF, 0xFF70A050, 100, 20, 0xFFFFFFE0},   // the hill by day
    {103, 0xFF402050, 0xFFA06080, 0xFF302030, 60, 50, 0xFFFFC0C0},   // the bridge at sunset
    {105, 0xFF102040, 0xFF204060, 0xFF101820, 140, 16, 0xFFFFFFFF},  // stars over the room's window
    {109, 0xFFA0C8F0, 0xFFF0F0E0, 0xFF90B070, 80, 40, 0xFFFFF8D0},   // the box under the bridge
    {125, 0xFFF0B0C0, 0xFFFFE8E0, 0xFFA08070, 20, 30, 0xFFFFFFFF},   // the letter
    // Ending 1: the reply written at the desk, carried to the hill, buried in the box.
    {205, 0xFF806040, 0xFFC0A070, 0xFF403020, 130, 30, 0xFFFFE8B0, Motif::kReply},
    {215, 0xFF7090C0, 0xFFC0D8F0, 0xFF607848, 30, 20, 0xFFFFF8E0, Motif::kReply},
    {219, 0xFFB08050, 0xFFE8C890, 0xFF705038, 120, 60, 0xFFFFE0A0, Motif::kReply},
    {227, 0xFF305070, 0xFF7090A8, 0xFF304030, 40, 40, 0xFFF0F0FF, Motif::kReply},
    {231, 0xFF90B8E0, 0xFFE8F0F8, 0xFF88A860, 110, 24, 0xFFFFFFE8, Motif::kReply},
    {237, 0xFF503040, 0xFFB07070, 0xFF402828, 70, 56, 0xFFFFD0C0, Motif::kReply},
    // Ending 2: the bird with the letter over the town, the river and the sea.
    {300, 0xFF6088C8, 0xFFB8D8F8, 0xFF587840, 30, 28, 0xFFFFF4C0, Motif::kBird},
    {304, 0xFFD07048, 0xFFF0B888, 0xFF503028, 140, 64, 0xFFFFD8A0, Motif::kBird},
    {312, 0xFF183058, 0xFF386888, 0xFF203040, 110, 20, 0xFFE8E8FF, Motif::kBird},
    {313, 0xFF78A8D8, 0xFFD8ECFF, 0xFF3868A0, 50, 18, 0xFFFFFFF0, Motif::kBird},
    {320, 0xFF402858, 0xFF9868A0, 0xFF282038, 20, 50, 0xFFFFC8E0, Motif::kBird},
    {352, 0xFF88C0E8, 0xFFF0F8FF, 0xFF4080B8, 130, 26, 0xFFFFFFFF, Motif::kBird},
};

Canvas Draw(const RollPicture& p) {
  Canvas c(160, 120);
  c.VerticalGradient(0, 0, 160, 84, p.top, p.bottom);
  c.FillRect(0, 84, 160, 36, p.ground);
  c.FillCircle(p.sunX, p.sunY, 10, p.sun);
  // The two of them on the ground.
  c.FillRect(64, 70, 8, 18, 0xFF202020);
  c.FillRect(84, 66, 8, 22, 0xFF202020);
  // The motif fills the middle of the frame, where a walk reads its colour.
  if (p.motif == Motif::kReply) {
    c.FillRect(66, 50, 28, 20, kReplyColour);
    c.FillRect(86, 62, 5, 5, 0xFFC03030);  // its seal
  } else if (p.motif == Motif::kBird) {
    c.FillRect(64, 52, 32, 16, kBirdColour);
    c.FillRect(92, 56, 8, 6, 0xFFF0C040);  // its beak
  }
  return c;
}

void BuildEndingBanks(Output& out) {
  for (u32 file = 3; file <= 5; ++file) {
    std::vector<Canvas> bank;
    AddEndingBackgrounds(bank, file);
    const std::string name = "bg000" + std::to_string(file) + ".4ag";
    out.Write("HD/" + name, Gaf4Picture(name, bank, false));
  }
}
DEMO_BUILDER("ending banks", BuildEndingBanks);

}  // namespace

void AddEndingBackgrounds(std::vector<Canvas>& bank, u32 file) {
  for (const RollPicture& p : kRollPictures) {
    if (p.id >> 6 != file) continue;
    const size_t frame = p.id & 63;
    while (bank.size() <= frame) bank.push_back(Canvas(1, 1, 0xFF000000));
    bank[frame] = Draw(p);
  }
}

}  // namespace demo
