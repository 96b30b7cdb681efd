/*
 * Turns meta-class names into panels and reads typed values from their settings.
 * LoadDefinitionFile checks each block's type against those given to RegisterPanelType, so types
 * must be registered before the files that use them are read. CreateMetaClassPanel then hands the
 * stored block to the type's factory. Symbol tables turn names into the keys of the three maps;
 * m_files owns the loaded trees and m_classes points into them, so the two must change together.
 * The Parse functions set default outputs, scan whole numbers and, for coordinates and rectangles,
 * scale them to the screen.
 */
#include "client/view/panelmetaclassmgr.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

#include "brodel1/containers/utlsymbol.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/panex/panel.h"
#include "platform/brodel0/dbg.h"

namespace
{
class CPanelMetaClassMgrImp final : public IPanelMetaClassMgr
{
public:
	// The true makes the tables ignore case, so names of classes, types and files that differ only
	// in case share one symbol.
	CPanelMetaClassMgrImp() : m_typeNames(0, 32, true), m_classNames(0, 32, true), m_fileNames(0, 32, true) {}
	~CPanelMetaClassMgrImp() override
	{
		// Only the trees are owned here. Factories belong to whoever registered them and must
		// outlive their use.
		for (auto& file : m_files)
			file.second->deleteThis();
	}

	void LoadDefinitionFile(const char* fileName) override;
	void RegisterPanelType(const char* typeName, IPanelFactory* factory) override;
	panex::Panel* CreateMetaClassPanel(const char* metaClassName, int sortOrder, void* initData, panex::Panel* parent,
									   const char* variantKey) override;
	void DestroyMetaClassPanel(panex::Panel* panel) override { delete panel; }

private:
	struct MetaClass
	{
		uint16_t typeEntry;
		uint16_t fileEntry;
		KeyValues* settings; // a node of its file's tree
	};

	bool DefineMetaClass(SymbolId file, const char* fileName, KeyValues* block);
	void RemoveFile(SymbolId file);

	CUtlSymbolTable m_typeNames;
	CUtlSymbolTable m_classNames;
	CUtlSymbolTable m_fileNames;
	std::map<SymbolId, IPanelFactory*> m_types;
	std::map<SymbolId, MetaClass> m_classes;
	std::map<SymbolId, KeyValues*> m_files;
};

// The classes go before the tree, because their settings point into it. Left behind, they would
// also make a reload report its own names as duplicates. Settings pointers handed out earlier are
// no longer valid after this.
void CPanelMetaClassMgrImp::RemoveFile(SymbolId file)
{
	auto found = m_files.find(file);
	if (found == m_files.end())
		return;
	for (auto it = m_classes.begin(); it != m_classes.end();)
		it = it->second.fileEntry == file ? m_classes.erase(it) : std::next(it);
	found->second->deleteThis();
	m_files.erase(found);
}

void CPanelMetaClassMgrImp::LoadDefinitionFile(const char* fileName)
{
	if (!fileName)
		return;
	const SymbolId file = m_fileNames.AddString(fileName);
	// The old definitions go before the file is read, so a reload that fails leaves none of them.
	RemoveFile(file);
	KeyValues* tree = new KeyValues(fileName);
	m_files[file] = tree;
	// Read through the game's file system only, which keeps names inside the game folder.
	if (!filesystem || !tree->LoadFromFile(filesystem, fileName))
	{
		Warning("Couldn't find metaclass definition file %s\n", fileName);
		tree->deleteThis();
		m_files.erase(file);
		return;
	}
	// The file's first block is the tree's root; the others follow it. A file without blocks
	// leaves the root as it was made: empty, under the file's own name.
	const bool empty = !tree->GetFirstSubKey() && !tree->GetNextKey() && strcmp(tree->GetNameString(), fileName) == 0;
	bool failed = false;
	for (KeyValues* block = empty ? nullptr : tree; block; block = block->GetNextKey())
	{
		if (!DefineMetaClass(file, fileName, block))
		{
			Warning("MetaClass missing for %s\n", block->GetNameString());
			failed = true;
		}
	}
	if (failed)
		Warning("Detected one or more errors parsing %s\n", fileName);
}

bool CPanelMetaClassMgrImp::DefineMetaClass(SymbolId file, const char* fileName, KeyValues* block)
{
	const char* name = block->GetNameString();
	CUtlSymbol known = m_classNames.Find(name);
	// A symbol outlives its class: after RemoveFile the name is still in the table, so the map has
	// to be asked as well.
	if (known.IsValid() && m_classes.count(known))
	{
		Warning("Meta class %s duplicately defined (file %s)\n", name, fileName);
		return false;
	}
	const char* typeName = block->GetString("type", "");
	if (!typeName[0])
	{
		Warning("Unable to find type of meta class %s in file %s\n", name, fileName);
		return false;
	}
	CUtlSymbol type = m_typeNames.Find(typeName);
	if (!type.IsValid() || !m_types.count(type))
	{
		Warning("Type %s of meta class %s undefined!\n", typeName, name);
		return false;
	}
	// Reached only when all checks passed, so a faulty block leaves no class behind.
	m_classes[m_classNames.AddString(name)] = MetaClass{type, file, block};
	return true;
}

void CPanelMetaClassMgrImp::RegisterPanelType(const char* typeName, IPanelFactory* factory)
{
	std::string lower = typeName ? typeName : "";
	// The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
	for (char& c : lower)
		c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
	// Registering a name again replaces its factory.
	m_types[m_typeNames.AddString(lower.c_str())] = factory;
}

// Every block from this one down whose children hold the variant falls back to it.
void ChainVariant(KeyValues* block, const char* variantKey, int depth)
{
	if (depth > KeyValues::kMaxNesting)
		return;
	for (KeyValues* child = block->GetFirstSubKey(); child; child = child->GetNextKey())
	{
		// A plain value has no children to fill in, so just nested blocks are visited.
		if (child->GetFirstSubKey())
			ChainVariant(child, variantKey, depth + 1);
	}
	// Only the node's own children: the chain itself is not searched for the variant.
	for (KeyValues* child = block->GetFirstSubKey(); child; child = child->GetNextKey())
	{
		if (strcasecmp(child->GetNameString(), variantKey) == 0)
		{
			// The block's own values still win. With variant "big", a block with size 10 whose
			// "big" child has size 64 and a color keeps 10 and takes the color.
			block->SetChainedFallback(child);
			break;
		}
	}
}

panex::Panel* CPanelMetaClassMgrImp::CreateMetaClassPanel(const char* metaClassName, int sortOrder, void* initData,
														  panex::Panel* parent, const char* variantKey)
{
	CUtlSymbol name = m_classNames.Find(metaClassName);
	auto found = name.IsValid() ? m_classes.find(name) : m_classes.end();
	if (found == m_classes.end())
		return nullptr;
	const MetaClass& metaClass = found->second;
	if (variantKey && metaClass.settings->GetFirstSubKey())
		ChainVariant(metaClass.settings, variantKey, 0);
	// The type is known to be in the map, since DefineMetaClass checked it and types are not
	// removed. The factory gets the stored block itself, not a copy.
	panex::Panel* panel = m_types[metaClass.typeEntry]->Create(metaClassName, metaClass.settings, initData, parent);
	if (panel)
		panel->SetZPos(sortOrder);
	return panel;
}

// Whole numbers as "%i" reads them (signs, octal and hexadecimal), separated by white space;
// values past the int range stop at its ends. False unless all count numbers are there.
bool ScanInts(const char* text, int count, int* out)
{
	const char* cursor = text;
	for (int i = 0; i < count; ++i)
	{
		char* end = nullptr;
		errno = 0;
		long long value = strtoll(cursor, &end, 0);
		// No number was found here. Earlier entries of out are already written, which is why the
		// Parse functions scan into a local array and leave their own outputs at the defaults.
		if (end == cursor)
			return false;
		out[i] = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
		cursor = end;
	}
	// Text after the last wanted number is not looked at: "1 2 3 4 5" passes for a count of 4.
	return true;
}

// The setting's text, or null (and no message) when it is absent or empty.
const char* SettingText(KeyValues* settings, const char* key)
{
	const char* text = settings ? settings->GetString(key, "") : "";
	return text[0] ? text : nullptr;
}

// A value given for a 640 x 480 screen on the client's, truncated and kept within the int range.
int ScaleFrom640x480(int value, int screen, int designed)
{
	// Worked in double, so the product cannot overflow an int: 10 on a screen 800 wide is 12.5 and
	// becomes 12.
	const double scaled = static_cast<double>(value) * screen / designed;
	return scaled >= INT_MAX ? INT_MAX : scaled <= INT_MIN ? INT_MIN : static_cast<int>(scaled);
}
} // namespace

IPanelMetaClassMgr* PanelMetaClassMgr()
{
	// Made inside the function so that factories constructed at program start in other files can
	// register whatever the order of their constructors.
	static CPanelMetaClassMgrImp s_manager;
	return &s_manager;
}

void CMetaClassPanelHolder::Activate(const char* metaClassName, panex::Panel* parent, int sortOrder, void* initData)
{
	// The held panel goes first, so an unknown name leaves the holder empty rather than with the
	// old panel.
	Deactivate();
	m_pPanel = PanelMetaClassMgr()->CreateMetaClassPanel(metaClassName, sortOrder, initData, parent, nullptr);
}

void CMetaClassPanelHolder::Deactivate()
{
	if (m_pPanel)
		PanelMetaClassMgr()->DestroyMetaClassPanel(m_pPanel);
	m_pPanel = nullptr;
}

bool ParseRGBA(KeyValues* settings, const char* key, int& r, int& g, int& b, int& a)
{
	r = g = b = a = 255;
	const char* text = SettingText(settings, key);
	if (!text)
		return false;
	int values[4];
	if (!ScanInts(text, 4, values))
	{
		Warning("Couldn't scan four color values from %s\n", text);
		return false;
	}
	r = values[0];
	g = values[1];
	b = values[2];
	a = values[3];
	return true;
}

bool ParseRGBA(KeyValues* settings, const char* key, Color& color)
{
	int r, g, b, a;
	const bool scanned = ParseRGBA(settings, key, r, g, b, a);
	// Set even when the scan failed, which gives 255 in all four parts.
	color.SetColor(r, g, b, a);
	return scanned;
}

bool ParseCoord(KeyValues* settings, const char* key, int& x, int& y)
{
	x = y = 0;
	const char* text = SettingText(settings, key);
	if (!text)
		return false;
	int values[2];
	if (!ScanInts(text, 2, values))
	{
		Warning("Couldn't scan 2d coordinate values from %s\n", text);
		return false;
	}
	x = ScaleFrom640x480(values[0], ScreenWidth(), 640);
	y = ScaleFrom640x480(values[1], ScreenHeight(), 480);
	return true;
}

bool ParseRect(KeyValues* settings, const char* key, int& x, int& y, int& wide, int& tall)
{
	x = y = wide = tall = 0;
	const char* text = SettingText(settings, key);
	if (!text)
		return false;
	int values[4];
	if (!ScanInts(text, 4, values))
	{
		Warning("Couldn't scan rectangle values from %s\n", text);
		return false;
	}
	x = ScaleFrom640x480(values[0], ScreenWidth(), 640);
	y = ScaleFrom640x480(values[1], ScreenHeight(), 480);
	wide = ScaleFrom640x480(values[2], ScreenWidth(), 640);
	tall = ScaleFrom640x480(values[3], ScreenHeight(), 480);
	return true;
}
