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
	// The plan knows the slow-downs ahead; before there is one, distance over
	// speed.
	float GetTimeToNavGoal() override
	{
		const auto* motor = dynamic_cast<const CAI_BlendedMotor*>(this->GetMotor());
		const float left = motor ? motor->GetMoveScriptTimeLeft() : -1.0f;
		return left != -1.0f ? left : BaseClass::GetTimeToNavGoal();
	}
	// The blended motor turns slower while it walks a plan; without an answer of its own, the NPC's.
	float MaxYawSpeed() override
	{
		CAI_Motor* motor = this->GetMotor();
		const float speed = motor ? motor->OverrideMaxYawSpeed(this->GetActivity()) : -1.0f;
		return speed != -1.0f ? speed : BaseClass::MaxYawSpeed();
	}
};
