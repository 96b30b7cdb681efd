#pragma once
// The standard animation-variable converters: between a panel member and a
// key-value entry, by the variable's type name.
#include "client/panex/panelanimationvar.h"

namespace panex
{
class CFloatProperty final : public IPanelAnimationPropertyConverter
{
public:
	void GetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void SetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void InitFromDefault(Panel* panel, AnimatableVariable* variable) override;
};

// A screen value kept normalised to 480 lines in files and messages.
class CProportionalFloatProperty final : public IPanelAnimationPropertyConverter
{
public:
	void GetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void SetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void InitFromDefault(Panel* panel, AnimatableVariable* variable) override;
};

class CIntProperty final : public IPanelAnimationPropertyConverter
{
public:
	void GetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void SetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void InitFromDefault(Panel* panel, AnimatableVariable* variable) override;
};

class CProportionalIntProperty final : public IPanelAnimationPropertyConverter
{
public:
	void GetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void SetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void InitFromDefault(Panel* panel, AnimatableVariable* variable) override;
};

class CColorProperty final : public IPanelAnimationPropertyConverter
{
public:
	void GetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void SetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void InitFromDefault(Panel* panel, AnimatableVariable* variable) override;
};

class CBoolProperty final : public IPanelAnimationPropertyConverter
{
public:
	void GetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void SetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void InitFromDefault(Panel* panel, AnimatableVariable* variable) override;
};

// Texts are cut to the member's declared capacity.
class CStringProperty final : public IPanelAnimationPropertyConverter
{
public:
	void GetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void SetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void InitFromDefault(Panel* panel, AnimatableVariable* variable) override;
};

class CHFontProperty final : public IPanelAnimationPropertyConverter
{
public:
	void GetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void SetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void InitFromDefault(Panel* panel, AnimatableVariable* variable) override;
};

class CTextureIdProperty final : public IPanelAnimationPropertyConverter
{
public:
	void GetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void SetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) override;
	void InitFromDefault(Panel* panel, AnimatableVariable* variable) override;
};
} // namespace panex
