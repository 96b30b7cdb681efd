#include "client/panex/imagelist.h"

ImageList::ImageList(bool ownsImages) : m_bOwnsImages(ownsImages) { AddImage(&m_Blank); }

ImageList::~ImageList()
{
	if (m_bOwnsImages)
		for (int i = 1; i < m_Images.Count(); ++i)
			delete m_Images[i];
}

int ImageList::AddImage(panex::IImage* image) { return m_Images.AddToTail(image); }

void ImageList::SetImageAtIndex(int index, panex::IImage* image)
{
	if (index < 0)
		return;
	while (m_Images.Count() <= index)
		m_Images.AddToTail(nullptr);
	m_Images[index] = image;
}

panex::IImage* ImageList::GetImage(int index) { return IsValidIndex(index) ? m_Images[index] : nullptr; }
