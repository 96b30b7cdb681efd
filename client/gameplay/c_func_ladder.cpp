#include "client/gameplay/c_func_ladder.h"

#include <algorithm>
#include <vector>

#include "client/entry/dt_recv.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

namespace
{
std::vector<C_FuncLadder*>& Ladders()
{
	// Never destroyed: the entity list releases its ladders at exit, after statics like this one are gone.
	static auto* ladders = new std::vector<C_FuncLadder*>;
	return *ladders;
}
} // namespace

QV_CLIENT_CLASS_IMPL(C_FuncLadder, DT_FuncLadder, CFuncLadder);
RECV_TABLE_BEGIN(C_FuncLadder, DT_FuncLadder)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropVector(RECV_MEMBER(m_vecPlayerMountPositionTop)), RecvPropVector(RECV_MEMBER(m_vecPlayerMountPositionBottom)),
	RecvPropVector(RECV_MEMBER(m_vecLadderDir)), RecvPropInt(RECV_MEMBER(m_bFakeLadder)),
RECV_TABLE_END()

C_FuncLadder::C_FuncLadder() { Ladders().push_back(this); }

C_FuncLadder::~C_FuncLadder()
{
	auto& ladders = Ladders();
	ladders.erase(std::remove(ladders.begin(), ladders.end(), this), ladders.end());
}

int C_FuncLadder::LadderCount() { return static_cast<int>(Ladders().size()); }

C_FuncLadder* C_FuncLadder::LadderAt(int index)
{
	return index >= 0 && index < LadderCount() ? Ladders()[index] : nullptr;
}

Vector C_FuncLadder::ToWorld(const Vector& point) const
{
	const Vector local = GetLocalOrigin() + point;
	if (!GetMoveParent())
		return local;
	Vector world;
	ParentSpacePointToWorld(local, world);
	return world;
}
