#pragma once
// The player's hulls, eye heights and camera offsets, as each library's game
// rules give them to the movement code (the server calls the record
// ViewVectors, the client PlayerViewVectors).
#include "brodel1/math/vector.h"

struct ViewVectors
{
	Vector m_vView;
	Vector m_vHullMin;
	Vector m_vHullMax;
	Vector m_vDuckHullMin;
	Vector m_vDuckHullMax;
	Vector m_vDuckView;
	Vector m_vObsHullMin;
	Vector m_vObsHullMax;
	Vector m_vDeadViewHeight;
};
