// The movement code's current helper, in the library this is built into (its own helper
// class by the binding's name).
#include "movehelper_binding.h"

namespace
{
IMoveHelper* g_pCurrentMoveHelper = nullptr;
} // namespace

void SetCurrentMoveHelper(IMoveHelper* helper) { g_pCurrentMoveHelper = helper; }

void ForgetMoveHelper(const IMoveHelper* helper)
{
	if (g_pCurrentMoveHelper == helper)
		g_pCurrentMoveHelper = nullptr;
}

IMoveHelper* MoveHelper() { return g_pCurrentMoveHelper ? g_pCurrentMoveHelper : CLibraryMoveHelper::TheHelper(); }
