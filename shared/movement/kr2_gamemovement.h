#pragma once
// The base game's movement object, the one each library offers as
// "GameMovement001": the shared movement with the ladder checked every command.
#include "shared/movement/gamemovement.h"

class CKR2GameMovement final : public CGameMovement
{
public:
	typedef CGameMovement BaseClass;
	// The ladder is looked for every command.
	int GetCheckInterval(int type) override;
};
