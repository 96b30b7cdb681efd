#pragma once
// The base of every part an NPC owns (senses, motor, navigator, pathfinder,
// move probe, tactical services): it knows its NPC and passes task results on.
class CAI_BaseNPC;

class CAI_Component
{
public:
	explicit CAI_Component(CAI_BaseNPC* outer = nullptr) : m_pOuter(outer) {}
	virtual ~CAI_Component() = default;
	virtual void SetOuter(CAI_BaseNPC* outer) { m_pOuter = outer; }
	virtual void TaskFail(int code);
	virtual void TaskComplete(bool ignoreFailure = false);

	CAI_BaseNPC* GetOuter() const { return m_pOuter; }

protected:
	CAI_BaseNPC* m_pOuter;
};
