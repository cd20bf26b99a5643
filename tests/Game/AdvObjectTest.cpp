/*
 * Checks the object manager, its objects and their modules, from ids and layer words up to
 * finished frames. The drawing tests let the compositor render a scene, rebuild the same scene on
 * a plain surface with BlendBlt or BlendBltTransform from what the objects report about
 * themselves, and require zero differing pixels. The invalidation tests look at the recorded calls
 * instead of pixels, so they clear that record just before the frame they measure. In both groups
 * a change to a settled scene is made inside FrameWith, so that it belongs to the frame checked
 * next. Modules are tested both alone and attached to numbered slots of an object.
 */
#include <gtest/gtest.h>

#include "Game/AdvObject/AdvObject.h"
#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/Module/Aom_Null.h"
#include "Game/AdvObject/ModuleFactoryTable.h"
#include "Game/FrameSurfaces.h"
#include "LibDx/BlendBlt.h"
#include "LibGame/GameTask.h"
#include "StageFixture.h"
#include "Platform/System.h"

namespace {

// ---- ids, ranges and layers ----

TEST(ObjectIdTest, TypesMapToTheirRanges) {
  // Ranges are half open: type 1 covers 1 to 10 and type 2 starts at 11, the first id past it. A
  // typed id is the range's first id plus the local number less one, so type 3, local 10 gives 111
  // + 10 - 1 = 120. Type 0 passes the local number through, and its range overlaps those of the
  // other types.
  const struct {
    u32 type, local, id, first, end;
    const char* name;
  } cases[] = {{0, 7, 7, 1, 0xFFFFFFF1u, "native"}, {1, 3, 3, 1, 11, "bg"},          {2, 1, 11, 11, 111, "bustup"},
               {3, 10, 120, 111, 121, "filter"},    {4, 10, 130, 121, 131, "environment"}};
  for (const auto& c : cases) {
    EXPECT_EQ(MakeObjectId(c.type, c.local), c.id);
    u32 first = 0, end = 0;
    ASSERT_TRUE(GetObjectIdRange(c.type, &first, &end));
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(end, c.end);
    EXPECT_STREQ(GetObjectTypeName(c.type), c.name);
  }
  // A type past the table has no range: the id comes back as all ones, the range query returns
  // false and the name falls back to "unknown". A null output pointer is refused as well, even for
  // a type that exists.
  EXPECT_EQ(MakeObjectId(5, 1), 0xFFFFFFFFu);
  u32 first, end;
  EXPECT_FALSE(GetObjectIdRange(5, &first, &end));
  EXPECT_FALSE(GetObjectIdRange(1, nullptr, &end));
  EXPECT_STREQ(GetObjectTypeName(9), "unknown");
}

TEST(ObjectIdTest, LayerBytesGiveFlagsAndTopBytes) {
  // Only the low byte of the word picks the layer, so 0x1203 counts as 3. A zero there takes the
  // default instead: word 0 with default 2 gives the same flags and top byte as word 2. Values
  // without a layer of their own, such as 5, give zero for both, whether they come from the word
  // or from the default.
  const struct {
    u32 word, def, flags, top;
  } cases[] = {{0, 2, 0x10, 0x04}, {1, 2, 0x00, 0x00}, {2, 1, 0x10, 0x04}, {3, 1, 0x20, 0x06},
               {4, 1, 0x30, 0xFE}, {5, 1, 0, 0},       {0, 5, 0, 0},       {0x1203, 1, 0x20, 0x06}};
  for (const auto& c : cases) {
    EXPECT_EQ(LayerFlags(c.word, c.def), c.flags) << c.word;
    EXPECT_EQ(LayerPriority(c.word, c.def), c.top) << c.word;
  }
  // The layer's byte replaces the top byte of the object's priority and the low 24 bits stay:
  // 0x12345678 on the layer with flags 0x30 loses its 0x12 and becomes 0xFE345678. An object's own
  // priority therefore orders it only within its layer.
  EXPECT_EQ(LayerDrawPriority(0x30, 0x12345678), 0xFE345678u);
  EXPECT_EQ(LayerDrawPriority(0x10, 5), 0x04000005u);
}

// ---- manager ----

using ManagerTest = StageTest;

TEST_F(ManagerTest, CreateRefusesOrReusesAnExistingId) {
  // Id 12 exists once. A second request for it without the reuse flag returns null and must leave
  // the first object as it was, which is why the object is hidden beforehand. With the flag the
  // same object is returned, shown again and moved to the new layer and priority, while it keeps
  // its first name.
  CObject* o = manager->CreateObject(12, 5, LayerFlags(2, 2), "bustup-2");
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->IsVisible());
  EXPECT_EQ(o->GetTask()->GetDrawPriority(), 0x04000005u);
  EXPECT_STREQ(o->GetTask()->GetName(), "AdvObject-12[\"bustup-2\"]");
  o->SetVisible(false);
  EXPECT_EQ(manager->CreateObject(12, 9, LayerFlags(3, 2), "other"), nullptr);
  EXPECT_FALSE(o->IsVisible());
  CObject* again = manager->CreateObject(12, 9, LayerFlags(3, 2) | CObject::kFlagReuse, "other");
  EXPECT_EQ(again, o);
  EXPECT_TRUE(o->IsVisible());
  EXPECT_EQ(o->GetFlags() & CObject::kLayerMask, 0x20u);
  EXPECT_EQ(o->GetTask()->GetDrawPriority(), 0x06000009u);
  EXPECT_STREQ(o->GetName(), "bustup-2");
  EXPECT_EQ(manager->GetObjects().size(), 1u);
}

TEST_F(ManagerTest, DeletesByIdAndRange) {
  for (u32 id : {1u, 5u, 121u, 125u, 130u, 131u}) ASSERT_NE(manager->CreateObject(id, 0, 0, nullptr), nullptr);
  // The end of the range is exclusive, so 5 to 5 is empty and deletes nothing. From 121 to 131 the
  // ids 121, 125 and 130 go, while 131 survives together with 1 and 5, which makes the three left.
  EXPECT_FALSE(manager->DeleteObjectRange(5, 5));
  EXPECT_TRUE(manager->DeleteObjectRange(121, 131));
  EXPECT_EQ(manager->GetObjects().size(), 3u);
  EXPECT_NE(manager->FindObject(131), nullptr);
  EXPECT_TRUE(manager->DeleteObjectById(5));
  EXPECT_FALSE(manager->DeleteObjectById(5));
  ASSERT_TRUE(Frame());  // the killed tasks are released without touching the objects
  manager->DeleteAllObjects();
  EXPECT_TRUE(manager->GetObjects().empty());
  ASSERT_TRUE(Frame());
}

TEST_F(ManagerTest, AnObjectWhoseTaskEndsIsDeleted) {
  CObject* o = manager->CreateObject(3, 0, 0, "bg-3");
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(o->EndTask());
  ASSERT_TRUE(Frame());
  // The manager drops the object by itself once its task has ended, so the pointer taken above
  // must not be used after that frame; only a lookup by id is valid here.
  EXPECT_EQ(manager->FindObject(3), nullptr);
}

TEST_F(ManagerTest, FactoryRegistryRefusesDuplicatesAndUnknownTypes) {
  u32 registered = 0;
  GetModuleFactoryTable(&registered);
  EXPECT_EQ(manager->GetFactoryCount(), registered);
  // Number 98 is free once and then taken. Number 1 is already registered from the factory table
  // when the manager starts, and a null factory is refused even under the free number 97.
  EXPECT_TRUE(manager->RegisterModuleFactory(98, MakeModuleFactory<CModule_Null>));
  EXPECT_FALSE(manager->RegisterModuleFactory(98, MakeModuleFactory<CModule_Null>));
  EXPECT_FALSE(manager->RegisterModuleFactory(1, MakeModuleFactory<CModule_Null>));
  EXPECT_FALSE(manager->RegisterModuleFactory(97, nullptr));
  EXPECT_EQ(manager->CreateModule(99), nullptr);
  CModule* m = manager->CreateModule(1);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->GetName(), "PresetModule");
  // The module was never attached to an object, so the test has to destroy it itself.
  m->Destroy();
}

TEST_F(ManagerTest, StoredManagerRefusesObjectsAndKeepsItsBytes) {
  CManager stored;
  // The false argument makes this a stored manager, one that holds state but has no live stage
  // behind it: creating objects and adding presets both fail on it, whereas ResetSnapshot works on
  // it and is refused by the live one.
  ASSERT_TRUE(stored.Initialize(0, 0, nullptr, false, 0));
  EXPECT_EQ(stored.CreateObject(1, 0, 0, "x"), nullptr);
  EXPECT_EQ(stored.AddPreset(1), nullptr);
  EXPECT_TRUE(stored.ResetSnapshot());
  std::vector<u8> image;
  ASSERT_TRUE(stored.Serialize(image));
  // With nothing in it the image is two blocks of ten bytes, the presets' starting at 0 and the
  // objects' at 10, each opening with its four-letter tag. A live manager without objects or
  // presets must write the very same bytes.
  ASSERT_EQ(image.size(), 20u);
  std::vector<u8> live;
  ASSERT_TRUE(manager->Serialize(live));
  EXPECT_EQ(live, image);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(live.data()), 4), "AdPr");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(live.data() + 10), 4), "AdvO");
  EXPECT_FALSE(manager->ResetSnapshot());
  // State is not copied from one live manager to another, nor from a live manager onto itself.
  EXPECT_FALSE(manager->CopyState(manager.get()));
  CManager otherLive;
  ASSERT_TRUE(otherLive.Initialize(800, 600, &controler, true, 10));
  EXPECT_FALSE(manager->CopyState(&otherLive));
}

// ---- objects ----

using ObjectTest = StageTest;

TEST_F(ObjectTest, SettersRefuseOutOfRangeValues) {
  CObject* o = manager->CreateObject(20, 0, 0, "x");
  ASSERT_NE(o, nullptr);
  // Opacity runs up to and including 256, the value for fully opaque, so 257 is the first one
  // refused at the top and -1 at the bottom. Blend modes end at 20 in the same way.
  EXPECT_FALSE(o->SetOpacity(257));
  EXPECT_FALSE(o->SetOpacity(-1));
  EXPECT_TRUE(o->SetOpacity(256));
  EXPECT_FALSE(o->SetBlend(21));
  EXPECT_TRUE(o->SetBlend(20));
  EXPECT_FALSE(o->SetSize(-1, 4));
  EXPECT_FALSE(o->SetPosition(nullptr));
  EXPECT_FALSE(o->SetPictureIndex(0));  // unchanged
  EXPECT_TRUE(o->SetPictureIndex(3));
  // The left edge lies right of the right edge, so the rectangle holds no pixel; it leaves the
  // object unclipped instead of clipping everything away.
  Rect inverted{10, 10, 5, 20};
  o->SetClipRect(&inverted);
  EXPECT_FALSE(o->IsClipped());
  Rect clip{0, 0, 5, 5};
  o->SetClipRect(&clip);
  EXPECT_TRUE(o->IsClipped());
  o->SetClipRect(nullptr);
  EXPECT_FALSE(o->IsClipped());
}

TEST_F(ObjectTest, EmptyPicturesOfBankZero) {
  CObject* o = manager->CreateObject(20, 0, 0, "x");
  ASSERT_NE(o, nullptr);
  o->SetSize(640, 480);
  // Bank 0 needs no image file: its pictures are made empty in the object's own size. Id 0 gives
  // one without an alpha plane and id 1 one with it, on the work surface too.
  o->SetImageId(0);
  ASSERT_TRUE(o->UpdateImage());
  ASSERT_NE(o->GetPictureFrame(0), nullptr);
  EXPECT_EQ(o->GetPictureFrame(0)->GetWidth(), 640);
  EXPECT_EQ(o->GetPictureFrame(0)->GetAlpha(), nullptr);
  EXPECT_EQ(o->GetPictureFrame(5), o->GetPictureFrame(0));  // beyond the frames: frame 0
  o->SetImageId(1);
  ASSERT_TRUE(o->UpdateImage());
  EXPECT_NE(o->GetPictureFrame(0)->GetAlpha(), nullptr);
  EXPECT_NE(o->GetWorkSurface()->GetAlpha(), nullptr);
  EXPECT_FALSE(o->IsSaved());  // bank 0 is never saved
  o->SetImageId(70000000);
  EXPECT_FALSE(o->UpdateImage());
}

TEST_F(ObjectTest, AnchorsAndOffsetPlaceThePivot) {
  CObject* o = manager->CreateObject(20, 0, 0, "x");
  ASSERT_NE(o, nullptr);
  o->SetSize(101, 51);
  o->SetPosition(400, 300);
  // The low two bits of the anchor place the pivot across and the next two down. For the 101 x 51
  // picture bit 0x1 moves it left by half the width, 400 - 50 = 350, and bit 0x2 by all of it, 400
  // - 101 = 299. Bits 0x4 and 0x8 do the same with the height: 300 - 25 = 275 and 300 - 51 = 249.
  // Both bits of a pair together count as none, as 0x3 and 0xC show.
  const struct {
    u32 anchor;
    i32 left, top;
  } cases[] = {{0x0, 400, 300}, {0x3, 400, 300}, {0x1, 350, 300}, {0x2, 299, 300}, {0x5, 350, 275}, {0x8, 400, 249},
               {0xC, 400, 300}};
  for (const auto& c : cases) {
    o->SetAnchor(c.anchor);
    const CObject::Placement p = o->GetPlacement();
    EXPECT_EQ(p.left, c.left) << c.anchor;
    EXPECT_EQ(p.top, c.top) << c.anchor;
  }
  o->SetAnchor(0);
  // The offset is a point inside the picture and is therefore subtracted: 400 - 10 = 390 and 300 +
  // 5 = 305.
  o->SetOffset(10, -5);
  EXPECT_EQ(o->GetPlacement().left, 390);
  EXPECT_EQ(o->GetPlacement().top, 305);
}

// Drawing through the task controller against the blitters' own results.
class ObjectDrawTest : public StageTest, public ::testing::WithParamInterface<plat::PixelLayout> {
 protected:
  // Starts the stage in the pixel layout the test is run for, so that the frames and the surfaces
  // made afterwards share it.
  void SetUp() override { Start(GetParam()); }
  // A reference frame: a copy of the background colour and the solid
  // colour objects blended in order, with the same blitter.
  void Reference(CDDS& ref, u32 background) {
    ASSERT_TRUE(ref.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    ref.Cls(background, nullptr);
  }
  // Turns a grey level into a pixel value of the current layout by painting one pixel and reading
  // it back, because Cls and Solid take such packed values as they are. The check is an EXPECT
  // since a fatal ASSERT cannot leave a function that returns a value.
  u32 Grey(u32 level) {
    CDDS one;
    EXPECT_TRUE(one.CreateSurface(1, 1, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
    one.ClsColor(level | level << 8 | level << 16, nullptr);
    return PixelAt(one, 0, 0);
  }
};

TEST_P(ObjectDrawTest, PositionOpacityBlendAndClipMatchTheBlitter) {
  // The exclusive or of two packed greys is again a packed pixel. In 32 bits 0xC0C0C0 and 0x404040
  // give 0x808080, so the value called red is a middle grey.
  const u32 bg = Grey(0x40), red = Grey(0xC0) ^ Grey(0x40), white = Grey(0xFF);
  ASSERT_NE(Solid(1, 1, 0, 800, 600, bg), nullptr);
  CObject* a = Solid(11, 2, 0, 100, 80, red, 200);  // alpha plane
  CObject* b = Solid(12, 2, 1, 60, 60, white);
  CObject* c = Solid(13, 3, 0, 50, 50, white);
  ASSERT_TRUE(a && b && c);
  a->SetPosition(100, 50);
  a->SetOpacity(128);
  b->SetPosition(150, 90);
  b->SetBlend(2);  // Multiply
  b->SetOpacity(200);
  c->SetPosition(500, 500);
  // Centring the 50 x 50 picture on (500, 500) puts its corner at (475, 475). The clip rectangle
  // is in screen coordinates and leaves columns 480 to 509 and rows 480 to 519 of it.
  c->SetAnchor(0x5);
  c->SetBlend(1);  // Add
  Rect clip{480, 480, 510, 520};
  c->SetClipRect(&clip);
  ASSERT_TRUE(Settle());

  CDDS ref;
  Reference(ref, bg);
  // The order must be the drawing order, lowest priority first, because every blend depends on
  // what already lies below. Placement, clip, opacity and mode are read back from the objects, so
  // this compares only the drawing; what the setters make of their values is tested elsewhere.
  for (CObject* o : {a, b, c}) {
    CDDS* f = o->GetPictureFrame(0);
    const CObject::Placement p = o->GetPlacement();
    ASSERT_TRUE(BlendBlt(&ref, nullptr, 0, o->IsClipped() ? &o->GetClipRect() : nullptr, p.left, p.top, f, 0, 0,
                         f->GetAlpha(), static_cast<i32>(f->GetAlphaPitch()), nullptr, o->GetOpacity(),
                         o->GetBlend(), nullptr));
  }
  EXPECT_EQ(CountDifferences(*Picture(), ref), 0u);
  EXPECT_EQ(PixelAt(*Picture(), 474, 474), bg);  // clipped away
}

TEST_P(ObjectDrawTest, EveryBlendFamilyMatchesTheBlitter) {
  const u32 bg = Grey(0x50) ^ Grey(0x20), fg = Grey(0xB0) ^ Grey(0x30);
  ASSERT_NE(Solid(1, 1, 0, 800, 600, bg), nullptr);
  CObject* o = Solid(11, 2, 0, 64, 48, fg, 160);
  ASSERT_NE(o, nullptr);
  o->SetPosition(33, 44);
  o->SetOpacity(180);
  ASSERT_TRUE(Settle());
  for (u32 mode : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 11u, 16u, 17u, 18u, 19u}) {
    ASSERT_TRUE(FrameWith([&] {
      o->SetBlend(mode);
      // The state bit marks the object as changed, so this frame draws it again with the new mode
      // instead of keeping the last picture.
      o->AddState(CObject::kStateGeometry);
    }));
    CDDS ref;
    Reference(ref, bg);
    CDDS* f = o->GetPictureFrame(0);
    ASSERT_TRUE(BlendBlt(&ref, nullptr, 0, nullptr, 33, 44, f, 0, 0, f->GetAlpha(), static_cast<i32>(f->GetAlphaPitch()),
                         nullptr, 180, mode, nullptr));
    EXPECT_EQ(CountDifferences(*Picture(), ref), 0u) << GetBlendModeName(mode);
  }
}

TEST_P(ObjectDrawTest, PriorityOrdersLayersAndObjectsWithinALayer) {
  const u32 bg = Grey(0x10), one = Grey(0x60), two = Grey(0xA0), three = Grey(0xE0);
  ASSERT_NE(Solid(1, 1, 0, 800, 600, bg), nullptr);
  // Created in reverse of their drawing order.
  CObject* top = Solid(20, 4, 0, 40, 40, three);
  // These two share layer 2, where the priorities 7 and 3 decide. The first object is on layer 4
  // and stands above both despite its priority of 0.
  CObject* high = Solid(21, 2, 7, 40, 40, two);
  CObject* low = Solid(22, 2, 3, 40, 40, one);
  ASSERT_TRUE(top && high && low);
  top->SetPosition(20, 20);
  high->SetPosition(10, 10);
  low->SetPosition(0, 0);
  ASSERT_TRUE(Settle());
  // The three squares overlap in steps: (5, 5) lies in the lowest alone, (15, 15) in the lower two
  // and (35, 35) in all three, so each pixel shows the topmost one covering it. Once the top
  // square is hidden, (55, 55), which it alone covered, must fall back to the background.
  EXPECT_EQ(PixelAt(*Picture(), 5, 5), one);
  EXPECT_EQ(PixelAt(*Picture(), 15, 15), two);
  EXPECT_EQ(PixelAt(*Picture(), 35, 35), three);
  EXPECT_EQ(PixelAt(*Picture(), 100, 100), bg);
  // Hidden, the top object leaves the one below visible.
  ASSERT_TRUE(FrameWith([top] { top->SetVisible(false); }));
  EXPECT_EQ(PixelAt(*Picture(), 35, 35), two);
  EXPECT_EQ(PixelAt(*Picture(), 55, 55), bg);
}

TEST_P(ObjectDrawTest, ScaledAndTurnedObjectsDrawThroughTheTransformBlitter) {
  const u32 bg = Grey(0x20), fg = Grey(0xD0);
  ASSERT_NE(Solid(1, 1, 0, 800, 600, bg), nullptr);
  CObject* o = Solid(11, 2, 0, 120, 90, fg, 255);
  ASSERT_NE(o, nullptr);
  o->SetPosition(400, 300);
  o->SetAnchor(0x5);
  o->SetOffset(7, -3);
  o->SetScale(150, 80);
  o->SetAngle(450);
  o->SetOpacity(190);
  ASSERT_TRUE(Settle());

  CDDS ref;
  Reference(ref, bg);
  const CObject::Placement p = o->GetPlacement();
  ASSERT_TRUE(p.transformed);
  const CObject::TransformNumbers t = o->GetTransformNumbers(p);
  // Scale is a percentage turned into 16.16 fixed point: 150 gives 1.5 * 65536 = 98304. The angle
  // is in tenths of a degree, with 65536 for a full turn: 450 is 45 degrees, an eighth of a turn,
  // hence 8192.
  EXPECT_EQ(t.scaleX, 98304);
  EXPECT_EQ(t.angle, 8192);
  // The reference takes the object's work surface as its source, and must do so after the frame
  // has run, when that surface holds the picture just drawn.
  CDDS* work = o->GetWorkSurface();
  ASSERT_TRUE(BlendBltTransform(&ref, nullptr, work, work->GetAlpha(), static_cast<i32>(work->GetAlphaPitch()),
                                nullptr, 190, 0, t.cx16, t.cy16, t.scaleX, t.scaleY, t.angle));
  EXPECT_EQ(CountDifferences(*Picture(), ref), 0u);
  EXPECT_NE(PixelAt(*Picture(), 400, 300), bg);
  // A transformed object is redrawn in full every frame.
  EXPECT_FALSE(o->GetTask()->GetFlags() & GameTask::kNoAutoInvalidate);
}

// Pictures whose tasks follow one another on a layer are drawn together band
// by band; each frame must still be the blitter's objects drawn one by one in
// order: patterned pictures with alpha, a clip, opacity and blend modes, a
// turned one between them, a hidden one, one moving by whole and partial
// redraws.
TEST_P(ObjectDrawTest, ObjectsOfOneLayerMatchTheBlitterOneByOneFrameByFrame) {
  const u32 bg = Grey(0x38);
  ASSERT_NE(Solid(1, 1, 0, 800, 600, bg), nullptr);
  struct Placed {
    i32 x, y, w, h, opacity;
    u32 blend;
  };
  const Placed placed[] = {{100, 40, 160, 150, 256, 0}, {180, 70, 140, 120, 200, 2}, {150, 20, 120, 100, 230, 0},
                        {230, 90, 90, 130, 256, 1},  {120, 60, 70, 70, 256, 0},   {260, 10, 100, 170, 150, 0}};
  std::vector<CObject*> objects;
  // The loop index is also the priority, so the order in the vector is the drawing order and the
  // reference can simply walk it.
  for (u32 i = 0; i < 6; ++i) {
    const Placed& sp = placed[i];
    CObject* o = Solid(11 + i, 2, i, sp.w, sp.h, Grey(0x10 * (i + 3)), 255);
    ASSERT_NE(o, nullptr);
    CDDS* f = o->GetPictureFrame(0);
    u8* bits;
    i32 pitch;
    ASSERT_TRUE(f->Lock(&bits, &pitch, nullptr));
    // Bytes per pixel come from the pitch, since the test runs in 16 and 32 bits. The division
    // drops row padding as long as that is shorter than the picture's width in bytes.
    const u32 bytes = static_cast<u32>(pitch / sp.w);
    for (i32 y = 0; y < sp.h; ++y)
      for (i32 x = 0; x < sp.w * static_cast<i32>(bytes); ++x) bits[y * pitch + x] = static_cast<u8>(x * 7 + y * 13 + i);
    f->Unlock(nullptr);
    u8* a = f->GetAlpha();
    for (i32 y = 0; y < sp.h; ++y)
      for (i32 x = 0; x < sp.w; ++x) {
        // Alpha rises from the left and right edges inwards: at 19 pixels it is 19 * 12 = 228 plus
        // at most 3 from the row, still within a byte, and from 20 on it is full. This brings
        // transparent, partial and opaque pixels into each picture.
        const i32 edge = std::min(x, sp.w - 1 - x);
        a[y * static_cast<i32>(f->GetAlphaPitch()) + x] = static_cast<u8>(edge >= 20 ? 255 : edge * 12 + (y & 3));
      }
    // The pixels were written straight into the surface, so the object has to be told that its
    // whole picture changed.
    o->Invalidate(nullptr);
    o->SetPosition(sp.x, sp.y);
    o->SetOpacity(sp.opacity);
    o->SetBlend(sp.blend);
    objects.push_back(o);
  }
  const Rect clip{190, 80, 300, 170};
  objects[1]->SetClipRect(&clip);
  objects[3]->SetAngle(300);  // turned: the objects around it draw apart from it
  objects[4]->SetVisible(false);
  ASSERT_TRUE(Settle());
  for (int frame = 0; frame < 6; ++frame) {
    ASSERT_TRUE(FrameWith([&] {
      if (frame == 3) InvalidateScreen();
      // This picture jumps 10 pixels sideways on odd frames and sinks one row per frame, so both
      // the place it left and the one it enters need redrawing. Frame 3 repaints the whole screen
      // on top of that.
      objects[2]->SetPosition(placed[2].x + (frame & 1 ? 10 : 0), placed[2].y + frame);
      objects[2]->AddState(CObject::kStateGeometry);
    }));
    CDDS ref;
    Reference(ref, bg);
    for (CObject* o : objects) {
      if (!o->IsVisible()) continue;
      CDDS* f = o->GetPictureFrame(0);
      const CObject::Placement p = o->GetPlacement();
      // The clip rectangle is passed in the plain branch only. That suffices because the turned
      // object is not the clipped one; giving one object both would need the reference extended.
      if (p.transformed) {
        const CObject::TransformNumbers t = o->GetTransformNumbers(p);
        ASSERT_TRUE(BlendBltTransform(&ref, nullptr, f, f->GetAlpha(), static_cast<i32>(f->GetAlphaPitch()), nullptr,
                                      o->GetOpacity(), o->GetBlend(), t.cx16, t.cy16, t.scaleX, t.scaleY, t.angle));
      } else {
        ASSERT_TRUE(BlendBlt(&ref, nullptr, 0, o->IsClipped() ? &o->GetClipRect() : nullptr, p.left, p.top, f, 0, 0,
                             f->GetAlpha(), static_cast<i32>(f->GetAlphaPitch()), nullptr, o->GetOpacity(),
                             o->GetBlend(), nullptr));
      }
    }
    EXPECT_EQ(CountDifferences(*Picture(), ref), 0u) << "frame " << frame;
  }
}

// A turned object drawn again with the same placement blends the samples it
// kept; a new picture under the same placement must show, not the kept one.
TEST_P(ObjectDrawTest, ATurnedObjectShowsItsNewPictureUnderTheSamePlacement) {
  const u32 bg = Grey(0x20);
  ASSERT_NE(Solid(1, 1, 0, 800, 600, bg), nullptr);
  CObject* o = Solid(11, 2, 0, 120, 90, Grey(0xD0), 255);
  ASSERT_NE(o, nullptr);
  o->SetPosition(400, 300);
  o->SetAnchor(0x5);
  o->SetScale(150, 80);
  o->SetAngle(450);
  o->SetOpacity(190);
  ASSERT_TRUE(Settle());
  // Draws the object afresh from its present work surface and returns how many pixels of the shown
  // frame differ. It reads the surface at the moment of the call, so the same function serves
  // before and after the picture changes.
  auto matchesReference = [&] {
    CDDS ref;
    Reference(ref, bg);
    const CObject::TransformNumbers t = o->GetTransformNumbers(o->GetPlacement());
    CDDS* work = o->GetWorkSurface();
    EXPECT_TRUE(BlendBltTransform(&ref, nullptr, work, work->GetAlpha(), static_cast<i32>(work->GetAlphaPitch()),
                                  nullptr, 190, 0, t.cx16, t.cy16, t.scaleX, t.scaleY, t.angle));
    return CountDifferences(*Picture(), ref);
  };
  // Whole redraws with nothing moved: the later ones draw from kept samples.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(FrameWith([] { InvalidateScreen(); }));
    EXPECT_EQ(matchesReference(), 0u) << "frame " << i;
  }
  const u32 before = PixelAt(*Picture(), 400, 300);
  // Stripes, so that a stale sample shows wherever it lands.
  ASSERT_TRUE(FrameWith([&] {
    CDDS* f = o->GetPictureFrame(0);
    // Only the even rows are repainted, in levels from 0x30 to 0x88, all darker than the 0xD0 left
    // between them. Neither position, scale nor angle is touched, so nothing but the invalidation
    // below announces the change.
    for (i32 y = 0; y < 90; y += 2) {
      const Rect row{0, y, 120, y + 1};
      f->Cls(Grey(static_cast<u32>(0x30 + y)), &row);
    }
    o->Invalidate(nullptr);
  }));
  EXPECT_EQ(matchesReference(), 0u);
  ASSERT_TRUE(FrameWith([] { InvalidateScreen(); }));
  EXPECT_EQ(matchesReference(), 0u);
  EXPECT_NE(PixelAt(*Picture(), 400, 300), before);
}

// An object that opens a layer copies the frame below up itself (the
// compositor leaves that copy to it); wherever no picture lands in the update
// area the frame below must show, whatever way the first object draws or does
// not draw: the run band by band, turned, with a picture rebuilt every frame,
// clipped, hidden or suspended. The picture below is patterned, a picture
// on the layer and one on the layer above move by partial redraws and one
// frame is redrawn whole.
TEST_P(ObjectDrawTest, AnObjectOpeningALayerLeavesTheFrameBelowWhereItDrawsNothing) {
  // Fills a picture with a byte pattern shifted by the seed, so that the pictures can be told
  // apart wherever they overlap. Pass alpha only for an object created with an alpha value, since
  // the ramp is written into that plane; below has none. The ramp reaches 15 * 15 = 225 before it
  // turns full at 16 pixels from the side.
  auto paint = [](CObject* o, u32 seed, bool alpha) {
    CDDS* f = o->GetPictureFrame(0);
    u8* bits;
    i32 pitch;
    ASSERT_TRUE(f->Lock(&bits, &pitch, nullptr));
    for (i32 y = 0; y < f->GetHeight(); ++y)
      for (i32 x = 0; x < pitch; ++x) bits[y * pitch + x] = static_cast<u8>(x * 5 + y * 11 + seed * 29);
    f->Unlock(nullptr);
    if (alpha)
      for (i32 y = 0; y < f->GetHeight(); ++y)
        for (i32 x = 0; x < f->GetWidth(); ++x) {
          const i32 edge = std::min(x, f->GetWidth() - 1 - x);
          f->GetAlpha()[y * static_cast<i32>(f->GetAlphaPitch()) + x] = static_cast<u8>(edge >= 16 ? 255 : edge * 15);
        }
    o->Invalidate(nullptr);
  };
  enum class First { kPlain, kClipped, kTurned, kRepainted, kHidden, kSuspended };
  const struct {
    First first;
    const char* name;
  } cases[] = {{First::kPlain, "plain"},         {First::kClipped, "clipped"}, {First::kTurned, "turned"},
               {First::kRepainted, "repainted"}, {First::kHidden, "hidden"},   {First::kSuspended, "suspended"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new stage, so the ids can be used again and no hidden or suspended object
    // carries over.
    Start(GetParam());
    CObject* below = Solid(1, 1, 0, 800, 600, 0);
    CObject* first = Solid(11, 2, 0, 200, 180, 0, 255);
    CObject* mover = Solid(12, 2, 1, 120, 150, 0, 255);
    CObject* above = Solid(21, 3, 0, 100, 100, 0, 255);
    ASSERT_TRUE(below && first && mover && above);
    paint(below, 1, false);
    paint(first, 2, true);
    paint(mover, 3, true);
    paint(above, 4, true);
    first->SetPosition(60, 50);
    first->SetOpacity(220);
    mover->SetPosition(150, 110);
    above->SetPosition(230, 200);
    const Rect clip{90, 70, 170, 300};
    if (c.first == First::kClipped) first->SetClipRect(&clip);
    if (c.first == First::kTurned) first->SetAngle(200);
    ASSERT_TRUE(Settle());
    for (int frame = 0; frame < 5; ++frame) {
      ASSERT_TRUE(FrameWith([&] {
        // Frame 0 still shows the first object, so frame 1 must also uncover what lay beneath it.
        // Suspending acts on the task rather than on the object's visibility, and comes with a
        // redraw of the whole screen.
        if (frame == 1 && c.first == First::kHidden) first->SetVisible(false);
        if (frame == 1 && c.first == First::kSuspended) {
          first->GetTask()->AddFlags(GameTask::kSuspended);
          InvalidateScreen();
        }
        if (frame == 3) InvalidateScreen();
        if (c.first == First::kRepainted) paint(first, 5 + frame, true);
        mover->SetPosition(150 + (frame & 1 ? 40 : 0), 110 + 3 * frame);
        mover->AddState(CObject::kStateGeometry);
        // Its own area on the layer above reaches past the one below's.
        above->SetPosition(230 + 2 * frame, 200 + frame);
        above->AddState(CObject::kStateGeometry);
      }));
      CDDS ref;
      Reference(ref, 0);
      // The bottom picture fills the screen and has no alpha, so it goes down first and on its
      // own; the loop then adds the layers above it in drawing order.
      CDDS* back = below->GetPictureFrame(0);
      ASSERT_TRUE(BlendBlt(&ref, nullptr, 0, nullptr, 0, 0, back, 0, 0, nullptr, 0, nullptr, 256, 5, nullptr));
      for (CObject* o : {first, mover, above}) {
        // A suspended object still reports itself visible, so the reference has to ask its task as
        // well.
        if (!o->IsVisible() || o->GetTask()->IsSuspended()) continue;
        CDDS* f = o->GetPictureFrame(0);
        const CObject::Placement p = o->GetPlacement();
        if (p.transformed) {
          const CObject::TransformNumbers t = o->GetTransformNumbers(p);
          ASSERT_TRUE(BlendBltTransform(&ref, nullptr, f, f->GetAlpha(), static_cast<i32>(f->GetAlphaPitch()),
                                        nullptr, o->GetOpacity(), o->GetBlend(), t.cx16, t.cy16, t.scaleX, t.scaleY,
                                        t.angle));
        } else {
          ASSERT_TRUE(BlendBlt(&ref, nullptr, 0, o->IsClipped() ? &o->GetClipRect() : nullptr, p.left, p.top, f, 0,
                               0, f->GetAlpha(), static_cast<i32>(f->GetAlphaPitch()), nullptr, o->GetOpacity(),
                               o->GetBlend(), nullptr));
        }
      }
      EXPECT_EQ(CountDifferences(*Picture(), ref), 0u) << "frame " << frame;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, ObjectDrawTest,
                         ::testing::Values(plat::PixelLayout::Bgrx32, plat::PixelLayout::Rgb565));

// ---- what objects report to the compositor ----

using ObjectInvalidateTest = StageTest;

// Keeps the calls in the order they were made, which the tests rely on when they pick them by
// index.
std::vector<InvalidateCall> CallsNamed(const std::vector<InvalidateCall>& all, const std::string& name) {
  std::vector<InvalidateCall> out;
  for (const auto& c : all)
    if (c.name == name) out.push_back(c);
  return out;
}

bool SameRect(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(ObjectInvalidateTest, MovingInvalidatesExactlyTheOldAndNewRectangles) {
  CObject* o = Solid(11, 2, 0, 40, 30, 0x123456);
  ASSERT_NE(o, nullptr);
  o->SetPosition(100, 200);
  ASSERT_TRUE(Settle());
  stack->calls.clear();
  ASSERT_TRUE(Frame());
  // Changes of the object as a whole are recorded under its task's name, while rectangles reported
  // by its modules carry the plain object name. Both must stay silent in a frame without changes.
  EXPECT_TRUE(CallsNamed(stack->calls, "AdvObject-11[\"solid\"]").empty());  // nothing changed, nothing reported
  EXPECT_TRUE(CallsNamed(stack->calls, "solid").empty());

  stack->calls.clear();
  ASSERT_TRUE(FrameWith([o] {
    o->SetPosition(110, 200);
    o->AddState(CObject::kStateGeometry);
  }));
  const auto calls = CallsNamed(stack->calls, "AdvObject-11[\"solid\"]");
  // Two reports, the new place first and then the old one, not merged although they overlap. Layer
  // 4 is the top byte of the draw priority that layer word 2 gives.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].layer, 4u);
  EXPECT_TRUE(SameRect(calls[0].rect, Rect{110, 200, 150, 230}));
  EXPECT_TRUE(SameRect(calls[1].rect, Rect{100, 200, 140, 230}));
  stack->calls.clear();
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(CallsNamed(stack->calls, "AdvObject-11[\"solid\"]").empty());
}

TEST_F(ObjectInvalidateTest, AModuleRectangleIsReportedMovedByThePicturePlace) {
  CObject* o = Solid(11, 2, 0, 40, 30, 0x123456);
  ASSERT_NE(o, nullptr);
  o->SetPosition(100, 200);
  ASSERT_TRUE(Settle());
  struct Marker : CModule_Null {
    bool Update(u32) override {
      Rect r{5, 6, 15, 16};
      GetObject()->Invalidate(&r);
      return true;
    }
  };
  Marker m;
  stack->calls.clear();
  ASSERT_TRUE(FrameWith([&] { o->AttachModule(3, &m); }));
  // The frame that attached the module makes reports of its own; clearing here leaves just those
  // of one ordinary update.
  stack->calls.clear();
  ASSERT_TRUE(Frame());
  const auto calls = CallsNamed(stack->calls, "solid");
  ASSERT_EQ(calls.size(), 1u);
  // The module speaks in picture coordinates: (5, 6) to (15, 16) moved by the object's place (100,
  // 200) gives (105, 206) to (115, 216). Only this small area is reported, not the whole object.
  EXPECT_TRUE(SameRect(calls[0].rect, Rect{105, 206, 115, 216}));
  EXPECT_TRUE(CallsNamed(stack->calls, "AdvObject-11[\"solid\"]").empty());
  // The marker is a local variable, so it must leave the object before it goes out of scope.
  o->DetachModule(&m);
}

// ---- modules on objects ----

struct CountingModule : CModule_Null {
  // Shared by all instances, so a test sets it to zero right before the update it counts.
  static int updates;
  bool finishNow = false;
  u32 flags = 0;
  u32 GetFlags() override { return flags; }
  bool Update(u32) override {
    ++updates;
    if (finishNow) m_state |= kStateFinished;
    return true;
  }
};
int CountingModule::updates = 0;

TEST_F(ObjectTest, FinishedModulesGoInTheSameUpdateAndFlagsCount) {
  CObject* o = manager->CreateObject(20, 0, 0, "x");
  ASSERT_NE(o, nullptr);
  auto* a = new CountingModule;
  auto* b = new CountingModule;
  a->SetFactory(MakeModuleFactory<CountingModule>);
  b->SetFactory(MakeModuleFactory<CountingModule>);
  a->finishNow = true;
  b->flags = CModule::kFlagBackdrop;
  ASSERT_NE(o->AttachModule(1, a), nullptr);
  ASSERT_NE(o->AttachModule(2, b), nullptr);
  // Stays a local on purpose: both attempts below are refused, so no object ever holds it.
  CountingModule spare;
  EXPECT_EQ(o->AttachModule(2, &spare), nullptr);  // slot taken
  EXPECT_EQ(o->AttachModule(3, b), nullptr);       // already attached
  EXPECT_TRUE(o->GetTask()->GetFlags() & GameTask::kOpaqueBackdrop);
  CountingModule::updates = 0;
  ASSERT_TRUE(o->Update(16));
  EXPECT_EQ(CountingModule::updates, 2);
  EXPECT_EQ(o->FindModule(1), nullptr);
  EXPECT_EQ(o->FindModule(2), b);
  // The count is still 2 although only b is left, because a finished during this very update. The
  // pointer a must not be used from here on.
  EXPECT_EQ(o->GetActiveModuleCount(), 2u);
  // An image id outside bank 0 is needed first, as objects of that bank are not saved whatever
  // their modules say. After that the module's flag alone decides, and it is asked anew at each
  // call.
  o->SetImageId(10000000);
  b->flags = CModule::kFlagNeverSaved;
  EXPECT_FALSE(o->IsSaved());
  b->flags = 0;
  EXPECT_TRUE(o->IsSaved());
  o->DeleteAllModules();
  EXPECT_FALSE(o->GetTask()->GetFlags() & GameTask::kOpaqueBackdrop);
}

TEST_F(ObjectTest, OperandReadersAreOfferedOnlyTheBytesThatAreThere) {
  CModule* m = manager->CreateModule(1);
  ASSERT_NE(m, nullptr);
  // A block that ends after 3 bytes is refused, not read past its end.
  const u8 shortBlock[3] = {9, 0, 0};
  EXPECT_FALSE(m->ReadOperands(shortBlock, sizeof shortBlock));
  const u8 block[4] = {9, 0, 0, 0};
  EXPECT_TRUE(m->ReadOperands(block, sizeof block));
  // The cast holds because module number 1 is the preset module. Its operand is one 32-bit number,
  // low byte first, so 9, 0, 0, 0 reads as 9, and GetParam hands it out for a size of 4 but not
  // for 8.
  EXPECT_EQ(static_cast<CModule_Preset*>(m)->GetPresetNumber(), 9u);
  u32 out = 0;
  EXPECT_FALSE(m->GetParam(&out, 8));
  EXPECT_TRUE(m->GetParam(&out, 4));
  EXPECT_EQ(out, 9u);
  m->Destroy();
}

TEST_F(ObjectTest, FrameAccessorsAreTheFrameStacksSurfaces) {
  EXPECT_EQ(GetDrawTarget(), stack->GetDrawTarget());
  EXPECT_EQ(GetWorkSurface(), stack->GetWorkSurface());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(GetCurrentFrame(), stack->GetCurrentFrameSurface());
  EXPECT_NE(GetCurrentFrame(), nullptr);
  // With no frame stack the accessors return null instead of failing. The pointer is put back at
  // the end because the fixture goes on using its stack after the test body.
  GetTaskSystemState().frameStack = nullptr;
  EXPECT_EQ(GetDrawTarget(), nullptr);
  EXPECT_EQ(GetCurrentFrame(), nullptr);
  GetTaskSystemState().frameStack = stack.get();
}

TEST_F(ObjectTest, PresetModulesFollowTheirSet) {
  CObject* o = Solid(20, 2, 0, 10, 10, 0x00111111);
  ASSERT_NE(o, nullptr);
  CModule* m = manager->CreateModule(1);
  const u32 number = 4;
  ASSERT_TRUE(m->SetParam(&number, 4));
  ASSERT_NE(o->AttachModule(1, m), nullptr);
  // Restore looks the set up by its number. There is none yet, so the module is passive and has
  // nothing to redraw; adding the set later takes another Restore before the module finds it.
  ASSERT_TRUE(m->Restore());
  char info[64];
  ASSERT_TRUE(m->GetInfoString(info, sizeof info));
  EXPECT_STREQ(info, "Preset=4(not found)");
  Rect r;
  EXPECT_EQ(m->GetDirtyRect(&r), CModule::kDirtyNone);
  EXPECT_EQ(m->GetFlags(), CModule::kFlagPassive);
  PresetModuleSet* set = manager->AddPreset(4);
  ASSERT_NE(set, nullptr);
  // A filter without the area list (smoothing) reports flags 0.
  ASSERT_NE(set->AttachModule(0, manager->CreateModule(100)), nullptr);
  ASSERT_TRUE(m->Restore());
  ASSERT_TRUE(m->GetInfoString(info, sizeof info));
  EXPECT_STREQ(info, "Preset=4(exist)");
  EXPECT_EQ(m->GetFlags(), 0u);
  EXPECT_EQ(m->GetDirtyRect(&r), CModule::kDirtyWhole);
  // Clears the marks left by the steps before, so that a dirty object afterwards can only come
  // from the module noticing in Update that its set is gone.
  o->ClearState(CObject::kStateDirty | CObject::kStateWholeDirty);
  ASSERT_TRUE(manager->DeletePreset(4));
  ASSERT_TRUE(m->Update(16));
  EXPECT_TRUE(o->IsDirty());  // the set went: the object is redrawn without it
  // Deleting the set freed its number, so it can be added once more, but not twice.
  EXPECT_EQ(manager->AddPreset(4) != nullptr, true);
  EXPECT_EQ(manager->AddPreset(4), nullptr);  // number in use
}

}  // namespace
