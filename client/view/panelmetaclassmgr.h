#pragma once
// Named kinds of panels defined by data: code registers panel types by name
// with a factory, a definition file maps each meta-class name to a type and a
// block of settings, and callers create panels by meta-class name. The
// in-world screens are made this way from "scripts/panex_screens.txt".
#include <cstdint>

class KeyValues;
class Color;
namespace panex
{
class Panel;
}

// Makes the panels of one registered type from a meta class's settings.
class IPanelFactory
{
public:
	virtual panex::Panel* Create(const char* metaClassName, KeyValues* settings, void* initData,
								 panex::Panel* parent) = 0;

protected:
	~IPanelFactory() = default;
};

class IPanelMetaClassMgr
{
public:
	// Reading a file again first removes every meta class it defined.
	virtual void LoadDefinitionFile(const char* fileName) = 0;
	// Type names match without regard to case.
	virtual void RegisterPanelType(const char* typeName, IPanelFactory* factory) = 0;
	// Null for an unknown meta class or when the factory makes nothing. With a variant key,
	// settings missing from a block are looked up in its child of that name.
	virtual panex::Panel* CreateMetaClassPanel(const char* metaClassName, int sortOrder, void* initData,
											   panex::Panel* parent, const char* variantKey = nullptr) = 0;
	virtual void DestroyMetaClassPanel(panex::Panel* panel) = 0;
	virtual ~IPanelMetaClassMgr() = default;
};

// The one manager, made on first use.
IPanelMetaClassMgr* PanelMetaClassMgr();

// A factory that registers itself under a type name: T is made with (parent, meta-class name) and
// kept when its Init(settings, init data) answers true.
template <class T, class InitData> class CPanelFactory final : public IPanelFactory
{
public:
	explicit CPanelFactory(const char* typeName) { PanelMetaClassMgr()->RegisterPanelType(typeName, this); }
	panex::Panel* Create(const char* metaClassName, KeyValues* settings, void* initData, panex::Panel* parent) override
	{
		T* panel = new T(parent, metaClassName);
		if (panel->Init(settings, static_cast<InitData*>(initData)))
			return panel;
		delete panel;
		return nullptr;
	}
};

// Owns at most one panel made from a meta class.
class CMetaClassPanelHolder
{
public:
	CMetaClassPanelHolder() = default;
	~CMetaClassPanelHolder() { Deactivate(); }
	CMetaClassPanelHolder(const CMetaClassPanelHolder&) = delete;
	CMetaClassPanelHolder& operator=(const CMetaClassPanelHolder&) = delete;

	// Releases any held panel first.
	void Activate(const char* metaClassName, panex::Panel* parent, int sortOrder, void* initData);
	void Deactivate();
	panex::Panel* GetPanel() const { return m_pPanel; }

private:
	panex::Panel* m_pPanel = nullptr;
};

// Readers of a settings block. Each answers whether the value was there and scanned; an absent or
// empty value fails quietly and leaves the outputs at their starting values, a malformed one warns.
// Colours start at 255 each; coordinates and rectangles at 0 and are given for a 640 x 480 screen,
// scaled to the client's.
bool ParseRGBA(KeyValues* settings, const char* key, int& r, int& g, int& b, int& a);
bool ParseRGBA(KeyValues* settings, const char* key, Color& color);
bool ParseCoord(KeyValues* settings, const char* key, int& x, int& y);
bool ParseRect(KeyValues* settings, const char* key, int& x, int& y, int& wide, int& tall);
