// Scales the 32-bit frame (B, G, R, X) to the size it is shown at, keeping
// edges crisp ("sharp bilinear"): every source pixel becomes a flat block of
// output pixels, and only the output pixel that straddles two blocks is
// blended, by how much of it each block covers. At a whole factor that is
// nearest sampling; at 1.8 or 3.6 no pixel is doubled unevenly and the
// middle of every source pixel keeps its colour.
#pragma once
#include <cstdint>
#include <vector>

#include "Platform/FrameScalerKernels.h"

namespace plat {

struct ScaleRect {
  int32_t left, top, right, bottom;  // right and bottom exclusive
};

class SharpScaler {
 public:
  // The widest vector path used: the best the processor has, unless lowered
  // (the tests run every path).
  enum class Path { Scalar, Ssse3, Avx2 };
  SharpScaler();
  void LimitPath(Path path);
  Path ActivePath() const { return m_path; }

  // Builds the column and row tables; does nothing when the sizes are the same as last time.
  void Configure(int32_t sourceWidth, int32_t sourceHeight, int32_t outputWidth, int32_t outputHeight);
  int32_t OutputWidth() const { return static_cast<int32_t>(m_columns.size()); }
  int32_t OutputHeight() const { return static_cast<int32_t>(m_rows.size()); }

  // Scales the whole frame. Pitches are in pixels.
  void Scale(const uint32_t* source, int32_t sourcePitch, uint32_t* output, int32_t outputPitch);
  // Scales only the output pixels that read from the changed source rectangle
  // and returns them (empty when the rectangle is).
  ScaleRect ScaleChanged(const uint32_t* source, int32_t sourcePitch, uint32_t* output, int32_t outputPitch,
                         const ScaleRect& changed);
  // The output pixels that read from the changed source rectangle (what ScaleChanged rewrites).
  ScaleRect OutputOf(const ScaleRect& changed) const;
  // Scales exactly the output pixels of area (output coordinates; output
  // points at the output's pixel (0, 0)), as the whole scale writes them,
  // with fill or'ed into every pixel written (0xFF000000 for an image whose
  // fourth byte is alpha).
  void ScaleOutput(const uint32_t* source, int32_t sourcePitch, uint32_t* output, int32_t outputPitch,
                   const ScaleRect& area, uint32_t fill = 0);

 private:
  // An output pixel reads source pixel `first`, blended with `first + 1` by weight/256.
  struct Tap {
    int32_t first;
    int32_t second;   // first + 1, or first itself when the weight is 0
    uint32_t weight;
  };
  // Four output columns whose sources lie in one load of four pixels.
  struct Group {
    bool vector = false;
    uint32_t vectorRun = 0;  // vector groups from this one on
  };
  static std::vector<Tap> BuildTaps(int32_t sourceSize, int32_t outputSize);
  void BuildGroups();

  // A row blended from the row above (read) and the row being scaled, by weight.
  struct RowBlend {
    const uint32_t* above;
    uint32_t weight;
    uint32_t* out;
  };
  // Output columns [begin, end) of one source row; out points at column
  // begin, and so do blend's rows, which it fills too.
  void ScaleRow(const uint32_t* source, int32_t begin, int32_t end, uint32_t* out,
                const RowBlend* blend = nullptr) const;
  // Output columns [begin, end) of a band of source rows and of every output
  // row the plan makes from them.
  void ScaleBand(const scaler::BandPlan& plan, int32_t begin, int32_t end) const;
  // Plans the band whose output rows start at row y: the rows that are copies
  // of consecutive source rows and the blended rows between them, up to the
  // area's bottom; returns the row after the band, or y when none starts there.
  int32_t PlanBand(const uint32_t* source, int32_t sourcePitch, uint32_t* output, int32_t outputPitch,
                   const ScaleRect& area, int32_t y, scaler::BandPlan* plan) const;
  // The output range [begin, end) whose taps read any of source [low, high).
  static void AffectedRange(const std::vector<Tap>& taps, int32_t low, int32_t high, int32_t* begin, int32_t* end);
  // The source row scaled across, pointing at column `begin`: an output row
  // or a scratch row that holds it, or a scratch row filled now; `keep` is a
  // row that must stay cached.
  const uint32_t* ScaledRow(const uint32_t* source, int32_t sourcePitch, int32_t row, int32_t keep, int32_t begin,
                            int32_t end);

  Path m_path = Path::Scalar;
  int32_t m_sourceWidth = 0, m_sourceHeight = 0;
  std::vector<Tap> m_columns, m_rows;
  std::vector<Group> m_groups;
  std::vector<scaler::Block16> m_blocks;  // one per group
  std::vector<scaler::Block32> m_pairs;   // groups 2p and 2p + 1
  // Pair p is pair m_pairTemplate[p] read m_pairShift[p] source pixels to
  // the right; m_pairRun[p] pairs from p follow their templates one by one.
  // At a fraction with a short period the templates are the first period
  // only, so the tables a row reads stay in the first-level cache.
  std::vector<uint32_t> m_pairTemplate, m_pairRun;
  std::vector<int32_t> m_pairShift;
  // The table's period (every pair when it has none) and the source pixels
  // a period moves on; m_periodRun[p] pairs from p follow the period, so one
  // call scales them all.
  size_t m_period = 1;
  int32_t m_periodShift = 0;
  std::vector<uint32_t> m_periodRun;
  void BuildPairTemplates();
  // The two most recent rows scaled across, for the blended output rows.
  std::vector<uint32_t> m_scratch[2];
  int32_t m_scratchRow[2] = {-1, -1};
  int m_nextScratch = 0;
  const uint32_t* m_cachedOutput = nullptr;  // from column `begin` of this call
  int32_t m_cachedOutputRow = -1;
  const uint32_t* CachedScratch(int32_t row) const;
};

}  // namespace plat
