#pragma once
// Handles and codes the toolkit shares with the engine's GUI library.
#include <cstdint>

#include "brodel1/keyvalues/color.h"

class KeyValues;

namespace panex
{
// The engine's handle of a panel: a slot index and that slot's serial number,
// so a handle kept past its panel's deletion resolves to nothing. 0 is none.
// Messages carry it as an int; it never has the top bit set.
typedef uint32_t PanelHandle;
// A handle for code that keeps a panel across frames; -1 is none.
typedef int32_t HPanel;
typedef int32_t HScheme;
typedef int32_t HFont;
typedef int32_t HCursor;
typedef int32_t HTexture;
typedef int32_t InputContextHandle;

constexpr PanelHandle kNoPanel = 0;
constexpr HPanel kInvalidHPanel = -1;
constexpr HFont kInvalidFont = 0;
constexpr HTexture kInvalidTexture = -1;
constexpr InputContextHandle kDefaultInputContext = -1;

class Panel;
class IClientPanel;
class IBorder;
class IImage;
} // namespace panex
