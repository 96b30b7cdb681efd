/*
 * Converts a panel's icon pointer to and from key values: reading out writes the texture's short
 * name, while setting and the default both look a name up in gHUD. Each access goes through one
 * helper, which requires the variable's accessor to yield the address of a CHudTexture pointer.
 */
#include "client/view/hudtexturehandleproperty.h"

#include "brodel1/keyvalues/keyvalues.h"
#include "client/hud/hud.h"

namespace
{
CHudTexture*& Member(panex::Panel* panel, panex::AnimatableVariable* variable)
{
	return *static_cast<CHudTexture**>(variable->accessor(panel));
}
} // namespace

void CHudTextureHandleProperty::GetData(panex::Panel* panel, KeyValues* keyValues, panex::AnimatableVariable* variable)
{
	CHudTexture* texture = Member(panel, variable);
	// A null icon is written as an empty name.
	keyValues->SetString(variable->scriptName, texture ? texture->szShortName : "");
}

void CHudTextureHandleProperty::SetData(panex::Panel* panel, KeyValues* keyValues, panex::AnimatableVariable* variable)
{
	Member(panel, variable) = gHUD.GetIcon(keyValues->GetString(variable->scriptName, ""));
}

void CHudTextureHandleProperty::InitFromDefault(panex::Panel* panel, panex::AnimatableVariable* variable)
{
	Member(panel, variable) = gHUD.GetIcon(variable->defaultValue);
}

CHudTextureHandleProperty* HudTextureHandleProperty()
{
	static CHudTextureHandleProperty converter;
	return &converter;
}
