/*
 * Keeps two registries looked up by name, one of variable maps for panel classes and one of
 * converters for type names, and moves values between panels and KeyValues through them. A class's
 * map is made once and filled by AddPanelAnimationVariable; its baseMap link leads to a base
 * class's map, and lookups walk that chain. To read or write, a name is first resolved to a
 * variable, then the variable's typeName to a converter, which works on the panel's member. A
 * variable whose type has no converter stays in its map but is skipped by each conversion.
 */
#include "client/panex/panelanimationvar.h"

#include <strings.h>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/animationconverters.h"
#include "client/panex/nameddictionary.h"
#include "client/panex/panel.h"
#include "platform/brodel0/dbg.h"

namespace panex
{
namespace
{
// Built on first use, so a map can be asked for at any point of startup. ClassAnimationMap and
// baseMap hold on to pointers to these maps, so an entry must stay at its address once added.
CNamedDictionary<PanelAnimationMap>& Maps()
{
	static CNamedDictionary<PanelAnimationMap> maps("PanelAnimationMapPool");
	return maps;
}

struct ConverterEntry
{
	IPanelAnimationPropertyConverter* converter = nullptr;
};

CNamedDictionary<ConverterEntry>& Converters()
{
	static CNamedDictionary<ConverterEntry> converters("PanelAnimationConverterPool");
	return converters;
}

// The converters are function statics because the registry stores only their addresses. Two names
// may share one object, as "char" and "string" do.
void RegisterStandardConverters()
{
	static CFloatProperty floatProperty;
	static CIntProperty intProperty;
	static CColorProperty colorProperty;
	static CBoolProperty boolProperty;
	static CStringProperty stringProperty;
	static CHFontProperty fontProperty;
	static CProportionalFloatProperty proportionalFloatProperty;
	static CProportionalIntProperty proportionalIntProperty;
	static CTextureIdProperty textureIdProperty;
	AddConverter("float", &floatProperty);
	AddConverter("int", &intProperty);
	AddConverter("Color", &colorProperty);
	AddConverter("bool", &boolProperty);
	AddConverter("char", &stringProperty);
	AddConverter("string", &stringProperty);
	AddConverter("HFont", &fontProperty);
	AddConverter("panex::HFont", &fontProperty);
	AddConverter("proportional_float", &proportionalFloatProperty);
	AddConverter("proportional_int", &proportionalIntProperty);
	AddConverter("textureid", &textureIdProperty);
}

// pfnClassName may still be null on a map that was made but not filled in; its variables are then
// printed without a heading.
void PrintMap(const PanelAnimationMap& map)
{
	if (map.pfnClassName)
		Msg("%s\n", map.pfnClassName());
	for (int i = 0; i < map.variables.Count(); ++i)
		Msg("  %s %s\n", map.variables[i].typeName, map.variables[i].scriptName);
}
} // namespace

PanelAnimationMap* FindOrAddPanelAnimationMap(const char* className)
{
	if (!className)
		return nullptr;
	if (PanelAnimationMap* map = FindPanelAnimationMap(className))
		return map;
	// Runs once, before the first map is added, so types resolve by the time a panel converts
	// anything. A converter added under a standard name before this point keeps that name, as
	// AddConverter refuses the later one.
	static bool s_convertersRegistered = false;
	if (!s_convertersRegistered)
	{
		s_convertersRegistered = true;
		RegisterStandardConverters();
	}
	return Maps().Add(StripPanexNamespace(className));
}

PanelAnimationMap* FindPanelAnimationMap(const char* className)
{
	return className ? Maps().Find(StripPanexNamespace(className)) : nullptr;
}

// Duplicate script names are not checked: both entries are stored, and LookupAnimationVariable
// returns the earlier one.
void AddPanelAnimationVariable(PanelAnimationMap* map, const AnimatableVariable& variable)
{
	// Texts are copied into the member, which must say how much it holds.
	if (variable.capacity == 0 &&
		(strcasecmp(variable.typeName, "string") == 0 || strcasecmp(variable.typeName, "char") == 0))
	{
		Warning("Animation variable %s (%s) is a text but its member is not a char array; left out\n",
				variable.scriptName, variable.memberName);
		return;
	}
	map->variables.AddToTail(variable);
}

// Searches the class's own variables before its bases', so a derived declaration hides a base one
// of the same name, compared without case. The result points into the map's vector; adding a
// variable to that map later may move it.
AnimatableVariable* LookupAnimationVariable(PanelAnimationMap* map, const char* scriptName)
{
	if (!scriptName)
		return nullptr;
	for (; map; map = map->baseMap)
		for (int i = 0; i < map->variables.Count(); ++i)
			if (strcasecmp(map->variables[i].scriptName, scriptName) == 0)
				return &map->variables[i];
	return nullptr;
}

// Visits hidden base variables too, unlike a lookup by name. Derived maps come first, so if two
// entries name the same member, the base's default is written last and stays.
void ApplyAnimationDefaults(PanelAnimationMap* map, Panel* panel)
{
	panel->m_bAnimationDefaultsPending = false;
	for (; map; map = map->baseMap)
		for (int i = 0; i < map->variables.Count(); ++i)
			if (IPanelAnimationPropertyConverter* converter = FindConverter(map->variables[i].typeName))
				converter->InitFromDefault(panel, &map->variables[i]);
}

void ApplyAnimationSettings(Panel* panel, KeyValues* settings)
{
	PanelAnimationMap* map = panel->GetAnimMap();
	// The keys present decide what is set, so variables without a key keep their values. The
	// converter gets the whole block, not the key, and finds its value there by the variable's
	// name.
	for (KeyValues* key = settings ? settings->GetFirstSubKey() : nullptr; key; key = key->GetNextKey())
	{
		AnimatableVariable* variable = LookupAnimationVariable(map, key->GetNameString());
		if (!variable)
			continue;
		if (IPanelAnimationPropertyConverter* converter = FindConverter(variable->typeName))
			converter->SetData(panel, settings, variable);
	}
}

namespace
{
// The variable named like the block itself, through its converter's operation.
bool ConvertNamedVariable(PanelAnimationMap* map, KeyValues* keyValues, Panel* panel,
						  void (IPanelAnimationPropertyConverter::*operation)(Panel*, KeyValues*, AnimatableVariable*))
{
	// The block's name selects the variable and the block itself is handed to the converter: a
	// block "gap" carries its value under a key "gap". False means that no variable or no
	// converter was found and nothing was touched.
	AnimatableVariable* variable = LookupAnimationVariable(map, keyValues->GetNameString());
	IPanelAnimationPropertyConverter* converter = variable ? FindConverter(variable->typeName) : nullptr;
	if (!converter)
		return false;
	(converter->*operation)(panel, keyValues, variable);
	return true;
}
} // namespace

bool ReadAnimationVariable(PanelAnimationMap* map, KeyValues* keyValues, Panel* panel)
{
	return ConvertNamedVariable(map, keyValues, panel, &IPanelAnimationPropertyConverter::GetData);
}

bool WriteAnimationVariable(PanelAnimationMap* map, KeyValues* keyValues, Panel* panel)
{
	return ConvertNamedVariable(map, keyValues, panel, &IPanelAnimationPropertyConverter::SetData);
}

// Only the pointer is kept, so the converter must outlive all lookups. The first one registered
// for a type wins.
void AddConverter(const char* typeName, IPanelAnimationPropertyConverter* converter)
{
	if (!typeName || !converter)
		return;
	if (Converters().Find(typeName))
	{
		Msg("Already have converter for type %s, ignoring...\n", typeName);
		return;
	}
	Converters().Add(typeName)->converter = converter;
}

IPanelAnimationPropertyConverter* FindConverter(const char* typeName)
{
	ConverterEntry* entry = typeName ? Converters().Find(typeName) : nullptr;
	return entry ? entry->converter : nullptr;
}

void PrintPanelAnimationMap(const char* className)
{
	if (!className)
	{
		Maps().ForEach([](const PanelAnimationMap& map) { PrintMap(map); });
		return;
	}
	PanelAnimationMap* map = FindPanelAnimationMap(className);
	if (!map)
	{
		Msg("No such Panel Animation class %s\n", className);
		return;
	}
	// Prints the derived class first, then each base in turn, the same order in which lookups
	// search.
	for (; map; map = map->baseMap)
		PrintMap(*map);
}
} // namespace panex
