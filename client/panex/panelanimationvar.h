#pragma once
// Animation variables: members of a panel class declared by name and type,
// which resource files, messages and the animation controller read and set
// through a converter for their type.
//
// A class declares them in a static DeclareAnimationVariables, e.g.
//   static void DeclareAnimationVariables(panex::PanelAnimationMapBuilder<ThisClass>& vars)
//   {
//       vars.Add<&ThisClass::m_flGap>("gap", "m_flGap", "proportional_float", "2");
//   }
// A text member (a char array) declares its capacity by its size; copies into
// it are cut to fit.
#include <type_traits>

#include "brodel1/containers/utlvector.h"
#include "platform/engine/panex/panex_types.h"

namespace panex
{
class IPanelAnimationPropertyConverter;

struct AnimatableVariable
{
	const char* scriptName;
	const char* memberName;
	const char* typeName;
	const char* defaultValue;
	int reserved;
	// The member's address inside a panel of the declaring class.
	void* (*accessor)(Panel* panel);
	// Bytes of a text member, terminator included; 0 for other members.
	int capacity;
};

struct PanelAnimationMap
{
	CUtlVector<AnimatableVariable> variables;
	PanelAnimationMap* baseMap = nullptr;
	const char* (*pfnClassName)() = nullptr;
};

class IPanelAnimationPropertyConverter
{
public:
	virtual void GetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) = 0;
	virtual void SetData(Panel* panel, KeyValues* keyValues, AnimatableVariable* variable) = 0;
	virtual void InitFromDefault(Panel* panel, AnimatableVariable* variable) = 0;

protected:
	~IPanelAnimationPropertyConverter() = default;
};

// Class names are compared without case and without a leading "panex::".
// The first map made registers the standard converters.
PanelAnimationMap* FindOrAddPanelAnimationMap(const char* className);
PanelAnimationMap* FindPanelAnimationMap(const char* className);
AnimatableVariable* LookupAnimationVariable(PanelAnimationMap* map, const char* scriptName);
void ApplyAnimationDefaults(PanelAnimationMap* map, Panel* panel);
void ApplyAnimationSettings(Panel* panel, KeyValues* settings);
// keyValues' own name names the variable.
bool ReadAnimationVariable(PanelAnimationMap* map, KeyValues* keyValues, Panel* panel);
bool WriteAnimationVariable(PanelAnimationMap* map, KeyValues* keyValues, Panel* panel);
// A second converter for a type is ignored with a message.
void AddConverter(const char* typeName, IPanelAnimationPropertyConverter* converter);
IPanelAnimationPropertyConverter* FindConverter(const char* typeName);
// Appends a declared variable; a text type on a member that is not a char array is refused with a warning.
void AddPanelAnimationVariable(PanelAnimationMap* map, const AnimatableVariable& variable);
// One class and its bases, or every class (null) without their bases.
void PrintPanelAnimationMap(const char* className);

namespace detail
{
template <class T> struct TypeTag
{
	typedef T type;
};
template <class T, class M> TypeTag<M> MemberTypeOf(M T::*);
template <class T, class M> TypeTag<T> MemberClassOf(M T::*);
template <auto Member> struct MemberAccess
{
	static void* Get(Panel* panel)
	{
		typedef typename decltype(MemberClassOf(Member))::type C;
		return &(static_cast<C*>(panel)->*Member);
	}
};
} // namespace detail

template <class T> class PanelAnimationMapBuilder
{
public:
	explicit PanelAnimationMapBuilder(PanelAnimationMap* map) : m_map(map) {}
	template <auto Member>
	void Add(const char* scriptName, const char* memberName, const char* typeName, const char* defaultValue)
	{
		typedef typename decltype(detail::MemberTypeOf(Member))::type M;
		typedef typename decltype(detail::MemberClassOf(Member))::type C;
		static_assert(std::is_base_of_v<C, T>, "the member belongs to the class or a base");
		AnimatableVariable variable{};
		variable.scriptName = scriptName;
		variable.memberName = memberName;
		variable.typeName = typeName;
		variable.defaultValue = defaultValue;
		variable.accessor = &detail::MemberAccess<Member>::Get;
		variable.capacity = std::is_array_v<M> ? static_cast<int>(sizeof(M)) : 0;
		AddPanelAnimationVariable(m_map, variable);
	}

private:
	PanelAnimationMap* m_map;
};

template <class T> PanelAnimationMap* ClassAnimationMap()
{
	static PanelAnimationMap* map = FindOrAddPanelAnimationMap(T::GetPanelClassName());
	return map;
}
} // namespace panex
