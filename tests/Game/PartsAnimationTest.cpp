// Parts animations: definitions compiled from text into an archive beside
// their pictures, the key-frame walk, the default frame with animation off,
// each defect of a definition refused, and the command that creates one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AdvObject/Module/Aom_AnimationParts.h"
#include "Game/AppGlobals.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/BoundedFile.h"
#include "LibCompile/DefFileCompiler.h"
#include "LibGaf/GafFormat.h"
#include "LibGame/DataCache.h"
#include "LibGame/PictureKey.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/PictureTypeCheck.h"
#include "StageFixture.h"
#include "support/Gaf4Writer.h"
#include "support/PngFixture.h"
#include "support/TempDir.h"
#include "support/VarcWriter.h"

using namespace fixture;

namespace {

// Tests the module that plays animated parts on an object, from definition text to drawn pixels.
// Compile turns a definition into its binary form, Archive packs it with a generated picture into
// an archive in a temporary data folder, and Parts attaches a module that names it. Parts only
// hands over the name and option; the test then calls Restore, which loads the definition and
// picture, and Update, which walks the key frames by elapsed milliseconds. Archive writes its file
// afresh on each call, so one test can try several definitions in turn, destroying the old module
// before attaching the next.
std::vector<u8> Compile(const std::string& text) {
  BoundedFile f;
  EXPECT_TRUE(f.OpenMemory(text.data(), text.size()));
  std::vector<u8> out;
  EXPECT_TRUE(CompileDefinitionText(f, static_cast<u32>(text.size()), out, nullptr, nullptr)) << text;
  return out;
}

// A picture of `frames` frames, frame i being (4 + i) x 4 pixels.
std::vector<u8> PictureFile(const char* fileName, u32 frames) {
  Gaf4Shape shape;
  shape.fileName = fileName;
  shape.typeName = gaf::kPictureKeyName;
  // The growing width lets a test tell which frame was loaded: a width of 6 can only be frame 2.
  for (u32 i = 0; i < frames; ++i)
    shape.frames.push_back(Gaf4Frame{{PictChunk(PatternPng(4 + i, 4, 2, i + 1))}, "DSET", {}, false});
  return BuildGaf4(shape).bytes;
}

// A body may bring its own Image line, which then follows this one, as the missing-picture case
// does.
std::string Definition(const std::string& body) { return "Sequence {\n Image \"eye.4ag\";\n" + body + "}\n"; }

class PartsTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    ASSERT_TRUE(InitImageCodecs(&cache));
    SetPictureKeyName(gaf::kPictureKeyName);
    std::snprintf(savedFolder, sizeof savedFolder, "%s", DataFolder());
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s/", dir.Path().c_str());
    GetSystemInf().SetScreenEffect(1);
    GetSystemInf().SetAnimationEnabled(2, true);
  }
  void TearDown() override {
    // Tasks and the base fixture's stage go before the codecs, and the cache that the codecs were
    // given is cleared only after they are released.
    controler.ReleaseAll();
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s", savedFolder);
    StageTest::TearDown();
    ReleaseImageCodecs();
    cache.Clear();
  }
  // gb.arc holding "parts\<name>.ap.dta" and a picture of `frames` frames.
  void Archive(const std::string& name, const std::string& text, u32 frames = 3, const char* archive = "gb.arc",
               const char* folder = "parts\\") {
    std::vector<VarcEntry> entries;
    entries.push_back({std::string(folder) + name + ".ap.dta", Compile(text)});
    // The picture keeps the name eye.4ag whatever the part is called, because Definition asks for
    // that name. It has to lie in the same folder as the definition.
    entries.push_back({std::string(folder) + "eye.4ag", PictureFile("eye.4ag", frames)});
    ASSERT_TRUE(WriteBytes(dir / archive, BuildVarc(entries).bytes));
  }
  CModule_Animation_Parts* Parts(const char* name, u32 option = 0, CObject* on = nullptr) {
    // Without a host, object 5 is created and kept in the fixture for later use. The tests that
    // pass a host again first destroy the module that held slot 1.
    if (!on) on = object = manager->CreateObject(5, 0, LayerFlags(2, 2), "host");
    auto* m = static_cast<CModule_Animation_Parts*>(manager->CreateModule(120));
    if (!m) return nullptr;
    on->AttachModule(1, m);
    PartsParam p{};
    p.option = option;
    // A name too long for the field is cut here, before the module sees it.
    std::snprintf(p.name, sizeof p.name, "%s", name);
    EXPECT_TRUE(m->SetParam(&p, sizeof p));
    return m;
  }

  DataCache cache;
  testsupport::TempDir dir;
  char savedFolder[kFolderBufferSize] = {};
  CObject* object = nullptr;
};

// Names that begin with fc or a give 1 and fxsmoke gives 3. The rest give 0, as does eye, whose
// definitions the tests below put in gb.arc. Letter case counts, since Arm gives 0 where arm gives
// 1, and f alone is not enough for a prefix.
TEST(PartsSourceTest, ThePrefixPicksTheArchive) {
  struct Case {
    const char* name;
    u32 source;
  } cases[] = {{"fcface", 1}, {"fxsmoke", 3}, {"arm", 1}, {"a", 1}, {"Arm", 0}, {"eye", 0}, {"f", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(GetPartsSource(c.name), c.source) << c.name;
}

TEST_F(PartsTest, KeyFramesAdvanceStopAtTheEndOrLoop) {
  const std::string keys = " KeyFrame 2 {\n  KeyFrame 1 100 0;\n  KeyFrame 2 100 0;\n }\n";
  Archive("eye", Definition(" Position 7 9;\n" + keys));
  CModule_Animation_Parts* m = Parts("eye");
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->Restore());
  EXPECT_EQ(m->GetCell(), 1u);
  EXPECT_EQ(m->GetBounds().left, 7);
  EXPECT_EQ(m->GetBounds().right, 7 + 4);  // frame 0 is 4 wide
  EXPECT_EQ(m->GetPictures().GetCount(), 3u);
  struct Step {
    u32 ms, cell;
    bool active;
  } once[] = {{50, 1, true}, {60, 2, false}, {100, 2, false}, {1000, 2, false}};
  // The times are steps, not totals. After 50 + 60 = 110 ms the walk is 10 ms into the second key
  // frame, and the module already counts as inactive, since without a loop nothing follows the
  // last key frame. It then stays on cell 2 however much time passes.
  for (const Step& s : once) {
    ASSERT_TRUE(m->Update(s.ms));
    EXPECT_EQ(m->GetCell(), s.cell) << s.ms;
    EXPECT_EQ(m->IsActive(), s.active) << s.ms;
  }
  // Module, tasks and object are all cleared so that Parts can create object 5 again.
  object->DestroyModule(m);
  controler.ReleaseAll();
  manager->DeleteAllObjects();

  Archive("eye", Definition(" Loop Enable;\n" + keys));
  m = Parts("eye");
  ASSERT_TRUE(m->Restore());
  // The running totals are 50, 110 and 250 ms. One round lasts 100 + 100 = 200 ms, so 250 falls 50
  // ms into the second round, back on cell 1. A looping part reads as inactive throughout, so a
  // script waiting for it is not held for ever.
  for (const Step& s : {Step{50, 1, false}, Step{60, 2, false}, Step{140, 1, false}}) {
    ASSERT_TRUE(m->Update(s.ms));
    EXPECT_EQ(m->GetCell(), s.cell) << s.ms;
    EXPECT_FALSE(m->IsActive());
  }
  EXPECT_EQ(m->GetSequence().GetCellAt(250), 1);
}

TEST_F(PartsTest, AFlaggedKeyFrameIsNeverPassedOverAndItsFlagsAreHex) {
  Archive("eye", Definition(" KeyFrame 3 {\n  KeyFrame 1 100 0;\n  KeyFrame 0 50 11;\n  KeyFrame 3 100 0;\n }\n"));
  CModule_Animation_Parts* m = Parts("eye");
  ASSERT_TRUE(m->Restore());
  // The last number of a key frame is read as hexadecimal, so the 11 in the text is 17 in decimal.
  EXPECT_EQ(m->GetSequence().keys[1].flags, 0x11);
  // By time alone, 190 ms would pass the first 100 and the flagged 50 and land 40 ms into the
  // third key frame. The flag stops the walk on the second one, with its time at 50 and not 90, so
  // a long frame cannot skip it. The next update moves on, even with only 10 ms.
  ASSERT_TRUE(m->Update(190));  // would reach the third key frame
  EXPECT_EQ(m->GetKeyIndex(), 1u);
  EXPECT_EQ(m->GetCell(), 0u);  // cell 0 hides the part
  EXPECT_EQ(m->GetKeyTime(), 50u);
  EXPECT_EQ(m->GetDirtyRect(nullptr), CModule::kDirtyNone);
  ASSERT_TRUE(m->Update(10));
  EXPECT_EQ(m->GetKeyIndex(), 2u);
  EXPECT_EQ(m->GetCell(), 3u);
}

TEST_F(PartsTest, WithAnimationOffOnlyTheDefaultFrameIsLoaded) {
  GetSystemInf().SetAnimationEnabled(2, false);
  const std::string keys = " KeyFrame 1 {\n  KeyFrame 2 100 0;\n }\n";
  Archive("eye", Definition(" DefFrame 3;\n" + keys));
  CModule_Animation_Parts* m = Parts("eye");
  ASSERT_TRUE(m->Restore());
  EXPECT_EQ(m->GetPictures().GetCount(), 1u);
  // DefFrame counts from 1 as cells do, so 3 picks frame 2, which is 4 + 2 = 6 pixels wide. It is
  // the only picture held, so the cell becomes 1 and the key frame's cell 2 is not used.
  EXPECT_EQ(m->GetPictures().GetFrame(0)->GetWidth(), 6);  // frame 2
  EXPECT_EQ(m->GetCell(), 1u);
  object->DestroyModule(m);
  // A default frame of 0 means no picture at all: Restore still succeeds, but the part has cell 0
  // and empty bounds.
  Archive("eye", Definition(" DefFrame 0;\n" + keys));
  m = Parts("eye", 0, object);
  ASSERT_TRUE(m->Restore());
  EXPECT_EQ(m->GetPictures().GetCount(), 0u);
  EXPECT_EQ(m->GetCell(), 0u);
  EXPECT_EQ(m->GetBounds().right, 0);
  // Switching animation on reloads the whole picture at the next update.
  GetSystemInf().SetAnimationEnabled(2, true);
  // An update of 0 ms is enough, since the reload follows from the changed setting and not from
  // elapsed time. Cell 2 now comes from the key frame.
  ASSERT_TRUE(m->Update(0));
  EXPECT_EQ(m->GetPictures().GetCount(), 3u);
  EXPECT_EQ(m->GetCell(), 2u);
}

TEST_F(PartsTest, DefectiveDefinitionsAreRefused) {
  // Compile expects each of these texts to pass the text compiler, so the refusal has to come from
  // Restore. 65536 and hexadecimal 10000 are the first values too large for 16 bits. Cell 4 is
  // wrong only because Archive makes three frames unless told otherwise.
  const char* cases[] = {
      " KeyFrame 0 {\n }\n",                                               // no key frames
      " KeyFrame 3 {\n  KeyFrame 1 10 0;\n  KeyFrame 1 10 0;\n }\n",        // too few
      " KeyFrame 1 {\n  KeyFrame 1 0 0;\n }\n",                            // time 0
      " KeyFrame 1 {\n  KeyFrame 1 10 0;\n  KeyFrame 1 10 0;\n }\n",        // beyond the count
      " KeyFrame 1 {\n  KeyFrame 1 65536 0;\n }\n",                        // too large
      " KeyFrame 1 {\n  KeyFrame 1 10 10000;\n }\n",                       // flags 0x10000
      " KeyFrame 1 {\n  KeyFrame -1 10 0;\n }\n",                          // negative
      " Loop maybe;\n KeyFrame 1 {\n  KeyFrame 1 10 0;\n }\n",             // unknown word
      " Blend add;\n KeyFrame 1 {\n  KeyFrame 1 10 0;\n }\n",
      " DefFrame -1;\n KeyFrame 1 {\n  KeyFrame 1 10 0;\n }\n",
      " KeyFrame 1 {\n  KeyFrame 1 10 0;\n }\n KeyFrame 1 {\n  KeyFrame 1 10 0;\n }\n",  // second block
      " KeyFrame 1 {\n  KeyFrame 4 10 0;\n }\n",                           // cell 4 of 3 frames
      " Image \"none.4ag\";\n KeyFrame 1 {\n  KeyFrame 1 10 0;\n }\n",      // missing picture
  };
  for (const char* body : cases) {
    Archive("eye", Definition(body));
    // The first pass has no object yet and lets Parts create one; later passes reuse it.
    CModule_Animation_Parts* m = Parts("eye", 0, object ? object : nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->Restore()) << body;
    // A refused module must not keep both halves: the key frames or the pictures, or both, have to
    // be empty.
    EXPECT_EQ(m->GetSequence().GetCount() == 0 || m->GetPictures().GetCount() == 0, true) << body;
    object->DestroyModule(m);
  }
  Archive("eye", Definition(" KeyFrame 1 {\n  KeyFrame 1 10 0;\n }\n"));
  // The archive is valid this time and holds eye, so the refusal comes from the name alone.
  CModule_Animation_Parts* m = Parts("nothere", 0, object);
  EXPECT_FALSE(m->Restore());
  object->DestroyModule(m);
}

TEST_F(PartsTest, PartsSizeGivesAnEmptyObjectTheFirstFrameSize) {
  Archive("eye", Definition(" KeyFrame 1 {\n  KeyFrame 1 10 0;\n }\n"));
  CModule_Animation_Parts* m = Parts("eye", CModule_Animation_Parts::kPartsSize);
  ASSERT_TRUE(m->Restore());
  Size s{};
  object->GetSize(&s);
  EXPECT_EQ(s.cx, 4);
  EXPECT_EQ(s.cy, 4);
  // Once the object has a picture id, and 0 is one, Restore with this option is refused although
  // the definition has not changed.
  object->SetImageId(0);
  EXPECT_FALSE(m->Restore());  // an object with its own picture
}

TEST_F(PartsTest, AnObjectWithoutAPictureShowsItsPartAtItsPosition) {
  // Pixels of a 4x4 square at (x, y) unlike the background.
  auto partPixels = [this](i32 x, i32 y, u32 bg) {
    u32 n = 0;
    for (i32 dy = 0; dy < 4; ++dy)
      for (i32 dx = 0; dx < 4; ++dx) n += PixelAt(*Picture(), x + dx, y + dy) != bg;
    return n;
  };
  const u32 bg = 0;  // black in every pixel layout
  ASSERT_NE(Solid(1, 1, 0, 800, 600, bg), nullptr);
  Archive("eye", Definition(" Position 7 9;\n KeyFrame 1 {\n  KeyFrame 1 10 0;\n }\n"));
  CModule_Animation_Parts* m = Parts("eye", CModule_Animation_Parts::kPartsSize);
  ASSERT_NE(m, nullptr);
  // The two positions add up: 100 + 7 and 50 + 9 put the corner of the 4 x 4 part at 107, 59.
  object->SetPosition(100, 50);
  ASSERT_TRUE(m->Restore());
  // Restore comes before this, so the part is loaded by the time the stage is drawn.
  ASSERT_TRUE(Settle());
  // The part stands at the object's position plus the definition's, where the object
  // invalidates it, and not at the definition's position alone.
  EXPECT_GT(partPixels(107, 59, bg), 0u);
  EXPECT_EQ(partPixels(7, 9, bg), 0u);
}

TEST_F(PartsTest, TheSavedFormKeepsOptionAndThirtyOneCharacters) {
  CModule_Animation_Parts* m = Parts("abcdefghijklmnopqrstuvwxyz0123456789", 1);
  // Room for the option in 4 bytes and the name in 32.
  u8 saved[36];
  u8* w = saved;
  u32 room = sizeof saved;
  ASSERT_TRUE(m->WriteData(&w, &room, nullptr));
  CModule_Animation_Parts2 copy;
  // Reading starts again at the front of the buffer with its own pointer and count, apart from
  // those used for writing.
  const u8* r = saved;
  u32 left = sizeof saved;
  ASSERT_TRUE(copy.ReadData(&r, &left, nullptr));
  PartsParam p{};
  ASSERT_TRUE(copy.GetParam(&p, sizeof p));
  EXPECT_EQ(p.option, 1u);
  // The 26 letters and the digits 0 to 4 make 31 characters, which leaves one byte for the ending
  // zero.
  EXPECT_STREQ(p.name, "abcdefghijklmnopqrstuvwxyz01234");
  // No archive was written in this test, yet Restore succeeds: this class keeps the parameters it
  // has read and reports nothing to redraw.
  EXPECT_TRUE(copy.Restore());
  EXPECT_TRUE(copy.IsActive());
  EXPECT_EQ(copy.GetDirtyRect(nullptr), CModule::kDirtyNone);
}

}  // namespace
