// Window art checked at start-up and decoded at the screen's first opening:
// the check refuses what the load refuses that can be seen without decoding,
// the first use gives the very pixels a load at start-up gave, and a picture
// that fails to decode then keeps its screen closed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "Game/BackLogControl/BackLog.h"
#include "Game/WindowControl/MessageDialog.h"
#include "Game/WindowControl/ScreenArt.h"
#include "Game/WindowControl/YesNoDialog.h"
#include "LibGame/Picture004.h"
#include "LibGame/VarcArchive.h"
#include "ScreenFixture.h"
#include "support/VarcWriter.h"

namespace {

struct ArtCase {
  const char* entry;
  u32 frames;
};
constexpr ArtCase kArt[] = {{"LogWnd.4ag", 6}, {"MessageDialog.4ag", 5}, {"SysTray.4ag", 9}};

std::vector<u8> ArchiveWith(const char* entry, const std::vector<u8>& data) {
  std::vector<fixture::VarcEntry> entries = {{entry, data}};
  return fixture::BuildVarc(entries).bytes;
}

std::vector<fixture::CellArtFrame> FramesOf(const std::string& entry) {
  return entry == "LogWnd.4ag"    ? fixture::BackLogArtFrames()
         : entry == "SysTray.4ag" ? fixture::TrayArtFrames()
                                  : fixture::DialogArtFrames();
}

// Every colour byte and alpha byte of the two frames.
void ExpectSameFrame(CDDS& a, CDDS& b) {
  ASSERT_EQ(a.GetWidth(), b.GetWidth());
  ASSERT_EQ(a.GetHeight(), b.GetHeight());
  ASSERT_EQ(a.GetAlpha() != nullptr, b.GetAlpha() != nullptr);
  u8 *pa, *pb;
  i32 pitchA, pitchB;
  ASSERT_TRUE(a.Lock(&pa, &pitchA, nullptr));
  ASSERT_TRUE(b.Lock(&pb, &pitchB, nullptr));
  const size_t rowBytes = static_cast<size_t>(a.GetWidth()) * 4;
  u32 differing = 0;
  for (i32 y = 0; y < a.GetHeight(); ++y)
    differing += std::memcmp(pa + static_cast<i64>(y) * pitchA, pb + static_cast<i64>(y) * pitchB, rowBytes) != 0;
  b.Unlock(nullptr);
  a.Unlock(nullptr);
  EXPECT_EQ(differing, 0u) << "colour rows";
  if (!a.GetAlpha()) return;
  differing = 0;
  for (i32 y = 0; y < a.GetHeight(); ++y)
    differing += std::memcmp(a.GetAlpha() + static_cast<i64>(y) * a.GetAlphaPitch(),
                             b.GetAlpha() + static_cast<i64>(y) * b.GetAlphaPitch(), a.GetWidth()) != 0;
  EXPECT_EQ(differing, 0u) << "alpha rows";
}

class DeferredWindowArtTest : public ScreenTest {};

TEST_F(DeferredWindowArtTest, TheFirstUseDecodesWhatALoadAtStartUpDecoded) {
  for (const ArtCase& c : kArt) {
    SCOPED_TRACE(c.entry);
    Picture004 loaded, deferred;
    ASSERT_TRUE(LoadWindowArt(&loaded, nullptr, "wnd.arc", c.entry));
    ASSERT_EQ(loaded.GetCount(), c.frames);
    DeferredArt art;
    ASSERT_TRUE(CheckWindowArt(&art, nullptr, "wnd.arc", c.entry, c.frames));
    EXPECT_TRUE(art.pending);
    EXPECT_EQ(deferred.GetCount(), 0u) << "the check decodes nothing";
    ASSERT_TRUE(DecodeWindowArt(&art, &deferred));
    EXPECT_FALSE(art.pending);
    ASSERT_EQ(deferred.GetCount(), loaded.GetCount());
    for (u32 f = 0; f < c.frames; ++f) {
      SCOPED_TRACE(f);
      ExpectSameFrame(*loaded.GetFrame(f), *deferred.GetFrame(f));
    }
    // Decoded once: a second use keeps the frames.
    CDDS* first = deferred.GetFrame(0);
    ASSERT_TRUE(DecodeWindowArt(&art, &deferred));
    EXPECT_EQ(deferred.GetFrame(0), first);
  }
}

TEST_F(DeferredWindowArtTest, TheCheckRefusesAMissingDamagedOrShortPicture) {
  for (const ArtCase& c : kArt) {
    SCOPED_TRACE(c.entry);
    DeferredArt art;
    // Fewer frames than the screen needs.
    EXPECT_FALSE(CheckWindowArt(&art, nullptr, "wnd.arc", c.entry, c.frames + 1));
    EXPECT_FALSE(art.pending);
    // A byte of the compressed picture data flipped: the load refuses it
    // while decoding, the check by its chunk's CRC.
    WriteArt(ArchiveWith(c.entry, fixture::DamagedCellArtPicture(c.entry, FramesOf(c.entry))));
    Picture004 loaded;
    EXPECT_FALSE(LoadWindowArt(&loaded, nullptr, "wnd.arc", c.entry));
    EXPECT_FALSE(CheckWindowArt(&art, nullptr, "wnd.arc", c.entry, c.frames));
    EXPECT_FALSE(art.pending);
    // Not in the archive.
    WriteArt(ArchiveWith("other.4ag", fixture::CellArtPicture(c.entry, FramesOf(c.entry))));
    EXPECT_FALSE(CheckWindowArt(&art, nullptr, "wnd.arc", c.entry, c.frames));
    // No archive.
    std::filesystem::remove(dir / "wnd.arc");
    EXPECT_FALSE(CheckWindowArt(&art, nullptr, "wnd.arc", c.entry, c.frames));
    WriteArt(fixture::ScreenArtArchive());
  }
}

TEST_F(DeferredWindowArtTest, ArtThatCannotBeDecodedAtFirstUseKeepsItsScreenClosed) {
  ASSERT_TRUE(BackLogInit());
  ASSERT_TRUE(MessageDialogLoad(DataFolder()));
  ASSERT_TRUE(YesNoDialogLoad(DataFolder()));
  // The archive goes away after start-up: the first use fails, traced, and
  // so does every later one; nothing opens with half its art.
  std::filesystem::remove(dir / "wnd.arc");
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    GameTask* slot = nullptr;
    EXPECT_EQ(BackLogOpen(&slot), nullptr);
    MessageDialogDesc message;
    EXPECT_FALSE(MessageDialogGetSkin(&message));
    EXPECT_EQ(message.skin, nullptr);
    YesNoDialogDesc question;
    EXPECT_FALSE(YesNoDialogGetSkin(&question));
    EXPECT_EQ(question.frameSkin, nullptr);
  }
  EXPECT_EQ(GetScreenArtState().backLogArt.GetCount(), 0u);
  // Loaded again from a good archive, everything opens.
  WriteArt(fixture::ScreenArtArchive());
  ASSERT_TRUE(BackLogInit());
  ASSERT_TRUE(MessageDialogLoad(DataFolder()));
  ASSERT_TRUE(YesNoDialogLoad(DataFolder()));
  MessageDialogDesc message;
  ASSERT_TRUE(MessageDialogGetSkin(&message));
  ASSERT_NE(message.skin, nullptr);
  EXPECT_EQ(message.skin->pieceCount, 2u);
  EXPECT_EQ(message.skin->pieces[0].frame, GetScreenArtState().messageDialogArt.GetFrame(0));
  YesNoDialogDesc question;
  ASSERT_TRUE(YesNoDialogGetSkin(&question));
  ASSERT_NE(question.buttonSkin, nullptr);
  EXPECT_EQ(question.buttonSkin->pieces[1].frame, GetScreenArtState().yesNoDialogArt.GetFrame(3));
  BackLogRelease();
  MessageDialogRelease();
  YesNoDialogRelease();
}

}  // namespace
