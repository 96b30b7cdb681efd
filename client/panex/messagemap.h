#pragma once
// Messages by name: each panel class declares the messages it handles, found
// at run time through a dictionary keyed by class name, and a message turns
// into a call of a member function with typed arguments.
//
// A class declares its messages in a static DeclareMessages, e.g.
//   static void DeclareMessages(panex::PanelMessageMapBuilder<ThisClass>& map)
//   {
//       map.Add<&ThisClass::OnCommand>("Command", "command");
//   }
// Handlers are typed thunks of member functions, so a derived class may name
// an inherited virtual. Parameter types follow from the handler's signature.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "brodel1/containers/utlvector.h"
#include "platform/engine/panex/panex_types.h"

namespace panex
{
enum MessageParamType
{
	kParamNone = 0,
	kParamString = 1,
	kParamInt = 2,
	kParamFloat = 3,
	kParamPointer = 4,
	kParamBool = 5,
	kParamKeyValues = 6,
	kParamWideString = 7,
};

// One parameter as the dispatcher read it from the message.
union MessageArg
{
	const char* s;
	int i;
	float f;
	void* p;
	bool b;
	KeyValues* kv;
	const char16_t* w;
};

typedef void (*MessageThunk_t)(Panel* panel, const MessageArg* args);

struct MessageMapItem_t
{
	const char* name;
	MessageThunk_t handler;
	int numParams;
	int firstParamType;
	const char* firstParamName;
	int secondParamType;
	const char* secondParamName;
	int nameSymbol;
	int firstParamSymbol;
	int secondParamSymbol;
};

struct PanelMessageMap
{
	CUtlVector<MessageMapItem_t> entries;
	bool processed = false;
	PanelMessageMap* baseMap = nullptr;
	const char* (*pfnClassName)() = nullptr;
	// The class the map was registered for, and whether it or a base below Panel has its own
	// OnThink: a panel of exactly that class with none need not be called to think.
	const std::type_info* panelType = nullptr;
	bool declaresThink = true;
	// Dispatch's last finds for a panel of this class, by message symbol: the map along the chain
	// and the entry in it, good while no map changed since (the count of changes at the find).
	struct DispatchFind
	{
		int symbol = -1;
		uint32_t changes = 0;
		PanelMessageMap* owner = nullptr;
		int index = 0;
	};
	DispatchFind dispatchFinds[4];
};

// The static kind of map a class returns from GetPanelMap.
struct PanelMap_t
{
	MessageMapItem_t* dataDesc;
	int dataNumFields;
	const char* dataClassName;
	PanelMap_t* baseMap;
	bool processed;
};

// Class names are compared without case and without a leading "panex::".
PanelMessageMap* FindOrAddPanelMessageMap(const char* className);
PanelMessageMap* FindPanelMessageMap(const char* className);
void AddPanelMessageMapEntry(PanelMessageMap* map, const MessageMapItem_t& item);
// Every map's kept dispatch finds are stale (an entry added, a base map set).
void NotePanelMessageMapChange();
// Computes the key-value symbols of the map's entries and of its bases'.
void PreparePanelMessageMap(PanelMessageMap* map);
void PreparePanelMap(PanelMap_t* map);
// Finds the message in the panel's maps and calls its handler. The handler may
// delete the panel: nothing touches it afterwards.
void DispatchPanelMessage(Panel* panel, KeyValues* params);

namespace detail
{
template <class A> struct MessageArgTraits;
template <> struct MessageArgTraits<const char*>
{
	static constexpr int kType = kParamString;
	static const char* Get(const MessageArg& a) { return a.s; }
};
template <> struct MessageArgTraits<int>
{
	static constexpr int kType = kParamInt;
	static int Get(const MessageArg& a) { return a.i; }
};
// Panel handles travel as ints.
template <> struct MessageArgTraits<unsigned int>
{
	static constexpr int kType = kParamInt;
	static unsigned int Get(const MessageArg& a) { return static_cast<unsigned int>(a.i); }
};
template <> struct MessageArgTraits<float>
{
	static constexpr int kType = kParamFloat;
	static float Get(const MessageArg& a) { return a.f; }
};
template <> struct MessageArgTraits<void*>
{
	static constexpr int kType = kParamPointer;
	static void* Get(const MessageArg& a) { return a.p; }
};
template <> struct MessageArgTraits<Panel*>
{
	static constexpr int kType = kParamPointer;
	static Panel* Get(const MessageArg& a) { return static_cast<Panel*>(a.p); }
};
template <> struct MessageArgTraits<bool>
{
	static constexpr int kType = kParamBool;
	static bool Get(const MessageArg& a) { return a.b; }
};
template <> struct MessageArgTraits<KeyValues*>
{
	static constexpr int kType = kParamKeyValues;
	static KeyValues* Get(const MessageArg& a) { return a.kv; }
};
template <> struct MessageArgTraits<const char16_t*>
{
	static constexpr int kType = kParamWideString;
	static const char16_t* Get(const MessageArg& a) { return a.w; }
};

template <class C, class... A> struct HandlerSignature
{
	typedef C Class;
	static constexpr int kCount = sizeof...(A);
	static int Type(int i)
	{
		const int types[] = {MessageArgTraits<std::decay_t<A>>::kType..., 0};
		return types[i];
	}
};
template <class C, class... A> HandlerSignature<C, A...> SignatureOf(void (C::*)(A...));

template <auto Handler, class C, class... A, size_t... I>
void CallHandler(Panel* panel, const MessageArg* args, HandlerSignature<C, A...>*, std::index_sequence<I...>)
{
	(static_cast<C*>(panel)->*Handler)(MessageArgTraits<std::decay_t<A>>::Get(args[I])...);
}

template <auto Handler> void Thunk(Panel* panel, const MessageArg* args)
{
	typedef decltype(SignatureOf(Handler)) Signature;
	CallHandler<Handler>(panel, args, static_cast<Signature*>(nullptr), std::make_index_sequence<Signature::kCount>());
}
} // namespace detail

// A map entry for a handler; the parameter names are the message's subkeys.
template <auto Handler>
MessageMapItem_t MakeMessageMapItem(const char* name, const char* firstParamName = nullptr,
									const char* secondParamName = nullptr)
{
	typedef decltype(detail::SignatureOf(Handler)) Signature;
	static_assert(std::is_base_of_v<Panel, typename Signature::Class>,
				  "a message handler is a member of a panel class");
	MessageMapItem_t item{};
	item.name = name;
	item.handler = &detail::Thunk<Handler>;
	item.numParams = Signature::kCount;
	item.firstParamType = Signature::kCount > 0 ? Signature::Type(0) : kParamNone;
	item.firstParamName = firstParamName;
	item.secondParamType = Signature::kCount > 1 ? Signature::Type(1) : kParamNone;
	item.secondParamName = secondParamName;
	return item;
}

template <class T> class PanelMessageMapBuilder
{
public:
	explicit PanelMessageMapBuilder(PanelMessageMap* map) : m_map(map) {}
	template <auto Handler>
	void Add(const char* name, const char* firstParamName = nullptr, const char* secondParamName = nullptr)
	{
		typedef decltype(detail::SignatureOf(Handler)) Signature;
		static_assert(std::is_base_of_v<typename Signature::Class, T>, "the handler belongs to the class or a base");
		AddPanelMessageMapEntry(m_map, MakeMessageMapItem<Handler>(name, firstParamName, secondParamName));
	}

private:
	PanelMessageMap* m_map;
};

// The map of a class, found or added by its name on first use.
template <class T> PanelMessageMap* ClassMessageMap()
{
	static PanelMessageMap* map = FindOrAddPanelMessageMap(T::GetPanelClassName());
	return map;
}
} // namespace panex
