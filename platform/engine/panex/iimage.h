#pragma once
// Something that paints itself at its own position: images, text images and
// the scheme's images.
#include "platform/engine/panex/panex_types.h"

namespace panex
{
class IImage
{
public:
	virtual void Paint() = 0;
	virtual void SetPos(int x, int y) = 0;
	virtual void GetContentSize(int& wide, int& tall) = 0;
	virtual void GetSize(int& wide, int& tall) = 0;
	virtual void SetSize(int wide, int tall) = 0;
	virtual void SetColor(Color color) = 0;
	virtual ~IImage() = default;
};
} // namespace panex
