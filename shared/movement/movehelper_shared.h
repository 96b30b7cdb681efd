#pragma once
// What both libraries' move helpers have in common: the touch list, the library's one
// helper made on first use, and its standing as the helper the movement code talks to
// (MoveHelper): a helper takes that place when it is made and leaves it when destroyed.
#include <cstddef>
#include <vector>

#include "shared/movement/imovehelper.h"

// The helper MoveHelper answers while one is made; null when none is.
void SetCurrentMoveHelper(IMoveHelper* helper);
// Leaves the place only when the helper holds it.
void ForgetMoveHelper(const IMoveHelper* helper);

template <class Interface, class Helper>
class CMoveHelperShared : public Interface
{
public:
	// The library's one helper, made on first use and destroyed as the library unloads.
	static Helper* TheHelper()
	{
		static Helper s_Helper;
		return &s_Helper;
	}

	void ResetTouchList() override { m_TouchList.clear(); }
	int TouchCount() const { return static_cast<int>(m_TouchList.size()); }

protected:
	explicit CMoveHelperShared(size_t touchRoom)
	{
		m_TouchList.reserve(touchRoom);
		SetCurrentMoveHelper(this);
	}
	~CMoveHelperShared() override { ForgetMoveHelper(this); }

	// The velocity at the moment of contact, then the trace that met the entity.
	struct TouchRecord
	{
		Vector velocity;
		TraceResult trace;
	};
	std::vector<TouchRecord> m_TouchList;
};
