#pragma once
// A set of pixels over the platform's region, with an is-empty flag kept from
// the platform's answer after every combining or moving operation.
#include <cstdint>

#include "platform/graphics/plat_region.h"
#include "presentation/graphics/int_rect.h"

struct IntPoint {
  int32_t x = 0;
  int32_t y = 0;
};

class Region {
 public:
  Region();
  ~Region();
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  PlatRegion* GetHandle() const { return handle_; }
  bool IsEmpty() const { return empty_ != 0; }

  void GetBounds(IntRect* out) const;
  void Union(const Region& other);
  void AddRect(const IntRect& rect);
  // other = other - this.
  void SubtractFrom(Region& other) const;
  // other = other ∩ this.
  void IntersectInto(Region& other) const;
  void CopyFrom(const Region& other);
  // Exchanges the two regions' pixels without copying them.
  void SwapWith(Region& other);
  // Returns true (and marks the region empty) when the rectangle has no area.
  bool SetToRect(const IntRect& rect);
  void Offset(IntPoint point);
  void OffsetBack(IntPoint point);
  // Empties the region in place.
  void MakeEmpty();
  // The rectangle becomes the bounding box of its intersection with the
  // region, or {0, 0, 0, 0}.
  void ClipRect(IntRect* rect) const;
  bool IntersectsRect(const IntRect& rect) const;
  bool ContainsPoint(int32_t x, int32_t y) const;
  bool Equals(const Region& other) const;

 private:
  void Apply(PlatRegionKind kind);

  PlatRegion* handle_ = nullptr;
  uint8_t empty_ = 1;
};

// {x, y, width, height} as the platform's {left, top, right, bottom}; a
// rectangle without area maps to an empty one, edges beyond 32 bits saturate.
PlatRect ToPlatRect(const IntRect& rect);
IntRect FromPlatRect(const PlatRect& rect);
