#pragma once
// What a mounted gun asks of the behaviour that lets an NPC man it: whether an
// NPC has it, which gun it is told to man, whether it is still busy, and its
// dismount. A least form that records each call until the behaviour lands.
// Stand-in: waits for CAI_FuncTankBehavior.
#include <string>
#include <vector>

class CAI_BaseNPC;
class CBaseEntity;
class CFuncTank;

// Gives an NPC the gunner's behaviour (tests and samples); true when it had none.
bool GiveFuncTankCrewBehavior(CAI_BaseNPC* npc);
bool HasFuncTankCrewBehavior(CAI_BaseNPC* npc);
// The gun the NPC's behaviour is to man, null when none.
CFuncTank* FuncTankCrewGun(CAI_BaseNPC* npc);
// Busy after a dismount, for 10 s.
bool FuncTankCrewBusy(CAI_BaseNPC* npc);
void FuncTankCrewSetFuncTank(CAI_BaseNPC* npc, CFuncTank* tank);
void FuncTankCrewDismount(CAI_BaseNPC* npc);
// "SetFuncTank NPC GUN" and "Dismount NPC" lines, in order; cleared by the tests.
std::vector<std::string>& FuncTankCrewCalls();
