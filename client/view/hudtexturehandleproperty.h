#pragma once
// The animation-variable converter for HUD icons ("CHudTextureHandle"): a
// panel member pointing at a HUD texture, read and written by the icon's name.
#include "client/panex/panelanimationvar.h"

class CHudTextureHandleProperty final : public panex::IPanelAnimationPropertyConverter
{
public:
	void GetData(panex::Panel* panel, KeyValues* keyValues, panex::AnimatableVariable* variable) override;
	void SetData(panex::Panel* panel, KeyValues* keyValues, panex::AnimatableVariable* variable) override;
	void InitFromDefault(panex::Panel* panel, panex::AnimatableVariable* variable) override;
};

CHudTextureHandleProperty* HudTextureHandleProperty();
