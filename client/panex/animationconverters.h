#pragma once
// The standard animation-variable converters: between a panel member and a
// key-value entry, by the variable's type name.
#include "client/panex/panelanimationvar.h"

namespace panex
{
#define PANEX_DECLARE_CONVERTER(className)                                                                             \
	class className final : public IPanelAnimationPropertyConverter                                                    \
	{                                                                                                                  \
	public:                                                                                                            \
		void GetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;                       \
		void SetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;                       \
		void InitFromDefault(Panel* panel, AnimatableVariable* variable) override;                                     \
	}

PANEX_DECLARE_CONVERTER(CFloatProperty);
// A screen value kept normalised to 480 lines in files and messages.
PANEX_DECLARE_CONVERTER(CProportionalFloatProperty);
PANEX_DECLARE_CONVERTER(CIntProperty);
PANEX_DECLARE_CONVERTER(CProportionalIntProperty);
PANEX_DECLARE_CONVERTER(CColorProperty);
PANEX_DECLARE_CONVERTER(CBoolProperty);
// Texts are cut to the member's declared capacity.
PANEX_DECLARE_CONVERTER(CStringProperty);
PANEX_DECLARE_CONVERTER(CHFontProperty);
PANEX_DECLARE_CONVERTER(CTextureIdProperty);

#undef PANEX_DECLARE_CONVERTER
} // namespace panex
