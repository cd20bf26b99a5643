// The staff roll's pictures: small scenes of the story's places in the
// background banks where the roll looks for them (file = id >> 6, frame =
// id & 63). The banks' own builders call in here; frames in between that no
// one shows are 1 x 1.
#include "DemoData.h"

namespace demo {

namespace {

struct RollPicture {
  u32 id;
  u32 top, bottom;  // the sky's gradient
  u32 ground;
  int sunX, sunY;   // a light in the sky
  u32 sun;
};

// Ending 0's pictures in the first two banks; its others are not drawn (they show black).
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
};

Canvas Draw(const RollPicture& p) {
  Canvas c(160, 120);
  c.VerticalGradient(0, 0, 160, 84, p.top, p.bottom);
  c.FillRect(0, 84, 160, 36, p.ground);
  c.FillCircle(p.sunX, p.sunY, 10, p.sun);
  // The two of them on the ground.
  c.FillRect(64, 70, 8, 18, 0xFF202020);
  c.FillRect(84, 66, 8, 22, 0xFF202020);
  return c;
}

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
