#pragma once
// Pictures named by index, shared by the list controls. Entry 0 is always a
// blank image, so index 0 means no picture.
#include "brodel1/containers/utlvector.h"
#include "platform/engine/panex/iimage.h"

namespace panex
{
// Draws nothing and has no size.
class BlankImage : public IImage
{
public:
	void Paint() override {}
	void SetPos(int x, int y) override {}
	void GetContentSize(int& wide, int& tall) override { wide = tall = 0; }
	void GetSize(int& wide, int& tall) override { wide = tall = 0; }
	void SetSize(int wide, int tall) override {}
	void SetColor(Color color) override {}
};
} // namespace panex

class ImageList
{
public:
	explicit ImageList(bool ownsImages);
	~ImageList();

	// The new entry's index.
	int AddImage(panex::IImage* image);
	// Grows with empty entries up to index; what was there is replaced, not
	// deleted. A negative index is ignored.
	void SetImageAtIndex(int index, panex::IImage* image);
	// Null outside 0 .. count - 1.
	panex::IImage* GetImage(int index);
	// The blank entry included.
	int GetImageCount() const { return m_Images.Count(); }
	bool IsValidIndex(int index) const { return index >= 0 && index < m_Images.Count(); }

private:
	ImageList(const ImageList&) = delete;
	ImageList& operator=(const ImageList&) = delete;

	CUtlVector<panex::IImage*> m_Images;
	bool m_bOwnsImages;
	// Entry 0 until something replaces it.
	panex::BlankImage m_Blank;
};
