#pragma once
// NPCs whose movement blends: the blended motor moves them, and their
// navigator does not insist that an activity's speed match its animation.
#include "server/ai_navigation/ai_blendedmotor.h"
#include "server/ai_navigation/ai_navigator.h"

template <class BASE_NPC> class CAI_BlendingHost : public BASE_NPC
{
public:
	typedef BASE_NPC BaseClass;

	CAI_Motor* CreateMotor() override { return new CAI_BlendedMotor(this); }
	CAI_Navigator* CreateNavigator() override
	{
		CAI_Navigator* navigator = BaseClass::CreateNavigator();
		if (navigator)
			navigator->SetValidateActivitySpeed(false);
		return navigator;
	}
};
